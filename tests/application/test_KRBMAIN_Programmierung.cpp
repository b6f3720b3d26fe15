// The programming page and the group page's parameter tab of the main window offscreen: entering
// the page from the group page (the group question first), the tree kept on re-entry, adding and
// taking the selection over, the parameter tab's choices and keys, and the monitor command.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/gui_app.h"
#include "Gruppenseite.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Kanalseite.h"
#include "Programmierseite.h"
#include "form_ParamMonitor.h"
#include "gruppen_test_support.h"
#include "hauptfenster_test_support.h"
#include "obj_msgdlg.h"
#include "qt_text.h"

namespace {

using gruppen_test::Kanal;

// A parameter channel of a shipped KRP description (400 "Einschaltverzoegerung", WORD, 0,1 s).
TKanal Parameter(uint8_t bus, uint16_t id, uint16_t sw, uint16_t off, const char* name) {
    TKanal k = Kanal(bus, KanalartParameter, sw, name, off);
    k.CSV_ID = GeraetecodeKRP;
    k.ID = id;
    k.Version = 218;
    return k;
}

class Programmierseite : public hauptfenster_test::TFensterTest {
protected:
    void SetUp() override {
        TFensterTest::SetUp();
        gruppen_test::KanaeleSetzen(Konfiguration, {Kanal(20, 0, 1, "Flur"), Parameter(5, 400, 5, 0, "Verzoegerung"),
                                                    Parameter(5, 411, 6, 8, "Sekunden")});
        gruppen_test::GruppeAnhaengen(Konfiguration, "Unten", {1});
        EinstellungenGeaendert = false;
    }
    void TearDown() override {
        EinstellungenGeaendert = false;
        TFensterTest::TearDown();
    }
    // The group page with a group of one channel and no name, edited.
    void UnbenannteGruppe() {
        hauptfenster_test::UnbenannteGruppe(*f);
        boxen.texte.clear();
    }
    void Felder(const char* name, const char* bus, const char* sw, const char* off) {
        f->E_Bezeichnung->setText(ToQString(name));
        f->E_BusAdr->setText(bus);
        f->E_SWNr->setText(sw);
        f->E_Offset->setText(off);
    }
    int Zeile(QListWidget* liste, const std::string& anfang) {
        for (int i = 0; i < liste->count(); ++i)
            if (FromQString(liste->item(i)->text()).rfind(anfang, 0) == 0) return i;
        return -1;
    }
    void Waehlen(QListWidget* liste, int zeile) {
        liste->setCurrentRow(zeile);
        liste->item(zeile)->setSelected(true);
    }
};

TEST_F(Programmierseite, EnteringFromTheGroupPageAsksTheGroupQuestionFirst) {
    // Yes with an empty name: the name message, and the group page stays.
    UnbenannteGruppe();
    boxen.antworten = {MsgDlgKnopf::Yes};
    f->B_ParameterErmittelnClick();
    EXPECT_TRUE(boxen.Gefragt("Wollen Sie die bestehende Gruppe ablegen?"));
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 1);
    // No: the edits are dropped and the page opens with the tree of all parameters (offline).
    boxen.antworten = {MsgDlgKnopf::No};
    f->B_ParameterErmittelnClick();
    EXPECT_FALSE(GruppeGeaendert);
    EXPECT_EQ(f->Seiten->currentWidget(), f->Programmierung);
    EXPECT_FALSE(f->B_Gruppe->isChecked());
    EXPECT_GT(f->TV_Param->topLevelItemCount(), 0);
    ASSERT_EQ(f->LB_SelectedParam->count(), 2);
    EXPECT_EQ(FromQString(f->LB_SelectedParam->item(0)->text()), "[005:KRP7701] Verzoegerung");
    EXPECT_EQ(f->Programmierseite().Auswahlbudget, 3);
    // Back on the group page the stored groups are loaded; the dropped group is gone.
    f->B_GruppeClick(f->B_Gruppe);
    EXPECT_EQ(GruppenPuffer.Name.str(), "Unten");
}

