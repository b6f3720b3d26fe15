#pragma once
// The consumer-name window: asks for a new name of a channel.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "objfrmBasis.h"

class TForm6 : public TfrmBasis {
    Q_OBJECT

public:
    explicit TForm6(QWidget* parent = nullptr);

    void FormShow();
    // Sets the program's abort flag and closes the window with the abort result.
    void B_AbbruchClick();

    static constexpr int mrAbort = 3;

    QLabel* L_Verbrname = nullptr;
    QLineEdit* E_Verbrname = nullptr;
    QPushButton* B_Abbruch = nullptr;
    QPushButton* B_OK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The window of the program, created once with the main window.
extern TForm6* Form6;
