// The group page of the main window offscreen: entering it, the channel grid driven by keys,
// mouse and menus, the group editor, the save-changes question of the wired commands, the
// consumer-name window and the counters.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QHeaderView>
#include <QStyle>
#include <QLineEdit>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QValidator>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/gui_app.h"
#include "Gruppenseite.h"
#include "Gruppentabelle.h"
#include "KRBDISK.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kanalseite.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Modal.h"
#include "gruppen_test_support.h"
#include "hauptfenster_test_support.h"
#include "Programmeinstellungen.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "registry.h"
#include "test_support.h"
#include "vrbeing.h"

namespace {

using gruppen_test::Kanal;
using gruppen_test::TFragen;

// A cell without an item reads as the empty string, the same as a cell with empty text. So the
// checks need not care which of the two an unused row has, and GezeigteKanaele can take either as
// the end of its list.
std::string Text(QTableWidget* t, int zeile, int spalte) {
    const QTableWidgetItem* item = t->item(zeile, spalte);
    return item ? FromQString(item->text()) : std::string();
}

// Finds an action by its object name, whatever its caption or the interface language. findChild
// gives null for an unknown name and the callers use the result at once, so the name must belong
// to an action under this very menu.
QAction* Aktion(QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); }

// A double click as the mouse makes it: press, release, then the double click.
void DoppelKlick(QAbstractItemView* view, QPoint ort) {
    // Item views take mouse events on their viewport, not on the view itself, and visualItemRect
    // answers in viewport coordinates. A position from there can therefore be passed on unchanged.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ort);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, ort);
}

// Types text of any characters into the widget, as the keyboard would (no key codes needed).
void Tippen(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent druck(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // The focus is looked up anew for each event, because a press may open a cell editor and
        // the release and all further characters then belong to that editor. The widget w is used
        // only while nothing has the focus.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &druck);
        QKeyEvent los(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &los);
    }
}

// Fixture that runs the main window without blocking on a dialog. Questions go to boxen, which
// keeps their texts and gives the answers a test has queued, modal windows end as rejected, and
// file dialogs are counted and cancelled. Each test starts from the same small record and enters
// the group page itself.
class Gruppenseite : public ::testing::Test {
protected:
    // The hooks are set before the window starts, so even a box shown during the start would not
    // block the test. The record is filled after the start; the tests get to see it by entering
    // the group page.
    void SetUp() override {
        boxen.Anmelden();
        ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        // The lambda captures this fixture, so the hook must not outlive it. TearDown therefore
        // replaces it with an empty one. Giving back nullopt is the user's Cancel.
        TForm1::DateiDialogSetzen([this](const TDateiDialog&) -> std::optional<std::string> {
            ++dialoge;
            return std::nullopt;
        });
        f = hauptfenster_test::Starten();
        // The record the page shows: four switching channels, a parameter channel, two groups.
        const std::vector<TKanal> kanaele = {Kanal(20, 0, 1, "Flur"), Kanal(20, 0, 2, "Keller"),
                                             Kanal(30, 255, 1, "Bus"), Kanal(40, 3, 5, "Garten"),
                                             Kanal(1, 254, 1001, "Sollwert")};
        // Channels are numbered from 1 in this order: "Flur" is 1, "Keller" 2, "Bus" 3, "Garten" 4
        // and "Sollwert" 5. Many numbers expected in the tests follow from these positions.
        gruppen_test::KanaeleSetzen(Konfiguration, kanaele);
        // The braces hold channel numbers, so "Unten" has "Flur" and "Keller". It is stored as
        // group 1 and "Aussen" as group 2, while the list on the page sorts by name and shows them
        // the other way round.
        Gruppe("Unten", {1, 2});
        Gruppe("Aussen", {4});
    }
    void TearDown() override {
        // The window goes first, while the hooks are still in place, so that nothing it might show
        // while closing down can wait for a user.
        f.reset();
        TFragen::Abmelden();
        TForm1::DateiDialogSetzen({});
        ModalAnzeigeSetzen({});
        // This mode flag is global and several tests end in editing mode. Without the reset the
        // next test in the process would start with it set.
        KanalEditiermodus = false;
    }
    void Gruppe(const char* name, const std::vector<uint8_t>& kanaele) {
        gruppen_test::GruppeAnhaengen(Konfiguration, name, kanaele);
    }
    // Needed before keys and focus are tested, since focus changes are delivered only to an active
    // window. The ASSERT leaves just this helper when it fails; the calling test goes on.
    void Zeigen() {
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // The group page with a new group of one channel and no name, edited.
    void UnbenannteGruppe() { hauptfenster_test::UnbenannteGruppe(*f); }
    // A part of the text is enough, as with "existiert schon!". Umlauts in the parts are written
    // as Windows-1252 bytes.
    bool Gefragt(const std::string& teil) const { return boxen.Gefragt(teil); }

    // Declared before boxen and so destroyed after it if left alone; TearDown resets it by hand to
    // have the window go first.
    std::unique_ptr<TForm1> f;
    TFragen boxen;
    // The two references are short names for the lists inside boxen and must be declared after it.
    // Clearing fragen forgets the questions asked so far, so that a later check cannot be met by
    // an old one.
    std::vector<std::string>& fragen = boxen.texte;
    std::vector<MsgDlgKnopf>& antworten = boxen.antworten;
    // Counts the requests for a file dialog. A command that was stopped in time leaves it at 0.
    int dialoge = 0;
};

TEST_F(Gruppenseite, EnteredByButtonAndMenu) {
    EXPECT_EQ(f->SG_Kanaele->objectName(), "SG_Kanaele");
    EXPECT_EQ(f->SG_Kanaele->columnCount(), 4);
    EXPECT_EQ(f->SG_Kanaele->columnWidth(1), 35);
    EXPECT_EQ(f->SG_GruppenKanaele->rowCount(), 30);
    QTest::mouseClick(f->B_Gruppe, Qt::LeftButton);
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    EXPECT_TRUE(f->B_Gruppe->isChecked());
    // Parameter channels are listed apart; the grid has 252 - 1 - 2 data rows.
    EXPECT_EQ(f->SG_Kanaele->rowCount(), 249);
    EXPECT_EQ(Text(f->SG_Kanaele, 0, 0), "Flur");
    // The station column turns the stored number into a text: 255 becomes BUS and 3 becomes KRQ 3.
    // The channel number is padded with blanks to six characters, so a 1 is preceded by five of
    // them.
    EXPECT_EQ(Text(f->SG_Kanaele, 2, 2), "BUS");
    EXPECT_EQ(Text(f->SG_Kanaele, 2, 3), "     1");
    EXPECT_EQ(Text(f->SG_Kanaele, 3, 2), "KRQ 3");
    // "Sollwert", the one channel with station number 254, is missing from the grid and appears in
    // this list instead.
    ASSERT_EQ(f->LB_ProgParam->count(), 1);
    EXPECT_EQ(FromQString(f->LB_ProgParam->item(0)->text()), "[001:UNDEFINED] Sollwert");
    ASSERT_EQ(f->LB_Gruppen->count(), 2);
    // "Aussen" was stored second but sorts first by name. Entering the page selects row 0 of the
    // list and loads that group into the editor, which the next checks follow up.
    EXPECT_EQ(FromQString(f->LB_Gruppen->item(0)->text()), "Aussen");
    EXPECT_EQ(f->LB_Gruppen->currentRow(), 0);
    EXPECT_EQ(FromQString(f->E_Gruppenname->text()), "Aussen");
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 0, 0), "Garten");
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 0, 1), "EIN");
    // A child of a hidden window never reports itself as visible, so the second half lets the
    // check hold while the window is not on screen.
    EXPECT_TRUE(f->B_GruppeAblegen->isVisible() || !f->isVisible());
    // isVisibleTo asks whether the field would show if the page did, and so gives a useful answer
    // without the window being shown.
    EXPECT_FALSE(f->E_Wert->isVisibleTo(f->Gruppe));

    // Leaving for another page must release the button; otherwise the check after the menu item
    // could not tell that the menu presses it again.
    f->SeiteZeigen(f->LOGO);
    EXPECT_FALSE(f->B_Gruppe->isChecked());
    f->M_SchaltGruppedefinieren->trigger();
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    EXPECT_TRUE(f->B_Gruppe->isChecked());
    EXPECT_EQ(f->M_SchaltGruppedefinieren->parent(), f->M_Konfiguration);
}

