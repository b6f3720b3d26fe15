#pragma once
// The channel monitor: one row per switching channel of the connected controller with its live
// state and consumer name, polled every two seconds; behind the access code the user switches
// single channels by hand for a number of minutes and activates a profile. The rows' texts and
// colours come from Monitor.h; this window lays them out and talks to the controller.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

#include "objfrmBasis.h"

class TF_SchaltKanalMonitor : public TfrmBasis {
    Q_OBJECT

public:
    explicit TF_SchaltKanalMonitor(QWidget* parent = nullptr);
    ~TF_SchaltKanalMonitor() override;

    // The poll interval once the rows are built, and the pauses around the reading light (tests
    // shorten them).
    static int AbfrageMs;
    static int LeuchteMs;
    static int LeuchteNachMs;
    // The designed widths of the window; wider where the texts of the rows and headers need more.
    static constexpr int BreiteManuell = 700;
    static constexpr int BreiteNormal = 342;
    static constexpr int Zeilenhoehe = 25;
    // The window's width with and without the manual columns, as the last build of the rows laid
    // them out.
    int Breite(bool manuell) const { return manuell ? breiteManuell_ : breiteNormal_; }

    // The main window's access-code check and its refresh timer.
    std::function<bool()> KennzahlPruefen;
    QTimer* HauptTimer = nullptr;

    void FormShow();
    void FormCloseQuery(bool& canClose);
    void MonitorTimerTimer();
    void B_SchliessenClick();
    void B_SchaltenClick();
    void ProfilClick(QRadioButton* knopf);
    void MonitorzeilenAufbauen();
    void ZustandsanzeigeSetzen(int n);
    void ManuellzeileSetzen(int n);
    void VerbraucherInfoZeigen(int n);
    void SchaltartClick(int n);
    void ZeitEnter(int n);
    void ZeitKeyDown(int n, int taste);
    void ManuellExit(int n);
    void ManuellAusfuehren(QObject* sender);

    // This opening wrote monitor mode 2, which closing sets back to 0 while the link is up.
    bool MonitormodusGesetzt = false;
    // Closes the window; verbindungWeg: the link is gone, nothing is written and no box shown.
    void Schliessen(bool verbindungWeg = false);
    // A short note in the status label (a refused action).
    void StatusZeigen(const std::string& text);

    bool ManuellModus = false, ZeilenWerdenGesetzt = false, ProfilWirdGesetzt = false;
    int Zeilenzahl() const { return static_cast<int>(zeilen_.size()); }
    // Row n holds a countdown the user gave that no command has taken yet.
    bool MinutenGegeben(int n) const {
        return n >= 1 && n <= Zeilenzahl() && zeilen_[static_cast<std::size_t>(n - 1)].minutenGegeben;
    }

    QWidget* Panel2 = nullptr;
    QLabel *L_Aktuellerzustand = nullptr, *L_Verbrauchername = nullptr, *L_ManuellSchalten = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel *P_lesen = nullptr, *L_lesenLED = nullptr, *L_MonitorStatus = nullptr, *P_Profil = nullptr;
    QPushButton *B_Schliessen = nullptr, *B_Schalten = nullptr;
    QGroupBox *GB_Profil = nullptr, *GB_SetProfil = nullptr;
    QRadioButton *R_Klemmen = nullptr, *R_P1 = nullptr, *R_P2 = nullptr, *R_P3 = nullptr, *R_P4 = nullptr;
    QTimer* MonitorTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TZeile {
        QLabel* P_Zustand = nullptr;
        QLabel* P_Verbraucher = nullptr;
        QWidget* P_Manuell = nullptr;
        QRadioButton *R_EIN = nullptr, *R_AUS = nullptr, *R_REG = nullptr;
        QLabel *L_ZEIT = nullptr, *L_EINHEIT = nullptr;
        QSpinBox* E_ZEIT = nullptr;
        QToolButton* E_EXEC = nullptr;
        // The user gave a countdown that no command of the row has taken yet: the polls leave the
        // field alone until the row is executed, Escape gives it up, or the rows are built anew.
        bool minutenGegeben = false;
    };
    void MinutenAufgeben();
    // The columns of the rows, measured with the fonts and texts of the window.
    struct TSpalten {
        int zustand = 100, name = 190, manuell = 365;
        int ein = 45, aus = 45, reg = 85, zeit = 58, einheit = 28;
    };
    void SpaltenBerechnen();
    void MonitorzeileAnlegen(int n);
    void Auslegen();
    bool Beschaeftigt();
    void Kennzahlpause();
    QWidget* zeilenflaeche_ = nullptr;
    TSpalten spalten_;
    int breiteNormal_ = BreiteNormal, breiteManuell_ = BreiteManuell;
    std::vector<TZeile> zeilen_;
    bool verbindungWeg_ = false;
    bool uebersetzt_ = false;
};

// The window of the program, created with the main window.
extern TF_SchaltKanalMonitor* F_SchaltKanalMonitor;
