// The program's connection handling and batch jobs against the simulated controller: the main
// window created in the test process with a command line, its start timer connecting and running
// the jobs, the result record and file afterwards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../communication/sim_connection.h"
#include "../foundation/gui_app.h"
#include "KRBCOM.h"
#include "KRBMAIN.h"
#include "KRBpnet.h"
#include "KRBVAR.h"
#include "Kennzahl.h"
#include "KRBScan.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Modal.h"
#include "Datenuebertragung.h"
#include "KRBCSV.h"
#include "csv_test_support.h"
#include "progress.h"
#include "controller_values.h"
#include "Programmeinstellungen.h"
#include "clock.h"
#include "Form_Logfile.h"
#include "Konfigurationsdatei.h"
#include "obj_msgdlg.h"
#include "qt_text.h"
#include "registry.h"
#include "swtools10.h"
#include "test_support.h"

using namespace sim_connection;

namespace {

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        TForm1::BeendenPauseMs = 0;
        TForm1::VerbindungsWartezeitMs = 200;
        TForm1::UhrRuecklesePauseMs = 300;
        KRBCOMZeiten.BelegtWartenMs = 5;
        KRBCOMZeiten.KennungWartenMs = 5;
        KRBCOMZeiten.UhrSperreWartenMs = 5;
        Uebertragungszeiten.TabellenpauseMs = 1;
        Uebertragungszeiten.SperrpauseMs = 5;
        Uebertragungszeiten.SperreSekunden = 0.5;
        Uebertragungszeiten.BereitSekunden = 0.5;
        Uebertragungszeiten.BereitpauseMs = 2;
        DatenuebertragungVorpauseMs = 1;
        TForm2::SchliessenNachMs = 0;
        csv_test::InstallParameters();
        platform::Registry reg;
        reg.DeleteKey(EinstellungenSchluessel);
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            boxen.push_back(a.Text);
            if (antworten.empty()) return a.Knoepfe.front();
            const MsgDlgKnopf k = antworten.front();
            antworten.erase(antworten.begin());
            return k;
        });
        ModalAnzeigeSetzen([this](QDialog& d) { return Modal(d); });
    }
    void TearDown() override {
        ModalAnzeigeSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
        TForm1::UhrRuecklesePauseMs = 2000;
        csv_test::RemoveParameters();
    }

    // The simulator in the gateway framing and a connection file SIM.CON for it.
    void Simulator(std::vector<std::string> args) {
        std::vector<std::string> alle{"--framing", "gateway", "--tcp", "0"};
        alle.insert(alle.end(), args.begin(), args.end());
        sim = std::make_unique<krbsw_test::KrbsimProcess>(alle);
        ASSERT_TRUE(sim->ready()) << sim->readyLine();
        Verbindungsdatei(sim->port());
    }
    void Verbindungsdatei(int port) {
        verbindung = WriteConnectionFile("SIM.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                                    "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                                        std::to_string(port) + "\r\nReadWriteTimeout=300\r\n");
    }

    // Starts the program with these arguments and lets it run until it closes itself (or the
    // limit passes); the window stays for the test (destroying it writes the result file).
    void Lauf(std::vector<std::string> argumente, int grenzeMs = 20000) {
        argumente.insert(argumente.begin(), "krbsw");
        KommandozeileSetzen(argumente);
        KommandozeileInitialisieren();
        KrbvarInitialisieren();
        Kommandozeilenbetrieb = false;
        fenster = ProgrammStarten();
        fenster->show();
        QElapsedTimer t;
        t.start();
        while (!fenster->SchliessenAngefordert() && t.elapsed() < grenzeMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    void Beenden() { fenster.reset(); }

    std::string Ergebnisdatei() {
        const auto b = krbsw_test::readFile((krbsw_test::programFolder() / "krbsw.ERG").string());
        return std::string(b.begin(), b.end());
    }
    // The log window's lines (while the window exists).
    bool ImLog(const std::string& text) const {
        QCoreApplication::processEvents();
        return F_LogFile && FromQString(F_LogFile->M_Logfile->toPlainText()).find(text) != std::string::npos;
    }

    // The modal windows: the access-code prompt gets the next entry (none left: Abort), the
    // controller choice keeps its selection, anything else is cancelled.
    int Modal(QDialog& d) {
        modal.push_back(d.objectName().toStdString());
        // The progress window runs its transfer for real.
        if (auto* f = qobject_cast<TForm2*>(&d)) {
            f->AutomatischSchliessen = true;
            return f->exec();
        }
        if (auto* p = qobject_cast<TForm4*>(&d)) {
            if (kennzahlen.empty()) return TForm4::mrAbort;
            p->E_Kennzahl->setText(ToQString(kennzahlen.front()));
            kennzahlen.erase(kennzahlen.begin());
            return QDialog::Accepted;
        }
        if (auto* s = qobject_cast<TKRBScanForm*>(&d)) {
            for (int i = 0; i < s->LB_foundKRBs->count(); ++i) auswahl.push_back(FromQString(s->LB_foundKRBs->item(i)->text()));
            s->LB_foundKRBs->setCurrentRow(auswahlZeile);
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    std::unique_ptr<krbsw_test::KrbsimProcess> sim;
    std::string verbindung;
    std::unique_ptr<TForm1> fenster;
    std::vector<std::string> boxen, modal, kennzahlen, auswahl;
    std::vector<MsgDlgKnopf> antworten;
    int auswahlZeile = 0;
};

TEST_F(Batch, ClockSetWithReadBack) {
    Simulator({"--station", "Halle 3"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:01.02.2024 10:00:00"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    EXPECT_EQ(Ergebnis.Meldung.rfind("OK: Die Uhr des KRB \"Halle 3\" wurde von ", 0), 0u) << Ergebnis.Meldung;
    EXPECT_NE(Ergebnis.Meldung.find(" auf 01.02.2024 10:00:00 ge\xE4" "ndert!"), std::string::npos) << Ergebnis.Meldung;
    EXPECT_TRUE(ImLog(Ergebnis.Meldung));
    Beenden();
    const std::string erg = Ergebnisdatei();
    EXPECT_NE(erg.find("\r\n0\r\n"), std::string::npos) << erg;
    EXPECT_NE(erg.find("OK: Die Uhr des KRB"), std::string::npos) << erg;
    EXPECT_EQ(ProgrammExitStatus(), 0);
}

TEST_F(Batch, ClockNowInLowerCase) {
    Simulator({});
    Lauf({"/connection:name=" + verbindung + ",busadr=2", "/settime:now"});
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    EXPECT_EQ(Ergebnis.Meldung.rfind("OK: Die Uhr des KRB \"KRB-SIM\"", 0), 0u) << Ergebnis.Meldung;
    Beenden();
}

TEST_F(Batch, ClockReadBackFailure) {
    // A run that succeeds tells how many requests the job makes; the last one is the read-back.
    krbsw_test::TempDir logs;
    Simulator({"--log", logs.file("sim.log")});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    Beenden();
    const auto b = krbsw_test::readFile(logs.file("sim.log"));
    const std::string text(b.begin(), b.end());
    unsigned anfragen = 0;
    for (size_t pos = 0; (pos = text.find("\n> ", pos)) != std::string::npos; ++pos) ++anfragen;
    if (text.rfind("> ", 0) == 0) ++anfragen;
    ASSERT_GT(anfragen, 1u);
    // Now the controller goes silent just before the read-back.
    Simulator({"--drop-after", std::to_string(anfragen - 1)});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -1007) << Ergebnis.Meldung;
    EXPECT_EQ(Ergebnis.Meldung, "FEHLER: Uhrzeit konnte nicht zur\xFC" "ckgelesen werden!");
    Beenden();
    EXPECT_NE(Ergebnisdatei().find("\r\n-1007\r\n"), std::string::npos);
    EXPECT_EQ(ProgrammExitStatus(), 1);
}

TEST_F(Batch, WrongSerialNumberWritesNothing) {
    Simulator({"--access-code", "1234"});
    const std::string datei = (krbsw_test::programFolder() / "Plan.KRB").string();
    TKonfiguration leer;
    KonfigurationLeeren(leer, true);
    ASSERT_TRUE(KonfigurationsdateiSpeichern(datei, leer));
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/LOAD:FILE=" + datei + ",SERNO=004321,WRITEKRB=YES"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -1020);
    EXPECT_EQ(Ergebnis.Meldung, "FEHLER: Die \xFC" "bergebene Serien-Nr. 004321 ist nicht korrekt!");
    Beenden();
    EXPECT_NE(Ergebnisdatei().find("\r\n-1020\r\n"), std::string::npos);
}

TEST_F(Batch, DeadLinkFailsWithMinus3) {
    // A port nobody listens on.
    const int frei = [] {
        krbsw_test::KrbsimProcess s({"--framing", "gateway", "--tcp", "0"});
        return s.port();
    }();
    Verbindungsdatei(frei);
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -3);
    EXPECT_EQ(Ergebnis.Meldung.rfind("FEHLER: ", 0), 0u) << Ergebnis.Meldung;
    Beenden();
    EXPECT_NE(Ergebnisdatei().find("\r\n-3\r\n"), std::string::npos);
    EXPECT_EQ(ProgrammExitStatus(), 1);
}

TEST_F(Batch, SeveralControllersFailTheBatchRun) {
    Simulator({"--controller", "3", "--controller", "5"});
    Lauf({"/CONNECTION:NAME=" + verbindung, "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -3);
    EXPECT_TRUE(modal.empty());
    EXPECT_TRUE(ImLog("FEHLER: Es wurden mehrere KRB am Bus gefunden: Bus-Adr.  3: KRB-SIM, Bus-Adr.  5: KRB-SIM"));
    Beenden();
}

TEST_F(Batch, BusAddressGivenSwitchesTheSearchOff) {
    Simulator({"--controller", "3", "--controller", "5"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=5", "/SETTIME:NOW"});
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    Beenden();
}

std::string AlsCsv(TKonfiguration& k) {
    const std::string datei = (krbsw_test::programFolder() / "vergleich.csv").string();
    if (!CsvKonfigurationSchreiben(datei, k)) return "store failed";
    const auto b = krbsw_test::readFile(datei);
    return std::string(b.begin(), b.end());
}

// The controller's configuration read back through the codecs, as the CSV file of it: the tables a
// read fills are emptied first, so that only the read can make them equal.
std::string ControllerAlsCsv(const TKonfiguration& vorlage) {
    TKonfiguration k = vorlage;
    k.Kanaele.Anzahl = k.Gruppen.Anzahl = k.Schaltvorgaenge.Anzahl = k.Tagesprogramme.Anzahl = 0;
    k.Wochenprogramme.Anzahl = k.Ausnahmetage.Anzahl = 0;
    if (!KonfigurationLesen(k)) return "read failed";
    return AlsCsv(k);
}

// The lines of the result file.
std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    size_t a = 0;
    for (size_t e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2) z.push_back(text.substr(a, e - a));
    if (a < text.size()) z.push_back(text.substr(a));
    return z;
}

TEST_F(Batch, WriteOfAFileIntoTheController) {
    const std::string ok = "OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2 \xFC"
                           "ber Verbindung \"SIM\" wurde erfolgreich ausgef\xFC" "hrt!";
    for (const char* name : {"Plan.KRB", "plan.csv"}) {
        SCOPED_TRACE(name);
        Simulator({"--access-code", "3456"});
        const std::string datei = (krbsw_test::programFolder() / name).string();
        // Groups, operations, a day program, the week and an exception day; no channel, so no KRP to visit.
        auto voll = csv_test::ClearedRecord();
        voll->Gruppen.Anzahl = 2;
        voll->Gruppen.nr(1).Name.set("Flur \xC4" "u\xDF" "eres");
        voll->Gruppen.nr(2).Name.set("Hof");
        voll->Schaltvorgaenge.Anzahl = 2;
        for (int i = 1; i <= 2; ++i) {
            voll->Schaltvorgaenge.nr(i).Name.set(i == 1 ? "Morgens" : "Abends");
            voll->Schaltvorgaenge.nr(i).Zeit = ZeitAusTeilen(i == 1 ? 6 : 19, 30, 0);
            voll->Schaltvorgaenge.nr(i).Anzahl = 1;
            voll->Schaltvorgaenge.nr(i).Gruppen[0] = static_cast<uint8_t>(i);
        }
        voll->Tagesprogramme.Anzahl = 1;
        voll->Tagesprogramme.nr(1).Name.set("Werktag");
        voll->Tagesprogramme.nr(1).Anzahl = 2;
        voll->Tagesprogramme.nr(1).Schaltvorgaenge[0] = 1;
        voll->Tagesprogramme.nr(1).Schaltvorgaenge[1] = 2;
        voll->Wochenprogramme.Anzahl = 1;
        for (int d = 0; d < 5; ++d) voll->Wochenprogramme.nr(1).Tagesprogramme[d] = 1;
        voll->Ausnahmetage.Anzahl = 1;
        voll->Ausnahmetage.nr(1).ErsterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 24));
        voll->Ausnahmetage.nr(1).LetzterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 26));
        voll->Ausnahmetage.nr(1).Tagesprogramm = 1;
        voll->Ausnahmetage.nr(1).Text.set("Weihnachten");
        ASSERT_TRUE(KonfigurationsdateiSpeichern(datei, *voll));
        TKonfiguration gespeichert{};
        ASSERT_TRUE(KonfigurationsdateiLaden(datei, gespeichert));

        Ergebnis = TRESULT{};
        Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/LOAD:FILE=" + datei + ",SERNO=123456,WRITEKRB=YES"});
        ASSERT_TRUE(fenster->SchliessenAngefordert());
        EXPECT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
        EXPECT_EQ(Ergebnis.Meldung, ok);
        EXPECT_TRUE(ImLog(ok));
        // The controller now holds the file's configuration (read over the window's connection).
        EXPECT_EQ(ControllerAlsCsv(gespeichert), AlsCsv(gespeichert));
        Beenden();
        const auto z = Zeilen(Ergebnisdatei());
        ASSERT_GE(z.size(), 8u);
        EXPECT_EQ(z[3], "1");
        EXPECT_EQ(z[4], "0");
        EXPECT_EQ(z[6], ok);
        EXPECT_EQ(ProgrammExitStatus(), 0);
    }
}

