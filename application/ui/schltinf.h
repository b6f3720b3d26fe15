#pragma once
// The channel window: every channel that one switching operation touches, with what it does to
// it. It is shown beside the switching-operation and day-program pages without blocking the main
// window, and hidden whenever the user goes on editing there.

#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "objfrmBasis.h"

class TForm5 : public TfrmBasis {
    Q_OBJECT

public:
    // The window belongs to the main window; it is placed beside the page area seiten (the main
    // window when none). The main window switches its refresh tick on once the window is made.
    explicit TForm5(QWidget* hauptfenster, QWidget* seiten = nullptr);

    // The base window's creation step.
    void FormCreate();
    // Shows the lines in the list, the window beside the main window's pages.
    void ZeilenZeigen(const std::vector<std::string>& zeilen);
    void B_AbbruchClick();

    QListWidget* LB_VerbraucherInSchaltvorgang = nullptr;
    QPushButton* B_Abbruch = nullptr;

private:
    void Platzieren();
    QWidget* hauptfenster_;
    QWidget* seiten_;
};

// The window of the program, created once with the main window.
extern TForm5* Form5;