TEST_F(Gruppenseite, CellsTypedAndChosenThenTakenOverOnLeavingTheGrid) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    EXPECT_TRUE(KanalEditiermodus);
    ASSERT_TRUE(f->SG_Kanaele->hasFocus());
    // Row 5 of the grid (the first empty one): bus address typed, station and channel by keys.
    f->SG_Kanaele->setCurrentCell(4, 1);
    // The first digit opens the cell editor and is already part of its text. From then on the
    // focus is in the editor, so the following keys go to the focus widget and not to the grid.
    QTest::keyClick(f->SG_Kanaele, Qt::Key_5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);  // no digit: refused
    // Zelle takes the column first and counts rows two higher than the widget: the widget's cell
    // (4, 1) is Zelle(1, 6). It already holds the typed text while the editor is still open,
    // before Return.
    EXPECT_EQ(f->Kanalseite().Zelle(1, 6), "50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f->SG_Kanaele->setCurrentCell(4, 2);
    // In the station and channel columns one key sets the whole value and no editor opens, which
    // is why the cell can be read directly afterwards.
    QTest::keyClick(f->SG_Kanaele, Qt::Key_7);
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 2), "KRQ 7");
    f->SG_Kanaele->setCurrentCell(4, 3);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_6);
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 3), "     6");
    QTest::keyClick(f->SG_Kanaele, Qt::Key_A);  // nothing on the channel column
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 3), "     6");
    // The station menu opens on a click into the station column; its item KRP keeps channel 6.
    const QRect zelle = f->SG_Kanaele->visualItemRect(f->SG_Kanaele->item(4, 2));
    QTest::mouseClick(f->SG_Kanaele->viewport(), Qt::LeftButton, {}, zelle.center());
    EXPECT_EQ(f->SG_Kanaele->currentColumn(), 2);
    EXPECT_TRUE(f->PM_KRQNr->isVisible());
    // trigger() runs the action but does not close the popup as a real click would, hence the
    // hide() that follows.
    Aktion(f->PM_KRQNr, "M_KRP")->trigger();
    f->PM_KRQNr->hide();
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 2), "KRP");
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 3), "     6");
    // The channel menu of a KRP row offers channels 1 to 4.
    const QRect kanal = f->SG_Kanaele->visualItemRect(f->SG_Kanaele->item(4, 3));
    QTest::mouseClick(f->SG_Kanaele->viewport(), Qt::LeftButton, {}, kanal.center());
    // The item stays in the menu and is only hidden. After BUS or KRQ rows the same menu can thus
    // offer other channels again.
    EXPECT_FALSE(Aktion(f->PM_Kanal, "M_Kanal_5")->isVisible());
    Aktion(f->PM_Kanal, "M_Kanal_2")->trigger();
    f->PM_Kanal->hide();
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 3), "     2");
    // A name typed into column 0.
    f->SG_Kanaele->setCurrentCell(4, 0);
    QTest::keyClicks(f->SG_Kanaele, "K");
    // The literal is split because the c of "che" is a hexadecimal digit and would otherwise be
    // read as part of the escape. Tippen takes over here since the letter lies outside ASCII; the
    // K before it has already opened the editor.
    Tippen(f->SG_Kanaele, QString::fromLatin1("\xFC" "che"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f->Kanalseite().Zelle(0, 6), "K\xFC" "che");
    // Leaving the grid by a button click takes it over.
    QTest::mouseClick(f->B_Auswahlmodus, Qt::LeftButton);
    EXPECT_FALSE(KanalEditiermodus);
    // Five channels plus the typed one. The new one sorts in by bus address, 50 behind the 40 of
    // "Garten", and becomes number 5. "Sollwert" moves on to 6: the parameter channel stays last
    // although its bus address is 1.
    ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 6u);
    EXPECT_EQ(Konfiguration.Kanaele.nr(5).Name.str(), "K\xFC" "che");
    EXPECT_EQ(Konfiguration.Kanaele.nr(5).BusAdr, 50);
    // KRP is stored as station number 0.
    EXPECT_EQ(Konfiguration.Kanaele.nr(5).KRQNr, 0);
    EXPECT_EQ(Konfiguration.Kanaele.nr(5).Kanal.get(), 2);
    EXPECT_EQ(Konfiguration.Kanaele.nr(6).Name.str(), "Sollwert");
    // The groups still switch their channels.
    EXPECT_EQ(Konfiguration.Kanaele.nr(Konfiguration.Gruppen.nr(2).nr(1).Kanal).Name.str(), "Garten");
}