TEST_F(Batch, ReadWithAClockJobStoresTheConfigurationAtOnce) {
    // The station name holds characters no file name may hold.
    Simulator({"--station", "Halle/3:Nord"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const std::string datei = Einstellungen.filename;
    EXPECT_NE(datei.find("Halle_3_Nord SN"), std::string::npos) << datei;
    EXPECT_EQ(datei.substr(datei.size() - 4), ".CSV");
    EXPECT_TRUE(ImLog("OK: Die Konfiguration des KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" wurde in \"" +
                      datei + "\" gespeichert!"));
    EXPECT_TRUE(ImLog("OK: Die Uhr des KRB"));
    TKonfiguration gelesen{};
    ASSERT_TRUE(KonfigurationsdateiLaden(datei, gelesen));
    EXPECT_EQ(ControllerAlsCsv(gelesen), AlsCsv(gelesen));
    Beenden();
}

// The README's batch examples against the simulator started as the README shows it, with its
// defaults, and the connection file the README gives for it; the README's folders moved into the
// test's folder, its relative connection name taken in the working folder.
TEST_F(Batch, TheReadmesBatchExamplesWorkAgainstTheSimulator) {
    std::ifstream readme(KRBSW_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme);
    std::vector<std::string> simulator, konfiguration;
    std::vector<std::vector<std::string>> beispiele;
    krbsw_test::TempDir ordner;
    const std::string d = PfadMitTrenner(std::filesystem::canonical(ordner.path()).string());
    const std::vector<std::pair<std::string, std::string>> ersetzt = {
        {"/home/anna/Anlagen/", d + "Anlagen/"}, {"/etc/krbsw/", d}, {"/srv/krb", d + "krb"}};
    bool inDatei = false;
    for (std::string zeile; std::getline(readme, zeile);) {
        if (zeile == "[KRKOM-CONFIGURATION]") inDatei = true;
        if (inDatei && zeile.rfind("```", 0) == 0) inDatei = false;
        if (inDatei) konfiguration.push_back(zeile);
        std::istringstream woerter(zeile);
        std::vector<std::string> w;
        for (std::string s; woerter >> s;) w.push_back(s);
        if (simulator.empty() && zeile.rfind("krbsim --", 0) == 0) simulator.assign(w.begin() + 1, w.end());
        if (zeile.rfind("krbsw /", 0) != 0) continue;
        for (std::string& a : w)
            for (const auto& [von, nach] : ersetzt)
                if (const size_t pos = a.find(von); pos != std::string::npos) a.replace(pos, von.size(), nach);
        beispiele.emplace_back(w.begin() + 1, w.end());
    }
    ASSERT_EQ(beispiele.size(), 4u);
    ASSERT_FALSE(simulator.empty());
    ASSERT_FALSE(konfiguration.empty());
    sim = std::make_unique<krbsw_test::KrbsimProcess>(simulator);
    ASSERT_TRUE(sim->ready()) << sim->readyLine();
    std::string con;
    for (std::string z : konfiguration) {
        if (const size_t pos = z.find("=PORT"); pos != std::string::npos) z.replace(pos + 1, 4, std::to_string(sim->port()));
        con += z + "\r\n";
    }
    krbsw_test::writeFile(d + "PLANT.CON", con);
    std::filesystem::create_directories(d + "Anlagen");
    std::filesystem::create_directories(d + "krb");
    const auto vorher = std::filesystem::current_path();
    std::filesystem::current_path(d);

    // The clock set and the configuration read into the folder of DIRECTORY=.
    Lauf(beispiele[2]);
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const std::string gelesen = Einstellungen.filename;
    EXPECT_EQ(gelesen, d + "krb/KRB-SIM SN123456.CSV");
    Beenden();
    // That configuration written back with the README's serial number: the simulator's access code.
    std::filesystem::copy_file(gelesen, d + "Anlagen/Halle3.csv");
    Lauf(beispiele[1]);
    EXPECT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    Beenden();
    // A given time.
    Lauf(beispiele[3]);
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    EXPECT_NE(Ergebnis.Meldung.find(" auf 24.12.2024 18:00:00 ge\xE4" "ndert!"), std::string::npos) << Ergebnis.Meldung;
    Beenden();
    std::filesystem::current_path(vorher);
}

// Outside batch mode: connect, the search's choice, the access code and the bus-address write.
class Fenster : public Batch {
protected:
    void Oeffnen(std::vector<std::string> simArgs) {
        Simulator(std::move(simArgs));
        Lauf({"/CONNECTION:NAME=" + verbindung}, 3000);
        ASSERT_FALSE(fenster->SchliessenAngefordert());
    }
};

TEST_F(Fenster, ConnectIdentifiesAndTheTickShowsIt) {
    Oeffnen({"--station", "Halle 3"});
    EXPECT_TRUE(GeraetOnline);
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    for (int i = 0; i < 6; ++i) fenster->LucaSyncTimerTimer();
    EXPECT_EQ(FromQString(fenster->B_Online->text()), "Trennen");
    EXPECT_TRUE(fenster->M_InKRBschreiben->isEnabled());
    // While connected the refresh tick shows the connection online; the first tick queues the
    // identification jobs, a later one takes their answers and names the station.
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(1)).rfind("ONLINE: SIM", 0) == 0 ||
                  FromQString(fenster->StatusText(1)) == "Verbunden mit Halle 3",
              true);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        fenster->Timer1Timer();
        return FromQString(fenster->StatusText(1)) == "Verbunden mit Halle 3";
    }));
    // Disconnect.
    fenster->B_OnlineClick();
    EXPECT_FALSE(GeraetOnline);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        fenster->LucaSyncTimerTimer();
        return FromQString(fenster->B_Online->text()) == "Verbinden";
    }));
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "OFFLINE: SIM");
    Beenden();
}