TEST_F(Programmierseite, ReenteringKeepsTheTreeAndRebuildsTheSelection) {
    // The tree stands for the connection and the controller's address of the last device search.
    f->Programmierseite().SuchVerbindungsname = Kommunikation ? Kommunikation->Dateiname() : std::string();
    f->Programmierseite().SuchBusadresse = Einstellungen.krbbusadr;
    f->B_ParameterErmittelnClick();
    QTreeWidgetItem* erste = f->TV_Param->topLevelItem(0);
    ASSERT_NE(erste, nullptr);
    EXPECT_EQ(FromQString(erste->text(0)), "KRB7701");
    // A mark that only this filling's item carries.
    erste->setData(0, Qt::UserRole + 1, 1);
    const auto gezeichnet = [&] { return f->TV_Param->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt() == 1; };
    // A template picked in the tree and given a bus address.
    QTreeWidgetItem* krp = nullptr;
    for (int i = 0; i < f->TV_Param->topLevelItemCount(); ++i)
        if (FromQString(f->TV_Param->topLevelItem(i)->text(0)) == "KRP7701") krp = f->TV_Param->topLevelItem(i);
    ASSERT_NE(krp, nullptr);
    f->TV_Param->setCurrentItem(krp->child(2));
    EXPECT_EQ(FromQString(f->E_Bezeichnung->text()), "Dimmwert");
    EXPECT_EQ(FromQString(f->E_BusAdr->text()), "0");
    f->E_BusAdr->setText("7");
    f->B_ProgParamUebernehmenClick();
    ASSERT_EQ(f->LB_SelectedParam->count(), 3);
    EXPECT_TRUE(EinstellungenGeaendert);
    // Leaving asks whether to take the selection over; No drops it.
    boxen.antworten = {MsgDlgKnopf::No};
    f->B_GruppeClick(f->B_Gruppe);
    EXPECT_TRUE(boxen.Gefragt("Wollen Sie die ge\xE4nderten Einstellungen \xFC" "bernehmen?"));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 3u);
    f->B_ParameterErmittelnClick();
    EXPECT_TRUE(gezeichnet());
    EXPECT_EQ(f->LB_SelectedParam->count(), 2);
    // Another controller address: the tree is filled anew.
    f->B_GruppeClick(f->B_Gruppe);
    ++Einstellungen.krbbusadr;
    f->B_ParameterErmittelnClick();
    EXPECT_FALSE(gezeichnet());
}

TEST_F(Programmierseite, TakingOverEntersTheChannelsAndShowsTheGroupPage) {
    // The monitor open (offline its command says that the controller is not connected).
    f->ParamMonitor().show();
    ASSERT_TRUE(f->ParamMonitor().isVisible());
    EXPECT_EQ(f->ParamMonitor().ParamAnzeigen.size(), 2u);
    f->B_ParameterErmittelnClick();
    Felder("Neu", "9", "5", "4");
    f->LB_SelectedParam->clearSelection();
    f->B_ProgParamUebernehmenClick();
    ASSERT_EQ(f->LB_SelectedParam->count(), 3);
    // Appended without a selection: the next "Übernehmen" adds again rather than changing it.
    EXPECT_TRUE(f->LB_SelectedParam->selectedItems().isEmpty());
    // The existing channel's item renamed: the channel is renamed, not added twice.
    Waehlen(f->LB_SelectedParam, 0);
    f->LB_SelectedParamClick();
    EXPECT_EQ(FromQString(f->E_Bezeichnung->text()), "Verzoegerung");
    f->E_Bezeichnung->setText("Anlauf");
    f->B_ProgParamUebernehmenClick();
    EXPECT_EQ(FromQString(f->LB_SelectedParam->item(0)->text()), "[005:KRP7701] Anlauf");
    f->B_AuswahlUebernehmenClick();
    EXPECT_FALSE(EinstellungenGeaendert);
    EXPECT_EQ(f->Seiten->currentWidget(), f->Gruppe);
    EXPECT_TRUE(f->B_Gruppe->isChecked());
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 4u);
    EXPECT_EQ(f->LB_ProgParam->count(), 3);
    EXPECT_NE(Zeile(f->LB_ProgParam, "[005:KRP7701] Anlauf"), -1);
    // The shown monitor lists the new channel.
    EXPECT_TRUE(f->ParamMonitor().isVisible());
    EXPECT_EQ(f->ParamMonitor().ParamAnzeigen.size(), 3u);
    f->ParamMonitor().close();
}

