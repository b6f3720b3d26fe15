// The parameter monitor offscreen against the simulated controller and a KRP at bus address 5:
// reading every value type, the read interval, typing and writing, the clock synchronisation
// order, the pending jobs, the busy batch and the rows rebuilt under a running pass.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../communication/controller_fixture.h"
#include "../communication/sim_connection.h"
#include "../foundation/gui_app.h"
#include "KRBCOM.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "controller_values.h"
#include "KRSER32_Komp.h"
#include "Unit_OBJ_Sockel.h"
#include "Programmierseite.h"
#include "Scanbus.h"
#include "form_ParamMonitor.h"
#include "KRBMAIN.h"
#include "Modal.h"
#include "hauptfenster_test_support.h"
#include <QTreeWidget>
#include <QListWidget>
#include <QTabWidget>
#include "obj_msgdlg.h"
#include "parameter_test_support.h"
#include "qt_text.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

using namespace parameter_test;
using namespace sim_connection;
using Bytes = std::vector<uint8_t>;

// The test KRP's memory at softwire 5: one value of every type.
constexpr const char* kWerte = "5:5:0:C800123489ABCDEFF600FF38FFFE79604020000041424344";
// At softwire 6: 01.06.2024 13:45:30, and the seconds count 0 (01.01.1980 00:00:00 UTC).
constexpr const char* kUhrzeiten = "5:6:0:1E2D0D0001061800000000000000";

// The controller fixture of the codec tests (descriptions, batch, boxes answered from a list), with
// the test KRP's parameter lists and the record emptied.
class ParamMonitorTest : public controller_test::Steuerung {
protected:
    void SetUp() override {
        Steuerung::SetUp();
        ListenLaden(ordner.path().string());
        Einstellungen.storewindowpos = false;
        GeraetOnline = false;
        Kennzahlzaehler = 0;
        Dezimaltrenner = ',';
        KonfigurationLeeren(Konfiguration, true);
    }
    void TearDown() override {
        monitor.reset();
        ParamInfoListen.clear();
        Steuerung::TearDown();
    }

    void Starten(std::vector<std::string> weitere = {}) {
        std::vector<std::string> args = {"--krp", "5", "--poke", kWerte, "--poke", kUhrzeiten};
        args.insert(args.end(), weitere.begin(), weitere.end());
        Steuerung::Starten("2.18", args);
    }
    static void Kanaele(const std::vector<TKanal>& kanaele) {
        for (const TKanal& k : kanaele) {
            const std::size_t n = Konfiguration.Kanaele.anzahl() + 1;
            Konfiguration.Kanaele.nr(n) = k;
            Konfiguration.Kanaele.Anzahl = static_cast<uint16_t>(n);
        }
    }
    TF_ParamMonitor& M() {
        if (!monitor) monitor = std::make_unique<TF_ParamMonitor>();
        return *monitor;
    }
    QLineEdit* Feld(int nummer) { return M().findChild<QLineEdit*>("E_Wert" + QString::number(nummer)); }
    QToolButton* Knopf(int nummer) { return M().findChild<QToolButton*>("B_Aendern" + QString::number(nummer)); }
    std::string Text(int nummer) { return FromQString(Feld(nummer)->text()); }
    Bytes Speicher(uint8_t knoten, uint16_t sw, uint16_t off, uint16_t n) {
        Bytes b(n);
        EXPECT_EQ(Kommunikation->PnetLesen(knoten, sw, off, n, b.data(), 2, 0), 0);
        return b;
    }
    std::size_t Anfragen() const { return verbindung->Requests().size(); }
    bool Gefragt(const std::string& teil) const {
        for (const std::string& t : boxen)
            if (t.find(teil) != std::string::npos) return true;
        return false;
    }

    krbsw_test::TempDir ordner;
    std::unique_ptr<TF_ParamMonitor> monitor;
};