TEST_F(Fenster, SearchAsksWhichControllerWhenSeveralAnswer) {
    auswahlZeile = 1;
    Oeffnen({"--controller", "3", "--controller", "5", "--station", "Nord"});
    ASSERT_EQ(auswahl.size(), 2u);
    EXPECT_EQ(auswahl[0], "Bus-Adr.  3: Nord");
    EXPECT_EQ(Einstellungen.krbbusadr, 5);
    EXPECT_TRUE(GeraetOnline);
    Beenden();
}

TEST_F(Fenster, NoControllerOnTheBus) {
    Oeffnen({"--controller", "9"});
    EXPECT_FALSE(GeraetOnline);
    EXPECT_EQ(Einstellungen.krbbusadr, 0);
    EXPECT_NE(std::find(boxen.begin(), boxen.end(), "Kein KRB angeschlossen!"), boxen.end());
    Beenden();
}

TEST_F(Fenster, AccessCodeAskedAfterConnectAndAcceptedInAnyCase) {
    Oeffnen({"--access-code", "AB12"});
    ASSERT_TRUE(GeraetOnline);
    // Right after connecting the code is asked for; a wrong one offers a retry.
    kennzahlen = {"0000", " ab12 "};
    antworten = {MsgDlgKnopf::Retry};
    EXPECT_TRUE(fenster->KennzahlPruefen());
    EXPECT_EQ(Kennzahlzaehler, 0);
    EXPECT_NE(std::find(boxen.begin(), boxen.end(), "Kennzahl nicht korrekt!"), boxen.end());
    // Within the period nothing is asked.
    modal.clear();
    EXPECT_TRUE(fenster->KennzahlPruefen());
    EXPECT_TRUE(modal.empty());
    // After it, a cancelled prompt refuses the write and sets the abort flag.
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    Abbruch = false;
    EXPECT_FALSE(fenster->KennzahlPruefen());
    EXPECT_TRUE(Abbruch || !modal.empty());
    Abbruch = false;
    Beenden();
}

