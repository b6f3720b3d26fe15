#pragma once
// The countdown before a dial-up connection is hung up automatically: after RestSekunden seconds
// (30 at the start) the connection is closed and the dialog ends with OK; "sofort auflegen" hangs
// up at once; the other button ends the dialog with idIgnore, and the connection object asks again
// after another Minuten minutes. Closing the window counts as that button, so a closed window
// never leaves a connection up without its hang-up timer.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <string>

#include "dialog_helpers.h"

class DialogConnection;

class TF_Abwahl : public KrkomFormBase {
    Q_OBJECT

public:
    explicit TF_Abwahl(QWidget* parent = nullptr);

    int16_t RestSekunden = 0;
    std::string Warntext;
    std::string Auflegetext;
    DialogConnection* Verbindung = nullptr;  // not owned
    uint16_t Minuten = 0;

    // The interval of Timer1 (one second; tests shorten it).
    static std::chrono::milliseconds Takt;
    // The seconds of the countdown.
    static constexpr int16_t kStartSekunden = 30;

    void FormShow();
    void Timer1Timer();
    void B_AuflegenClick();
    void B_NochmalFragenClick();

    QLabel* L_Abwahl;
    QPushButton* B_Auflegen;
    QPushButton* B_NochmalFragen;
    QTimer* Timer1;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Auflegen();
    std::string beschreibung_;
};
