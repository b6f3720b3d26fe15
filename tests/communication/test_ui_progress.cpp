// The progress window offscreen: one transfer per showing, its outcome text and colour, the button
// that cancels during the transfer and closes after it, and the automatic close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "Datenuebertragung.h"
#include "blocking_wait.h"
#include "blocking_wait_ui.h"
#include "message_hook.h"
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

// A read of the whole configuration from a controller whose answers come late, the window shown as
// the program shows it (its waits painting, input during them dropped but for the window's own
// cancel), beside another window the user types into. The progress window of a batch run is shown
// without taking the keyboard from that window. Keys that reach the progress window all the same (Enter, Return, a space,
// letters, Tab) cancel nothing, in a batch run and in the windowed program; Escape cancels.
TEST_F(Fortschrittsfenster, OnlyEscapeOrItsButtonCancelsTheTransfer) {
    Starten("2.18", {"--delay", "50"});
    platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    BlockingWaitHandlingInstall();
    Uebertragungsmodus = 2;
    QLineEdit andere;
    andere.setWindowTitle("andere");
    const struct {
        const char* was;
        bool batch;
        std::vector<Qt::Key> tasten;
        bool abgebrochen;
    } faelle[] = {
        {"batch, stray keys", true, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A, Qt::Key_Tab, Qt::Key_Space}, false},
        {"windowed, stray keys", false, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A, Qt::Key_Tab, Qt::Key_Space}, false},
        {"batch, Escape", true, {Qt::Key_Escape}, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        Kommandozeilenbetrieb = fall.batch;
        Abbruch = false;
        andere.show();
        andere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&andere));
        TForm2 fenster;
        fenster.AutomatischSchliessen = true;
        // Once the transfer runs, the keys go to the progress window, one every few milliseconds.
        std::size_t gesendet = 0;
        bool ohneTastatur = true;
        QTimer tasten;
        QObject::connect(&tasten, &QTimer::timeout, [&] {
            if (!fenster.isVisible() || UebertragungBeendet || fenster.AktionsTimer->isActive()) return;
            // Shown as a window that the desktop does not give the keyboard (the offscreen platform
            // activates every window all the same).
            if (fenster.testAttribute(Qt::WA_ShowWithoutActivating) != fall.batch) ohneTastatur = false;
            if (gesendet >= fall.tasten.size()) return;
            QTest::keyClick(fenster.windowHandle(), fall.tasten[gesendet++]);
        });
        tasten.start(5);
        QTimer notbremse;
        notbremse.setSingleShot(true);
        QObject::connect(&notbremse, &QTimer::timeout, &fenster, &QWidget::close);
        notbremse.start(60000);
        fenster.exec();
        tasten.stop();
        EXPECT_EQ(gesendet, fall.tasten.size()) << "the transfer ended before the keys were sent";
        EXPECT_EQ(fenster.Ausgang.Abgebrochen, fall.abgebrochen);
        EXPECT_EQ(fenster.Ausgang.Ergebnis && !fenster.Ausgang.Abgebrochen, !fall.abgebrochen);
        EXPECT_TRUE(ohneTastatur);
    }
    Kommandozeilenbetrieb = false;
    platform::SetBlockingWaitHooks({});
    platform::SetProcessMessagesHook(nullptr);
}

}  // namespace
