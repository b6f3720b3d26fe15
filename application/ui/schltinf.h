#pragma once
// The channel window: every channel that one switching operation touches, with what it does to
// it. It is shown beside the switching-operation and day-program pages without blocking the main
// window, and hidden whenever the user goes on editing there.

#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "objfrmBasis.h"

class TForm1;

class TForm5 : public TfrmBasis {
    Q_OBJECT

public:
    // The window belongs to the main window, whose refresh tick its creation switches on.
    explicit TForm5(TForm1* form1);

    // Switches on the main window's refresh tick. The base window's creation step is not run: the
    // window's texts stay as they are.
    void FormCreate();
    // Shows the lines in the list, the window beside the main window's pages.
    void ZeilenZeigen(const std::vector<std::string>& zeilen);
    void B_AbbruchClick();

    QListWidget* LB_VerbraucherInSchaltvorgang = nullptr;
    QPushButton* B_Abbruch = nullptr;

private:
    void Platzieren();
    TForm1* form1_;
};

// The window of the program, created once with the main window.
extern TForm5* Form5;
