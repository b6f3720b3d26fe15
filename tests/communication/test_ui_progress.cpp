// The progress window offscreen: one transfer per showing, its outcome text and colour, the button
// that cancels during the transfer and closes after it, and the automatic close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "Datenuebertragung.h"
#include "KRBpnet.h"
#include "controller_fixture.h"
#include "gui_app.h"
#include "progress.h"

using namespace controller_test;

namespace {

class Fortschrittsfenster : public Steuerung {
protected:
    void SetUp() override {
        Steuerung::SetUp();
        Uebertragungszeiten.TabellenpauseMs = 1;
        Uebertragungszeiten.SperrpauseMs = 5;
        DatenuebertragungVorpauseMs = 1;
        TForm2::SchliessenNachMs = 1;
        Konfiguration = TKonfiguration{};
        Konfiguration.Kanaele.Anzahl = 1;
        Konfiguration.Kanaele.nr(1) = Kanal(254, "Wert", 3);
        Uebertragungsmodus = 1;
    }
    QColor Farbe(TForm2& f) { return f.P_Status->palette().color(QPalette::Window); }
};

TEST_F(Fortschrittsfenster, WriteRunsOnceAndClosesByItself) {
    Starten("2.18");
    TForm2 fenster;
    fenster.AutomatischSchliessen = true;
    EXPECT_EQ(fenster.windowTitle(), QString::fromUtf8("Daten\xC3\xBC" "bertragung"));
    // The transfer starts 100 ms after the showing.
    EXPECT_FALSE(fenster.AktionsTimer->isActive());
    EXPECT_EQ(fenster.AktionsTimer->interval(), 100);
    QTimer notbremse;
    notbremse.setSingleShot(true);
    QObject::connect(&notbremse, &QTimer::timeout, &fenster, &QWidget::close);
    notbremse.start(20000);
    fenster.exec();
    EXPECT_TRUE(UebertragungBeendet);
    EXPECT_EQ(fenster.P_Status->text(), QString::fromUtf8("Daten\xC3\xBC" "bertragung vom PC zum KRB wurde erfolgreich abgeschlossen!"));
    EXPECT_EQ(Farbe(fenster), QColor(0, 255, 0));
    EXPECT_EQ(fenster.B_Abbrechen->text(), QString::fromUtf8("Schlie\xC3\x9F" "en"));
    EXPECT_EQ(fenster.PB_Fortschritt->maximum(), 1);
    EXPECT_EQ(fenster.PB_Fortschritt->value(), 1);
    EXPECT_FALSE(fenster.AktionsTimer->isActive());
}

TEST_F(Fortschrittsfenster, ButtonCancelsDuringAndClosesAfter) {
    // No connection: the write fails at once.
    TForm2 fenster;
    fenster.show();
    fenster.B_Abbrechen->click();  // before the end: only the flag
    EXPECT_TRUE(fenster.isVisible());
    fenster.AktionsTimerTimer();
    EXPECT_EQ(fenster.P_Status->text(),
              QString::fromUtf8("Bei der Daten\xC3\xBC" "bertragung vom PC zum KRB sind Fehler aufgetreten!"));
    EXPECT_EQ(Farbe(fenster), QColor(255, 0, 0));
    EXPECT_TRUE(fenster.isVisible());
    fenster.B_Abbrechen->click();  // now "Schlie\xDF" "en"
    EXPECT_FALSE(fenster.isVisible());
    // Closing after the end cancels nothing: the flag stays clear for the jobs that follow.
    EXPECT_FALSE(Abbruch);
}

}  // namespace