TEST_F(Programmierseite, RemovingOnThePageNeedsNoCheckOfTheEditedGroup) {
    f->B_ParameterErmittelnClick();
    Waehlen(f->LB_SelectedParam, 1);
    f->B_ProgParamEntfernenClick();
    EXPECT_EQ(f->LB_SelectedParam->count(), 1);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
    EXPECT_EQ(f->LB_SelectedParam->currentRow(), 0);
    EXPECT_EQ(FromQString(f->E_Bezeichnung->text()), "Verzoegerung");
    EXPECT_TRUE(EinstellungenGeaendert);
}

TEST_F(Programmierseite, TheParameterTabChoosesTypesAndPutsIntoTheGroup) {
    f->B_GruppeClick(f->B_Gruppe);
    f->PC_Kanaele_Param->setCurrentWidget(f->TS_Parameter);
    EXPECT_TRUE(f->B_GruppenParamUebernehmen->isVisibleTo(f.get()));
    EXPECT_FALSE(f->B_GruppeAblegen->isVisibleTo(f.get()));
    ASSERT_EQ(f->LB_ProgParam->count(), 2);
    // A command parameter: no value field; it goes in with its fixed value.
    const int sekunden = Zeile(f->LB_ProgParam, "[005:KRP7701] Sekunden");
    Waehlen(f->LB_ProgParam, sekunden);
    f->LB_ProgParamClick();
    EXPECT_FALSE(f->E_Wert->isVisibleTo(f.get()));
    EXPECT_EQ(FromQString(f->P_SelectedParam->text()), "[005:KRP7701] Sekunden");
    f->B_GruppenParamUebernehmenClick();
    ASSERT_EQ(f->LB_GruppenParam->count(), 1);
    // A value parameter with a scale: "." typed becomes ",", a letter is dropped, Enter puts it in.
    const int verzoegerung = Zeile(f->LB_ProgParam, "[005:KRP7701] Verzoegerung");
    Waehlen(f->LB_ProgParam, verzoegerung);
    f->LB_ProgParamClick();
    EXPECT_TRUE(f->E_Wert->isVisibleTo(f.get()));
    EXPECT_EQ(FromQString(f->L_Einheit->text()), "s");
    f->E_Wert->setFocus();
    for (const char* t : {"1", "2", ".", "x", "5"}) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(t));
        QApplication::sendEvent(f->E_Wert, &k);
    }
    EXPECT_EQ(FromQString(f->E_Wert->text()), "12,5");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f->E_Wert, &enter);
    ASSERT_EQ(f->LB_GruppenParam->count(), 2);
    EXPECT_NE(Zeile(f->LB_GruppenParam, "[005:KRP7701] Verzoegerung = 12,5 s"), -1);
    // Deleting the channel is refused while the edited group uses it.
    Waehlen(f->LB_ProgParam, verzoegerung);
    f->B_ParameterloeschenClick();
    EXPECT_TRUE(boxen.Gefragt("in der aktuellen Gruppe benutzt!"));
    EXPECT_EQ(f->LB_ProgParam->count(), 2);
    // Out of the group, then deleted.
    Waehlen(f->LB_GruppenParam, Zeile(f->LB_GruppenParam, "[005:KRP7701] Verzoegerung"));
    f->B_ParamInGruppeEntfernenClick();
    EXPECT_EQ(f->LB_GruppenParam->count(), 1);
    EXPECT_EQ(FromQString(f->P_SelectedParam->text()), "");
    Waehlen(f->LB_ProgParam, verzoegerung);
    f->B_ParameterloeschenClick();
    EXPECT_EQ(f->LB_ProgParam->count(), 1);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
}