TEST_F(ParamMonitorTest, EveryTypeShownAsTheDeviceHoldsIt) {
    Starten();
    TKanal ohne = Kanal(kByte, 5);
    ohne.ID = 999;
    ohne.Name.set("Unbekannt");
    Kanaele({Kanal(kByte, 5), Kanal(kWort, 5), Kanal(kLWort, 5), Kanal(kInt8, 5), Kanal(kInt16, 5), Kanal(kInt32, 5),
             Kanal(kSingle, 5), Kanal(kText, 5), ohne, Kanal(kUhr, 5), Kanal(kSekunden, 5)});
    M().show();
    ASSERT_EQ(M().ParamAnzeigen.size(), 11u);
    bool sommer = false;
    const std::string sekunden = DatumZeitText(22, OrtszeitAusUtc(sommer, SekundenSeit1980ZuDatum(0)));
    const std::pair<const char*, bool> erwartet[] = {
        {"200", true},           {"4660", true},          {"2309737967", true},          {"-10", true},
        {"-200", true},          {"-100000", true},       {"2,5", true},                 {"KEIN ZUGRIFF!", false},
        {"KEIN ZUGRIFF!", false}, {"01.06.2024 13:45:30", true}, {sekunden.c_str(), true}};
    for (int n = 1; n <= 11; ++n) {
        EXPECT_EQ(Text(n), erwartet[n - 1].first) << n;
        EXPECT_EQ(Knopf(n)->isEnabled(), erwartet[n - 1].second) << n;
    }
    EXPECT_EQ(FromQString(M().findChild<QLabel*>("P_Bezeichnung1")->text()), "[005:KRP7701] Byte");
    EXPECT_EQ(FromQString(M().findChild<QLabel*>("L_Einheit1")->text()), "");
    EXPECT_EQ(FromQString(M().findChild<QLabel*>("P_Bezeichnung9")->text()), "[005:UNDEFINED] Unbekannt");
    EXPECT_EQ(M().width(), TF_ParamMonitor::Breite);
    EXPECT_EQ(M().minimumHeight(), 170);
    EXPECT_EQ(M().maximumWidth(), 455);
    // The hint offline: the long text in a list label; the value field's hint: hint text and range.
    EXPECT_EQ(FromQString(M().findChild<QLabel*>("P_Bezeichnung1")->toolTip()), "[005:KRP7701] Byte");
    EXPECT_EQ(FromQString(Feld(1)->toolTip()), "Ein Byte zum Testen\nWertebereich: 0 .. 200 ");
    // A model without a list: the batch refuses the point without a description.
    TParamZeile krx(1, Konfiguration);
    krx.Info.Geraetecode = GeraetecodeKRX;
    EXPECT_EQ(TParamZeile::TabelleSuchen(krx.Info.GeraetetypName()), nullptr);
    EXPECT_NE(TParamZeile::TabelleSuchen("krp7701.csv "), nullptr);
    std::string text;
    EXPECT_EQ(krx.WertLesen(text), -2);
    EXPECT_EQ(text, "KEIN ZUGRIFF!");
    EXPECT_FALSE(SteuerungBeschaeftigt());
}

TEST_F(ParamMonitorTest, TheHintOnlineCarriesTheDevicesIdentification) {
    Starten({"--name", "5:KRP7701 Flur"});
    Kanaele({Kanal(kByte, 5)});
    GeraetOnline = true;
    M().show();
    EXPECT_EQ(FromQString(M().findChild<QLabel*>("P_Bezeichnung1")->toolTip()), "[005:KRP7701] KRP7701 Flur - Byte");
}

TEST_F(ParamMonitorTest, IntervalOnTheGatewayAndOnKrj) {
    Starten();
    const std::string krj = WriteConnectionFile(
        "KRJ.CON", "Devicetype=KRJ\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=1\r\n");
    TKRSER32 krjVerbindung(krj, {}, {}, {});
    for (std::size_t zeilen : {1u, 3u, 10u}) {
        KonfigurationLeeren(Konfiguration, true);
        for (std::size_t i = 0; i < zeilen; ++i) Kanaele({Kanal(kByte, static_cast<uint8_t>(5 + i))});
        // The rows are not read while the batch is held.
        TSteuerungBelegt belegt;
        Kommunikation = verbindung->connection.get();
        M().close();
        M().show();
        EXPECT_EQ(M().Timer1->interval(), std::max<int>(1000, static_cast<int>(zeilen) * 200)) << zeilen;
        EXPECT_TRUE(M().Timer1->isActive());
        Kommunikation = &krjVerbindung;
        M().close();
        M().show();
        EXPECT_EQ(M().Timer1->interval(), std::max<int>(1000, static_cast<int>(zeilen) * 500)) << zeilen;
        Kommunikation = verbindung->connection.get();
    }
    M().close();
    EXPECT_FALSE(M().Timer1->isActive());
}