TEST_F(Gruppenseite, LockedChannelRenamedThroughTheConsumerNameWindow) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    ASSERT_NE(Form6, nullptr);
    f->B_Edit_KanaeleClick();
    // "Garten" (row 4) is in the group being edited: the row is locked, keys do nothing.
    f->SG_Kanaele->setCurrentCell(3, 2);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_E);
    EXPECT_EQ(Text(f->SG_Kanaele, 3, 2), "KRQ 3");
    // On a locked row the grid selects whole rows instead of single cells, as there is nothing in
    // the row to type into.
    EXPECT_EQ(f->SG_Kanaele->selectionBehavior(), QAbstractItemView::SelectRows);
    std::string vorgeschlagen;
    int laenge = 0;
    ModalAnzeigeSetzen([&](QDialog& d) {
        // The cast to a reference throws if any other dialog comes up, so the test cannot pass
        // with the wrong window.
        auto& form6 = dynamic_cast<TForm6&>(d);
        vorgeschlagen = FromQString(form6.E_Verbrname->text());
        laenge = form6.E_Verbrname->maxLength();
        QString euro = QString::fromUtf8("\xE2\x82\xAC"), unendlich = QString::fromUtf8("\xE2\x88\x9E");
        int pos = 0;
        // Windows-1252 has a code for the euro sign but none for infinity, and the validator draws
        // the line there. validate() takes both arguments by reference and may change them, so
        // variables are needed here.
        EXPECT_EQ(form6.E_Verbrname->validator()->validate(euro, pos), QValidator::Acceptable);
        EXPECT_EQ(form6.E_Verbrname->validator()->validate(unendlich, pos), QValidator::Invalid);
        // The blanks at both ends must be gone in the tables afterwards, which the checks for
        // "Vorgarten" rely on.
        form6.E_Verbrname->setText(ToQString(" Vorgarten "));
        return static_cast<int>(QDialog::Accepted);
    });
    const QRect zelle = f->SG_Kanaele->visualItemRect(f->SG_Kanaele->item(3, 0));
    DoppelKlick(f->SG_Kanaele, zelle.center());
    EXPECT_EQ(vorgeschlagen, "Garten");
    EXPECT_EQ(laenge, 25);
    EXPECT_EQ(Text(f->SG_Kanaele, 3, 0), "Vorgarten");
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 0, 0), "Vorgarten");
    // The new name stands only in the two tables until the focus leaves the channel grid. This
    // move triggers the take-over that writes it into the record.
    f->E_Gruppenname->setFocus();
    EXPECT_EQ(Konfiguration.Kanaele.nr(4).Name.str(), "Vorgarten");
}

TEST_F(Gruppenseite, GroupEditedStoredAndSelected) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    // Empties the editor, since entering the page has loaded "Aussen". That group was not changed.
    f->B_GruppeCLRClick();
    // Channels into the group by Enter and double click in selection mode.
    f->SG_Kanaele->setFocus();
    f->SG_Kanaele->setCurrentCell(0, 0);
    // In selection mode Enter puts the channel of the current row into the group being edited; in
    // editing mode the same key belongs to the cells.
    QTest::keyClick(f->SG_Kanaele, Qt::Key_Return);
    const QRect bus = f->SG_Kanaele->visualItemRect(f->SG_Kanaele->item(2, 0));
    DoppelKlick(f->SG_Kanaele, bus.center());
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 0, 0), "Flur");
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 1, 0), "Bus");
    // States by key and menu; no REG for the bus KRQ.
    f->SG_GruppenKanaele->setFocus();
    f->SG_GruppenKanaele->setCurrentCell(0, 0);
    QTest::keyClick(f->SG_GruppenKanaele, Qt::Key_A);
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 0, 1), "AUS");
    f->SG_GruppenKanaele->setCurrentCell(1, 0);
    // R would choose REG, but "Bus" has station BUS, where that state is not offered. The key is
    // ignored and the state EIN, given when the channel was added, stays.
    QTest::keyClick(f->SG_GruppenKanaele, Qt::Key_R);
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 1, 1), "EIN");
    const QRect zustand = f->SG_GruppenKanaele->visualItemRect(f->SG_GruppenKanaele->item(1, 1));
    QTest::mouseClick(f->SG_GruppenKanaele->viewport(), Qt::LeftButton, {}, zustand.center());
    EXPECT_TRUE(f->PM_Zustand->isVisible());
    EXPECT_FALSE(Aktion(f->PM_Zustand, "M_REG")->isVisible());
    Aktion(f->PM_Zustand, "M_AUS")->trigger();
    f->PM_Zustand->hide();
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 1, 1), "AUS");
    // A name, and Enter stores.
    f->E_Gruppenname->setFocus();
    QTest::keyClicks(f->E_Gruppenname, "Alle");
    QTest::keyClick(f->E_Gruppenname, Qt::Key_Return);
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 3u);
    // New groups are appended to the record, so "Alle" is number 3 there, while sorting by name
    // puts it into row 0 of the list.
    const TGruppe& g = Konfiguration.Gruppen.nr(3);
    EXPECT_EQ(g.Name.str(), "Alle");
    // AUS is stored as the value 2 in the first byte of the entry.
    EXPECT_EQ(g.nr(1).Wert[0], 2);
    EXPECT_EQ(g.nr(2).Wert[0], 2);
    ASSERT_EQ(f->LB_Gruppen->count(), 3);
    EXPECT_EQ(FromQString(f->LB_Gruppen->item(0)->text()), "Alle");
    // Storing leaves an empty editor, and no row may stay selected, or the list would point to a
    // group that is not being edited.
    EXPECT_EQ(f->LB_Gruppen->currentRow(), -1);
    EXPECT_EQ(FromQString(f->E_Gruppenname->text()), "");
    // A click into the list loads that group.
    const QRect unten = f->LB_Gruppen->visualItemRect(f->LB_Gruppen->item(2));
    QTest::mouseClick(f->LB_Gruppen->viewport(), Qt::LeftButton, {}, unten.center());
    EXPECT_EQ(FromQString(f->E_Gruppenname->text()), "Unten");
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 1, 0), "Keller");
    // A character that Windows-1252 cannot hold is refused in the name.
    f->E_Gruppenname->setFocus();
    Tippen(f->E_Gruppenname, QString::fromUtf8("\xE2\x82\xAC\xE2\x84\xA2"));  // euro, trade mark
    // The field takes both characters, and FromQString turns them into their Windows-1252 bytes,
    // 0x80 for the euro and 0x99 for the trade mark sign.
    EXPECT_EQ(FromQString(f->E_Gruppenname->text()), "Unten\x80\x99");
    Tippen(f->E_Gruppenname, QString::fromUtf8("\xE2\x88\x9E"));  // infinity: none
    EXPECT_EQ(FromQString(f->E_Gruppenname->text()), "Unten\x80\x99");
}