TEST_F(Fenster, BusAddressWrittenAtTheCurrentAddress) {
    Oeffnen({});
    ASSERT_TRUE(GeraetOnline);
    kennzahlen = {"3456"};  // the simulator's default: the last four digits of its serial number 123456
    fenster->SE_MasterNr->setValue(4);
    // The settings keep the address the controller has until the write succeeded.
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    fenster->B_writeBusadrClick();
    EXPECT_EQ(Einstellungen.krbbusadr, 4);
    EXPECT_FALSE(UhrLesenGesperrt);
    // The controller answers at its new address.
    EXPECT_TRUE(GeraetIdentifizieren(Geraeteinfo, 0));
    Beenden();
}

// A read alone opens the window: the controller's configuration is read under the proposed name and
// stored when the program closes (autostore, the default), not before.
TEST_F(Fenster, ReadAloneOpensTheWindowAndStoresOnClosing) {
    Simulator({"--access-code", "3456", "--station", "Halle 3"});
    // The controller gets two groups through a batch write first.
    const std::string plan = (krbsw_test::programFolder() / "Plan.KRB").string();
    auto zwei = csv_test::ClearedRecord();
    zwei->Gruppen.Anzahl = 2;
    zwei->Gruppen.nr(1).Name.set("Flur");
    zwei->Gruppen.nr(2).Name.set("Hof");
    ASSERT_TRUE(KonfigurationsdateiSpeichern(plan, *zwei));
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/LOAD:FILE=" + plan + ",SERNO=123456,WRITEKRB=YES"});
    ASSERT_GE(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    Beenden();

    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ"}, 3000);
    ASSERT_FALSE(fenster->SchliessenAngefordert());
    EXPECT_FALSE(Kommandozeilenbetrieb);
    EXPECT_NE(std::find(modal.begin(), modal.end(), "Form2"), modal.end());
    const std::string datei = Einstellungen.filename;
    EXPECT_NE(datei.find("Halle 3 SN123456.CSV"), std::string::npos) << datei;
    EXPECT_FALSE(std::filesystem::exists(datei));
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 2u);
    fenster->close();
    EXPECT_TRUE(fenster->SchliessenAngefordert());
    TKonfiguration gespeichert{};
    ASSERT_TRUE(KonfigurationsdateiLaden(datei, gespeichert));
    EXPECT_EQ(gespeichert.Gruppen.nr(2).Name.str(), "Hof");
    Beenden();
}

