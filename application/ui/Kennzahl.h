#pragma once
// The access-code prompt: asks for the code stored in the controller before a write.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "objfrmBasis.h"

class TForm4 : public TfrmBasis {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);

    void FormShow();
    // Closes the prompt with the result Abort.
    void B_AbbruchClick();

    // The modal result of the Abort button.
    static constexpr int mrAbort = 3;

    QLabel* L_Kennzahl = nullptr;
    QLineEdit* E_Kennzahl = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Abbruch = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