TEST_F(Gruppenseite, RefusedQuestionReleasesItsButtonAndStopsEveryCommand) {
    UnbenannteGruppe();
    // Yes asks to store the group, which cannot be done without a name. The page therefore reports
    // the missing name, and the command that raised the question is dropped.
    antworten = {MsgDlgKnopf::Yes};
    // The handler is called directly, so the test first puts the button into the state a real
    // click on a checkable button would leave. The handler has to take that back on a refusal.
    f->B_Gruppe->setChecked(true);
    f->B_GruppeClick(f->B_Gruppe);
    EXPECT_TRUE(Gefragt("Bitte geben Sie der Gruppe einen eindeutigen Namen!"));
    EXPECT_FALSE(f->B_Gruppe->isChecked());
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 1);
    // The tick brings the button back in line with the page that is still shown, so the button
    // does not stay released for long.
    f->Timer1Timer();
    EXPECT_TRUE(f->B_Gruppe->isChecked());

    // Every wired command stops at a refused question.
    const std::size_t kanaele = Konfiguration.Kanaele.anzahl();
    // The commands are held as functions so that one loop puts the same conditions to each. Those
    // that report success must also say false when stopped, and close() must be turned down.
    const std::vector<std::function<void()>> befehle = {
        [&] { f->M_NeuClick(); },           [&] { f->M_LadenClick(); },
        [&] { EXPECT_FALSE(f->M_SpeichernClick()); }, [&] { EXPECT_FALSE(f->M_SpeichernunterClick()); },
        [&] { f->M_InKRBschreibenClick(); }, [&] { f->M_AusKRBlesenClick(); },
        [&] { EXPECT_FALSE(f->close()); }};
    for (std::size_t i = 0; i < befehle.size(); ++i) {
        SCOPED_TRACE(i);
        fragen.clear();
        // Two answers for two boxes: Yes to storing the group, then one for the message about the
        // missing name. The answers are set anew in every round, because the round before has used
        // them up.
        antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::Yes};
        befehle[i]();
        // An ASSERT, since the next line reads the first element and would run past an empty list.
        ASSERT_EQ(fragen.size(), 2u);
        EXPECT_EQ(fragen[0], "Wollen Sie die bestehende Gruppe ablegen?");
        EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
        EXPECT_EQ(Konfiguration.Kanaele.anzahl(), kanaele);
        // No file dialog was requested, so loading and saving stopped before choosing a file and
        // not after it.
        EXPECT_EQ(dialoge, 0);
    }
    EXPECT_FALSE(f->SchliessenAngefordert());
    // With a name the next question stores and the page changes.
    f->E_Gruppenname->setText(ToQString("Neu"));
    f->E_GruppennameChange();
    fragen.clear();
    // Yes stores the named group. No is ready for the question that follows, and the record is
    // kept: the three groups are the two of the fixture and "Neu".
    antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::No};
    f->M_NeuClick();
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 3u);
    EXPECT_EQ(f->Seiten->currentWidget(), f->LOGO);
}

// In a Qt dialog Escape rejects and an auto-default button is clicked by Enter. Neither may happen
// here, because the page itself uses Enter for storing groups and choosing channels.
TEST_F(Gruppenseite, EscapeKeepsTheWindowOpen) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    f->E_Gruppenname->setFocus();
    QTest::keyClick(f->E_Gruppenname, Qt::Key_Escape);
    QTest::keyClick(f->LB_Gruppen, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->SchliessenAngefordert());
    for (QPushButton* b : f->findChildren<QPushButton*>())
        if (b->window() == f.get()) {
            EXPECT_FALSE(b->autoDefault()) << FromQString(b->objectName());
        }
}

TEST_F(Gruppenseite, CountersAfterATick) {
    f->B_GruppeClick(f->B_Gruppe);
    // The tick is called by hand, so the test neither waits for the timer nor depends on its
    // interval.
    f->Timer1Timer();
    // Both counters show the same number although only one of the five is a parameter channel: the
    // two kinds share one table and its 250 places.
    EXPECT_EQ(FromQString(f->L_AnzahlKanaele->text()), "5 von 250 belegt");
    EXPECT_EQ(FromQString(f->L_AnzahlParameter->text()), "5 von 250 belegt");
    EXPECT_EQ(FromQString(f->L_AnzahlGruppenkanaele->text()), "1 von 30 belegt");
    EXPECT_EQ(FromQString(f->L_AnzahlGruppen->text()), "2 von 300 belegt");
    // The two mode buttons are enabled in turn, so that just the one leading to the other mode can
    // be pressed. The tick carries the change of mode over to them, hence the second call below.
    EXPECT_TRUE(f->B_Edit_Kanaele->isEnabled());
    EXPECT_FALSE(f->B_Auswahlmodus->isEnabled());
    f->B_Edit_KanaeleClick();
    f->Timer1Timer();
    EXPECT_FALSE(f->B_Edit_Kanaele->isEnabled());
    EXPECT_TRUE(f->B_Auswahlmodus->isEnabled());
}

TEST_F(Gruppenseite, EnterInTheGroupGridStoresTheTypedStates) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    const QRect unten = f->LB_Gruppen->visualItemRect(f->LB_Gruppen->item(1));
    QTest::mouseClick(f->LB_Gruppen->viewport(), Qt::LeftButton, {}, unten.center());
    ASSERT_EQ(FromQString(f->E_Gruppenname->text()), "Unten");
    f->SG_GruppenKanaele->setFocus();
    f->SG_GruppenKanaele->setCurrentCell(1, 0);
    // R sets REG for "Keller", the second channel of the group; its station is KRP, where this
    // state is allowed.
    QTest::keyClick(f->SG_GruppenKanaele, Qt::Key_R);
    QTest::keyClick(f->SG_GruppenKanaele, Qt::Key_Return);
    // Row 1 of the list is group 1 of the record, and "Keller" is its second entry. REG is stored
    // as 4.
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).nr(2).Wert[0], 4);
    EXPECT_FALSE(GruppeGeaendert);
    EXPECT_EQ(FromQString(f->E_Gruppenname->text()), "");
}

TEST_F(Gruppenseite, GroupsDeletedByKeyAndDoubleClick) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    f->LB_Gruppen->setFocus();
    f->LB_Gruppen->setCurrentRow(1);  // "Unten"
    QTest::keyClick(f->LB_Gruppen, Qt::Key_Delete);
    // The groups behind a deleted one move up: "Aussen" was number 2 and is number 1 now.
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).Name.str(), "Aussen");
    ASSERT_EQ(f->LB_Gruppen->count(), 1);
    DoppelKlick(f->LB_Gruppen, f->LB_Gruppen->visualItemRect(f->LB_Gruppen->item(0)).center());
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 0u);
    EXPECT_EQ(f->LB_Gruppen->count(), 0);
}