TEST_F(ParamMonitorTest, EnterWritesEscapeShowsTheDeviceAgainAndAWrongValueKeepsTyping) {
    Starten();
    Kanaele({Kanal(kWort, 5), Kanal(kByte, 5), Kanal(kInt8, 5), Kanal(kSingle, 5), Kanal(kText, 5)});
    M().show();
    M().AendernClick(0);
    EXPECT_FALSE(Feld(1)->isReadOnly());
    EXPECT_FALSE(M().Timer1->isActive());
    // While typing no pass runs.
    const std::size_t vorher = Anfragen();
    M().Timer1Timer();
    EXPECT_EQ(Anfragen(), vorher);
    Feld(1)->setText("1234");
    EXPECT_TRUE(M().WertKeyDown(0, Qt::Key_Return));
    EXPECT_EQ(Speicher(5, 5, 2, 2), (Bytes{0x04, 0xD2}));
    EXPECT_EQ(FromQString(M().Statustext()), "Wort wurde erfolgreich geschrieben!");
    EXPECT_TRUE(Feld(1)->isReadOnly());
    EXPECT_EQ(Text(1), "1234");
    EXPECT_TRUE(M().Timer1->isActive());
    EXPECT_FALSE(SteuerungBeschaeftigt());

    // Escape: the device's value again, nothing written.
    M().AendernClick(0);
    Feld(1)->setText("99");
    EXPECT_TRUE(M().WertKeyDown(0, Qt::Key_Escape));
    EXPECT_EQ(Text(1), "1234");
    EXPECT_EQ(Speicher(5, 5, 2, 2), (Bytes{0x04, 0xD2}));

    // Out of range: the message, and the typing goes on in the field, which keeps the focus.
    M().activateWindow();
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return M().isActiveWindow();
    }, 5s));
    M().AendernClick(1);
    Feld(2)->setText("300");
    EXPECT_TRUE(M().WertKeyDown(1, Qt::Key_Return));
    EXPECT_TRUE(Gefragt("au\xDF" "erhalb des zul\xE4ssigen Wertebereichs"));
    EXPECT_FALSE(Feld(2)->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), Feld(2));
    EXPECT_EQ(Speicher(5, 5, 0, 1), (Bytes{0xC8}));
    // Leaving the field for another control of the window ends the typing.
    M().WertExit(1);
    EXPECT_TRUE(Feld(2)->isReadOnly());

    // A signed byte and a float.
    M().AendernClick(2);
    Feld(3)->setText("-5");
    M().WertKeyDown(2, Qt::Key_Enter);
    EXPECT_EQ(Speicher(5, 5, 8, 1), (Bytes{0xFB}));
    EXPECT_EQ(Text(3), "-5");
    M().AendernClick(3);
    // The keys: "." becomes the decimal comma, a letter is dropped.
    EXPECT_EQ(M().WertKeyPress(3, '.'), ',');
    EXPECT_EQ(M().WertKeyPress(3, 'x'), '\0');
    Feld(4)->setText("1,25");
    M().WertKeyDown(3, Qt::Key_Return);
    EXPECT_EQ(Speicher(5, 5, 16, 4), (Bytes{0x3F, 0xA0, 0, 0}));
    // A type without a conversion cannot be changed, and a write of it is refused.
    EXPECT_FALSE(Knopf(5)->isEnabled());
    EXPECT_EQ(M().ParamAnzeigen[4]->Zeile.WertSchreiben(), -1);
    EXPECT_FALSE(SteuerungBeschaeftigt());
}

