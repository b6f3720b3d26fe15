// The switching-operation and day-program pages of the main window offscreen, with the channel
// window: entering the pages, keys that store, the channel window opened, refreshed and closed,
// the save-changes question and the counters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/gui_app.h"
#include "Gruppenseite.h"
#include "gruppen_test_support.h"
#include "hauptfenster_test_support.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Modal.h"
#include "Programmeinstellungen.h"
#include "Schaltvorgangsseite.h"
#include "Tagesprogrammseite.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "registry.h"
#include "schltinf.h"

namespace {

using namespace gruppen_test;

// Gives the rows from top to bottom as std::string, so one comparison with an expected vector
// checks number, content and display order together.
std::vector<std::string> Texte(const QListWidget* liste) {
    std::vector<std::string> v;
    for (int i = 0; i < liste->count(); ++i) v.push_back(FromQString(liste->item(i)->text()));
    return v;
}

// Returns the first row whose whole text matches, or -1. Callers hand the result straight to
// setCurrentRow, where -1 means no current row, so a mistyped text shows up only in a later
// expectation.
int Zeile(const QListWidget* liste, const std::string& text) {
    for (int i = 0; i < liste->count(); ++i)
        if (FromQString(liste->item(i)->text()) == text) return i;
    return -1;
}

// Fixture for both pages and the channel window. The tables are filled only when a test calls
// Bestuecken, and the window is shown only when it calls Zeigen, so a test can also run on an
// empty configuration or an unshown window.
class Schaltplanseiten : public hauptfenster_test::TFensterTest {
protected:
    // Two channels, three groups, two operations, one day program.
    void Bestuecken() {
        // The order matters, because entries refer to each other by table number counted from 1.
        // "Abend" holds group 2, which is "Pumpe an", which holds channel 2, "Pumpe". An entry
        // inserted further up would shift these references.
        Kanal(1, 0, 1, "Licht");
        Kanal(2, 3, 2, "Pumpe");
        Gruppe("Licht an", {1});
        Gruppe("Pumpe an", {2});
        Gruppe("Alles", {1, 2});
        Schaltvorgang("Morgen", Uhr(6, 0), {1});
        Schaltvorgang("Abend", Uhr(18, 0), {2});
        TagesprogrammAnhaengen(Konfiguration, "Werktag", {1, 2});
    }
    // This member hides the function of the same name in gruppen_test, so the call inside must be
    // qualified. In the channel window station 0 reads "KRP am Bus" and station 3 reads "KRQ 03".
    void Kanal(uint8_t bus, uint8_t station, uint16_t kanal, const char* name) {
        KanalAnhaengen(Konfiguration, gruppen_test::Kanal(bus, station, kanal, name));
    }
    void Gruppe(const char* name, const std::vector<uint8_t>& kanaele) { GruppeAnhaengen(Konfiguration, name, kanaele); }
    void Schaltvorgang(const char* name, double zeit, const std::vector<uint16_t>& gruppen) {
        SchaltvorgangAnhaengen(Konfiguration, name, zeit, gruppen);
    }
    // Needed before tests that rely on keyboard focus, which Qt gives only within an active
    // window. A failed ASSERT_TRUE leaves just this helper; the calling test runs on.
    void Zeigen() {
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    bool Gefragt(const std::string& teil) const { return boxen.Gefragt(teil); }
    // Reads the list whether or not the window is visible, so visibility has to be checked
    // separately. Form5 must not be null.
    std::vector<std::string> Fensterzeilen() const { return Texte(Form5->LB_VerbraucherInSchaltvorgang); }
};

TEST_F(Schaltplanseiten, DasKanalfensterEntstehtMitDemProgrammUndSchaltetDenTaktEin) {
    ASSERT_NE(Form5, nullptr);
    EXPECT_EQ(Form5->parent(), f.get());
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_FALSE(Form5->isVisible());
    // The expected text holds one byte per character, with \xE4 for the umlaut. The escape ends
    // there because "l" is no hex digit; before a letter from a to f the literal would have to be
    // split.
    EXPECT_EQ(FromQString(Form5->windowTitle()), "Am Schaltvorgang beteiligte Kan\xE4le:");
    // A window made on demand switches the tick on as well.
    f->Timer1->stop();
    // Deleting a child object also takes it out of its parent, so the main window does not delete
    // it a second time. The timer was stopped just before, otherwise the later check for an active
    // tick would prove nothing.
    delete Form5;
    Form5 = nullptr;
    f->Kanalfenster();
    ASSERT_NE(Form5, nullptr);
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_EQ(f->E_Schaltvorgang->maxLength(), 40);
    EXPECT_EQ(f->E_Tagesprogrammname->maxLength(), 30);
    EXPECT_EQ(f->DT_Schaltvorgang->displayFormat(), "HH:mm:ss");
}

// Runs without Bestuecken: with no operations there is nothing to build a day from, so the button
// gives the message and leads to the operation page, and the pressed state moves to that page's
// button.
TEST_F(Schaltplanseiten, DerTagesprogrammknopfOhneSchaltvorgaengeOeffnetDieSchaltvorgangsseite) {
    QTest::mouseClick(f->B_Tagesprogramm, Qt::LeftButton);
    EXPECT_TRUE(Gefragt("Es sind noch keine Schaltvorg\xE4nge definiert!"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Schaltvorgang);
    EXPECT_TRUE(f->B_Schaltvorgang->isChecked());
    EXPECT_FALSE(f->B_Tagesprogramm->isChecked());
    // Without groups the editor offers the profile.
    EXPECT_TRUE(f->R_Profil->isChecked());
    // Children of an unshown window are not visible, whatever their own setting, so isVisible
    // could not tell the two boxes apart. isHidden reports the setting of the box itself.
    EXPECT_FALSE(f->GB_Profil->isHidden());
    EXPECT_TRUE(f->GB_GuppeInSchaltung->isHidden());
}

TEST_F(Schaltplanseiten, SeiteLadenUndMenue) {
    Bestuecken();
    f->M_Schaltvorgangdefinieren->trigger();
    EXPECT_EQ(f->Seiten->currentWidget(), f->Schaltvorgang);
    EXPECT_EQ(f->M_Schaltvorgangdefinieren->parent(), f->M_Konfiguration);
    EXPECT_EQ(Texte(f->LB_Schaltvorgaenge), (std::vector<std::string>{"06:00:00 : Morgen", "18:00:00 : Abend"}));
    // The list is in alphabetical order, not table order: "Alles" is group 3 but stands in row 0.
    // Row and table number must not be mixed up.
    EXPECT_EQ(Texte(f->LB_defGruppen), (std::vector<std::string>{"Alles", "Licht an", "Pumpe an"}));
    EXPECT_EQ(f->LB_Schaltvorgaenge->currentRow(), 0);
    EXPECT_EQ(FromQString(f->E_Schaltvorgang->text()), "Morgen");
    EXPECT_EQ(f->DT_Schaltvorgang->time(), QTime(6, 0));
    EXPECT_EQ(Texte(f->LB_GruppenInSchaltvorgang), (std::vector<std::string>{"Licht an"}));
    // Loading an operation fills the name, time and group fields but must not count as an edit, or
    // leaving the page untouched would ask whether to store.
    EXPECT_FALSE(SchaltvorgangGeaendert);
    // The counters are written by the timer's handler. Calling it directly brings them up to date
    // without waiting for a tick.
    f->Timer1Timer();
    EXPECT_EQ(FromQString(f->L_AnzahlGruppenInSchaltvorgang->text()), "1 von 20 belegt");
    EXPECT_EQ(FromQString(f->L_AnzahlSchaltvorgaenge->text()), "2 von 300 belegt");
    EXPECT_EQ(FromQString(f->L_AnzahlTagesprogramme->text()), "1 von 100 belegt");

    f->M_Tagesprogrammdefinieren->trigger();
    EXPECT_EQ(f->Seiten->currentWidget(), f->Tagesprogramm);
    EXPECT_TRUE(f->B_Tagesprogramm->isChecked());
    EXPECT_EQ(Texte(f->LB_Tagesprogramme), (std::vector<std::string>{"Werktag"}));
    EXPECT_EQ(Texte(f->LB_Schaltvorgaenge_am_Tag),
              (std::vector<std::string>{"06:00:00 : Morgen", "18:00:00 : Abend"}));
    EXPECT_EQ(FromQString(f->E_Tagesprogrammname->text()), "Werktag");
    f->Timer1Timer();
    EXPECT_EQ(FromQString(f->L_AnzahlSchaltvorgaengeAmTag->text()), "2 von 100 belegt");
}

TEST_F(Schaltplanseiten, EnterImZeitfeldLegtAb) {
    Bestuecken();
    Zeigen();
    f->B_SchaltvorgangClick(f->B_Schaltvorgang);
    // Entering the page has loaded "Morgen" with its group "Licht an". Without clearing, the group
    // list checked below would hold two entries instead of one.
    f->B_SchaltvorgangCLRClick();
    f->E_Schaltvorgang->setFocus();
    QTest::keyClicks(f->E_Schaltvorgang, "Mittag");
    f->LB_defGruppen->setCurrentRow(Zeile(f->LB_defGruppen, "Pumpe an"));
    QTest::keyClick(f->LB_defGruppen, Qt::Key_Return);
    EXPECT_EQ(Texte(f->LB_GruppenInSchaltvorgang), (std::vector<std::string>{"Pumpe an"}));
    f->DT_Schaltvorgang->setFocus();
    f->DT_Schaltvorgang->setTime(QTime(12, 30, 15));
    EXPECT_TRUE(SchaltvorgangGeaendert);
    // The key goes to whichever widget holds the focus, as a real key would. This relies on the
    // active window from Zeigen, since focusWidget can otherwise be null.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 3u);
    const TSchaltvorgang& sv = Konfiguration.Schaltvorgaenge.nr(3);
    EXPECT_EQ(sv.Name.str(), "Mittag");
    EXPECT_NEAR(sv.Zeit.get(), Uhr(12, 30, 15), 1e-12);
    // The array index counts from 0, but the stored value is a table number counted from 1: 2
    // stands for "Pumpe an", the second group added.
    EXPECT_EQ(sv.Gruppen[0].get(), 2);
    // Third in the table but row 1 in the list, since 12:30:15 sorts between 06:00:00 and
    // 18:00:00.
    EXPECT_EQ(Zeile(f->LB_Schaltvorgaenge, "12:30:15 : Mittag"), 1);
    // The editor is reset.
    EXPECT_TRUE(f->E_Schaltvorgang->text().isEmpty());
    EXPECT_EQ(f->DT_Schaltvorgang->time(), QTime(12, 0));
    EXPECT_EQ(f->LB_GruppenInSchaltvorgang->count(), 0);
    EXPECT_FALSE(SchaltvorgangGeaendert);
}

TEST_F(Schaltplanseiten, DasKanalfensterNebenDerSeiteAufgefrischtUndGeschlossen) {
    Bestuecken();
    Zeigen();
    f->B_SchaltvorgangClick(f->B_Schaltvorgang);
    QTest::mouseClick(f->B_Verbraucherliste, Qt::LeftButton);
    ASSERT_TRUE(Form5->isVisible());
    EXPECT_EQ(Fensterzeilen().back(), "Busadr. 001, KRP am Bus , Kanal 01 : Licht......................EIN");
    // Beside the page area, on the screen.
    const QRect seiten(f->Seiten->mapToGlobal(QPoint(0, 0)), f->Seiten->size());
    const QRect flaeche = f->screen()->availableGeometry();
    const QRect fenster = Form5->frameGeometry(), haupt = f->frameGeometry();
    // Three places are accepted: right of the main window, left of it, or at the left edge of the
    // page area, limited to the screen. QRect::right() is the last column inside, so with a main
    // window from 0 to 799 a channel window starting at 800 counts as beside it.
    EXPECT_TRUE(fenster.left() > haupt.right() || fenster.right() < haupt.left() ||
                fenster.left() == std::max(seiten.left(), flaeche.left()))
        << fenster.left() << " " << seiten.left();
    EXPECT_TRUE(flaeche.contains(Form5->frameGeometry()));
    // Names are padded with dots up to the state, so the columns line up only in a fixed-width
    // font.
    EXPECT_EQ(Form5->LB_VerbraucherInSchaltvorgang->font().styleHint(), QFont::Monospace);

    // A group added refreshes it, before the operation is stored.
    f->LB_defGruppen->setCurrentRow(Zeile(f->LB_defGruppen, "Pumpe an"));
    f->B_GruppeUebernehmenClick();
    EXPECT_TRUE(Form5->isVisible());
    // One channel gives six lines, as the test with invalid references shows; the second channel
    // adds the seventh.
    EXPECT_EQ(Fensterzeilen().size(), 7u);
    EXPECT_EQ(Fensterzeilen().back(), "Busadr. 002, KRQ 03     , Kanal 02 : Pumpe......................EIN");
    // Another operation selected: refreshed for it.
    boxen.antworten = {MsgDlgKnopf::No};
    // The added group has made "Morgen" an edited operation, so changing the row asks first. The
    // answer must be queued beforehand because the question comes up inside this call.
    f->LB_Schaltvorgaenge->setCurrentRow(1);
    EXPECT_TRUE(Gefragt("Wollen Sie den bestehenden Schaltvorgang ablegen?"));
    EXPECT_EQ(Fensterzeilen()[1], "Schaltvorgang: Abend");
    EXPECT_TRUE(f->LB_Schaltvorgaenge->hasFocus());

    // A key in the name field closes it.
    f->E_Schaltvorgang->setFocus();
    // The key does both: it closes the window and still reaches the field, turning "Abend" into
    // "Abendx". That is also an edit, which is why a No is queued before the page is left below.
    QTest::keyClick(f->E_Schaltvorgang, Qt::Key_X);
    EXPECT_FALSE(Form5->isVisible());
    EXPECT_EQ(FromQString(f->E_Schaltvorgang->text()), "Abendx");

    // Leaving the page closes it too.
    f->B_VerbraucherlisteClick();
    ASSERT_TRUE(Form5->isVisible());
    boxen.antworten = {MsgDlgKnopf::No};
    f->M_Tagesprogrammdefinieren->trigger();
    EXPECT_EQ(f->Seiten->currentWidget(), f->Tagesprogramm);
    EXPECT_FALSE(Form5->isVisible());
}

TEST_F(Schaltplanseiten, DerRechteMausknopfAufDerTagesliste) {
    Bestuecken();
    Zeigen();
    f->B_TagesprogrammClick(f->B_Tagesprogramm);
    ASSERT_EQ(f->LB_Schaltvorgaenge_am_Tag->count(), 2);
    // Nothing selected: the hint.
    f->B_Kanaele_zeigenClick();
    EXPECT_TRUE(Gefragt("Sie m\xFCssen zuerst einen Schaltvorgang"));
    EXPECT_FALSE(Form5->isVisible());
    // visualItemRect gives viewport coordinates, so the mouse events are sent to the viewport and
    // not to the list itself.
    const QRect zeile = f->LB_Schaltvorgaenge_am_Tag->visualItemRect(f->LB_Schaltvorgaenge_am_Tag->item(1));
    QTest::mousePress(f->LB_Schaltvorgaenge_am_Tag->viewport(), Qt::RightButton, {}, zeile.center());
    QTest::mouseRelease(f->LB_Schaltvorgaenge_am_Tag->viewport(), Qt::RightButton, {}, zeile.center());
    ASSERT_TRUE(Form5->isVisible());
    // No row was selected before, so the right button itself has picked the operation under the
    // pointer.
    EXPECT_EQ(Fensterzeilen()[1], "Schaltvorgang: Abend");
    EXPECT_EQ(Fensterzeilen().back(), "Busadr. 002, KRQ 03     , Kanal 02 : Pumpe......................EIN");
    // While it is shown a click into the list shows the clicked operation.
    const QRect erste = f->LB_Schaltvorgaenge_am_Tag->visualItemRect(f->LB_Schaltvorgaenge_am_Tag->item(0));
    QTest::mouseClick(f->LB_Schaltvorgaenge_am_Tag->viewport(), Qt::LeftButton, {}, erste.center());
    EXPECT_EQ(Fensterzeilen()[1], "Schaltvorgang: Morgen");
    // Taking an operation into the day closes it.
    f->LB_defSchaltvorgaenge->setCurrentRow(0);
    f->B_SchaltvorgangUebernehmenClick();
    EXPECT_FALSE(Form5->isVisible());
}

TEST_F(Schaltplanseiten, DieSeitenfrageBeimVerlassen) {
    Bestuecken();
    f->B_SchaltvorgangClick(f->B_Schaltvorgang);
    f->B_SchaltvorgangCLRClick();
    f->LB_defGruppen->setCurrentRow(Zeile(f->LB_defGruppen, "Alles"));
    f->B_GruppeUebernehmenClick();
    f->E_Schaltvorgang->clear();
    // clear and setText do not emit textEdited, so the handler is called directly; that works
    // whichever signal it is connected to.
    f->E_SchaltvorgangChange();
    // Yes with an empty name: the page stays and the button goes up again.
    boxen.antworten = {MsgDlgKnopf::Yes};
    QTest::mouseClick(f->B_Gruppe, Qt::LeftButton);
    EXPECT_TRUE(Gefragt("Bitte geben Sie dem Schaltvorgang einen Namen!"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Schaltvorgang);
    // The click has already checked the group button before the page change is refused, so the
    // refusal has to take that back.
    EXPECT_FALSE(f->B_Gruppe->isChecked());
    // A name, then Yes: stored, and the page changes.
    f->E_Schaltvorgang->setText("Nacht");
    f->E_SchaltvorgangChange();
    boxen.antworten = {MsgDlgKnopf::Yes};
    QTest::mouseClick(f->B_Tagesprogramm, Qt::LeftButton);
    EXPECT_EQ(f->Seiten->currentWidget(), f->Tagesprogramm);
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 3u);
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(3).Name.str(), "Nacht");

    // The day page: an edited day asked about, No drops it.
    f->LB_defSchaltvorgaenge->setCurrentRow(Zeile(f->LB_defSchaltvorgaenge, "12:00:00 : Nacht"));
    f->B_SchaltvorgangUebernehmenClick();
    EXPECT_TRUE(TagesprogrammGeaendert);
    boxen.texte.clear();
    boxen.antworten = {MsgDlgKnopf::No};
    f->B_SchaltvorgangClick(f->B_Schaltvorgang);
    EXPECT_TRUE(Gefragt("Wollen Sie das bestehenden Tagesprogramm ablegen?"));
    EXPECT_FALSE(TagesprogrammGeaendert);
    // The added operation was only in the edited copy. After No the stored day still has its two
    // entries.
    EXPECT_EQ(Konfiguration.Tagesprogramme.nr(1).Anzahl.get(), 2);
}

TEST_F(Schaltplanseiten, TagesprogrammAblegenUndLoeschenUeberTasten) {
    Bestuecken();
    Zeigen();
    f->B_TagesprogrammClick(f->B_Tagesprogramm);
    f->B_TagesprogrammCLRClick();
    f->E_Tagesprogrammname->setFocus();
    QTest::keyClicks(f->E_Tagesprogrammname, "Sonntag");
    f->LB_defSchaltvorgaenge->setFocus();
    f->LB_defSchaltvorgaenge->setCurrentRow(1);
    QTest::keyClick(f->LB_defSchaltvorgaenge, Qt::Key_Return);
    EXPECT_EQ(Texte(f->LB_Schaltvorgaenge_am_Tag), (std::vector<std::string>{"18:00:00 : Abend"}));
    QTest::keyClick(f->E_Tagesprogrammname, Qt::Key_Return);
    ASSERT_EQ(Konfiguration.Tagesprogramme.anzahl(), 2u);
    EXPECT_EQ(Texte(f->LB_Tagesprogramme), (std::vector<std::string>{"Sonntag", "Werktag"}));
    EXPECT_EQ(f->LB_Schaltvorgaenge_am_Tag->count(), 0);
    // Del in the list of day programs deletes the selected one.
    f->LB_Tagesprogramme->setFocus();
    {
        // With signals blocked, row 0 becomes current without the list announcing the change, so
        // no handler reacts to it. The braces end the block before the key is sent.
        const QSignalBlocker sperre(f->LB_Tagesprogramme);
        f->LB_Tagesprogramme->setCurrentRow(0);
    }
    // Row 0 is "Sonntag", although it was stored second; the deletion must follow the list entry
    // and not take the row for a table number.
    QTest::keyClick(f->LB_Tagesprogramme, Qt::Key_Delete);
    EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), 1u);
    EXPECT_EQ(Texte(f->LB_Tagesprogramme), (std::vector<std::string>{"Werktag"}));
}