TEST_F(Gruppenseite, RefusedTakeOverKeepsTheGridAndThePage) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    f->B_Edit_KanaeleClick();
    f->SG_Kanaele->setCurrentCell(4, 1);
    // Fills the row with bus address 8, station KRP by the key E and channel 1. It is complete, so
    // only the address can be the ground for the refusal.
    QTest::keyClick(f->SG_Kanaele, Qt::Key_8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f->SG_Kanaele->setCurrentCell(4, 2);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_E);
    f->SG_Kanaele->setCurrentCell(4, 3);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_1);
    // Leaving by a button: refused, the focus is back in the grid, the table unchanged.
    QTest::mouseClick(f->B_GruppeCLR, Qt::LeftButton);
    // The literal is split before "er" because e is a hexadecimal digit and would be taken into
    // the escape before it.
    EXPECT_TRUE(Gefragt("Die Busadresse mu\xDF gr\xF6\xDF" "er als 9 sein!"));
    EXPECT_TRUE(f->SG_Kanaele->hasFocus());
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 5u);
    EXPECT_TRUE(KanalEditiermodus);
    // Leaving by the tool button or a menu item: refused too, the page stays.
    fragen.clear();
    f->SG_Kanaele->setFocus();
    // Triggering an action does not move the focus out of the grid. The command itself must
    // therefore ask for the take-over, and stop before its own question when that is refused.
    f->M_Neu->trigger();
    EXPECT_TRUE(Gefragt("Die Busadresse mu\xDF gr\xF6\xDF" "er als 9 sein!"));
    EXPECT_FALSE(Gefragt("Achtung! Die gesamte Konfiguration"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    // Address 9 is accepted.
    f->Kanalseite().ZelleSetzen(1, 6, "9");
    fragen.clear();
    f->M_SchaltGruppedefinieren->trigger();
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 6u);
    EXPECT_FALSE(KanalEditiermodus);
}

// Opens the cell's editor with F2 and replaces its text by typing.
void ZelleTippen(QTableWidget* t, int zeile, int spalte, const char* text) {
    t->setCurrentCell(zeile, spalte);
    QTest::keyClick(t, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    // Without an editor the focus would still be in the grid, and the text would act there as
    // single command keys. As in Zeigen, the ASSERT ends only this helper.
    ASSERT_NE(editor, t) << "no editor";
    // Selects the old text so that the first typed character replaces it. The editor is left open,
    // and the caller closes it with Return where the value has to be committed.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

TEST_F(Gruppenseite, DeleteAfterAnEditRemovesTheChosenChannel) {
    // Without groups no channel is locked for being in use, so "Bus" can be edited and deleted
    // freely.
    Konfiguration.Gruppen.Anzahl = 0;
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    // "Bus" gets address 50: the take-over sorts it behind "Garten", and the cursor goes with it.
    ZelleTippen(f->SG_Kanaele, 2, 1, "50");
    // Return only ends the cell editor. The rows are sorted by the take-over on leaving the grid,
    // so "Bus" is still in row 2 afterwards.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(Text(f->SG_Kanaele, 2, 0), "Bus");
    // The click takes the focus from the grid first and so starts the take-over: "Bus" with 50
    // goes behind "Garten" with 40, and row 2 now holds "Garten". The deletion must still mean
    // "Bus" and not the old row. No answer is queued, and the deletion goes through.
    QTest::mouseClick(f->B_KanalLoeschen, Qt::LeftButton);
    EXPECT_TRUE(Gefragt("Soll der Kanal \"Bus\" gel\xF6scht werden?"));
    std::vector<std::string> namen;
    for (std::size_t i = 1; i <= Konfiguration.Kanaele.anzahl(); ++i) namen.push_back(Konfiguration.Kanaele.nr(i).Name.str());
    EXPECT_EQ(namen, (std::vector<std::string>{"Flur", "Keller", "Garten", "Sollwert"}));
    // No: nothing is deleted.
    fragen.clear();
    antworten = {MsgDlgKnopf::No};
    f->SG_Kanaele->setFocus();
    f->SG_Kanaele->setCurrentCell(0, 0);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_Delete);
    EXPECT_TRUE(Gefragt("Soll der Kanal \"Flur\" gel\xF6scht werden?"));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 4u);
}