TEST_F(ParamMonitorTest, ARefusedWriteAsksAndNoGivesTheRedText) {
    // The simulator's own description has a parameter (401) where the test KRP's word lies.
    Starten({"--refuse-write", "5:401"});
    Kanaele({Kanal(kWort, 5)});
    M().show();
    M().AendernClick(0);
    Feld(1)->setText("7");
    antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::No};
    M().WertKeyDown(0, Qt::Key_Return);
    int fragen = 0;
    for (const std::string& t : boxen) fragen += t == "Fehler beim Schreiben von \"Wort\"!\r\nWiederholen?";
    EXPECT_EQ(fragen, 2);
    EXPECT_EQ(FromQString(M().Statustext()), "Wort konnte nicht geschrieben werden!");
    EXPECT_EQ(M().StatusBar->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(Text(1), "4660");
    EXPECT_FALSE(SteuerungBeschaeftigt());
    // A write whose preparation fails leaves the batch free.
    TParamZeile krx(1, Konfiguration);
    krx.Info.Geraetecode = GeraetecodeKRX;
    EXPECT_NE(krx.WertSchreiben(), 0);
    EXPECT_FALSE(SteuerungBeschaeftigt());
}

TEST_F(ParamMonitorTest, SynchronisationWritesTheOrderThenStartsIt) {
    Starten();
    Kanaele({Kanal(kSekunden, 5), Kanal(kUhr, 5)});
    M().show();
    struct Zone {
        const char* tz;
        uint8_t byte;
    };
    for (const Zone z : {Zone{"UTC0", 0}, Zone{"EST5", 251}, Zone{"JST-9", 9}}) {
        krbsw_test::ScopedEnv env("TZ", z.tz);
        tzset();
        const std::size_t vorher = Anfragen();
        boxen.clear();
        antworten = {MsgDlgKnopf::Yes};
        M().AendernClick(0);
        EXPECT_TRUE(Gefragt("Uhrzeit des KRP7701 an Bus-Adresse 5 mit der KRB-Zeit synchronisieren?"));
        EXPECT_EQ(FromQString(M().Statustext()), "Uhrzeit des KRP7701[5] wurde erfolgreich synchronisiert!");
        const auto r = verbindung->Requests();
        std::vector<SimConnection::Request> schreiben;
        for (std::size_t i = vorher; i < r.size(); ++i)
            if (!r[i].read && r[i].node == 2) schreiben.push_back(r[i]);
        ASSERT_EQ(schreiben.size(), 2u) << z.tz;
        EXPECT_EQ(schreiben[0].swNr, 19);
        EXPECT_EQ(schreiben[0].offset, 2);
        EXPECT_EQ(schreiben[0].data, (Bytes{5, 0, 6, 0, 8, 0, 2, z.byte})) << z.tz;
        EXPECT_EQ(schreiben[1].offset, 0);
        EXPECT_EQ(schreiben[1].data, (Bytes{255}));
        // The editor never opens for a command parameter.
        EXPECT_TRUE(Feld(1)->isReadOnly());
    }
    tzset();
    // The date-time command gives its own fixed value; No writes nothing.
    const std::size_t vorher = Anfragen();
    antworten = {MsgDlgKnopf::No};
    M().AendernClick(1);
    EXPECT_EQ(Anfragen(), vorher);
    antworten = {MsgDlgKnopf::Yes};
    M().AendernClick(1);
    EXPECT_EQ(Speicher(2, 19, 2, 8)[6], 1);
    EXPECT_FALSE(SteuerungBeschaeftigt());
}

TEST_F(ParamMonitorTest, PendingJobsShownClearedAndAFailedReadShowsError) {
    Starten({"--poke", "2:19:22:0007", "--empty-error", "3"});
    Kanaele({Kanal(kByte, 5)});
    M().show();
    M().Timer1Timer();
    EXPECT_EQ(FromQString(M().P_Auftraege->text()), "7");
    M().B_AuftraegeClick();
    EXPECT_EQ(FromQString(M().Statustext()), "Anstehende Auftr\xE4ge wurde erfolgreich gel\xF6scht!");
    EXPECT_EQ(Speicher(2, 19, 22, 2), (Bytes{0, 0}));
    // The text stays for two ticks.
    M().Timer1Timer();
    EXPECT_EQ(FromQString(M().P_Auftraege->text()), "0");
    EXPECT_FALSE(M().Statustext().isEmpty());
    M().Timer1Timer();
    EXPECT_TRUE(M().Statustext().isEmpty());
    // No controller at the address: "FEHLER".
    Einstellungen.krbbusadr = 9;
    M().Timer1Timer();
    EXPECT_EQ(FromQString(M().P_Auftraege->text()), "FEHLER");
    EXPECT_EQ(M().P_Auftraege->palette().color(QPalette::Window), QColor(255, 0, 0));
    M().B_AuftraegeClick();
    EXPECT_EQ(FromQString(M().Statustext()), "Anstehende Auftr\xE4ge konnte nicht gel\xF6scht werden!");
}

