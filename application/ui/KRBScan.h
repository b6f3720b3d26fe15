#pragma once
// The search of the controller's bus address, and the choice window it opens when more than one
// controller answers.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <string>

#include "objfrmBasis.h"

class TKRBScanForm : public TfrmBasis {
    Q_OBJECT

public:
    explicit TKRBScanForm(QWidget* parent = nullptr);

    void LB_foundKRBsDblClick();

    QLabel* L_FoundKRBs = nullptr;
    QListWidget* LB_foundKRBs = nullptr;
    QPushButton* B_OK = nullptr;
};

// The lines of the choice, one per controller of Geraeteliste ("Bus-Adr. %2d: %s").
std::string GefundeneKRBText(int eintrag);

// Searches the bus addresses 1..8; the controller's bus address, 0 when none was found. With more
// than one controller the choice window asks which (through the program's modal hook); in batch
// mode nobody can be asked: the search fails with 0 and logs the controllers found.
uint8_t BusadresseDesKRBSuchen();
