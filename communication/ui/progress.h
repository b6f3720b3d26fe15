#pragma once
// The transfer progress window: shown modally, its timer runs one whole-configuration read or write
// (by Uebertragungsmodus), shows the status and the bar, offers cancelling and reports the outcome.

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "Datenuebertragung.h"
#include "objfrmBasis.h"

class TForm2 : public TfrmBasis {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    void FormCreate();
    void FormShow();
    void AktionsTimerTimer();
    void B_AbbrechenClick();
    void FormClose();

    // Close by itself after the end (set by the batch run around a batch transfer).
    bool AutomatischSchliessen = false;
    // The pause between the showing and the start of the transfer.
    static uint32_t StartNachMs;
    // The pause between the end and the automatic close.
    static uint32_t SchliessenNachMs;
    // The outcome of the last transfer of the window (for the caller after the modal showing).
    TUebertragungsausgang Ausgang;

    QPushButton* B_Abbrechen;
    QGroupBox* GB_Status;
    QLabel* P_Status;
    QGroupBox* GB_Fortschritt;
    QProgressBar* PB_Fortschritt;
    QTimer* AktionsTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StatusSetzen(const QString& text, const QColor& farbe);
};

// The hints of the window, assigned by the program when a window is created (its hint routine lives
// in the program; without a hook the window has none).
void FortschrittHinweiseHookSetzen(std::function<void()> hook);

// The progress window of the program.
extern TForm2* Form2;
// The transfer of the window has ended.
extern bool UebertragungBeendet;