TEST_F(ParamMonitorTest, WhileTheBatchIsHeldNothingGoesOnTheWire) {
    Starten();
    Kanaele({Kanal(kByte, 5), Kanal(kWort, 5)});
    M().show();
    M().AendernClick(1);
    Feld(2)->setText("9");
    const std::string besetzt = "Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!";
    {
        TSteuerungBelegt belegt;
        const std::size_t vorher = Anfragen();
        EXPECT_TRUE(M().WertKeyDown(1, Qt::Key_Return));
        EXPECT_EQ(FromQString(M().Statustext()), besetzt);
        EXPECT_FALSE(Feld(2)->isReadOnly());
        M().WertKeyDown(1, Qt::Key_Escape);
        M().Timer1->start();
        M().Timer1Timer();
        EXPECT_TRUE(M().Timer1->isActive());
        M().AendernClick(0);
        EXPECT_TRUE(Feld(1)->isReadOnly());
        M().B_AuftraegeClick();
        // A show while held builds the rows without reading them.
        M().close();
        M().show();
        EXPECT_EQ(Text(1), "");
        EXPECT_FALSE(Knopf(1)->isEnabled());
        EXPECT_EQ(Anfragen(), vorher);
        EXPECT_EQ(FromQString(M().Statustext()), besetzt);
    }
    M().Timer1Timer();
    EXPECT_EQ(Text(1), "200");
    EXPECT_TRUE(Knopf(1)->isEnabled());
}

TEST_F(ParamMonitorTest, RowsRebuiltInsideAPassEndItCleanly) {
    Starten();
    Kanaele({Kanal(kByte, 5), Kanal(kWort, 5), Kanal(kInt16, 5)});
    M().show();
    const unsigned generation = M().Generation();
    int zeilen = 0;
    std::size_t alte = 0;
    M().NachZeile = [&] {
        if (++zeilen != 1) return;
        // As the programming page's take-over does: the shown monitor is closed and shown again,
        // with a fourth channel.
        Kanaele({Kanal(kLWort, 5)});
        M().close();
        M().show();
        alte = M().AlteZeilen();
        QCoreApplication::processEvents();
    };
    M().Timer1Timer();
    M().NachZeile = {};
    EXPECT_EQ(zeilen, 1);
    EXPECT_EQ(alte, 3u);
    EXPECT_EQ(M().AlteZeilen(), 0u);
    EXPECT_EQ(M().Generation(), generation + 1);
    ASSERT_EQ(M().ParamAnzeigen.size(), 4u);
    EXPECT_EQ(Text(4), "2309737967");
    EXPECT_TRUE(M().Timer1->isActive());
    M().Timer1Timer();
    EXPECT_EQ(Text(2), "4660");
}

// The programming page's device search over the simulated bus: a KRP at 12 and a KRQ at 20.
TEST_F(ParamMonitorTest, DeviceSearchGivesDeviceNodesWithTheirFirmwaresParameters) {
    Steuerung::Starten("2.18", {"--krp", "12", "--krq", "20", "--empty-error", "1"});
    Abbruch = false;
    TProgrammierseite seite(Konfiguration);
    ASSERT_EQ(BusGeraete.Suchen(), 3);
    seite.GeraeteAnzeigen(BusGeraete.Geraete);
    ASSERT_EQ(seite.Baum.size(), 3u);
    ASSERT_EQ(seite.Baum[0].Kinder.size(), 1u);
    const TParamKnoten& krpKnoten = seite.Baum[0].Kinder[0];
    EXPECT_EQ(krpKnoten.Text, "[12] KRP (V2.18)");
    EXPECT_EQ(krpKnoten.Bild, 1);
    ASSERT_EQ(seite.Baum[1].Kinder.size(), 1u);
    EXPECT_EQ(seite.Baum[1].Kinder[0].Text, "[20] KRQ (V2.18)");
    EXPECT_EQ(seite.Baum[1].Kinder[0].Bild, 2);
    ASSERT_EQ(seite.Baum[2].Kinder.size(), 1u);
    EXPECT_EQ(seite.Baum[2].Kinder[0].Bild, 8);
    std::vector<std::string> namen;
    for (const TParamKnoten& k : krpKnoten.Kinder) {
        namen.push_back(k.Text);
        EXPECT_EQ(k.Info->Busadresse, 12);
    }
    EXPECT_NE(std::find(namen.begin(), namen.end(), "Nur neu"), namen.end());
    EXPECT_EQ(std::find(namen.begin(), namen.end(), "Nur alt"), namen.end());
    EXPECT_EQ(namen.size(), 12u);
    for (const TParamKnoten& k : seite.Baum[1].Kinder[0].Kinder) EXPECT_EQ(k.Info->Busadresse, 20);
}