// A read that did not end complete leaves the record a mix of the controller's tables and the old
// ones: closing does not store it without asking, even with autostore on.
TEST_F(Fenster, IncompleteReadIsNotStoredWithoutAsking) {
    // The controller refuses the read lock, so the read fails; its retry box is cancelled, and the
    // question on closing gets the answers in `antworten`.
    Simulator({"--refuse-write", "2:104"});
    TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
        boxen.push_back(a.Text);
        const auto& k = a.Knoepfe;
        if (std::find(k.begin(), k.end(), MsgDlgKnopf::Yes) != k.end() && !antworten.empty()) {
            const MsgDlgKnopf antwort = antworten.front();
            antworten.erase(antworten.begin());
            return antwort;
        }
        return std::find(k.begin(), k.end(), MsgDlgKnopf::Cancel) != k.end() ? MsgDlgKnopf::Cancel : k.front();
    });
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ"}, 3000);
    ASSERT_FALSE(fenster->SchliessenAngefordert());
    ASSERT_TRUE(Einstellungen.autostore);
    const std::string datei = Einstellungen.filename;
    const std::string frage = "Die Konfiguration wurde nicht vollst\xE4" "ndig aus dem KRB gelesen!\r\n"
                              "Trotzdem vor dem Beenden speichern?";
    boxen.clear();
    antworten = {MsgDlgKnopf::Cancel};
    fenster->close();
    EXPECT_FALSE(fenster->SchliessenAngefordert());
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen.back(), frage);
    antworten = {MsgDlgKnopf::No};
    fenster->close();
    EXPECT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_FALSE(std::filesystem::exists(datei));
    Beenden();
}

TEST_F(Fenster, BusAddressWriteRefusedByTheAccessCode) {
    Oeffnen({});
    ASSERT_TRUE(GeraetOnline);
    fenster->SE_MasterNr->setValue(4);
    fenster->B_writeBusadrClick();
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    EXPECT_TRUE(UhrLesenGesperrt);
    UhrLesenGesperrt = false;
    Abbruch = false;
    Beenden();
}

}  // namespace