TEST_F(Schaltplanseiten, VerweiseAusserhalbDerTabellenWerdenOhneAbsturzGezeigt) {
    Bestuecken();
    // With two channels only the 1 is valid here. This becomes group 4, so of the next line's
    // references 0, 4 and 99 only 4 is valid, and the day's 400, 3 and 0 contain only operation 3.
    Gruppe("Kaputt", {0, 1, 200});
    Schaltvorgang("Defekt", Uhr(20, 0), {0, 4, 99});
    TagesprogrammAnhaengen(Konfiguration, "Defekt", {400, 3, 0});
    f->B_SchaltvorgangClick(f->B_Schaltvorgang);
    f->LB_Schaltvorgaenge->setCurrentRow(Zeile(f->LB_Schaltvorgaenge, "20:00:00 : Defekt"));
    // Invalid references are not dropped: each keeps an empty row, and these sort ahead of
    // "Kaputt".
    EXPECT_EQ(Texte(f->LB_GruppenInSchaltvorgang), (std::vector<std::string>{"", "", "Kaputt"}));
    f->B_VerbraucherlisteClick();
    ASSERT_TRUE(Form5->isVisible());
    // Only the one valid entry of the valid group.
    EXPECT_EQ(Fensterzeilen().size(), 6u);
    EXPECT_EQ(Fensterzeilen().back(), "Busadr. 001, KRP am Bus , Kanal 01 : Licht......................EIN");
    f->B_TagesprogrammClick(f->B_Tagesprogramm);
    f->LB_Tagesprogramme->setCurrentRow(Zeile(f->LB_Tagesprogramme, "Defekt"));
    EXPECT_EQ(Texte(f->LB_Schaltvorgaenge_am_Tag),
              (std::vector<std::string>{"00:00:00 : ", "00:00:00 : ", "20:00:00 : Defekt"}));
    // Row 0 is one of the two invalid references, shown with time zero and no name. It can be
    // selected, but there is no operation behind it, so the channel window stays closed.
    f->LB_Schaltvorgaenge_am_Tag->setCurrentRow(0);
    f->B_Kanaele_zeigenClick();
    EXPECT_FALSE(Form5->isVisible());
}

}  // namespace