// A channel typed into an empty row of the grid in editing mode: name, bus address, station by its
// key, channel by its key.
void KanalTippen(QTableWidget* t, int zeile, const char* name, const char* busadresse, Qt::Key station, Qt::Key kanal) {
    // Name and address need an editor, which Return closes before the next cell is entered.
    // Station and channel are set by one key each. The row is complete only after the last key.
    ZelleTippen(t, zeile, 0, name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ZelleTippen(t, zeile, 1, busadresse);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    t->setCurrentCell(zeile, 2);
    QTest::keyClick(t, station);
    t->setCurrentCell(zeile, 3);
    QTest::keyClick(t, kanal);
}

// The channel names the group grid shows, top down.
std::vector<std::string> GezeigteKanaele(QTableWidget* t) {
    std::vector<std::string> namen;
    // Stops at the first empty name, as the group grid fills its rows from the top without gaps.
    for (int r = 0; r < t->rowCount() && !Text(t, r, 0).empty(); ++r) namen.push_back(Text(t, r, 0));
    return namen;
}

TEST_F(Gruppenseite, StoredGroupsNameTheChannelsShownAfterChannelsAreInsertedAndDeleted) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    // A group made and stored through the page: "Garten" alone.
    QTest::mouseClick(f->B_GruppeCLR, Qt::LeftButton);
    f->SG_Kanaele->setFocus();
    f->SG_Kanaele->setCurrentCell(3, 0);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_Return);
    f->E_Gruppenname->setFocus();
    QTest::keyClicks(f->E_Gruppenname, "Nur Garten");
    QTest::keyClick(f->E_Gruppenname, Qt::Key_Return);
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 3u);
    // Keyed by names and not by numbers, because the numbers of channels change with every
    // insertion and deletion below while the names have to stay together.
    const std::map<std::string, std::vector<std::string>> erwartet = {
        {"Aussen", {"Garten"}}, {"Nur Garten", {"Garten"}}, {"Unten", {"Flur", "Keller"}}};
    // Each stored group chosen from the list shows its channels, and "Gruppe ablegen" stores what
    // it shows.
    const auto gruppenPruefen = [&](const char* schritt) {
        // The trace names the step and, further down, the group, since the same checks run after
        // each change. The ASSERTs leave only the lambda, so the later steps still run.
        SCOPED_TRACE(schritt);
        ASSERT_EQ(f->LB_Gruppen->count(), 3);
        for (int i = 0; i < f->LB_Gruppen->count(); ++i) {
            QListWidget* liste = f->LB_Gruppen;
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(i)).center());
            const std::string name = FromQString(f->E_Gruppenname->text());
            SCOPED_TRACE(name);
            const std::vector<std::string> gezeigt = GezeigteKanaele(f->SG_GruppenKanaele);
            EXPECT_EQ(gezeigt, erwartet.at(name));
            // Storing without a change must put back the same channels. If the page kept old
            // channel numbers after a shift, this click would write them into the record.
            QTest::mouseClick(f->B_GruppeAblegen, Qt::LeftButton);
            // Groups are numbered from 1, and 0 means that no group has this name.
            const std::size_t nummer = GruppennummerSuchen(name, Konfiguration);
            ASSERT_NE(nummer, 0u);
            const TGruppe& g = Konfiguration.Gruppen.nr(nummer);
            std::vector<std::string> gespeichert;
            for (std::size_t e = 1; e <= g.Anzahl.get(); ++e)
                gespeichert.push_back(Konfiguration.Kanaele.nr(g.nr(e).Kanal).Name.str());
            EXPECT_EQ(gespeichert, gezeigt);
        }
    };
    gruppenPruefen("stored");
    // A channel that sorts in before all others, typed in editing mode and taken over by the mode
    // button.
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    // Row 4 is the first empty one below the four switching channels. Address 10 sorts in before
    // 20, so every other channel number rises by one and "Garten" goes from 4 to 5.
    KanalTippen(f->SG_Kanaele, 4, "Reserve X", "10", Qt::Key_E, Qt::Key_3);
    QTest::mouseClick(f->B_Auswahlmodus, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "Reserve X");
    gruppenPruefen("inserted before");
    // A channel between the groups' channels.
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    // Five switching channels now, so row 5 is empty. Address 25 falls between "Keller" with 20
    // and "Bus" with 30, which makes it number 4: the channels of "Unten" keep their numbers and
    // that of "Garten" moves.
    KanalTippen(f->SG_Kanaele, 5, "Reserve Y", "25", Qt::Key_E, Qt::Key_2);
    QTest::mouseClick(f->B_Auswahlmodus, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Kanaele.nr(4).Name.str(), "Reserve Y");
    gruppenPruefen("inserted between");
    // The delete button on middle rows that no group uses: "Reserve Y", then "Bus".
    for (const char* name : {"Reserve Y", "Bus"}) {
        f->SG_Kanaele->setFocus();
        // The row is looked up by name, since each deletion shifts the rows below it. Exactly one
        // hit is required, or the wrong channel might be deleted.
        const QList<QTableWidgetItem*> zeilen = f->SG_Kanaele->findItems(ToQString(name), Qt::MatchExactly);
        ASSERT_EQ(zeilen.size(), 1);
        f->SG_Kanaele->setCurrentCell(zeilen.front()->row(), 0);
        QTest::mouseClick(f->B_KanalLoeschen, Qt::LeftButton);
        ASSERT_EQ(f->SG_Kanaele->findItems(ToQString(name), Qt::MatchExactly).size(), 0);
        gruppenPruefen(name);
    }
    // Five channels at the start, two typed in and two deleted.
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 5u);
    // The saved file holds the groups with the channels shown.
    krbsw_test::TempDir ordner;
    // Gives the save command a file name inside a temporary folder, so the test touches no file of
    // the user.
    Einstellungen.filename = (ordner.path() / "ANLAGE.KRB").string();
    ASSERT_TRUE(f->M_SpeichernClick());
    auto gelesen = std::make_unique<TKonfiguration>();
    ASSERT_TRUE(load_KRB(Einstellungen.filename.c_str(), gelesen.get()));
    for (const auto& [name, kanaele] : erwartet) {
        // The group and its channel numbers are resolved in the record read back, not in the one
        // in memory. A file whose groups and channels did not match would show up here.
        const std::size_t nummer = GruppennummerSuchen(name, *gelesen);
        ASSERT_NE(nummer, 0u) << name;
        const TGruppe& g = gelesen->Gruppen.nr(nummer);
        std::vector<std::string> namen;
        for (std::size_t e = 1; e <= g.Anzahl.get(); ++e) namen.push_back(gelesen->Kanaele.nr(g.nr(e).Kanal).Name.str());
        EXPECT_EQ(namen, kanaele) << name;
    }
}

TEST_F(Gruppenseite, ADeletedParameterChannelLeavesTheGroupsTheirParameters) {
    // Two parameter channels; group "Soll" sets the second.
    gruppen_test::KanalAnhaengen(Konfiguration, Kanal(1, 254, 1002, "Istwert"));
    // Added without channels and then filled by hand, because the entry of a parameter channel
    // carries a length and a value of its own.
    const std::size_t g = gruppen_test::GruppeAnhaengen(Konfiguration, "Soll", {});
    TGruppe& soll = Konfiguration.Gruppen.nr(g);
    soll.Anzahl = 1;
    // "Istwert" was appended behind the five channels of the fixture and so has number 6.
    soll.nr(1).Kanal = 6;
    soll.nr(1).Laenge = 2;
    soll.nr(1).Wert[0] = 7;
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    // The parameter list lies on its own tab, which must be in front before the list can be
    // clicked.
    f->PC_Kanaele_Param->setCurrentWidget(f->TS_Parameter);
    QListWidget* parameter = f->LB_ProgParam;
    ASSERT_EQ(parameter->count(), 2);
    // Finds the row by its text, so the test does not depend on the order in which the list shows
    // the two parameters.
    const int sollwert = FromQString(parameter->item(0)->text()).find("Sollwert") != std::string::npos ? 0 : 1;
    QTest::mouseClick(parameter->viewport(), Qt::LeftButton, {}, parameter->visualItemRect(parameter->item(sollwert)).center());
    QTest::mouseClick(f->B_Parameterloeschen, Qt::LeftButton);
    // "Sollwert" was number 5, so "Istwert" moves from 6 to 5. The stored entry has to follow, or
    // it would point behind the end of the table.
    ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 5u);
    // "Soll" chosen and stored still sets "Istwert".
    QListWidget* liste = f->LB_Gruppen;
    const QList<QListWidgetItem*> items = liste->findItems("Soll", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(items.front()).center());
    ASSERT_EQ(f->LB_GruppenParam->count(), 1);
    EXPECT_NE(FromQString(f->LB_GruppenParam->item(0)->text()).find("Istwert"), std::string::npos);
    QTest::mouseClick(f->B_GruppeAblegen2, Qt::LeftButton);
    const TGruppe& gespeichert = Konfiguration.Gruppen.nr(GruppennummerSuchen("Soll", Konfiguration));
    ASSERT_EQ(gespeichert.Anzahl.get(), 1);
    EXPECT_EQ(Konfiguration.Kanaele.nr(gespeichert.nr(1).Kanal).Name.str(), "Istwert");
    // The value must survive as well: only the channel number of the entry may change.
    EXPECT_EQ(gespeichert.nr(1).Wert[0], 7);
}