// A command parameter has no value to show: its entry in the group is the command alone, when it is
// put in and when the stored group is chosen again.
TEST_F(Programmierseite, ACommandParameterInTheGroupShowsWithoutAValue) {
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QTest::mouseClick(f->B_Gruppe, Qt::LeftButton);
    QTest::mouseClick(f->B_GruppeCLR, Qt::LeftButton);
    f->PC_Kanaele_Param->setCurrentWidget(f->TS_Parameter);
    const auto klicken = [](QListWidget* liste, int zeile) {
        ASSERT_NE(zeile, -1);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(zeile)).center());
    };
    klicken(f->LB_ProgParam, Zeile(f->LB_ProgParam, "[005:KRP7701] Sekunden"));
    ASSERT_FALSE(f->E_Wert->isVisible());
    QTest::mouseClick(f->B_GruppenParamUebernehmen, Qt::LeftButton);
    ASSERT_EQ(f->LB_GruppenParam->count(), 1);
    EXPECT_EQ(FromQString(f->LB_GruppenParam->item(0)->text()), "[005:KRP7701] Sekunden");
    // Stored under a name, another group chosen, then this one again.
    QTest::keyClicks(f->E_Gruppenname, "Uhr stellen");
    QTest::mouseClick(f->B_GruppeAblegen2, Qt::LeftButton);
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 2u);
    klicken(f->LB_Gruppen, Zeile(f->LB_Gruppen, "Unten"));
    EXPECT_EQ(f->LB_GruppenParam->count(), 0);
    klicken(f->LB_Gruppen, Zeile(f->LB_Gruppen, "Uhr stellen"));
    ASSERT_EQ(f->LB_GruppenParam->count(), 1);
    EXPECT_EQ(FromQString(f->LB_GruppenParam->item(0)->text()), "[005:KRP7701] Sekunden");
}

TEST_F(Programmierseite, AKind253ParameterGoesIntoTheGroupAndOutAgain) {
    // The table holds the parameter as kind 253; its loaded description says 254.
    TKanal k = Parameter(7, 400, 5, 0, "Nachlauf");
    k.KRQNr = KanalartParameter253;
    gruppen_test::KanalAnhaengen(Konfiguration, k);
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->B_GruppeClick(f->B_Gruppe);
    f->B_GruppeCLRClick();
    f->PC_Kanaele_Param->setCurrentWidget(f->TS_Parameter);
    const int zeile = Zeile(f->LB_ProgParam, "[007:KRP7701] Nachlauf");
    ASSERT_NE(zeile, -1);
    QTest::mouseClick(f->LB_ProgParam->viewport(), Qt::LeftButton, {},
                      f->LB_ProgParam->visualItemRect(f->LB_ProgParam->item(zeile)).center());
    ASSERT_TRUE(f->E_Wert->hasFocus());
    QTest::keyClicks(f->E_Wert, "3");
    QTest::keyClick(f->E_Wert, Qt::Key_Return);
    EXPECT_FALSE(boxen.Gefragt("Gruppenkan\xE4le ist erreicht!"));
    ASSERT_EQ(f->LB_GruppenParam->count(), 1);
    ASSERT_EQ(GruppenPuffer.Anzahl.get(), 1);
    EXPECT_EQ(Konfiguration.Kanaele.nr(GruppenPuffer.nr(1).Kanal).Name.str(), "Nachlauf");
    // Out of the group again by the button.
    QTest::mouseClick(f->LB_GruppenParam->viewport(), Qt::LeftButton, {},
                      f->LB_GruppenParam->visualItemRect(f->LB_GruppenParam->item(0)).center());
    QTest::mouseClick(f->B_ParamInGruppeEntfernen, Qt::LeftButton);
    EXPECT_EQ(f->LB_GruppenParam->count(), 0);
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 0);
}

TEST_F(Programmierseite, TheMonitorCommandWantsParameterChannels) {
    EXPECT_EQ(FromQString(f->M_ParameterMonitor->text()), "&Programmierbare Parameter");
    KonfigurationLeeren(Konfiguration, true);
    f->M_ParameterMonitorClick();
    EXPECT_TRUE(boxen.Gefragt("In der aktuell geladenen Konfiguration sind keine Parameterkan\xE4le definiert!"));
    EXPECT_FALSE(f->ParamMonitor().isVisible());
}

}  // namespace
