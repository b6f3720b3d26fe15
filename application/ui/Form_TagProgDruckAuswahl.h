#pragma once
// The selection window of the day-program list with channels: which day programs are printed.

#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "objfrmBasis.h"

class TF_TagProgDruckAuswahl : public TfrmBasis {
    Q_OBJECT

public:
    explicit TF_TagProgDruckAuswahl(QWidget* parent = nullptr);

    // Fills the list with the names (sorted, none ticked).
    void NamenSetzen(const std::vector<std::string>& namen);
    // The day program of that name is ticked.
    bool Gewaehlt(const std::string& name) const;

    void B_AllesAuswaehlenClick();
    void BitBtn1Click();
    // Closes with OK when at least one day program is ticked; otherwise says so and stays open.
    void B_OKClick();

    QListWidget* CBL_TagProgAuswahl = nullptr;
    QPushButton* B_AllesAuswaehlen = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Abbruch = nullptr;
};

// The window of the program, created once with the main window.
extern TF_TagProgDruckAuswahl* F_TagProgDruckAuswahl;