TEST_F(Gruppenseite, TheStateMenuLeftWithEscapeLeavesTheGroupUnchanged) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    ASSERT_EQ(FromQString(f->E_Gruppenname->text()), "Aussen");
    ASSERT_FALSE(GruppeGeaendert);
    const QRect zustand = f->SG_GruppenKanaele->visualItemRect(f->SG_GruppenKanaele->item(0, 1));
    QTest::mouseClick(f->SG_GruppenKanaele->viewport(), Qt::LeftButton, {}, zustand.center());
    ASSERT_TRUE(f->PM_Zustand->isVisible());
    QTest::keyClick(f->PM_Zustand, Qt::Key_Escape);
    EXPECT_FALSE(f->PM_Zustand->isVisible());
    // Opening the menu alone must not count as an edit; otherwise a mere look at the states would
    // bring up the question about storing.
    EXPECT_FALSE(GruppeGeaendert);
    // Leaving the page asks nothing.
    QTest::mouseClick(f->B_Gruppe, Qt::LeftButton);
    EXPECT_FALSE(Gefragt("Wollen Sie die bestehende Gruppe ablegen?"));
    // A state chosen from the menu is an edit.
    QTest::mouseClick(f->SG_GruppenKanaele->viewport(), Qt::LeftButton, {}, zustand.center());
    ASSERT_TRUE(f->PM_Zustand->isVisible());
    Aktion(f->PM_Zustand, "M_AUS")->trigger();
    f->PM_Zustand->hide();
    EXPECT_TRUE(GruppeGeaendert);
    EXPECT_EQ(Text(f->SG_GruppenKanaele, 0, 1), "AUS");
}

TEST_F(Gruppenseite, BusAddressPastedThroughTheContextMenuIsChecked) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    f->SG_Kanaele->setCurrentCell(4, 1);
    // F2 opens the editor without typing anything, so the address can come from the clipboard
    // alone.
    QTest::keyClick(f->SG_Kanaele, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QApplication::clipboard()->setText("300");
    // The editor's own context menu, its "Paste" chosen.
    QContextMenuEvent kontext(QContextMenuEvent::Mouse, editor->rect().center(), editor->mapToGlobal(editor->rect().center()));
    // The line edit pops its menu up without waiting for a choice, so control comes back here and
    // the menu can be found as the active popup.
    QApplication::sendEvent(editor, &kontext);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Its paste item names the paste shortcut.
    QAction* einfuegen = nullptr;
    // The shortcut at the end of the caption identifies the item in any interface language.
    for (QAction* a : menu->actions())
        if (a->text().endsWith(QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText))) einfuegen = a;
    ASSERT_NE(einfuegen, nullptr);
    einfuegen->trigger();
    menu->close();
    // Pasting sends no key presses to the editor, so the range check has to react to the text
    // itself. 300 lies above 125, and both the cell and the open editor are emptied.
    EXPECT_TRUE(Gefragt("Die Bus-Adresse mu\xDF zwischen 1 und 125 liegen!"));
    EXPECT_EQ(f->Kanalseite().Zelle(1, 6), "");
    EXPECT_EQ(editor->text(), "");
}

TEST_F(Gruppenseite, ChecksWithARealMessageBoxKeepTheCellEditor) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    // From here on real message boxes appear in place of the recorded questions. Such a box takes
    // the activation from the main window, and the open cell editor must survive that.
    hauptfenster_test::TEchteMeldungen echt;
    // A bus address out of range, typed.
    f->SG_Kanaele->setCurrentCell(4, 1);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_1);
    // The 1 has opened the editor and 12 is still in range, so the message comes with the last
    // digit, at 127.
    QTest::keyClicks(QApplication::focusWidget(), "27");
    EXPECT_TRUE(echt.Gezeigt("Die Bus-Adresse mu\xDF zwischen 1 und 125 liegen!"));
    // The window is active again once the box has gone (offscreen, nobody else activates it).
    Zeigen();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "");
    // A duplicate completed by the bus address typed last: station and channel are emptied.
    f->SG_Kanaele->setCurrentCell(4, 2);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_E);
    f->SG_Kanaele->setCurrentCell(4, 3);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_1);
    // Address 20 with KRP and channel 1 is what "Flur" already has. The address stays in its
    // editor, and only station and channel are taken back.
    ZelleTippen(f->SG_Kanaele, 4, 1, "20");
    EXPECT_TRUE(echt.Gezeigt("Der Kanal 1 im KRP (20) existiert schon!"));
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 2), "");
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 3), "");
    Zeigen();
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f->Kanalseite().Zelle(1, 6), "20");
}

