/*
 * Runs the message box with its real Qt window. Zeigen blocks until the box is closed, so a test
 * first queues an action with amFenster, then calls Zeigen, whose event loop runs the action on
 * the open box. The action reads the box's properties or closes it, and the test then checks the
 * result code and the values it took out. The last test also switches the program's language and
 * checks that Qt's own texts follow.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "Kommandozeile.h"
#include "gui_app.h"
#include "obj_msgdlg_ui.h"
#include "objTxtSprache.h"
#include "qt_sprache.h"
#include "qt_text.h"
#include "test_support.h"

namespace {

// Installs the Qt display for a test and removes it afterwards, so that later tests in the same
// program do not open windows by accident.
class MeldungsfensterQt : public ::testing::Test {
protected:
    krbsw_test::TempDir dir;
    krbsw_test::ScopedEnv home{"KRBSW_HOME", dir.path().string()};
    void SetUp() override {
        TxtSpracheInitialisieren();
        Kommandozeilenbetrieb = false;
        MsgDlgFensterInstallieren();
    }
    void TearDown() override { TobjMsgDlg::AnzeigeSetzen({}); }

    // Runs action on the box as soon as it is open.
    static void amFenster(std::function<void(QMessageBox*)> aktion) {
        // A timer of zero fires once an event loop runs, and that is the loop of the modal box. It
        // must therefore be queued before Zeigen; queued afterwards it would come too late. The
        // action is copied into the timer, as amFenster has returned by then.
        QTimer::singleShot(0, [aktion] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this callback, not the test around it.
            ASSERT_NE(box, nullptr);
            aktion(box);
        });
    }
};

TEST_F(MeldungsfensterQt, BoxShowsCaptionIconButtonsAndDefault) {
    QString titel, text;
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons knoepfe;
    QAbstractButton* vorgabe = nullptr;
    QMessageBox::StandardButton vorgabeArt{};
    amFenster([&](QMessageBox* box) {
        titel = box->windowTitle();
        text = box->text();
        icon = box->icon();
        knoepfe = box->standardButtons();
        vorgabe = box->defaultButton();
        // The button belongs to the box, so its kind is taken while the box is still open; the
        // check after Zeigen uses this kind and not the pointer.
        vorgabeArt = box->standardButton(vorgabe);
        box->button(QMessageBox::No)->click();
    });
    TobjMsgDlg dlg;
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(dlg.Zeigen("Datei \xFC" "berschreiben?", mtFrage, 0, mbYes | mbNo | mbCancel), idNo);
    EXPECT_EQ(titel, ToQString("Best\xE4tigen"));
    EXPECT_EQ(text, ToQString("Datei \xFC" "berschreiben?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(knoepfe, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(vorgabeArt, QMessageBox::Yes);
}

// Closing the window and rejecting it as the Escape key does must end alike, so both ways run
// through the same three requests.
TEST_F(MeldungsfensterQt, ClosingTheBoxGivesItsEscapeButton) {
    TobjMsgDlg dlg;
    for (bool schliessen : {true, false}) {
        auto zu = [schliessen](QMessageBox* box) {
            if (schliessen)
                box->close();
            else
                box->reject();
        };
        amFenster(zu);
        EXPECT_EQ(dlg.Zeigen("Verbindung unterbrochen", mtFehler, 0, mbRetry | mbCancel), idCancel);
        amFenster(zu);
        // A lone Cancel is offered as a single OK button, so closing this box gives idOK and not
        // idCancel.
        EXPECT_EQ(dlg.Zeigen("Nur Cancel", mtWarnung, 0, mbCancel), idOK);
        amFenster(zu);
        EXPECT_EQ(dlg.Zeigen("Drei", mtFrage, 0, mbYes | mbNo | mbCancel), idCancel);
    }
}

// The box has Yes and No although Cancel was wanted; the pressed No is turned back into idCancel.
TEST_F(MeldungsfensterQt, NoOfYesCancelGivesCancel) {
    amFenster([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        box->button(QMessageBox::No)->click();
    });
    TobjMsgDlg dlg;
    EXPECT_EQ(dlg.Zeigen("Speichern?", mtWarnung, 0, mbYes | mbCancel), idCancel);
}

TEST_F(MeldungsfensterQt, BatchModeOpensNoWindow) {
    Kommandozeilenbetrieb = true;
    TobjMsgDlg dlg;
    EXPECT_EQ(dlg.Zeigen("Weiter?", mtFrage, 0, mbYes | mbNo), idYes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // TearDown of this fixture does not touch the flag, so it is put back here for whatever runs
    // next.
    Kommandozeilenbetrieb = false;
}

// The buttons are Qt's; they follow the program's language, not the machine's locale.
TEST_F(MeldungsfensterQt, ButtonsSpeakTheProgramsLanguage) {
    // The environment asks for English or plain C, so the German texts below cannot come from the
    // machine's settings.
    krbsw_test::ScopedEnv lang{"LANG", "en_US.UTF-8"}, lcAll{"LC_ALL", "C"};
    struct Fall {
        int sprache;
        const char* ja;
        const char* abbrechen;
        const char* oeffnen;
        const char* allesWaehlen;
    };
    // German, English and German again: the third pass shows that switching back also takes the
    // English translations out.
    for (const Fall& f : {Fall{0, "&Ja", "&Abbrechen", "\xD6" "ffnen", "Alles ausw\xE4hlen"},
                          Fall{1, "&Yes", "&Cancel", "Open", "Select All"},
                          Fall{0, "&Ja", "&Abbrechen", "\xD6" "ffnen", "Alles ausw\xE4hlen"}}) {
        // The language must be set before the box is built, since its buttons get their texts
        // then.
        TTxtSprache().SpracheSchreiben(f.sprache);
        QString ja, abbrechen;
        amFenster([&](QMessageBox* box) {
            ja = box->button(QMessageBox::Yes)->text();
            abbrechen = box->button(QMessageBox::Cancel)->text();
            box->button(QMessageBox::Yes)->click();
        });
        TobjMsgDlg dlg;
        EXPECT_EQ(dlg.Zeigen("?", mtFrage, 0, mbYes | mbNo | mbCancel), idYes);
        EXPECT_EQ(ja, QString(f.ja));
        // The mark for the shortcut key is removed on both sides, so its place in the word does
        // not matter here.
        EXPECT_EQ(abbrechen.remove('&'), QString(f.abbrechen).remove('&'));
        // The standard dialogs and the edits' menus read Qt's translations too.
        EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All").remove('&'), ToQString(f.allesWaehlen));
        // The expected text holds a single-byte umlaut, so it goes through ToQString; the QString
        // constructor would read it as UTF-8.
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), ToQString(f.oeffnen));
        EXPECT_EQ(QtSpracheDeutsch(), f.sprache == 0);
    }
}

}  // namespace