// The programming page of the main window online: entering it runs the device search, and entering
// it again with the same connection and controller address keeps the tree with its copies.
TEST_F(ParamMonitorTest, TheMainWindowsDeviceSearchAndItsTreeKeptOnReentry) {
    Steuerung::Starten("2.18", {"--krp", "12", "--krq", "20", "--empty-error", "1", "--name", "12:Halle Nord"});
    ModalAnzeigeSetzen([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    // The window loads and frees descriptions of its own.
    Kommunikation = nullptr;
    GeraetebeschreibungKRB = GeraetebeschreibungKRP = GeraetebeschreibungKRQ = nullptr;
    auto f = hauptfenster_test::Starten();
    // The window works through the simulator's connection; its own goes back before it is freed.
    TKRSER32* eigene = Kommunikation;
    Kommunikation = verbindung->connection.get();
    Sockel = &sockel;
    ListenLaden(ordner.path().string());
    KonfigurationLeeren(Konfiguration, true);
    Kanaele({Kanal(kByte, 12)});
    GeraetOnline = true;
    f->B_ParameterErmittelnClick();
    EXPECT_EQ(f->Seiten->currentWidget(), f->Programmierung);
    ASSERT_EQ(f->TV_Param->topLevelItemCount(), 3);
    QTreeWidgetItem* krpListe = f->TV_Param->topLevelItem(0);
    ASSERT_EQ(krpListe->childCount(), 1);
    EXPECT_EQ(FromQString(krpListe->child(0)->text(0)), "[12] Halle Nord (V2.18)");
    EXPECT_EQ(krpListe->child(0)->childCount(), 12);
    EXPECT_EQ(FromQString(f->TV_Param->topLevelItem(1)->child(0)->text(0)), "[20] KRQ (V2.18)");
    EXPECT_TRUE(f->Programmierseite().BaumHaeltKopien);
    EXPECT_EQ(f->Programmierseite().SuchBusadresse, 2);
    // A double click on a device's parameter adds it with the device's address.
    f->TV_Param->setCurrentItem(krpListe->child(0)->child(1));
    EXPECT_EQ(FromQString(f->E_BusAdr->text()), "12");
    f->TV_ParamDblClick();
    ASSERT_EQ(f->LB_SelectedParam->count(), 2);
    EXPECT_EQ(FromQString(f->LB_SelectedParam->item(1)->text()), "[012:KRP7701] Wort");
    // The way back asks; Yes takes the selection over.
    antworten = {MsgDlgKnopf::Yes};
    f->B_GruppeClick(f->B_Gruppe);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
    // Re-entered: no second search, the same nodes.
    krpListe->setData(0, Qt::UserRole + 1, 1);
    const std::size_t anfragen = Anfragen();
    f->B_ParameterErmittelnClick();
    EXPECT_EQ(Anfragen(), anfragen);
    EXPECT_EQ(f->TV_Param->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(f->LB_SelectedParam->count(), 2);
    Kommunikation = eigene;
    GeraetOnline = false;
    f.reset();
    ModalAnzeigeSetzen({});
    Sockel = &sockel;
    GeraetebeschreibungKRB = krb.get();
    GeraetebeschreibungKRP = krp.get();
    GeraetebeschreibungKRQ = krq.get();
}

}  // namespace