TEST_F(Gruppenseite, HalfFilledRowIsKeptMarkedUntilMendedOrEmptied) {
    Zeigen();
    f->B_GruppeClick(f->B_Gruppe);
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    // Name and bus address typed; the channel duplicates "Flur", so station and channel go again.
    ZelleTippen(f->SG_Kanaele, 4, 0, "Neuer Kanal");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ZelleTippen(f->SG_Kanaele, 4, 1, "20");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f->SG_Kanaele->setCurrentCell(4, 3);
    // The channel comes first and the station last this time, so the duplicate is complete only
    // with the E below. The check must work whichever cell is filled last.
    QTest::keyClick(f->SG_Kanaele, Qt::Key_1);
    f->SG_Kanaele->setCurrentCell(4, 2);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_E);
    EXPECT_TRUE(Gefragt("existiert schon!"));
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 2), "");
    // Leaving the grid keeps the row, marked, and the grid.
    fragen.clear();
    QTest::mouseClick(f->E_Gruppenname, Qt::LeftButton);
    EXPECT_TRUE(Gefragt("Die markierte Zeile der Kanaltabelle ist unvollst\xE4ndig!"));
    EXPECT_TRUE(f->SG_Kanaele->hasFocus());
    // The cursor is put on the offending row, so the user lands where something is missing.
    EXPECT_EQ(f->SG_Kanaele->currentRow(), 4);
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 0), "Neuer Kanal");
    EXPECT_EQ(Text(f->SG_Kanaele, 4, 1), "20");
    // An item without a colour of its own has the default brush; any other background is the mark.
    EXPECT_NE(f->SG_Kanaele->item(4, 0)->background(), QBrush());
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 5u);
    // Mended: channel 3 of the KRP; the row is taken over under its name.
    f->SG_Kanaele->setCurrentCell(4, 2);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_E);
    f->SG_Kanaele->setCurrentCell(4, 3);
    QTest::keyClick(f->SG_Kanaele, Qt::Key_3);
    // The mark goes as soon as the row is complete, without waiting for the next take-over.
    EXPECT_EQ(f->SG_Kanaele->item(4, 0)->background(), QBrush());
    QTest::mouseClick(f->E_Gruppenname, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 6u);
    // Address 20 and channel 3 sort behind "Flur" and "Keller", channels 1 and 2 of the same
    // station, and before "Bus" with 30.
    EXPECT_EQ(Konfiguration.Kanaele.nr(3).Name.str(), "Neuer Kanal");
    // A name alone is refused too; Delete empties the row and the grid can be left.
    fragen.clear();
    QTest::mouseClick(f->B_Edit_Kanaele, Qt::LeftButton);
    // Five switching channels fill rows 0 to 4, so this leaves row 5 empty above it. A half-filled
    // row is found behind a gap too.
    ZelleTippen(f->SG_Kanaele, 6, 0, "Nur ein Name");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(f->E_Gruppenname, Qt::LeftButton);
    EXPECT_TRUE(Gefragt("unvollst\xE4ndig!"));
    ASSERT_TRUE(f->SG_Kanaele->hasFocus());
    QTest::keyClick(f->SG_Kanaele, Qt::Key_Delete);
    EXPECT_EQ(Text(f->SG_Kanaele, 6, 0), "");
    fragen.clear();
    QTest::mouseClick(f->E_Gruppenname, Qt::LeftButton);
    EXPECT_TRUE(fragen.empty());
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 6u);
    EXPECT_FALSE(KanalEditiermodus);
}

// Every header line and every cell text of the grid fits its column (measured with the grid's
// fonts and the style's margins).
void SpaltenPassen(QTableWidget* t) {
    // Header and cells may have different fonts, so each is measured with its own.
    const QFontMetrics kopf(t->horizontalHeader()->font()), zellen(t->font());
    const int kopfRand = 2 * t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, t);
    // This is the margin Qt's styles keep on either side of an item's text. Without it a text
    // could pass the check and still be drawn shortened.
    const int zellenRand = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    for (int c = 0; c < t->columnCount(); ++c) {
        // The header is drawn line by line, so each line has to fit by itself and not the whole
        // text in one.
        for (const QString& zeile : t->horizontalHeaderItem(c)->text().split('\n'))
            EXPECT_LE(kopf.horizontalAdvance(zeile) + kopfRand, t->columnWidth(c)) << FromQString(zeile);
        for (int r = 0; r < t->rowCount(); ++r)
            if (const QTableWidgetItem* item = t->item(r, c); item && !item->text().isEmpty()) {
                EXPECT_LE(zellen.horizontalAdvance(item->text()) + zellenRand, t->columnWidth(c)) << FromQString(item->text());
            }
    }
}

TEST_F(Gruppenseite, ColumnsFitTheirTexts) {
    // Names of 25 characters, in the table and in the group.
    gruppen_test::KanalAnhaengen(Konfiguration, Kanal(50, 10, 8, "Beleuchtung Halle Nord 12"));
    // The second name is in capitals, which are wider than small letters at the same count of 25.
    // The two channels get the numbers 6 and 7 behind the five of the fixture.
    gruppen_test::KanalAnhaengen(Konfiguration, Kanal(51, 0, 4, "WASSERPUMPE MASCHINENRAUM"));
    Gruppe("Lang", {6, 7});
    f->B_GruppeClick(f->B_Gruppe);
    // By name "Lang" sorts between "Aussen" and "Unten", hence row 1.
    f->LB_Gruppen->setCurrentRow(1);
    ASSERT_EQ(FromQString(f->E_Gruppenname->text()), "Lang");
    SpaltenPassen(f->SG_Kanaele);
    SpaltenPassen(f->SG_GruppenKanaele);
    // A name typed into an empty row has the room of 25 average characters.
    EXPECT_GE(f->SG_Kanaele->columnWidth(0), 25 * QFontMetrics(f->SG_Kanaele->font()).averageCharWidth());
}

class EnglischeGruppenseite : public hauptfenster_test::TFensterTest {
protected:
    // The language is given as a command line switch to the constructor, before any window exists,
    // because the captions are to come up in English from the start.
    EnglischeGruppenseite() : TFensterTest("/LANGUAGE:ENGLISH") {}
};

TEST_F(EnglischeGruppenseite, GridHeadersAreEnglishAndFit) {
    // One station is BUS and one name is fairly long, so the width check has real cell texts to
    // measure besides the headers.
    gruppen_test::KanaeleSetzen(Konfiguration, {Kanal(20, 0, 1, "Corridor"), Kanal(30, 255, 8, "Basement lights east")});
    gruppen_test::GruppeAnhaengen(Konfiguration, "Night", {1, 2});
    f->B_GruppeClick(f->B_Gruppe);
    auto kopf = [](QTableWidget* t) {
        std::vector<std::string> texte;
        for (int c = 0; c < t->columnCount(); ++c) texte.push_back(FromQString(t->horizontalHeaderItem(c)->text()));
        return texte;
    };
    EXPECT_EQ(kopf(f->SG_Kanaele), (std::vector<std::string>{"Channel name", " Bus \n Addr.", " Sta-\n tion", "Channel\n  No."}));
    // "State" is one word: not split over two lines as the German "Zu-" "stand" is.
    EXPECT_EQ(kopf(f->SG_GruppenKanaele), (std::vector<std::string>{"Channel name", "State"}));
    SpaltenPassen(f->SG_Kanaele);
    SpaltenPassen(f->SG_GruppenKanaele);
}

TEST_F(Gruppenseite, ClearAsksFirst) {
    UnbenannteGruppe();
    antworten = {MsgDlgKnopf::No};
    f->B_GruppeCLRClick();
    EXPECT_TRUE(Gefragt("Wollen Sie die bestehende Gruppe ablegen?"));
    // No discards the group instead of stopping the command: the buffer is emptied although
    // nothing was stored, and the change flag is cleared so that the question does not come again.
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 0);
    EXPECT_EQ(f->SG_GruppenKanaele->item(0, 0)->text(), QString());
    EXPECT_FALSE(GruppeGeaendert);
}

}  // namespace
