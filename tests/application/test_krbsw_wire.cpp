// The program's connection handling and batch jobs against the simulated controller: the main
// window created in the test process with a command line, its start timer connecting and running
// the jobs, the result record and file afterwards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLineEdit>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QClipboard>
#include <QMessageBox>
#include <functional>
#include <set>
#include <thread>
#include <tuple>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../communication/sim_connection.h"
#include "../foundation/gui_app.h"
#include "program_run.h"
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
#include "KRBDISK.h"
#include "csv_test_support.h"
#include "progress.h"
#include "controller_values.h"
#include "Programmeinstellungen.h"
#include "Scanbus.h"
#include "Monitor.h"
#include "monitor.h"
#include "Unit_OBJ_Sockel.h"
#include <QRadioButton>
#include <QSpinBox>
#include "form_Kanalname.h"
#include "connection_dialogs.h"
#include "form_Verbindungswahl.h"
#include <QListWidget>
#include <QMouseEvent>
#include "clock.h"
#include "Form_Logfile.h"
#include "Konfigurationsdatei.h"
#include "obj_msgdlg.h"
#include "obj_msgdlg_ui.h"
#include "qt_text.h"
#include "registry.h"
#include "message_hook.h"
#include "swtools10.h"
#include "test_support.h"
#include "zeitfeld_test_support.h"

using namespace sim_connection;

namespace {

// The lines of the result file.
std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    size_t a = 0;
    for (size_t e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2) z.push_back(text.substr(a, e - a));
    if (a < text.size()) z.push_back(text.substr(a));
    return z;
}

class Batch : public program_run::Fixture {
protected:
    void SetUp() override {
        program_run::ShortPausesAndFreshStart();
        // The program runs in German, whatever the locale.
        SpracheFuerNaechstenStartSchreiben(0);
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


    // Starts the program with these arguments and lets it run until it closes itself (or the
    // limit passes); the window stays for the test (destroying it writes the result file).
    void Lauf(std::vector<std::string> argumente, int grenzeMs = 20000) {
        fenster = program_run::Run(std::move(argumente), grenzeMs);
    }
    void Beenden() { fenster.reset(); }
    // Ends the window and checks the result file of a failed run: its code and message.
    void FehlschlagPruefen(const std::string& code, std::string meldung) {
        Beenden();
        const auto z = Zeilen(Ergebnisdatei());
        ASSERT_GE(z.size(), 7u);
        EXPECT_EQ(z[3], code);
        EXPECT_EQ(z[6], meldung);
        EXPECT_EQ(ProgrammExitStatus(), 1);
    }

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
            // No entry left: the user cancels with the prompt's button.
            if (kennzahlen.empty()) {
                p->B_Abbruch->click();
                return p->result();
            }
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

// The clock job on a slow line: the answers to its reads of the station name and of the clock before
// the write come three seconds late. "NOW" is the PC's time when the clock is written, so the
// controller's clock afterwards is the PC's, not behind it by the time those reads took.
TEST_F(Batch, ClockNowIsThePcsTimeWhenTheClockIsWritten) {
    krbsw_test::TempDir dir;
    const std::string anfragen = dir.file("anfragen.txt"), log = dir.file("sim.log");
    // A run without late answers names the requests: the job's two reads are the last ones before
    // its write of the clock (softwire number 6).
    Simulator({"--requests", anfragen, "--log", log});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    Beenden();
    sim.reset();
    const std::vector<std::vector<uint8_t>> r = LoggedRequests(log);
    std::size_t schreiben = 0;
    while (schreiben < r.size() && !(r[schreiben].size() > 10 && r[schreiben][8] == 0x11 &&
                                     (r[schreiben][9] << 8 | r[schreiben][10]) == 6))
        ++schreiben;
    ASSERT_GE(schreiben, 2u);
    const std::string spaet = std::to_string(schreiben - 1) + "," + std::to_string(schreiben);
    // The answers come within the connection's time-out.
    Simulator({"--late-along", anfragen + ":" + spaet, "--fault-delay", "3000"});
    verbindung = sim_connection::WriteConnectionFile(
        "SIM.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                       std::to_string(sim->port()) + "\r\nReadWriteTimeout=6000\r\n");
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"}, 40000);
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const double pc = platform::LocalNowDateTime();
    double krb = 0;
    ASSERT_TRUE(GeraeteUhrHolen(krb));
    // Whole seconds on both sides: one second either way.
    EXPECT_LT(std::fabs(pc - krb) * 86400.0, 2.0) << "the controller is behind the PC by " << (pc - krb) * 86400.0 << " s";
    Beenden();
}

TEST_F(Batch, ClockNowInLowerCase) {
    Simulator({});
    Lauf({"/connection:name=" + verbindung + ",busadr=2", "/settime:now"});
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    EXPECT_EQ(Ergebnis.Meldung.rfind("OK: Die Uhr des KRB \"KRB-SIM\"", 0), 0u) << Ergebnis.Meldung;
    Beenden();
}

TEST_F(Batch, ClockReadBackFailure) {
    // The controller goes silent once the clock's write is answered, just before the read-back. It
    // stays on the line: a dropped link would be a second failure of its own, told beside this one
    // whenever it is noticed in time.
    Simulator({"--silent-after-write", "2:50"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -1007) << Ergebnis.Meldung;
    EXPECT_EQ(Ergebnis.Meldung, "FEHLER: Uhrzeit konnte nicht zur\xFC" "ckgelesen werden!");
    Beenden();
    EXPECT_NE(Ergebnisdatei().find("\r\n-1007\r\n"), std::string::npos);
    EXPECT_EQ(ProgrammExitStatus(), 1);
}

// The read fails (the controller refuses its read lock), and the clock job after it fails too (its
// read-back gets no answer): the result keeps the read's code, and its message names both failures,
// the read first.
TEST_F(Batch, ALaterJobNeverHidesAnEarlierFailure) {
    Simulator({"--refuse-write", "2:104"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW"});
    ASSERT_EQ(Ergebnis.Ergebniscode, -1) << Ergebnis.Meldung;
    const std::string lesen = "FEHLER: Bei der Daten\xFC" "bertragung vom KRB zum PC an Busadresse 2 \xFC" "ber "
                              "Verbindung \"SIM\" sind Fehler aufgetreten!";
    ASSERT_EQ(Ergebnis.Meldung, lesen);
    Beenden();
    // The same run once more, now without an answer from the clock's read-back on.
    Simulator({"--refuse-write", "2:104", "--silent-after-write", "2:50"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW"});
    const std::string uhr = "FEHLER: Uhrzeit konnte nicht zur\xFC" "ckgelesen werden!";
    EXPECT_EQ(Ergebnis.Ergebniscode, -1) << Ergebnis.Meldung;
    EXPECT_EQ(Ergebnis.Meldung, lesen + "\r\n" + uhr);
    EXPECT_TRUE(ImLog(lesen));
    EXPECT_TRUE(ImLog(uhr));
    FehlschlagPruefen("-1", lesen + ":CRLF:" + uhr);
}

// A link that broke off after it was made is reported as broken off, not as one that could not be
// made; the clock job done before it keeps its "OK: " line in front of the failure.
TEST_F(Batch, ALostLinkIsReportedAsLost) {
    Simulator({});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const std::string uhr = Ergebnis.Meldung;
    ASSERT_EQ(uhr.rfind("OK: Die Uhr des KRB", 0), 0u) << uhr;
    // As the serial component reports a lost link: connected, then the error -21006.
    fenster->VerbindungHergestellt();
    fenster->VerbindungsFehler(-21006);
    fenster->LucaSyncTimerTimer();
    EXPECT_EQ(Ergebnis.Ergebniscode, -3);
    EXPECT_EQ(Ergebnis.Meldung, uhr + "\r\nFEHLER: Die Verbindung \"SIM\" wurde unterbrochen!");
    Beenden();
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
    const krbsw_test::RefusingPort zu;
    Verbindungsdatei(zu.port());
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -3);
    EXPECT_EQ(Ergebnis.Meldung.rfind("FEHLER: ", 0), 0u) << Ergebnis.Meldung;
    Beenden();
    EXPECT_NE(Ergebnisdatei().find("\r\n-3\r\n"), std::string::npos);
    EXPECT_EQ(ProgrammExitStatus(), 1);
}

// A connection file whose address is no address reaches no controller: read leniently, the address
// became 0.0.0.0, this machine, so the run set the clock of the simulator here and reported OK.
TEST_F(Batch, ConnectionFileWithAnAddressThatIsNoneReachesNoController) {
    krbsw_test::TempDir logs;
    Simulator({"--log", logs.file("sim.log")});
    const std::string datei = WriteConnectionFile(
        "FALSCH.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=a.b.c.d\r\nETHER_PortNr=" +
                          std::to_string(sim->port()) + "\r\nReadWriteTimeout=300\r\n");
    // A batch run's messages go to its log.
    std::vector<std::string> protokoll;
    TobjMsgDlg::ProtokollSetzen([&](const std::string& zeile) { protokoll.push_back(zeile); });
    Lauf({"/CONNECTION:NAME=" + datei + ",BUSADR=2", "/SETTIME:01.02.2024 10:00:00"});
    TobjMsgDlg::ProtokollSetzen({});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -3) << Ergebnis.Meldung;
    // The message names the file, the key and the value.
    const std::string meldung = "Der Wert \"a.b.c.d\" des Schl\xFC" "ssels \"ETHER_IP_Adresse\" in der Verbindungsdatei \"" +
                                datei + "\" ist keine g\xFC" "ltige IP-Adresse.";
    EXPECT_NE(std::find_if(protokoll.begin(), protokoll.end(),
                           [&](const std::string& z) { return z.find(meldung) != std::string::npos; }),
              protokoll.end());
    Beenden();
    EXPECT_EQ(ProgrammExitStatus(), 1);
    // Not a single request reached the simulator.
    const auto b = krbsw_test::readFile(logs.file("sim.log"));
    EXPECT_EQ(std::string(b.begin(), b.end()).find("> "), std::string::npos);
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
    if (!KonfigurationLesen(k).Ergebnis()) return "read failed";
    return AlsCsv(k);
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

// The main window's once-a-second identification jobs go out between a transfer's requests no more:
// from the read lock taken to the lock freed only the transfer's own requests reach the controller.
// Every answer comes late, so the read spans ticks of the window's timer, which the transfer lets run
// between its tables.
TEST_F(Batch, NoIdentificationRequestBetweenTheRequestsOfATransfer) {
    krbsw_test::TempDir logs;
    Simulator({"--log", logs.file("sim.log"), "--delay", "400"});
    verbindung = sim_connection::WriteConnectionFile(
        "SIM.CON", "Devicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                       std::to_string(sim->port()) + "\r\nReadWriteTimeout=3000\r\n");
    // As the program does: its waits between the steps of a transfer process window messages.
    platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    // The configuration is stored beside the log, not where other tests look for a file of its name.
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW",
          "/DEFAULT:DIRECTORY=" + logs.path().string() + "/"});
    platform::SetProcessMessagesHook(nullptr);
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    Beenden();
    struct Lesen {
        uint16_t swNr, offset, anzahl;
    };
    // The five background jobs: identification, firmware, station name, device type, program version.
    const Lesen hintergrund[] = {{4, 3, 19}, {1, 2, 2}, {2, 0, 25}, {1, 0, 2}, {17, 18, 6}};
    const auto wort = [](const std::vector<uint8_t>& f, size_t i) { return static_cast<uint16_t>(f[i] << 8 | f[i + 1]); };
    bool inDerUebertragung = false, gesperrt = false, freigegeben = false;
    int hintergrundAnfragen = 0, hintergrundVorher = 0;
    for (const auto& f : LoggedRequests(logs.file("sim.log"))) {
        // Header: transaction, service, length; then destination, node, command, softwire, offset.
        if (f.size() < 13) continue;
        const bool schreiben = f[8] == 0x11;
        const std::vector<uint8_t> daten(f.begin() + 13, f.end());
        if (schreiben && !gesperrt && daten == std::vector<uint8_t>{0x55, 0x55}) {
            gesperrt = inDerUebertragung = true;
            continue;
        }
        if (schreiben && inDerUebertragung && daten == std::vector<uint8_t>{0, 0}) {
            inDerUebertragung = false;
            freigegeben = true;
            continue;
        }
        if (f[8] != 0x12 || f.size() < 15) continue;
        for (const Lesen& l : hintergrund) {
            if (wort(f, 9) != l.swNr || wort(f, 11) != l.offset || wort(f, 13) != l.anzahl) continue;
            if (inDerUebertragung) ++hintergrundAnfragen;
            else if (!gesperrt) ++hintergrundVorher;
        }
    }
    ASSERT_TRUE(gesperrt && freigegeben);
    // The window's timer ran before the transfer: it would have run during it too.
    EXPECT_GT(hintergrundVorher, 0);
    EXPECT_EQ(hintergrundAnfragen, 0);
}

// A batch read whose week program names a day program beyond the day programs read: the read reads
// the week and the day programs again. The same values twice are the controller's: the file is
// stored, and a warning names the table. Other values, rejected too, are a disturbed transfer: the
// run fails with -3 and its line names the table, and no file is stored. The simulated controller
// keeps the week program's seven words at softwire 15, offset 0; it holds no day program.
TEST_F(Batch, ATableTheReaderRejectsIsReadAgainBeforeItIsStored) {
    const std::string tabelle = "Die Tabelle \"Wochenprogramm\" ";
    struct Fall {
        const char* was;
        std::vector<std::string> sim;
        bool gespeichert;
        std::string zeile;
    } faelle[] = {
        {"the controller's values", {"--poke", "2:15:0:0009"}, true,
         "Warnung! " + tabelle + "wurde zweimal gleich aus dem KRB gelesen: Der KRB enth\xE4"
         "lt Werte, die beim Lesen der Konfigurationsdatei abgelehnt werden!"},
        {"a disturbed transfer", {"--poke", "2:15:0:0009", "--poke-after-read", "2:15:0:0008"}, false,
         "FEHLER: " + tabelle + "wurde vom KRB an Busadresse 2 \xFC" "ber Verbindung \"SIM\" zweimal verschieden "
         "gelesen: Die \xDC" "bertragung ist gest\xF6" "rt! Die Konfiguration wurde nicht gespeichert."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        krbsw_test::TempDir ablage;
        Simulator(f.sim);
        Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW",
              "/DEFAULT:DIRECTORY=" + ablage.path().string() + "/"});
        ASSERT_TRUE(fenster->SchliessenAngefordert());
        EXPECT_TRUE(ImLog(f.zeile)) << f.zeile;
        const std::string datei = Einstellungen.filename;
        EXPECT_EQ(std::filesystem::exists(datei), f.gespeichert) << datei;
        if (f.gespeichert) {
            EXPECT_GE(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
        } else {
            EXPECT_EQ(Ergebnis.Ergebniscode, -3) << Ergebnis.Meldung;
            EXPECT_EQ(Ergebnis.Meldung.rfind(f.zeile, 0), 0u) << Ergebnis.Meldung;
        }
        Beenden();
        EXPECT_EQ(ProgrammExitStatus(), f.gespeichert ? 0 : 1);
    }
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

// A read whose file cannot be stored fails the run; the clock job after it succeeds, and the result
// keeps the failed job's message with its code.
TEST_F(Batch, FailedJobKeepsItsMessageBesideLaterSuccesses) {
    Simulator({"--station", "Halle 3"});
    const std::string fehlt = (krbsw_test::programFolder() / "gibt es nicht").string();
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW", "/DEFAULT:DIRECTORY=" + fehlt});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -1);
    EXPECT_EQ(Ergebnis.Meldung.rfind("FEHLER: Die Konfiguration konnte nicht in \"" + fehlt + "/Halle 3 SN", 0), 0u)
        << Ergebnis.Meldung;
    EXPECT_TRUE(ImLog("OK: Die Uhr des KRB \"Halle 3\" wurde von "));
    FehlschlagPruefen("-1", Ergebnis.Meldung);
}

// Parameter channels with the program's own descriptions: the shipped description files, loaded by
// the program's start-up, with no stand-in lookup.
class Parameterkanaele : public Batch {
protected:
    void SetUp() override {
        Batch::SetUp();
        csv_test::RemoveParameters();
    }

    // A configuration file whose groups set parameter channels of a KRP (2 and 1 bytes, and 4 bytes
    // of a command parameter) and of the controller (1 byte), beside a switching channel; the other
    // sections are there and empty.
    static std::string Datei(const std::string& kanaele = {}, const std::string& gruppen = {}) {
        return "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
               "[KANALDEFINITION]\r\n"
               " 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
               " 2 ; Verzoegerung ; 5 ; 254 ; 5 ; 0 ; 10 ; 400 ; 100 ;\r\n"
               " 3 ; Dimmwert ; 5 ; 254 ; 5 ; 4 ; 10 ; 402 ; 100 ;\r\n"
               " 4 ; Sekunden ; 5 ; 253 ; 6 ; 8 ; 10 ; 411 ; 100 ;\r\n"
               " 5 ; Profil ; 2 ; 254 ; 12 ; 1 ; 60 ; 151 ; 218 ;\r\n" +
               kanaele +
               "\r\n[GRUPPENPARAMETER]\r\n"
               " 1 ; Abend ;\r\n"
               " ; 1 ; 1 ; 1 ;\r\n"
               " ; 2 ; 2 ; 12,5 ;\r\n"
               " ; 3 ; 1 ; 80 ;\r\n"
               " ; 4 ; 4 ; 86399 ;\r\n"
               " ; 5 ; 1 ; 3 ;\r\n"
               " 2 ; Nacht ;\r\n"
               " ; 2 ; 2 ; 60 ;\r\n"
               " ; 3 ; 1 ; 0 ;\r\n" +
               gruppen + "\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
    }
    std::string Schreiben(const std::string& name, const std::string& text) {
        const std::string datei = (krbsw_test::programFolder() / name).string();
        krbsw_test::writeFile(datei, text);
        return datei;
    }
    void Schreiblauf(const std::string& datei) {
        Ergebnis = TRESULT{};
        Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2", "/LOAD:FILE=" + datei + ",SERNO=123456,WRITEKRB=YES",
              "/LANGUAGE:GERMAN"});
    }
    // The controller's tables, read over the window's connection into a copy of one cleared record,
    // so that what the controller does not hold is the same in every read.
    std::unique_ptr<TKonfiguration> ControllerLesen() {
        auto k = std::make_unique<TKonfiguration>(*vorlage);
        if (!KonfigurationLesen(*k).Ergebnis()) return nullptr;
        return k;
    }
    static std::vector<std::string> Anfragen(const std::string& log) {
        std::vector<std::string> zeilen;
        const auto b = krbsw_test::readFile(log);
        const std::string text(b.begin(), b.end());
        for (const std::string& z : Zeilen(text))
            if (z.rfind("> ", 0) == 0) zeilen.push_back(z);
        return zeilen;
    }

    krbsw_test::TempDir logs;
    const std::unique_ptr<TKonfiguration> vorlage = csv_test::ClearedRecord();
};

// The raw value of a group entry (little-endian, as long as the entry says).
uint32_t Rohwert(const TGruppenEintrag& e) {
    uint32_t v = 0;
    for (int i = e.Laenge - 1; i >= 0; --i) v = v << 8 | e.Wert[i];
    return v;
}

TEST_F(Parameterkanaele, BatchWriteBringsEveryValueIntoTheController) {
    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5"});
    Schreiblauf(Schreiben("Parameter.CSV", Datei()));
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    EXPECT_FALSE(ImLog("Zeile wird ignoriert!"));
    EXPECT_TRUE(ImLog("CSV-Import erfolgreich abgeschlossen!"));
    auto k = ControllerLesen();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->Kanaele.anzahl(), 5u);
    EXPECT_EQ(k->Kanaele.nr(4).ID, 411);
    ASSERT_EQ(k->Gruppen.anzahl(), 2u);
    const TGruppe& abend = k->Gruppen.nr(1);
    ASSERT_EQ(abend.Anzahl.get(), 5);
    const std::pair<uint8_t, uint32_t> erwartet[] = {{1, 1}, {2, 125}, {1, 80}, {4, 86399}, {1, 3}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(abend.nr(i + 1).Kanal, i + 1);
        EXPECT_EQ(abend.nr(i + 1).Laenge, erwartet[i].first);
        EXPECT_EQ(Rohwert(abend.nr(i + 1)), erwartet[i].second);
    }
    const TGruppe& nacht = k->Gruppen.nr(2);
    ASSERT_EQ(nacht.Anzahl.get(), 2);
    EXPECT_EQ(Rohwert(nacht.nr(1)), 600u);
    EXPECT_EQ(Rohwert(nacht.nr(2)), 0u);
    Beenden();
}

// A controller holding such groups, read in batch mode into a CSV file and that file written into a
// fresh controller: both controllers hold the same tables.
TEST_F(Parameterkanaele, ReadIntoAFileAndWrittenBackLosesNothing) {
    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5", "--station", "Quelle"});
    Schreiblauf(Schreiben("Parameter.CSV", Datei()));
    ASSERT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    Beenden();
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW"});
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const std::string gelesen = Einstellungen.filename;
    auto quelle = ControllerLesen();
    ASSERT_NE(quelle, nullptr);
    Beenden();
    const auto b = krbsw_test::readFile(gelesen);
    const std::string text(b.begin(), b.end());
    EXPECT_NE(text.find("12,5"), std::string::npos) << text;
    EXPECT_NE(text.find("86399"), std::string::npos) << text;

    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5"});
    Schreiblauf(gelesen);
    ASSERT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    EXPECT_FALSE(ImLog("Zeile wird ignoriert!"));
    auto ziel = ControllerLesen();
    ASSERT_NE(ziel, nullptr);
    Beenden();
    EXPECT_EQ(std::memcmp(&ziel->Kanaele, &quelle->Kanaele, sizeof ziel->Kanaele), 0);
    EXPECT_EQ(std::memcmp(&ziel->Gruppen, &quelle->Gruppen, sizeof ziel->Gruppen), 0);
    EXPECT_EQ(std::memcmp(&ziel->Schaltvorgaenge, &quelle->Schaltvorgaenge, sizeof ziel->Schaltvorgaenge), 0);
    EXPECT_EQ(std::memcmp(&ziel->Tagesprogramme, &quelle->Tagesprogramme, sizeof ziel->Tagesprogramme), 0);
    EXPECT_EQ(std::memcmp(&ziel->Wochenprogramme, &quelle->Wochenprogramme, sizeof ziel->Wochenprogramme), 0);
    EXPECT_EQ(std::memcmp(&ziel->Ausnahmetage, &quelle->Ausnahmetage, sizeof ziel->Ausnahmetage), 0);
    EXPECT_EQ(quelle->Gruppen.nr(1).Anzahl.get(), 5);
}

// A file whose load rejected a line, or that is cut short, is not written: a failed start without any
// request to the controller, with the file and what the load left out in the result.
TEST_F(Parameterkanaele, PartlyLoadedFileIsNotWritten) {
    struct Fall {
        const char* name;
        std::string text;
        std::string luecken = "abgelehnte Zeilen: 1";
    };
    const Fall faelle[] = {
        {"Gruppe.CSV", Datei({}, " ; 3 ; 1 ; 101 ;\r\n")},
        {"Kanal.CSV", Datei(" 6 ; Kaputt ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n")},
        {"Kurz.CSV", Datei().substr(0, Datei().find("[TAGESPROGRAMME]") + 5),
         "fehlend: [TAGESPROGRAMME], [WOCHENPROGRAMME], [AUSNAMETAGE], das Zeilenende der letzten Zeile"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string log = logs.file(std::string(f.name) + ".log");
        Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5", "--log", log});
        const std::string datei = Schreiben(f.name, f.text);
        Schreiblauf(datei);
        ASSERT_TRUE(fenster->SchliessenAngefordert());
        const std::string meldung = "FEHLER: Die Konfigurationsdatei \"" + datei +
                                    "\" wurde nicht vollst\xE4" "ndig geladen (" + f.luecken + ")! Sie wird nicht in den "
                                    "KRB geschrieben!";
        EXPECT_EQ(Ergebnis.Ergebniscode, -1005);
        EXPECT_EQ(Ergebnis.Meldung, meldung);
        EXPECT_TRUE(ImLog(meldung));
        FehlschlagPruefen("-1005", meldung);
        sim.reset();
        EXPECT_TRUE(Anfragen(log).empty());
    }
}

// A controller whose group sets a parameter of 7 bytes (the clock of a KRP) with the parameter's own
// length, as the controller keeps it: read in the window and stored as a .KRB file, the file loads
// back equal, and stored as a CSV file, the entry keeps its length.
TEST_F(Parameterkanaele, SevenByteGroupValueReadFromTheControllerLoadsBack) {
    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2"}, 3000);
    program_run::IdentificationSettled();
    ASSERT_FALSE(fenster->SchliessenAngefordert());
    ASSERT_TRUE(GeraetOnline);
    // The controller's tables, written through the controller codecs.
    auto plan = std::make_unique<TKonfiguration>(*vorlage);
    plan->Kanaele.Anzahl = 2;
    TKanal& licht = plan->Kanaele.nr(1);
    licht.BusAdr = 5;
    licht.Kanal = 1;
    licht.Name.set("Licht");
    TKanal& uhr = plan->Kanaele.nr(2);
    uhr.BusAdr = 5;
    uhr.KRQNr = KanalartParameter;
    uhr.Kanal = 6;
    uhr.CSV_ID = 10;
    uhr.ID = 410;
    uhr.Version = 100;
    uhr.Name.set("Uhrzeit");
    plan->Gruppen.Anzahl = 1;
    TGruppe& abend = plan->Gruppen.nr(1);
    abend.Name.set("Abend");
    abend.Anzahl = 2;
    abend.nr(1).Kanal = 1;
    abend.nr(1).Laenge = 1;
    abend.nr(1).Wert[0] = 1;
    abend.nr(2).Kanal = 2;
    abend.nr(2).Laenge = 7;
    std::memset(abend.nr(2).Wert, 0, 4);
    ASSERT_TRUE(KonfigurationSchreiben(*plan).Uebernommen());

    // "Aus KRB lesen", then "Speichern unter" a .KRB and a CSV file.
    fenster->M_AusKRBlesenClick();
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);
    ASSERT_EQ(Konfiguration.Gruppen.nr(1).Anzahl.get(), 2);
    ASSERT_EQ(Konfiguration.Gruppen.nr(1).nr(2).Laenge, 7);
    const std::string krb = (krbsw_test::programFolder() / "Uhr.KRB").string();
    const std::string csv = (krbsw_test::programFolder() / "Uhr.CSV").string();
    std::vector<std::string> namen{krb, csv};
    TForm1::DateiDialogSetzen([&](const TDateiDialog&) -> std::optional<std::string> {
        if (namen.empty()) return std::nullopt;
        const std::string n = namen.front();
        namen.erase(namen.begin());
        return n;
    });
    ASSERT_TRUE(fenster->M_SpeichernunterClick());
    ASSERT_TRUE(fenster->M_SpeichernunterClick());
    TForm1::DateiDialogSetzen({});
    const auto gelesen = std::make_unique<TKonfiguration>(Konfiguration);

    boxen.clear();
    auto geladen = std::make_unique<TKonfiguration>(*vorlage);
    TLadeluecken luecken;
    ASSERT_TRUE(KonfigurationsdateiLaden(krb, *geladen, luecken)) << ::testing::PrintToString(boxen);
    EXPECT_TRUE(luecken.Vollstaendig());
    EXPECT_EQ(std::memcmp(geladen.get(), gelesen.get(), sizeof(TKonfiguration)), 0);

    auto ausCsv = std::make_unique<TKonfiguration>(*vorlage);
    ASSERT_TRUE(KonfigurationsdateiLaden(csv, *ausCsv, luecken));
    EXPECT_TRUE(luecken.Vollstaendig()) << luecken.Text();
    const TGruppe& g = ausCsv->Gruppen.nr(1);
    ASSERT_EQ(g.Anzahl.get(), 2);
    for (std::size_t e = 1; e <= 2; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(g.nr(e).Kanal, gelesen->Gruppen.nr(1).nr(e).Kanal);
        EXPECT_EQ(g.nr(e).Laenge, gelesen->Gruppen.nr(1).nr(e).Laenge);
        EXPECT_EQ(std::memcmp(g.nr(e).Wert, gelesen->Gruppen.nr(1).nr(e).Wert, 4), 0);
    }
    Beenden();
}

// A version-1 configuration file: one channel and a group whose second reference names a channel
// that is not in the channel table.
std::string VersionEinsMitOffenemVerweis() {
    std::string b(127860, '\0');
    b.replace(0, 6, "\x05" "00001");
    const auto u16 = [&](std::size_t at, uint16_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8);
    };
    const auto text = [&](std::size_t at, const std::string& t) {
        b[at] = static_cast<char>(t.size());
        b.replace(at + 1, t.size(), t);
    };
    // Channels: count at 1006, 30-byte entries from 1008 (bus address, KRQ number, channel, name).
    u16(1006, 1);
    b[1008] = 2;
    b[1010] = 5;
    text(1011, "Pumpe");
    // Groups: count at 4020, entries from 4022 (name, count at +32, 4-byte references from +34).
    u16(4020, 1);
    text(4022, "Keller");
    u16(4022 + 32, 2);
    const char verweise[8] = {2, 0, 5, 1, 9, 3, 17, 1};
    b.replace(4022 + 34, 8, verweise, 8);
    return b;
}

std::vector<std::string> g_bibliotheksmeldungen;

TEST_F(Parameterkanaele, VersionOneFileWithAnUnresolvedChannelIsNotWritten) {
    const std::string datei = Schreiben("Alt.KRB", VersionEinsMitOffenemVerweis());
    const std::string log = logs.file("alt.log");
    Simulator({"--access-code", "3456", "--log", log});
    g_bibliotheksmeldungen.clear();
    KRBDISK_SetMessageSink([](int, const char* text) { g_bibliotheksmeldungen.emplace_back(text); });
    Schreiblauf(datei);
    KRBDISK_SetMessageSink(nullptr);
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, -1005);
    EXPECT_EQ(Ergebnis.Meldung, "FEHLER: Die Konfigurationsdatei \"" + datei +
                                    "\" wurde nicht vollst\xE4" "ndig geladen (Fehler: 1)! Sie wird nicht in den KRB "
                                    "geschrieben!");
    ASSERT_EQ(g_bibliotheksmeldungen.size(), 1u);
    EXPECT_NE(g_bibliotheksmeldungen[0].find("wurde in der Kanalliste nicht gefunden!"), std::string::npos);
    Beenden();
    sim.reset();
    EXPECT_TRUE(Anfragen(log).empty());
}

// Names that the configuration cannot hold whole (longer than the field, or cut by a NUL byte): the
// batch write sends them cut, each with a warning that names the entry and what is stored, and the
// run ends with the warning's code and text, not with the plain OK of the write.
TEST_F(Parameterkanaele, CutNamesEndTheBatchWriteWithTheirWarning) {
    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5"});
    const std::string datei =
        Schreiben("Lang.CSV", Datei(" 6 ; Licht Flur im Erdgeschoss links ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\r\n",
                                    " 3 ; Werk" + std::string(1, '\0') + "tag ;\r\n ; 6 ; 1 ; 1 ;\r\n"));
    Schreiblauf(datei);
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    const std::string warnung = "Warnung! Beim Lesen der Datei \"" + datei + "\" wurden 2 Namen gek\xFCrzt!";
    EXPECT_EQ(Ergebnis.Ergebniscode, 1);
    EXPECT_EQ(Ergebnis.Meldung, warnung);
    EXPECT_TRUE(ImLog("Warnung! Abschnitt [KANALDEFINITION] Nr. 6: Der Name \"Licht Flur im Erdgeschoss links\" ist "
                      "l\xE4nger als 25 Zeichen und wird gek\xFCrzt gespeichert: \"Licht Flur im Erdgeschoss\"!"));
    EXPECT_TRUE(ImLog("Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 3: Der Name enth\xE4lt ein Nullzeichen, gespeichert "
                      "wird nur der Text davor: \"Werk\"!"));
    EXPECT_TRUE(ImLog("OK: Daten\xFC" "bertragung vom PC zum KRB an Busadresse 2"));
    EXPECT_FALSE(ImLog("CSV-Import erfolgreich abgeschlossen!"));
    auto k = ControllerLesen();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Kanaele.nr(6).Name.str(), "Licht Flur im Erdgeschoss");
    EXPECT_EQ(k->Gruppen.nr(3).Name.str(), "Werk");
    Beenden();
    const auto z = Zeilen(Ergebnisdatei());
    ASSERT_GE(z.size(), 7u);
    EXPECT_EQ(z[3], "1");
    EXPECT_EQ(z[6], warnung);
    EXPECT_EQ(ProgrammExitStatus(), 0);
}

// The clock command of a KRP, a byte array whose value the program shows as no number, with its fixed
// value 1 in a group: the batch write brings the 1 into the controller, a batch read stores it in
// its file, and that file written into a fresh controller brings it there again (the README's
// backup and restore).
TEST_F(Parameterkanaele, CommandWithoutAShownValueKeepsItThroughBackupAndRestore) {
    const auto uhrwert = [](const TKonfiguration& k) {
        std::vector<int> wert;
        if (k.Gruppen.anzahl() < 3 || k.Gruppen.nr(3).Anzahl.get() != 1) return wert;
        const TGruppenEintrag& e = k.Gruppen.nr(3).nr(1);
        wert = {e.Kanal, e.Laenge, e.Wert[0], e.Wert[1], e.Wert[2], e.Wert[3]};
        return wert;
    };
    const std::vector<int> erwartet = {6, 4, 1, 0, 0, 0};
    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5", "--station", "Quelle"});
    Schreiblauf(Schreiben("Uhr.CSV", Datei(" 6 ; Uhr stellen ; 5 ; 254 ; 6 ; 0 ; 10 ; 410 ; 100 ;\r\n",
                                           " 3 ; Uhr ;\r\n ; 6 ; 4 ; 1 ;\r\n")));
    ASSERT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    EXPECT_FALSE(ImLog("Zeile wird ignoriert!"));
    auto quelle = ControllerLesen();
    ASSERT_NE(quelle, nullptr);
    EXPECT_EQ(uhrwert(*quelle), erwartet);
    Beenden();

    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW"});
    ASSERT_EQ(Ergebnis.Ergebniscode, 0) << Ergebnis.Meldung;
    const std::string gelesen = Einstellungen.filename;
    Beenden();
    const auto b = krbsw_test::readFile(gelesen);
    const std::string text(b.begin(), b.end());
    EXPECT_NE(text.find(" Uhr                           ;\r\n          ; 6        ; 4        ; 1        ;\r\n"),
              std::string::npos)
        << text;

    Simulator({"--controller", "2", "--access-code", "3456", "--krp", "5"});
    Schreiblauf(gelesen);
    ASSERT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    auto ziel = ControllerLesen();
    ASSERT_NE(ziel, nullptr);
    Beenden();
    EXPECT_EQ(uhrwert(*ziel), erwartet);
}

// A controller whose day program has no name, used by a weekday and an exception day: its batch read
// stores a file whose references to that day program the reader will reject. The read warns of each
// such line, and the run ends with a warning code, so no script keeps that backup as a good one.
TEST_F(Parameterkanaele, BackupThatWillNotReadBackEndsWithAWarning) {
    auto plan = std::make_unique<TKonfiguration>(*vorlage);
    plan->Schaltvorgaenge.Anzahl = 1;
    plan->Schaltvorgaenge.nr(1).Name.set("Morgens");
    plan->Schaltvorgaenge.nr(1).Zeit = ZeitAusTeilen(6, 0, 0);
    plan->Schaltvorgaenge.nr(1).Profil = 1;
    plan->Tagesprogramme.Anzahl = 1;
    plan->Tagesprogramme.nr(1).Anzahl = 1;
    plan->Tagesprogramme.nr(1).Schaltvorgaenge[0] = 1;
    plan->Wochenprogramme.nr(1).Tagesprogramme[1] = 1;
    plan->Ausnahmetage.Anzahl = 1;
    plan->Ausnahmetage.nr(1).Text.set("Weihnachten");
    plan->Ausnahmetage.nr(1).ErsterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 24));
    plan->Ausnahmetage.nr(1).LetzterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 26));
    plan->Ausnahmetage.nr(1).Tagesprogramm = 1;
    const std::string krb = (krbsw_test::programFolder() / "Ohne Namen.KRB").string();
    ASSERT_TRUE(KonfigurationsdateiSpeichern(krb, *plan));

    // Written into the controller and read from it in one run: the result is the read's warning.
    Simulator({"--controller", "2", "--access-code", "3456", "--station", "Quelle"});
    Ergebnis = TRESULT{};
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/LOAD:FILE=" + krb + ",SERNO=123456,WRITEKRB=YES"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    const std::string gelesen = Einstellungen.filename;
    const std::string warnung =
        "Warnung! Die Datei \"" + gelesen + "\" gibt die Konfiguration nicht unver\xE4ndert wieder (2 Warnungen)!";
    // The result's message is the read's last warning, which names the table; the file's own warning
    // is in the log.
    const std::string tabelle = "Warnung! Die Tabelle \"Ausnahmetage\" wurde zweimal gleich aus dem KRB gelesen: Der "
                                "KRB enth\xE4lt Werte, die beim Lesen der Konfigurationsdatei abgelehnt werden!";
    EXPECT_EQ(Ergebnis.Ergebniscode, 1);
    EXPECT_EQ(Ergebnis.Meldung, tabelle);
    EXPECT_TRUE(ImLog(warnung));
    const std::string vorn = "Warnung! Beim Lesen der Datei \"" + gelesen + "\" wird die Zeile ";
    EXPECT_TRUE(ImLog("abgelehnt:\nFehler im Abschnitt [WOCHENPROGRAMME] Nr. 2:\nEs existiert kein Tagesprogramm mit "
                      "der Nr. 1!\nZeile wird ignoriert!"));
    EXPECT_TRUE(ImLog("abgelehnt:\nFehler im Abschnitt [AUSNAMETAGE] Nr. 1:\nEs existiert kein Tagesprogramm mit der "
                      "Nr. 1!\nZeile wird ignoriert!"));
    EXPECT_TRUE(ImLog(vorn));
    EXPECT_TRUE(ImLog("OK: Die Konfiguration des KRB an Busadresse 2"));
    Beenden();
    const auto z = Zeilen(Ergebnisdatei());
    ASSERT_GE(z.size(), 7u);
    EXPECT_EQ(z[3], "1");
    EXPECT_EQ(z[6], tabelle);

    // The README's backup, a read with the clock job, ends with the warning's code too.
    Ergebnis = TRESULT{};
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW"});
    ASSERT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_EQ(Ergebnis.Ergebniscode, 1) << Ergebnis.Meldung;
    EXPECT_TRUE(ImLog(warnung));
    Beenden();
}

// Outside batch mode: connect, the search's choice, the access code and the bus-address write.
class Fenster : public Batch {
protected:
    void Oeffnen(std::vector<std::string> simArgs) {
        Simulator(std::move(simArgs));
        Lauf({"/CONNECTION:NAME=" + verbindung}, 3000);
        ASSERT_FALSE(fenster->SchliessenAngefordert());
        program_run::IdentificationSettled();
    }
    // The message boxes: a question with a Yes button takes the next answer of `antworten`; every other
    // box is cancelled where it can be, else takes its first button.
    void FragenBeantworten() {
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
    }
};

TEST_F(Fenster, ConnectIdentifiesAndTheTickShowsIt) {
    Oeffnen({"--station", "Halle 3"});
    EXPECT_TRUE(GeraetOnline);
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    // The start page names the controller as its identification found it.
    EXPECT_EQ(FromQString(fenster->L_Verbindung->text()), "KRB7701 V2.18 (SN123456) angeschlossen: Halle 3");
    for (int i = 0; i < 6; ++i) fenster->LucaSyncTimerTimer();
    EXPECT_EQ(FromQString(fenster->B_Online->text()), "Trennen");
    EXPECT_TRUE(fenster->M_InKRBschreiben->isEnabled());
    // While connected the refresh tick names the station.
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "Verbunden mit Halle 3");
    // A tick that comes when the identification has answered and the station name's answer is still
    // on its way keeps the station's name.
    const auto beantwortet = [] {
        for (int i = 0; i < GeraeteinfoAuftragsanzahl; ++i)
            if (Kommunikation->IstEingereiht(*GeraeteinfoAuftrag(i))) return false;
        return true;
    };
    ASSERT_TRUE(WaitFor(beantwortet));
    ASSERT_EQ(GeraeteinfoAuftrag(0)->Status.load(), kAuftragFertig);
    GeraeteinfoAuftrag(2)->Status = kAuftragGesendet;
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "Verbunden mit Halle 3");
    EXPECT_TRUE(GeraetOnline);
    // Its answer in, the next tick shows the same.
    ASSERT_TRUE(WaitFor(beantwortet));
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "Verbunden mit Halle 3");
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

// A cancel ends the job it cancels and nothing else: after each of them the next disconnect and
// connect work at once, the connection identified and online.
TEST_F(Fenster, CancelsEndOnlyTheirJobAndTheNextConnectSucceedsAtOnce) {
    ScanbusZeiten.KanalpauseMs = 0;
    ScanbusZeiten.EndpauseMs = 0;
    // The scan's waits let the cancel button be clicked meanwhile.
    platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    Oeffnen({"--controller", "2", "--krq", "7", "--empty-error", "1"});
    ASSERT_TRUE(GeraetOnline);
    struct Fall {
        const char* was;
        std::function<void()> abbrechen;
    } faelle[] = {
        {"a read, its window closed with its button",
         [&] {
             ModalAnzeigeSetzen([&](QDialog& d) {
                 modal.push_back(d.objectName().toStdString());
                 auto* f = qobject_cast<TForm2*>(&d);
                 if (!f) return static_cast<int>(QDialog::Rejected);
                 f->AutomatischSchliessen = false;
                 QTimer schliessen;
                 QObject::connect(&schliessen, &QTimer::timeout, f, [f] {
                     if (UebertragungBeendet) f->B_Abbrechen->click();
                 });
                 schliessen.start(10);
                 return f->exec();
             });
             fenster->M_AusKRBlesenClick();
             ModalAnzeigeSetzen([this](QDialog& d) { return Modal(d); });
         }},
        {"the access-code prompt cancelled",
         [&] {
             Kennzahlzaehler = TForm1::kKennzahlSekunden;
             kennzahlen.clear();
             modal.clear();
             fenster->M_InKRBschreibenClick();
             EXPECT_EQ(modal, std::vector<std::string>{"Form4"});
         }},
        {"a bus scan cancelled",
         [&] {
             fenster->SeiteZeigen(fenster->Scanbus);
             QTimer::singleShot(0, fenster.get(), [this] { fenster->B_ScanAbbrechen->click(); });
             fenster->B_ScanClick();
             EXPECT_EQ(FromQString(fenster->StatusText(0)), Sprache.Uebersetzen("Suche abgebrochen!"));
         }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        f.abbrechen();
        EXPECT_FALSE(Abbruch);
        fenster->B_OnlineClick();
        ASSERT_FALSE(GeraetOnline);
        ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }, 5s));
        fenster->B_OnlineClick();
        EXPECT_TRUE(GeraetOnline);
        EXPECT_NE(FromQString(fenster->StatusText(1)), "Fehler beim Verbindungsaufbau");
        ASSERT_TRUE(Kommunikation->IstVerbunden());
    }
    platform::SetProcessMessagesHook(nullptr);
    ScanbusZeiten = TScanbusZeiten{};
    Beenden();
}

// Counts the paints of a status-bar panel under the hour glass and the texts it showed then.
class Panelmaler : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        const QCursor* c = QGuiApplication::overrideCursor();
        if (e->type() == QEvent::Paint && c && c->shape() == Qt::WaitCursor) {
            ++paints;
            texte.insert(static_cast<QLabel*>(o)->text());
        }
        return false;
    }
    int paints = 0;
    std::set<QString> texte;
};

// The search of the controller's bus address waits for every address that does not answer. Meanwhile
// the window paints and its clock runs, with the hour glass; no timer of the window runs; and a click
// on the connect button made meanwhile does nothing then, but is kept: afterwards it disconnects, as
// the user asked.
TEST_F(Fenster, SearchKeepsTheWindowPaintedAndItsInputForAfterwardsAndRunsNoTimer) {
    // The empty addresses stay silent, so the search waits for each of them.
    Simulator({"--empty-error", "0"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2"}, 3000);
    program_run::IdentificationSettled();
    ASSERT_TRUE(GeraetOnline);
    fenster->B_OnlineClick();
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }, 5s));
    QCoreApplication::processEvents();
    Einstellungen.busscan = true;

    int ticks = 0;
    for (QTimer* t : {fenster->Timer1, fenster->Kennzahltimer, fenster->LucaSyncTimer})
        QObject::connect(t, &QTimer::timeout, fenster.get(), [&ticks] { ++ticks; });
    Panelmaler maler;
    fenster->Panels[2]->installEventFilter(&maler);
    const QPointF mitte = QRectF(fenster->B_Online->rect()).center();
    std::vector<QEvent*> klick;
    for (QEvent::Type art : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        klick.push_back(new QMouseEvent(art, mitte, fenster->B_Online->mapToGlobal(mitte), Qt::LeftButton,
                                        art == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                        Qt::NoModifier));
    // The user clicks the button again while the search runs (the window system's input comes while
    // the main thread waits).
    QToolButton* knopf = fenster->B_Online;
    std::thread nutzer([&] {
        std::this_thread::sleep_for(1500ms);
        for (QEvent* e : klick) QCoreApplication::postEvent(knopf, e);
    });
    const auto start = std::chrono::steady_clock::now();
    fenster->B_Online->click();
    const auto dauer = std::chrono::steady_clock::now() - start;
    nutzer.join();
    const int ticksWaehrend = ticks;
    fenster->Panels[2]->removeEventFilter(&maler);
    EXPECT_GT(dauer, 3s);
    EXPECT_TRUE(GeraetOnline);
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    EXPECT_EQ(ticksWaehrend, 0);
    // The clock panel changes once a second: every change painted, under the hour glass.
    EXPECT_GE(maler.paints, 3);
    EXPECT_GE(maler.texte.size(), 3u) << "the clock did not run";
    // Afterwards the window goes on: the click made meanwhile comes now, and disconnects.
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !Kommunikation->IstVerbunden();
    }, 10s));
    EXPECT_GT(ticks, 0);
    Beenden();
}

// Offline the spin edit chooses the controller's bus address: with the search off, a controller at
// another address is reached. Online a change is only the address to be written; the program talks
// to the controller at its address until the write succeeded.
// Another run takes the controller's only connection: the window goes offline. "Aus KRB lesen", chosen
// before the sync tick has disabled it, says that the controller is not connected and how to connect,
// instead of doing nothing; after the tick the command is disabled.
TEST_F(Fenster, ACommandAfterAnotherRunTookTheLinkSaysItIsNotConnected) {
    Oeffnen({});
    ASSERT_TRUE(GeraetOnline);
    // The other run: a client of its own, which the simulator serves in place of the window.
    const int andere = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(andere, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(static_cast<uint16_t>(sim->port()));
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(andere, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse), 0);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return !Kommunikation->IstVerbunden();
    }));
    boxen.clear();
    modal.clear();
    ASSERT_TRUE(fenster->M_AusKRBlesen->isEnabled());
    fenster->M_AusKRBlesen->trigger();
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0].rfind("Das KRB ist nicht verbunden!", 0), 0u) << boxen[0];
    EXPECT_NE(boxen[0].find("\"Verbinden\""), std::string::npos);
    EXPECT_EQ(FromQString(fenster->StatusText(0)),
              "Das KRB ist nicht verbunden! \"Verbinden\" in der Werkzeugleiste verbindet es.");
    EXPECT_TRUE(modal.empty());
    // The ticks take the loss: the window says OFFLINE and disables the command.
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        fenster->LucaSyncTimerTimer();
        fenster->Timer1Timer();
        return !fenster->M_AusKRBlesen->isEnabled();
    }));
    EXPECT_EQ(FromQString(fenster->StatusText(1)).rfind("OFFLINE", 0), 0u);
    ::close(andere);
    Beenden();
}

TEST_F(Fenster, OfflineTheSpinEditChoosesTheBusAddress) {
    Simulator({"--controller", "5"});
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2"}, 3000);
    ASSERT_FALSE(GeraetOnline);
    ASSERT_FALSE(Einstellungen.busscan);
    fenster->SeiteZeigen(fenster->KRB_Uhrzeit);
    fenster->Timer1Timer();
    EXPECT_TRUE(fenster->SE_MasterNr->isEnabled());
    Kennzahlzaehler = 0;
    fenster->SE_MasterNr->setValue(5);
    EXPECT_EQ(Einstellungen.krbbusadr, 5);
    EXPECT_EQ(Kennzahlzaehler, TForm1::kKennzahlSekunden);
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }, 5s));
    fenster->B_OnlineClick();
    ASSERT_TRUE(GeraetOnline);
    EXPECT_EQ(Geraeteinfo.Seriennummer, "123456");
    fenster->SE_MasterNr->setValue(3);
    EXPECT_EQ(Einstellungen.krbbusadr, 5);
    EXPECT_TRUE(GeraetIdentifizieren(Geraeteinfo, 0));
    Beenden();
}

// A connection that cannot be made: the status bar shows the connection's own error text, and the
// refresh tick leaves it there for a few ticks before it shows the state again.
// "Verbindung wählen" while connected through a connection file of another folder: the field of the
// chosen connection names the connection in use, not nothing and not a connection of the program
// folder; cancelling keeps the connection.
TEST_F(Fenster, TheChoiceNamesTheConnectionInUse) {
    Simulator({});
    krbsw_test::TempDir anderswo;
    const std::string halle = anderswo.file("HALLE.CON");
    krbsw_test::writeFile(halle, "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                 "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" + std::to_string(sim->port()) + "\r\n"
                                 "ReadWriteTimeout=" + std::to_string(program_run::kAnswerTimeoutMs) + "\r\n");
    InstallConnectionDialogs();
    Lauf({"/CONNECTION:NAME=" + halle}, 3000);
    program_run::IdentificationSettled();
    ASSERT_FALSE(fenster->SchliessenAngefordert());
    ASSERT_TRUE(GeraetOnline);
    TKRSER32* vorher = Kommunikation;
    std::string feld = "<no dialog>";
    std::vector<std::string> eintraege;
    bool auswaehlbar = true;
    ModalAnzeigeSetzen([&](QDialog& d) {
        QTimer::singleShot(0, &d, [&] {
            if (auto* w = qobject_cast<TF_Verbindungswahl*>(&d)) {
                feld = FromQString(w->E_Verbindung->text());
                for (int i = 0; i < w->LB_Verbindung->count(); ++i) eintraege.push_back(FromQString(w->LB_Verbindung->item(i)->text()));
                auswaehlbar = w->B_choose->isEnabled();
            }
            d.reject();
        });
        return d.exec();
    });
    fenster->M_VerbindungClick();
    UninstallConnectionDialogs();
    // The program folder holds the simulator's own connection file SIM.CON.
    EXPECT_EQ(eintraege, std::vector<std::string>{"SIM"});
    EXPECT_EQ(feld, "HALLE");
    EXPECT_FALSE(auswaehlbar);
    EXPECT_EQ(Kommunikation, vorher);
    EXPECT_TRUE(GeraetOnline);
    Beenden();
}

TEST_F(Fenster, ConnectionErrorsShowInTheStatusBar) {
    const krbsw_test::RefusingPort abweisend;
    Verbindungsdatei(abweisend.port());
    Lauf({"/CONNECTION:NAME=" + verbindung}, 3000);
    ASSERT_FALSE(GeraetOnline);
    ASSERT_FALSE(Kommunikation->IstVerbunden());
    // Once more, the ticks driven by the test.
    fenster->B_OnlineClick();
    ASSERT_FALSE(GeraetOnline);
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "Fehler beim Verbindungsaufbau");
    fenster->LucaSyncTimerTimer();
    const std::string text = FromQString(fenster->StatusText(1));
    EXPECT_NE(text, "Fehler beim Verbindungsaufbau");
    EXPECT_EQ(text.rfind("OFFLINE", 0), std::string::npos) << text;
    std::string erwartet;
    Kommunikation->FehlerText(-10016, erwartet);
    EXPECT_EQ(text, erwartet);
    for (int i = 0; i < TForm1::kVerbindungsmeldungTicks; ++i) {
        fenster->Timer1Timer();
        EXPECT_EQ(FromQString(fenster->StatusText(1)), text);
    }
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "OFFLINE: SIM");
    Beenden();
}

// A message put into panel 0 stays until its ticks are over: the refresh tick does not write the file
// name over it at once.
TEST_F(Fenster, TheRefreshTickLeavesAMessageInPanelZero) {
    Oeffnen({});
    const std::string beschaeftigt =
        Sprache.Uebersetzen("Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!");
    {
        TSteuerungBelegt belegt;
        ASSERT_TRUE(fenster->SteuerungBeschaeftigtMelden());
    }
    fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(0)), beschaeftigt);
    // Its ticks over, the panel is emptied once, then the file name shows again.
    for (int i = 0; i <= TForm1::kStatusmeldungTicks; ++i) fenster->Timer1Timer();
    EXPECT_EQ(FromQString(fenster->StatusText(0)), PfadKuerzen(Einstellungen.filename, 60));
    Beenden();
}

// A windowed start with a LOAD: section but no FILE= keeps the last file name, so closing with
// autostore on stores the configuration and the window closes.
TEST_F(Fenster, ALoadSectionWithoutAFileKeepsTheLastFile) {
    Lauf({"/LOAD:SERNO=123456"}, 300);
    ASSERT_FALSE(fenster->SchliessenAngefordert());
    EXPECT_FALSE(Einstellungen.filename.empty());
    ASSERT_TRUE(Einstellungen.autostore);
    const std::string neu = (krbsw_test::programFolder() / "Neu.CSV").string();
    TForm1::DateiDialogSetzen([&](const TDateiDialog&) { return std::optional<std::string>(neu); });
    // Something to save: an unchanged configuration is not offered.
    Konfiguration.Kanaele.Anzahl.set(static_cast<uint16_t>(Konfiguration.Kanaele.anzahl() + 1));
    Konfiguration.Kanaele.nr(Konfiguration.Kanaele.anzahl()).BusAdr = 20;
    fenster->show();
    fenster->close();
    TForm1::DateiDialogSetzen({});
    EXPECT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_TRUE(std::filesystem::exists(neu));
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
    // After it, a cancelled prompt refuses the write, and the cancel ends nothing else.
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    EXPECT_FALSE(fenster->KennzahlPruefen());
    EXPECT_EQ(modal, std::vector<std::string>{"Form4"});
    EXPECT_FALSE(Abbruch);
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
    EXPECT_FALSE(fenster->UhrLesenStehtBisSeitenwechsel());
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
    FragenBeantworten();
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

std::string TextLesen(const std::string& datei) {
    const std::vector<uint8_t> bytes = krbsw_test::readFile(datei);
    return std::string(bytes.begin(), bytes.end());
}

// A read while the write lock stands for a transfer into the controller (another writer, or one that
// was interrupted and left it): the read waits, reads and frees the lock, and the user is told that
// what it read may be part old, part new, before the configuration is shown; neither "Speichern" nor
// closing stores it without asking, even with autostore on, so a good file of that name stays.
TEST_F(Fenster, AReadPastALockSaysSoAndIsNotStoredWithoutAsking) {
    // A whole write takes nothing here: the read frees the lock it found at once.
    ::setenv("KRBSW_WRITE_TIME_MS", "0", 1);
    struct Zurueck {
        ~Zurueck() { ::unsetenv("KRBSW_WRITE_TIME_MS"); }
    } zurueck;
    Simulator({"--hold-lock", "600000"});
    FragenBeantworten();
    Lauf({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ"}, 3000);
    ASSERT_FALSE(fenster->SchliessenAngefordert());
    const std::string gesperrt = "Der KRB war f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, "
                                 "oder eine unterbrochene \xDC" "bertragung hat die Sperre hinterlassen.\r\nDie gelesene "
                                 "Konfiguration ist m\xF6" "glicherweise unvollst\xE4" "ndig! Das Lesen hat die Sperre "
                                 "freigegeben.";
    EXPECT_EQ(boxen, std::vector<std::string>{gesperrt}) << ::testing::PrintToString(boxen);
    // The read freed the lock.
    uint16_t sperre = 1;
    ASSERT_EQ(SperreLesen(sperre), 0);
    EXPECT_EQ(sperre, 0);
    ASSERT_TRUE(Einstellungen.autostore);
    const std::string datei = Einstellungen.filename;
    const std::string guteSicherung = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n";
    krbsw_test::writeFile(datei, guteSicherung);
    boxen.clear();
    antworten = {MsgDlgKnopf::No};
    fenster->M_Speichern->trigger();
    EXPECT_EQ(boxen, std::vector<std::string>{"Die Konfiguration wurde nicht vollst\xE4" "ndig aus dem KRB gelesen!\r\n"
                                              "Trotzdem speichern?"})
        << ::testing::PrintToString(boxen);
    EXPECT_EQ(TextLesen(datei), guteSicherung);
    boxen.clear();
    antworten = {MsgDlgKnopf::No};
    fenster->close();
    EXPECT_TRUE(fenster->SchliessenAngefordert());
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen.back(), "Die Konfiguration wurde nicht vollst\xE4" "ndig aus dem KRB gelesen!\r\n"
                            "Trotzdem vor dem Beenden speichern?");
    EXPECT_EQ(TextLesen(datei), guteSicherung);
    Beenden();
}

TEST_F(Fenster, BusAddressWriteRefusedByTheAccessCode) {
    Oeffnen({});
    ASSERT_TRUE(GeraetOnline);
    fenster->SE_MasterNr->setValue(4);
    fenster->B_writeBusadrClick();
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    EXPECT_TRUE(fenster->UhrLesenStehtBisSeitenwechsel());
    EXPECT_FALSE(Abbruch);
    Beenden();
}

// ---------------------------------------------------------------------------------------------------
// The controller page against the simulator.

class Uhrseite : public Fenster {
protected:
    void SetUp() override {
        Fenster::SetUp();
        TForm1::UhrSchreibpauseMs = 0;
        TForm1::LeseanzeigeMs = 0;
    }
    void TearDown() override {
        TForm1::UhrSchreibpauseMs = 1000;
        TForm1::LeseanzeigeMs = 50;
        Fenster::TearDown();
    }
    double Picker() const {
        const QDate d = fenster->DT_KRBdate->date();
        const QTime t = fenster->DT_KRBZeit->time();
        return static_cast<double>(QDate(1899, 12, 30).daysTo(d)) + t.msecsSinceStartOfDay() / 86400000.0;
    }
    static double Sekunden(double tage) { return tage * 86400.0; }
    // The window shown and active, on the clock page, with the page's one-second tick running.
    void SeiteMitTaktZeigen() {
        fenster->show();
        fenster->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenster.get()));
        fenster->M_KRB7701Click();
        ASSERT_TRUE(fenster->Timer1->isActive());
    }
    // A click into the field's text just after character zeichen.
    static void klicken(QDateTimeEdit* feld, int zeichen) {
        if (!zeitfeld_test::KlickNachZeichen(feld, zeichen)) ADD_FAILURE() << "no place for character " << zeichen;
    }
    // The reads of the controller's clock (softwire number 6) in the simulator's log.
    std::size_t Uhrlesungen() const {
        const auto b = krbsw_test::readFile(logs.file("sim.log"));
        const std::string text(b.begin(), b.end());
        std::size_t n = 0;
        for (std::size_t pos = 0; (pos = text.find("> ", pos)) != std::string::npos; pos += 2) {
            // Bytes 8 (command) and 9, 10 (softwire number) of the gateway frame.
            if (pos + 2 + 11 * 3 > text.size()) break;
            auto byte = [&](int i) { return std::stoi(text.substr(pos + 2 + i * 3, 2), nullptr, 16); };
            if (byte(8) == 0x12 && (byte(9) << 8 | byte(10)) == 6) ++n;
        }
        return n;
    }
    // The refresh tick until the background identification reports the controller online.
    void Online() {
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::processEvents();
            fenster->Timer1Timer();
            return GeraetOnline;
        }));
    }
    krbsw_test::TempDir logs;
};

TEST_F(Uhrseite, OfflineShowsTheDefaults) {
    Oeffnen({});
    fenster->B_OnlineClick();
    ASSERT_FALSE(GeraetOnline);
    Einstellungen.krbbusadr = 5;
    fenster->M_KRB7701Click();
    EXPECT_EQ(fenster->Seiten->currentWidget(), fenster->KRB_Uhrzeit);
    EXPECT_NEAR(Sekunden(Picker()), Sekunden(platform::LocalNowDateTime()), 2.0);
    EXPECT_EQ(fenster->SE_MasterNr->Value(), 5);
    EXPECT_EQ(fenster->SE_MonatWinSom->Value(), 3);
    EXPECT_TRUE(fenster->R_WinsomLetzter->isChecked());
    EXPECT_EQ(fenster->SE_MonatSomwin->Value(), 10);
    EXPECT_TRUE(fenster->R_SomWinLetzter->isChecked());
    EXPECT_TRUE(fenster->P_FunkSeriell->isHidden());
    // The greyed page says why and how to connect, as the buttons of the pages do offline.
    const std::string hinweis = "Das KRB ist nicht verbunden!\nVerbinden Sie es zuerst mit \"Verbinden\" in der "
                                "Werkzeugleiste oder im Men\xFC \"Einstellungen\"; die Verbindung w\xE4hlen Sie dort "
                                "unter \"Verbindung\".";
    EXPECT_FALSE(fenster->L_NichtVerbunden->isHidden());
    EXPECT_EQ(FromQString(fenster->L_NichtVerbunden->text()), hinweis);
    fenster->Timer1Timer();
    for (QWidget* w : std::initializer_list<QWidget*>{fenster->DT_KRBZeit, fenster->B_UhrSetzen, fenster->B_KRBName,
                                                       fenster->E_KRBName, fenster->B_reset, fenster->B_Refresh,
                                                       fenster->CB_FunkuhrAktiv, fenster->B_WriteWinSom}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(fenster->L_NichtVerbunden->isHidden());
    // Connected again, once the link is down: the note goes.
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }, 5s));
    fenster->B_OnlineClick();
    ASSERT_TRUE(GeraetOnline);
    fenster->Timer1Timer();
    EXPECT_TRUE(fenster->L_NichtVerbunden->isHidden());
    Beenden();
}

TEST_F(Uhrseite, OnlineShowsWhatTheSimulatorHolds) {
    // Summer-time rule: on, first Sunday of April, last Sunday of November; radio clock on, linked,
    // receiving, synchronised, in summer time.
    Oeffnen({"--station", "Halle 3", "--poke", "2:7:0:010401020B0203550F"});
    ASSERT_TRUE(GeraetOnline);
    Online();
    fenster->M_KRB7701Click();
    EXPECT_EQ(FromQString(fenster->E_KRBName->text()), "Halle 3");
    EXPECT_EQ(fenster->SE_MasterNr->Value(), 2);
    EXPECT_TRUE(fenster->CB_WinterSommerEIN->isChecked());
    EXPECT_TRUE(fenster->P_WinSom->isEnabled());
    EXPECT_EQ(fenster->SE_MonatWinSom->Value(), 4);
    EXPECT_TRUE(fenster->R_WinsomErster->isChecked());
    EXPECT_EQ(fenster->SE_MonatSomwin->Value(), 11);
    EXPECT_TRUE(fenster->R_SomWinLetzter->isChecked());
    EXPECT_TRUE(fenster->CB_FunkuhrAktiv->isChecked());
    EXPECT_EQ(FromQString(fenster->P_FunkSeriell->text()), "OK");
    EXPECT_EQ(FromQString(fenster->P_FunkEmpfang->text()), "OK");
    EXPECT_EQ(FromQString(fenster->P_Funksommerzeit->text()), "SOM");
    EXPECT_FALSE(fenster->UhrLesenStehtBisSeitenwechsel());
    // The tick: a clock set by the radio clock hides the summer-time group and locks the clock.
    fenster->Timer1Timer();
    EXPECT_TRUE(fenster->GB_WinterSommer->isHidden());
    EXPECT_FALSE(fenster->DT_KRBZeit->isEnabled());
    EXPECT_FALSE(fenster->B_UhrSetzen->isEnabled());
    EXPECT_FALSE(fenster->B_KRBaufPC_Zeit->isEnabled());
    double sim = 0;
    ASSERT_TRUE(GeraeteUhrHolen(sim));
    EXPECT_NEAR(Sekunden(Picker()), Sekunden(sim), 2.0);
    Beenden();
}

TEST_F(Uhrseite, AConnectWhileShownFillsThePage) {
    Oeffnen({"--station", "Nord"});
    fenster->B_OnlineClick();
    fenster->M_KRB7701Click();
    EXPECT_TRUE(fenster->E_KRBName->text().isEmpty());
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return !Kommunikation->IstVerbunden();
    }));
    fenster->B_OnlineClick();
    ASSERT_TRUE(GeraetOnline);
    EXPECT_EQ(FromQString(fenster->E_KRBName->text()), "Nord");
    Beenden();
}

TEST_F(Uhrseite, AnAddressOutsideTheMastersRangeIsMovedIntoIt) {
    for (const auto& [poke, adresse, gezeigt] : {std::tuple{"2:4:0:00", 0, 1}, std::tuple{"2:4:0:09", 9, 8}}) {
        SCOPED_TRACE(adresse);
        boxen.clear();
        Oeffnen({"--poke", poke});
        ASSERT_TRUE(GeraetOnline);
        fenster->M_KRB7701Click();
        ASSERT_FALSE(boxen.empty());
        EXPECT_EQ(boxen.back(), Format("Das KRB hat die ung\xFC" "ltige Busadresse %d!\r\nGeben sie dem KRB eine "
                                       "Busadresse zwischen 1 und 8!",
                                       adresse));
        EXPECT_EQ(fenster->SE_MasterNr->Value(), gezeigt);
        Beenden();
    }
}

TEST_F(Uhrseite, ClockSetFromThePickersAndFromThePC) {
    Oeffnen({});
    fenster->M_KRB7701Click();
    kennzahlen = {"3456"};
    // The user gives date and time (from outside the fields' typing): the fields hold them.
    fenster->DT_KRBdate->setDate(QDate(2024, 2, 1));
    fenster->DT_KRBZeit->setTime(QTime(10, 0, 0));
    EXPECT_TRUE(fenster->UhrEingabeOffen());
    fenster->B_UhrSetzenClick(false);
    EXPECT_FALSE(fenster->UhrEingabeOffen());
    double sim = 0;
    ASSERT_TRUE(GeraeteUhrHolen(sim));
    EXPECT_NEAR(Sekunden(sim), Sekunden(Picker()), 2.0);
    EXPECT_NEAR(sim, 45323 + 10.0 / 24, 2.0 / 86400);
    fenster->B_UhrSetzenClick(true);
    ASSERT_TRUE(GeraeteUhrHolen(sim));
    EXPECT_NEAR(Sekunden(sim), Sekunden(platform::LocalNowDateTime()), 2.0);
    Beenden();
}

// A date and a time typed into the pickers as they show them, day first, then "KRB-Zeit nach
// Eingabe setzen" clicked: the controller's clock is set to exactly that, from pickers showing
// other dates. A date that does not exist is refused with a message, and the clock is not written.
TEST_F(Uhrseite, TheTypedDateAndTimeSetTheClock) {
    Oeffnen({});
    fenster->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenster.get()));
    fenster->M_KRB7701Click();
    fenster->Timer1Timer();
    const auto tag = [](QDateTimeEdit* feld) {
        return static_cast<int>(feld->findChild<QLineEdit*>()->text().indexOf(QLatin1String(", ")) + 3);
    };
    const struct {
        QDate vorher;
        const char* datum;
        QDate ziel;
    } faelle[] = {
        {QDate(2026, 12, 31), "29022028", QDate(2028, 2, 29)},
        {QDate(2027, 2, 28), "31032027", QDate(2027, 3, 31)},
        {QDate(2028, 2, 29), "31122026", QDate(2026, 12, 31)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.datum);
        kennzahlen = {"3456"};
        Kennzahlzaehler = TForm1::kKennzahlSekunden;
        fenster->DT_KRBdate->setDate(fall.vorher);
        klicken(fenster->DT_KRBZeit, 1);
        QTest::keyClicks(fenster->DT_KRBZeit, "120000");
        klicken(fenster->DT_KRBdate, tag(fenster->DT_KRBdate));
        QTest::keyClicks(fenster->DT_KRBdate, fall.datum);
        QTest::mouseClick(fenster->B_UhrSetzen, Qt::LeftButton);
        QCoreApplication::processEvents();
        double sim = 0;
        ASSERT_TRUE(GeraeteUhrHolen(sim));
        EXPECT_NEAR(Sekunden(sim), Sekunden(QDate(1899, 12, 30).daysTo(fall.ziel) + 0.5), 2.0);
    }
    // 31.02.2027: refused, the clock keeps the time set before.
    boxen.clear();
    kennzahlen = {"3456"};
    klicken(fenster->DT_KRBdate, tag(fenster->DT_KRBdate));
    QTest::keyClicks(fenster->DT_KRBdate, "31022027");
    QTest::mouseClick(fenster->B_UhrSetzen, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::any_of(boxen.begin(), boxen.end(),
                            [](const std::string& b) { return b.find("Den 31.02.2027 gibt es nicht!") == 0; }));
    EXPECT_EQ(fenster->DT_KRBdate->date(), QDate(2026, 12, 31));
    double sim = 0;
    ASSERT_TRUE(GeraeteUhrHolen(sim));
    EXPECT_NEAR(Sekunden(sim), Sekunden(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 31)) + 0.5), 5.0);
    Beenden();
}

// "KRB-Zeit nach Eingabe setzen" with the access code due: the prompt takes the focus and stays open
// three seconds and two ticks at least, a real modal window answered from a timer, while the page's
// one-second tick runs.
// The controller is set to exactly the date and time typed before the button was pressed, and the
// tick reads no clock into the fields meanwhile.
TEST_F(Uhrseite, ThePromptHeldOpenKeepsTheTypedDateAndTime) {
    Oeffnen({});
    ASSERT_NO_FATAL_FAILURE(SeiteMitTaktZeigen());
    klicken(fenster->DT_KRBZeit, 1);
    QTest::keyClicks(fenster->DT_KRBZeit, "235930");
    klicken(fenster->DT_KRBdate,
            static_cast<int>(fenster->DT_KRBdate->findChild<QLineEdit*>()->text().indexOf(QLatin1String(", ")) + 3));
    QTest::keyClicks(fenster->DT_KRBdate, "29022028");
    ASSERT_EQ(fenster->DT_KRBdate->date(), QDate(2028, 2, 29));
    ASSERT_EQ(fenster->DT_KRBZeit->time(), QTime(23, 59, 30));

    // The prompt as a person meets it: its own modal loop; the code typed after three seconds.
    ModalAnzeigeSetzen({});
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    QElapsedTimer offen;
    int ticks = 0;
    const QMetaObject::Connection tick =
        QObject::connect(fenster->Timer1, &QTimer::timeout, fenster.get(), [&] { if (offen.isValid()) ++ticks; });
    QTimer antwort;
    QObject::connect(&antwort, &QTimer::timeout, [&] {
        auto* prompt = qobject_cast<TForm4*>(QApplication::activeModalWidget());
        if (prompt == nullptr) return;
        if (!offen.isValid()) offen.start();
        // Three seconds and at least two ticks of the page (a machine that runs no tick for half a
        // minute gets its answer then, and the test says so).
        if ((offen.elapsed() < 3000 || ticks < 2) && offen.elapsed() < 30000) return;
        antwort.stop();
        QTest::keyClicks(prompt->E_Kennzahl, "3456");
        QTest::mouseClick(prompt->B_OK, Qt::LeftButton);
    });
    antwort.start(20);
    QTest::mouseClick(fenster->B_UhrSetzen, Qt::LeftButton);
    QObject::disconnect(tick);
    ASSERT_TRUE(offen.isValid()) << "no prompt";
    EXPECT_GE(offen.elapsed(), 3000);
    EXPECT_GE(ticks, 2);
    double sim = 0;
    ASSERT_TRUE(GeraeteUhrHolen(sim));
    const double getippt = QDate(1899, 12, 30).daysTo(QDate(2028, 2, 29)) + (23 * 3600 + 59 * 60 + 30) / 86400.0;
    EXPECT_NEAR(Sekunden(sim), Sekunden(getippt), 2.0);
    Beenden();
}

// The clock page's time typed, then something takes the focus from the clock group for two ticks of
// the page at least, the program's timer running: a box of the page itself (a date that does not
// exist, refused when the command asks for it; a refused paste) or the date's calendar popup. No
// tick writes into the fields meanwhile: "KRB-Zeit nach Eingabe setzen" sets the controller to
// exactly the date and time typed (or picked).
TEST_F(Uhrseite, TheTypedTimeOutlivesTheBoxesAndTheCalendarOfThePage) {
    // The waits for the controller let the window run, as in the program.
    platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    Oeffnen({});
    ASSERT_NO_FATAL_FAILURE(SeiteMitTaktZeigen());
    int ticks = 0;
    const QMetaObject::Connection tick =
        QObject::connect(fenster->Timer1, &QTimer::timeout, fenster.get(), [&] { ++ticks; });
    // The page's boxes as real windows, each answered by its default button once two ticks have come
    // while it was open.
    std::vector<std::string> texte;
    TobjMsgDlg::AntwortgeberSetzen({});
    MsgDlgFensterInstallieren();
    std::optional<int> ticksBeimOeffnen;
    QTimer antwort;
    QObject::connect(&antwort, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        if (!ticksBeimOeffnen) {
            ticksBeimOeffnen = ticks;
            texte.push_back(FromQString(box->text()));
        }
        if (ticks < *ticksBeimOeffnen + 2) return;
        ticksBeimOeffnen.reset();
        if (QAbstractButton* knopf = box->defaultButton()) knopf->click();
        else box->accept();
    });
    antwort.start(20);
    const auto gezeigt = [&](const char* teil) {
        return std::any_of(texte.begin(), texte.end(), [&](const std::string& t) { return t.find(teil) != std::string::npos; });
    };
    const auto warten = [](const std::function<bool()>& bis) {
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return bis();
        });
    };
    const auto datumTippen = [&](const char* ziffern) {
        QDateEdit* d = fenster->DT_KRBdate;
        klicken(d, static_cast<int>(d->findChild<QLineEdit*>()->text().indexOf(QLatin1String(", ")) + 3));
        QTest::keyClicks(d, ziffern);
    };
    const struct {
        const char* was;
        std::function<void()> stoeren;
        const char* datum;  // typed after, if any
        QDate ziel;
    } faelle[] = {
        {"a date that does not exist, refused by the command",
         [&] {
             datumTippen("29022027");
             QTest::mouseClick(fenster->B_UhrSetzen, Qt::LeftButton);
             ASSERT_TRUE(warten([&] { return gezeigt("Den 29.02.2027 gibt es nicht!") && !QApplication::activeModalWidget(); }));
         },
         "28022027", QDate(2027, 2, 28)},
        {"a refused paste into the time",
         [&] {
             // The typed time finished first: the field is left and entered again.
             datumTippen("");
             klicken(fenster->DT_KRBZeit, 1);
             QApplication::clipboard()->setText("25:00");
             QTest::keyClick(fenster->DT_KRBZeit, Qt::Key_V, Qt::ControlModifier);
             ASSERT_TRUE(warten([&] { return gezeigt("Es bleibt bei 06:54:32") && !QApplication::activeModalWidget(); }));
         },
         "24122030", QDate(2030, 12, 24)},
        {"the date's calendar",
         [&] {
             QDateEdit* d = fenster->DT_KRBdate;
             QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(d->width() - 4, d->height() / 2));
             auto* kalender = d->findChild<QCalendarWidget*>();
             ASSERT_TRUE(kalender != nullptr && kalender->isVisible());
             const int bis = ticks + 2;
             ASSERT_TRUE(warten([&] { return ticks >= bis; }));
             ASSERT_TRUE(kalender->isVisible());
             kalender->setSelectedDate(QDate(2030, 12, 24));
             QWidget* tabelle = QApplication::focusWidget();
             ASSERT_TRUE(tabelle != nullptr && kalender->isAncestorOf(tabelle));
             QTest::keyClick(tabelle, Qt::Key_Return);
             ASSERT_FALSE(kalender->isVisible());
         },
         nullptr, QDate(2030, 12, 24)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        texte.clear();
        fenster->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenster.get()));
        fenster->DT_KRBdate->setDate(QDate(2026, 6, 3));
        klicken(fenster->DT_KRBZeit, 1);
        QTest::keyClicks(fenster->DT_KRBZeit, "065432");
        ASSERT_EQ(fenster->DT_KRBZeit->time(), QTime(6, 54, 32));
        const int vorher = ticks;
        fall.stoeren();
        EXPECT_GE(ticks, vorher + 2);
        if (fall.datum) datumTippen(fall.datum);
        ASSERT_EQ(fenster->DT_KRBdate->date(), fall.ziel);
        EXPECT_EQ(fenster->DT_KRBZeit->time(), QTime(6, 54, 32));
        kennzahlen = {"3456"};
        QTest::mouseClick(fenster->B_UhrSetzen, Qt::LeftButton);
        double sim = 0;
        ASSERT_TRUE(GeraeteUhrHolen(sim));
        const double getippt = QDate(1899, 12, 30).daysTo(fall.ziel) + (6 * 3600 + 54 * 60 + 32) / 86400.0;
        EXPECT_NEAR(Sekunden(sim), Sekunden(getippt), 2.0);
    }
    QObject::disconnect(tick);
    antwort.stop();
    TobjMsgDlg::AnzeigeSetzen({});
    FragenBeantworten();
    platform::SetProcessMessagesHook(nullptr);
    Beenden();
}

// Digits typed into the clock's time and given up again, by Escape or by Backspace back to no digit:
// the fields hold no value of the user's any more, so the page's read shows the controller's clock
// again, and "KRB-Zeit nach Eingabe setzen" writes that clock's time, not the one shown when the
// typing began.
TEST_F(Uhrseite, ATimeTypedAndGivenUpLetsTheClockRunAgain) {
    Oeffnen({});
    ASSERT_NO_FATAL_FAILURE(SeiteMitTaktZeigen());
    const auto zeigt = [&] {
        return static_cast<double>(QDate(1899, 12, 30).daysTo(fenster->DT_KRBdate->date())) +
               fenster->DT_KRBZeit->time().msecsSinceStartOfDay() / 86400000.0;
    };
    const auto laufen = [](const std::function<bool()>& bis) {
        return WaitFor([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return bis();
        }, 20s);
    };
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Backspace");
        const double vorher = zeigt();
        klicken(fenster->DT_KRBZeit, 1);
        QTest::keyClicks(fenster->DT_KRBZeit, escape ? "06" : "0");
        if (escape) QTest::keyClick(fenster->DT_KRBZeit, Qt::Key_Escape);
        else QTest::keyClick(fenster->DT_KRBZeit, Qt::Key_Backspace);
        // The fields follow the controller's clock again, the focus still in the time.
        ASSERT_TRUE(laufen([&] { return Sekunden(zeigt() - vorher) >= 3.0; }))
            << "the fields stayed at " << FromQString(fenster->DT_KRBZeit->time().toString());
        kennzahlen = {"3456"};
        Kennzahlzaehler = TForm1::kKennzahlSekunden;
        QTest::mouseClick(fenster->B_UhrSetzen, Qt::LeftButton);
        double sim = 0;
        ASSERT_TRUE(GeraeteUhrHolen(sim));
        EXPECT_NEAR(Sekunden(sim), Sekunden(platform::LocalNowDateTime()), 2.0);
    }
    Beenden();
}

TEST_F(Uhrseite, StationNameFilteredAndWritten) {
    Oeffnen({});
    fenster->M_KRB7701Click();
    QLineEdit* e = fenster->E_KRBName;
    e->clear();
    for (const QString& taste : {QString("A"), QString("/"), QString(":"), ToQString("\xC4"), QString("1")}) {
        QKeyEvent druck(QEvent::KeyPress, 0, Qt::NoModifier, taste);
        QCoreApplication::sendEvent(e, &druck);
    }
    EXPECT_EQ(FromQString(e->text()), "A\xC4" "1");
    // Pasted text passes the same filter.
    e->insert(ToQString("B/C"));
    EXPECT_EQ(FromQString(e->text()), "A\xC4" "1");
    e->insert(ToQString(" \xD6st"));
    EXPECT_EQ(FromQString(e->text()), "A\xC4" "1 \xD6st");
    e->insert(QString(30, 'x'));
    EXPECT_LE(e->text().size(), 25);
    e->setText(ToQString("Halle \xC4" "1"));
    kennzahlen = {"3456"};
    fenster->B_KRBNameClick();
    std::string name;
    ASSERT_TRUE(StationsnameHolen(name));
    EXPECT_EQ(name, "Halle \xC4" "1");
    EXPECT_EQ(Geraeteinfo.Stationsname, "Halle \xC4" "1");
    // A refused access code writes nothing.
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    e->setText("Neu");
    fenster->B_KRBNameClick();
    ASSERT_TRUE(StationsnameHolen(name));
    EXPECT_EQ(name, "Halle \xC4" "1");
    EXPECT_TRUE(fenster->UhrLesenStehtBisSeitenwechsel());
    EXPECT_FALSE(Abbruch);
    Beenden();
}

TEST_F(Uhrseite, SummerTimeRuleWrittenAsItsFiveBytes) {
    Oeffnen({});
    fenster->M_KRB7701Click();
    fenster->CB_WinterSommerEIN->setChecked(true);
    fenster->SE_MonatWinSom->setValue(4);
    fenster->R_WinsomErster->setChecked(true);
    fenster->SE_MonatSomwin->setValue(9);
    fenster->R_SomWinLetzter->setChecked(true);
    kennzahlen = {"3456"};
    fenster->B_WriteWinSomClick();
    std::array<uint8_t, 5> satz{};
    ASSERT_TRUE(SommerWinterzeitHolen(satz));
    EXPECT_EQ(satz, (std::array<uint8_t, 5>{1, 4, 1, 9, 2}));
    EXPECT_FALSE(fenster->UhrLesenStehtBisSeitenwechsel());
    Beenden();
}

TEST_F(Uhrseite, RadioClockSwitchedWithoutTheAccessCode) {
    Oeffnen({});
    fenster->M_KRB7701Click();
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    modal.clear();
    fenster->CB_FunkuhrAktiv->click();
    std::array<bool, 5> flags{};
    ASSERT_TRUE(FunkuhrStatusHolen(flags));
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(modal.empty());
    // The status display (a failed read among them) never writes the switch.
    fenster->FunkuhrStatusAnzeigen({}, false);
    EXPECT_FALSE(fenster->CB_FunkuhrAktiv->isChecked());
    ASSERT_TRUE(FunkuhrStatusHolen(flags));
    EXPECT_TRUE(flags[0]);
    fenster->CB_FunkuhrAktiv->click();
    ASSERT_TRUE(FunkuhrStatusHolen(flags));
    EXPECT_TRUE(flags[0]);  // the click checked the box again: on
    Beenden();
}

TEST_F(Uhrseite, ResetConfirmedCancelledAndFailed) {
    const std::string geloescht = "Alle Daten im KRB wurden gel\xF6" "scht!";
    Oeffnen({});
    fenster->M_KRB7701Click();
    // Cancel: nothing is asked of the controller.
    antworten = {MsgDlgKnopf::Cancel};
    modal.clear();
    fenster->B_resetClick();
    EXPECT_EQ(boxen.back(), "ACHTUNG! Alle im KRB gespeicherten Daten werden gel\xF6" "scht!");
    EXPECT_TRUE(modal.empty());
    // A refused access code resets nothing.
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    antworten = {MsgDlgKnopf::OK};
    fenster->B_resetClick();
    EXPECT_EQ(std::count(boxen.begin(), boxen.end(), geloescht), 0);
    EXPECT_FALSE(Abbruch);
    // OK with the code: the controller is reset and the page read again.
    kennzahlen = {"3456"};
    antworten = {MsgDlgKnopf::OK};
    fenster->B_resetClick();
    EXPECT_EQ(std::count(boxen.begin(), boxen.end(), geloescht), 1);
    EXPECT_FALSE(fenster->UhrLesenStehtBisSeitenwechsel());
    Beenden();
    // A controller that does not become ready.
    boxen.clear();
    Oeffnen({"--refuse-handshake", "30"});
    fenster->M_KRB7701Click();
    kennzahlen = {"3456"};
    antworten = {MsgDlgKnopf::OK};
    fenster->B_resetClick();
    EXPECT_EQ(boxen.back(), "Der Reset-Vorgang ist fehlgeschlagen!");
    Beenden();
}

TEST_F(Uhrseite, TheTickReadsTheClockAndNothingWhileTheBatchIsBusy) {
    Oeffnen({"--log", logs.file("sim.log")});
    Online();
    fenster->M_KRB7701Click();
    fenster->Timer1->stop();
    // One clock read a tick.
    const std::size_t vorher = Uhrlesungen();
    fenster->DT_KRBZeit->setTime(QTime(0, 0, 0));
    fenster->Timer1Timer();
    fenster->Timer1->stop();
    ASSERT_TRUE(GeraetOnline);
    EXPECT_EQ(Uhrlesungen(), vorher + 1);
    double sim = 0;
    ASSERT_TRUE(GeraeteUhrHolen(sim));
    EXPECT_NEAR(Sekunden(Picker()), Sekunden(sim), 2.0);
    // While another access holds the batch the tick leaves the controller alone.
    const std::size_t frei = Uhrlesungen();
    {
        const TSteuerungBelegt belegt;
        fenster->DT_KRBZeit->setTime(QTime(0, 0, 0));
        fenster->Timer1Timer();
        fenster->Timer1->stop();
        EXPECT_EQ(Uhrlesungen(), frei);
        EXPECT_EQ(fenster->DT_KRBZeit->time(), QTime(0, 0, 0));
        // The page's buttons are refused meanwhile, with a note in the status bar.
        fenster->B_UhrSetzen->setEnabled(true);
        fenster->B_UhrSetzen->click();
        EXPECT_EQ(Uhrlesungen(), frei);
        EXPECT_EQ(FromQString(fenster->StatusText(0)),
                  "Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!");
    }
    Beenden();
}

TEST_F(Uhrseite, EventLogExportFromTheMenu) {
    // xdg-open is a stand-in that notes the file it was given.
    krbsw_test::TempDir bin;
    const std::string notiz = bin.file("geoeffnet");
    krbsw_test::writeFile(bin.file("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + notiz + "'\n");
    std::filesystem::permissions(bin.file("xdg-open"), std::filesystem::perms::owner_all);
    krbsw_test::ScopedEnv pfad("PATH", bin.path().string() + ":" + (getenv("PATH") ? getenv("PATH") : ""));
    Oeffnen({"--station", "Halle 3", "--events", "3"});
    fenster->M_EreignisprotokollClick();
    const std::string datei = (krbsw_test::programFolder() / "EREIGNISPROTOKOLL Halle 3.TXT").string();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(notiz); }));
    EXPECT_TRUE(WaitFor([&] { return krbsw_test::readFile(notiz).size() == datei.size(); }));
    const auto gegeben = krbsw_test::readFile(notiz);
    EXPECT_EQ(std::string(gegeben.begin(), gegeben.end()), datei);
    auto inhalt = krbsw_test::readFile(datei);
    EXPECT_EQ(std::count(inhalt.begin(), inhalt.end(), '\n'), 8);
    EXPECT_TRUE(fenster->isEnabled());
    // Nothing can show the file (no desktop): it is written, and a box names it.
    krbsw_test::writeFile(bin.file("xdg-open"), std::string("#!/bin/sh\nexit 3\n"));
    boxen.clear();
    fenster->M_EreignisprotokollClick();
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen.back(), "Das Ereignisprotokoll wurde in \"" + datei + "\" gespeichert, konnte aber nicht angezeigt werden!");
    inhalt = krbsw_test::readFile(datei);
    EXPECT_EQ(std::count(inhalt.begin(), inhalt.end(), '\n'), 8);
    // A file that cannot be written: the box, and the file stays.
    boxen.clear();
    {
        krbsw_test::FileSizeLimit grenze(64);
        fenster->M_EreignisprotokollClick();
    }
    ASSERT_FALSE(boxen.empty());
    EXPECT_EQ(boxen.back(), "Fehler beim Schreiben der Ereignisliste!");
    EXPECT_EQ(krbsw_test::readFile(datei), inhalt);
    // Right after the disconnect, whether or not the port has hung up yet: the controller is not
    // connected, and the box says how to connect; the file stays.
    fenster->B_OnlineClick();
    boxen.clear();
    antworten = std::vector<MsgDlgKnopf>(5, MsgDlgKnopf::Cancel);
    fenster->M_EreignisprotokollClick();
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen.back().rfind("Das KRB ist nicht verbunden!", 0), 0u) << boxen.back();
    EXPECT_EQ(FromQString(fenster->StatusText(0)),
              "Das KRB ist nicht verbunden! \"Verbinden\" in der Werkzeugleiste verbindet es.");
    EXPECT_EQ(krbsw_test::readFile(datei), inhalt);
    Beenden();
}

void TasteSenden(QWidget* w, int taste) {
    QKeyEvent druck(QEvent::KeyPress, taste, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &druck);
}

TEST_F(Fenster, BusScanPageScansOnceTakesOverRenamesAndRemoves) {
    ScanbusZeiten.KanalpauseMs = 0;
    ScanbusZeiten.EndpauseMs = 0;
    Oeffnen({"--controller", "2", "--krq", "7", "--empty-error", "1"});
    ASSERT_TRUE(GeraetOnline);
    Konfiguration.Kanaele.Anzahl.set(0);
    Konfiguration.Gruppen.Anzahl.set(0);
    fenster->B_KanaeleSuchenClick();
    EXPECT_EQ(fenster->Seiten->currentWidget(), fenster->Scanbus);
    ASSERT_EQ(fenster->LB_AlleKanaele->count(), 8);
    EXPECT_EQ(FromQString(fenster->StatusText(0)), Sprache.Uebersetzen("Suche beendet!"));
    EXPECT_TRUE(fenster->B_Scan->isEnabled());
    EXPECT_FALSE(fenster->B_ScanAbbrechen->isEnabled());
    EXPECT_TRUE(fenster->Timer1->isActive());

    // The same connection and bus address: the page keeps the result and does not scan.
    fenster->Panels[0]->setText("-");
    fenster->B_KanaeleSuchenClick();
    EXPECT_EQ(FromQString(fenster->StatusText(0)), "-");
    EXPECT_EQ(fenster->LB_AlleKanaele->count(), 8);

    // The tick: rename only with a line selected.
    fenster->Timer1Timer();
    EXPECT_TRUE(fenster->B_Scan->isEnabled());
    EXPECT_FALSE(fenster->B_Umbenennen->isEnabled());
    fenster->LB_AlleKanaele->setCurrentRow(2);
    fenster->Timer1Timer();
    EXPECT_TRUE(fenster->B_Umbenennen->isEnabled());

    // Enter takes the channel over; it has no name in its device, so the user names it first. A
    // second time it is refused.
    boxen.clear();
    ModalAnzeigeSetzen([](QDialog& d) {
        auto* f = qobject_cast<TF_Kanalname*>(&d);
        if (!f) return static_cast<int>(QDialog::Rejected);
        f->E_Name->setText("Pumpe");
        return static_cast<int>(QDialog::Accepted);
    });
    TasteSenden(fenster->LB_AlleKanaele, Qt::Key_Return);
    ASSERT_EQ(fenster->LB_gewaehlteKanaele->count(), 1);
    EXPECT_EQ(Trimmen(FromQString(fenster->LB_gewaehlteKanaele->item(0)->text())), "Pumpe");
    EXPECT_EQ(fenster->AnzahlKanaeleUndParameter(), 1u);
    fenster->B_KanaluebernehmenClick();
    ASSERT_EQ(boxen.size(), 1u);
    // The channel has no name in its device: the message names it by where it is.
    EXPECT_EQ(boxen[0], Format(Sprache.Uebersetzen("Der Kanal \"%s\" ist schon unter dem Namen \"%s\" definiert!"),
                               Format(Sprache.Uebersetzen("Kanal %d im KRQ an Busadr. %d"), 3, 7), "Pumpe"));

    // The right button renames the selected line in the device and in the table.
    std::string titel;
    ModalAnzeigeSetzen([&](QDialog& d) {
        auto* f = qobject_cast<TF_Kanalname*>(&d);
        if (!f) return static_cast<int>(QDialog::Rejected);
        titel = FromQString(f->windowTitle());
        f->E_Name->setText(ToQString("K\xFC" "che"));
        return static_cast<int>(QDialog::Accepted);
    });
    QWidget* viewport = fenster->LB_AlleKanaele->viewport();
    const QPoint punkt = fenster->LB_AlleKanaele->visualItemRect(fenster->LB_AlleKanaele->item(5)).center();
    QMouseEvent rechts(QEvent::MouseButtonPress, punkt, viewport->mapToGlobal(punkt), Qt::RightButton, Qt::RightButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &rechts);
    EXPECT_EQ(titel, Sprache.Uebersetzen("Umbennen von") + " " + Format(Sprache.Uebersetzen("Kanal %d im KRQ an Busadr. %d"), 3, 7));
    EXPECT_EQ(fenster->LB_AlleKanaele->currentRow(), 2);
    EXPECT_EQ(FromQString(fenster->LB_AlleKanaele->item(2)->text()).rfind("K\xFC" "che ", 0), 0u);
    EXPECT_EQ(FromQString(fenster->LB_gewaehlteKanaele->item(0)->text()), "K\xFC" "che");
    EXPECT_EQ(FromQString(fenster->StatusText(0)), Sprache.Uebersetzen("Name wurde erfolgreich geschrieben!"));
    std::string imGeraet;
    ASSERT_EQ(KRQKanalnameLesen(7, 3, imGeraet), 0);
    EXPECT_EQ(imGeraet, "K\xFC" "che");

    // Del removes the taken channel; Back leads to the group page.
    fenster->LB_gewaehlteKanaele->setCurrentRow(0);
    TasteSenden(fenster->LB_gewaehlteKanaele, Qt::Key_Delete);
    EXPECT_EQ(fenster->LB_gewaehlteKanaele->count(), 0);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 0u);
    fenster->B_ZurueckClick();
    EXPECT_EQ(fenster->Seiten->currentWidget(), fenster->Gruppe);
    ScanbusZeiten = TScanbusZeiten{};
    EXPECT_FALSE(Abbruch);
    Beenden();
}

// The simulator started as the README shows it: bus addresses without a device answer as the
// controller reports them, so the scan goes over the whole bus and finds the KRP's channels.
TEST_F(Fenster, TheBusScanRunsOverTheSimulatorAsTheReadmeStartsIt) {
    ScanbusZeiten.KanalpauseMs = 0;
    ScanbusZeiten.EndpauseMs = 0;
    Oeffnen({"--controller", "2", "--krp", "5", "--firmware", "2.18"});
    ASSERT_TRUE(GeraetOnline);
    Konfiguration.Kanaele.Anzahl.set(0);
    Konfiguration.Gruppen.Anzahl.set(0);
    boxen.clear();
    fenster->B_KanaeleSuchen->click();
    EXPECT_TRUE(boxen.empty()) << ::testing::PrintToString(boxen);
    EXPECT_EQ(fenster->LB_AlleKanaele->count(), 4);
    EXPECT_EQ(FromQString(fenster->StatusText(0)), "Suche beendet!");
    ScanbusZeiten = TScanbusZeiten{};
    Beenden();
}

// A bus whose empty addresses stay silent: the time-out at the first of them is reported with its
// address, not as the controller being out of reach.
TEST_F(Fenster, ATimeOutDuringTheBusScanNamesTheAddress) {
    ScanbusZeiten.KanalpauseMs = 0;
    ScanbusZeiten.EndpauseMs = 0;
    Oeffnen({"--controller", "2", "--empty-error", "0"});
    ASSERT_TRUE(GeraetOnline);
    boxen.clear();
    fenster->B_KanaeleSuchen->click();
    EXPECT_EQ(boxen, std::vector<std::string>{"Keine Antwort vom Ger\xE4t an Busadresse 0!"});
    EXPECT_TRUE(Kommunikation->IstVerbunden());
    ScanbusZeiten = TScanbusZeiten{};
    Beenden();
}

// An empty event ring (the simulator's own, as its help describes it) is reported as an empty log;
// no file is written.
TEST_F(Fenster, AnEmptyEventLogIsReportedAsEmpty) {
    Oeffnen({"--station", "Halle 3"});
    ASSERT_TRUE(GeraetOnline);
    const std::string datei = (krbsw_test::programFolder() / "EREIGNISPROTOKOLL Halle 3.TXT").string();
    std::filesystem::remove(datei);
    boxen.clear();
    fenster->M_Ereignisprotokoll->trigger();
    EXPECT_EQ(boxen, std::vector<std::string>{"Das Ereignisprotokoll des KRB ist leer!"});
    EXPECT_FALSE(std::filesystem::exists(datei));
    Beenden();
}

// Online, an address typed into the spin edit is only the one to be written. Once offline (by the
// user or by a lost link) the spin edit, which then chooses the address, shows the one in use.
TEST_F(Fenster, AnAddressTypedOnlineGivesWayToTheOneInUseOnceOffline) {
    Oeffnen({});
    ASSERT_TRUE(GeraetOnline);
    fenster->M_KRB7701->trigger();
    ASSERT_EQ(fenster->Seiten->currentWidget(), fenster->KRB_Uhrzeit);
    const auto tippen = [this](const char* adresse) {
        fenster->SE_MasterNr->setFocus();
        fenster->SE_MasterNr->selectAll();
        for (const char* c = adresse; *c; ++c) {
            QKeyEvent taste(QEvent::KeyPress, Qt::Key_0 + (*c - '0'), Qt::NoModifier, QString(QChar(*c)));
            QCoreApplication::sendEvent(fenster->SE_MasterNr, &taste);
        }
        EXPECT_EQ(fenster->SE_MasterNr->Value(), std::atoi(adresse));
        EXPECT_EQ(Einstellungen.krbbusadr, 2);
    };
    tippen("5");
    fenster->B_Online->click();
    ASSERT_FALSE(GeraetOnline);
    EXPECT_EQ(fenster->SE_MasterNr->Value(), 2);
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    // Connected again, at the address shown.
    ASSERT_TRUE(WaitFor([&] { return !Kommunikation->IstVerbunden(); }, 5s));
    fenster->B_Online->click();
    ASSERT_TRUE(GeraetOnline);
    tippen("6");
    sim.reset();
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !GeraetOnline;
    }));
    EXPECT_EQ(fenster->SE_MasterNr->Value(), 2);
    EXPECT_EQ(Einstellungen.krbbusadr, 2);
    Beenden();
}

// A small configuration for the writes below: two channels of the KRP at 5 and a group of each.
void KRPKonfiguration() {
    TKonfiguration& k = Konfiguration;
    for (auto* anzahl : {&k.Kanaele.Anzahl, &k.Gruppen.Anzahl, &k.Schaltvorgaenge.Anzahl, &k.Tagesprogramme.Anzahl,
                         &k.Wochenprogramme.Anzahl, &k.Ausnahmetage.Anzahl})
        anzahl->set(0);
    k.Kanaele.Anzahl.set(2);
    k.Gruppen.Anzahl.set(2);
    for (uint8_t i : {1, 2}) {
        TKanal& kanal = k.Kanaele.nr(i);
        kanal = TKanal{};
        kanal.BusAdr = 5;
        kanal.KRQNr = 0;
        kanal.Kanal = i;
        kanal.Name.set(i == 1 ? "Flur" : "Hof");
        TGruppe& g = k.Gruppen.nr(i);
        g = TGruppe{};
        g.Name.set(i == 1 ? "Unten" : "Oben");
        g.Anzahl.set(1);
        g.nr(1).Kanal = i;
        g.nr(1).Laenge = 1;
        g.nr(1).Wert[0] = 1;
    }
}

// What happens while the progress window writes, once the channels are written (the write processes
// window messages between its tables).
std::function<void(TForm2&)> g_nachDenKanaelen;
void WaehrendDesSchreibens() {
    QCoreApplication::processEvents();
    if (!g_nachDenKanaelen || !Form2 || !Form2->isVisible() || Form2->PB_Fortschritt->value() < 2) return;
    const auto tun = std::move(g_nachDenKanaelen);
    g_nachDenKanaelen = nullptr;
    tun(*Form2);
}

const std::string kUnvollstaendigBox = "Der KRB enth\xE4" "lt jetzt eine unvollst\xE4" "ndige Konfiguration!\r\n"
                                       "Die Konfiguration muss erneut in den KRB geschrieben werden!";
// The same when the write could not free its lock (its link was lost).
const std::string kUnvollstaendigGesperrtBox =
    kUnvollstaendigBox + "\r\nSeine Sperre f\xFC" "r die \xDC" "bertragung ist m\xF6" "glicherweise noch gesetzt; ein Lesen "
                         "der Konfiguration aus dem KRB gibt sie frei. Es ersetzt die Konfiguration im Programm: Speichern "
                         "Sie sie vorher.";

// "Abbrechen" pressed while the configuration goes into the controller: the write ends, no KRP is
// asked about or written to, the window says that the write was cancelled, and a box that the
// controller now holds an incomplete configuration, which must be written again.
TEST_F(Fenster, ACancelledWriteAsksNothingMoreAndLeavesTheKRPsAlone) {
    Oeffnen({"--controller", "2", "--krp", "5"});
    ASSERT_TRUE(GeraetOnline);
    KRPKonfiguration();
    kennzahlen = {"3456"};
    // The user presses the button once the channels are written.
    bool gedrueckt = false;
    g_nachDenKanaelen = [&](TForm2& f) {
        gedrueckt = true;
        f.B_Abbrechen->click();
    };
    platform::SetProcessMessagesHook(&WaehrendDesSchreibens);
    boxen.clear();
    fenster->M_InKRBschreiben->trigger();
    platform::SetProcessMessagesHook(nullptr);
    ASSERT_TRUE(gedrueckt);
    EXPECT_EQ(boxen, std::vector<std::string>{kUnvollstaendigBox}) << ::testing::PrintToString(boxen);
    ASSERT_NE(Form2, nullptr);
    EXPECT_EQ(FromQString(Form2->P_Status->text()), "Daten\xFC" "bertragung vom PC zum KRB wurde abgebrochen!");
    EXPECT_LT(Form2->PB_Fortschritt->value(), Form2->PB_Fortschritt->maximum());
    bool zeitmaster = true;
    ASSERT_EQ(KRPZeitmasterLesen(5, zeitmaster), 0);
    EXPECT_FALSE(zeitmaster);
    Beenden();
}

// The link is lost while the configuration goes into the controller: one box says so, naming the
// controller as it was identified, a second one that the controller holds an incomplete
// configuration and perhaps still the write's lock (and how to free it), and the start page no more
// says that it is connected.
TEST_F(Fenster, ALinkLostDuringAWriteIsReportedOnceAndTheStartPageShowsIt) {
    Oeffnen({"--controller", "2", "--krp", "5"});
    ASSERT_TRUE(GeraetOnline);
    ASSERT_NE(FromQString(fenster->L_Verbindung->text()).find("angeschlossen"), std::string::npos);
    KRPKonfiguration();
    kennzahlen = {"3456"};
    g_nachDenKanaelen = [&](TForm2&) { sim.reset(); };
    platform::SetProcessMessagesHook(&WaehrendDesSchreibens);
    boxen.clear();
    fenster->M_InKRBschreiben->trigger();
    platform::SetProcessMessagesHook(nullptr);
    ASSERT_FALSE(sim);
    ASSERT_EQ(boxen.size(), 2u) << ::testing::PrintToString(boxen);
    EXPECT_EQ(boxen[0], "Fehler beim Schreiben der Daten an das KRB7701:\n\rDie Verbindung zum KRB7701 wurde unterbrochen!");
    EXPECT_EQ(boxen[1], kUnvollstaendigGesperrtBox);
    ASSERT_NE(Form2, nullptr);
    EXPECT_EQ(FromQString(Form2->P_Status->text()),
              "Bei der Daten\xFC" "bertragung vom PC zum KRB sind Fehler aufgetreten!");
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !GeraetOnline && fenster->L_Verbindung->text().isEmpty();
    }));
    EXPECT_EQ(FromQString(fenster->StatusText(1)), "OFFLINE: SIM");
    Beenden();
}

// A write that finds the write lock standing for its whole wait (another writer, or one that was
// interrupted and left it) writes nothing and says, beside "busy", how the lock is freed.
TEST_F(Fenster, AWriteThatFindsTheLockStandingSaysHowToFreeIt) {
    Oeffnen({"--controller", "2", "--krp", "5", "--hold-lock", "600000"});
    ASSERT_TRUE(GeraetOnline);
    KRPKonfiguration();
    kennzahlen = {"3456"};
    boxen.clear();
    fenster->M_InKRBschreiben->trigger();
    ASSERT_NE(Form2, nullptr);
    EXPECT_EQ(FromQString(Form2->P_Status->text()), "Das KRB ist besch\xE4" "ftigt! Versuchen Sie es sp\xE4" "ter nochmal!");
    EXPECT_EQ(boxen, std::vector<std::string>{
                         "Der KRB ist f\xFC" "r eine \xDC" "bertragung in den KRB gesperrt: Sie l\xE4" "uft noch, oder eine "
                         "unterbrochene \xDC" "bertragung hat die Sperre hinterlassen.\r\nEin Lesen der Konfiguration aus "
                         "dem KRB gibt die Sperre frei. Es ersetzt die Konfiguration im Programm: Speichern Sie sie vorher."})
        << ::testing::PrintToString(boxen);
    Beenden();
}

// The channel monitor against a controller with twelve channels whose entries 5 and 6 are
// parameter channels.
class MonitorFenster : public Fenster {
protected:
    void MitKanaelen(std::vector<std::string> simArgs = {}) {
        TF_SchaltKanalMonitor::AbfrageMs = 30;
        TF_SchaltKanalMonitor::LeuchteMs = 0;
        TF_SchaltKanalMonitor::LeuchteNachMs = 0;
        KRBCOMZeiten.QuittungSekunden = 0.3;
        std::vector<std::string> args = {"--controller", "2"};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        Oeffnen(args);
        ASSERT_TRUE(GeraetOnline);
        static TKanaltabelle t;
        t = TKanaltabelle{};
        for (uint16_t p = 1; p <= 12; ++p) {
            TKanal& k = t.nr(p);
            k.BusAdr = 5;
            k.KRQNr = p == 5 || p == 6 ? 253 : 0;
            k.Kanal = p;
            k.Name.set(("Kanal " + std::to_string(p)).c_str());
        }
        t.Anzahl.set(12);
        ASSERT_EQ(KanaeleSchreiben(t, 12), 0);
        Kennzahlzaehler = 0;
    }
    void TearDown() override {
        TF_SchaltKanalMonitor::AbfrageMs = 2000;
        TF_SchaltKanalMonitor::LeuchteMs = 20;
        TF_SchaltKanalMonitor::LeuchteNachMs = 50;
        Fenster::TearDown();
    }
    // A controller parameter as the controller holds it.
    // Where a controller parameter lies; its length.
    uint16_t Stelle(int id, uint16_t& sw, uint16_t& off) {
        TCSV_PNET_GeraeteKlasse& d = *GeraetebeschreibungKRB;
        d.ID = id;
        d.SUB_ID = 0;
        d.Version = 218;
        EXPECT_TRUE(d.StrukturLesen());
        EXPECT_TRUE(d.AdresseBerechnen(0, 0, 0, sw, off));
        return d.Struktur.LAENGE;
    }
    uint16_t Wert(int id) {
        uint16_t sw = 0, off = 0;
        const uint16_t n = std::min<uint16_t>(Stelle(id, sw, off), 2);
        uint8_t b[2] = {};
        EXPECT_EQ(Kommunikation->PnetLesen(2, sw, off, n, b, 2, 0), 0);
        return n == 2 ? static_cast<uint16_t>(b[0] << 8 | b[1]) : b[0];
    }
    void WertSetzen(int id, uint8_t wert) {
        uint16_t sw = 0, off = 0;
        Stelle(id, sw, off);
        ASSERT_EQ(Kommunikation->PnetSchreiben(2, sw, off, 1, &wert, 2, 0), 0);
    }
    TF_SchaltKanalMonitor& M() { return fenster->Monitor(); }
    template <class T>
    T* Kind(const QString& name) { return M().findChild<T*>(name); }
};

TEST_F(MonitorFenster, OpensWithTheStateAtEachChannelsPositionAndSwitchesThatChannel) {
    MitKanaelen();
    fenster->M_SchaltkanalMonitorClick();
    ASSERT_TRUE(M().isVisible());
    EXPECT_EQ(Wert(ParMonitormodus), 2);
    ASSERT_EQ(M().Zeilenzahl(), 10);
    EXPECT_EQ(FromQString(Kind<QLabel>("P_Verbraucher_5")->text()), " Kanal 7");
    EXPECT_EQ(M().width(), M().Breite(false));
    EXPECT_GE(M().width(), TF_SchaltKanalMonitor::BreiteNormal);

    // Manual mode asks for the access code; a refused code keeps it off.
    Kennzahlzaehler = 180;
    kennzahlen = {"0000"};
    M().B_SchaltenClick();
    EXPECT_FALSE(M().ManuellModus);
    kennzahlen = {"3456"};
    M().B_SchaltenClick();
    ASSERT_TRUE(M().ManuellModus);
    EXPECT_EQ(M().width(), M().Breite(true));
    EXPECT_GE(M().width(), TF_SchaltKanalMonitor::BreiteManuell);

    // Row 5 is the channel at position 7: choosing pauses the polling, executing switches it.
    Kind<QRadioButton>("R_EIN_5")->click();
    EXPECT_FALSE(MonitorAktiv);
    EXPECT_FALSE(M().MonitorTimer->isActive());
    Kind<QSpinBox>("E_ZEIT_5")->setValue(15);
    M().ManuellAusfuehren(M().findChild<QToolButton*>("E_EXEC_5"));
    EXPECT_TRUE(MonitorAktiv);
    std::array<TKanalzustand, 250> z{};
    ASSERT_EQ(KanalzustaendeLesen(z, 12), 0);
    for (int p = 0; p < 12; ++p) EXPECT_EQ((z[p].Zustand & 0xF0) != 0, p == 6) << p;
    EXPECT_EQ(z[6].Zustand & 0xF0, 0x10);
    EXPECT_EQ(z[6].Restminuten, 15);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return FromQString(Kind<QLabel>("P_Zustand_5")->text()) == Zustandstexte[6];
    }));
    EXPECT_TRUE(Kind<QRadioButton>("R_EIN_5")->isChecked());

    // Escape in the minutes field restarts the polling and sends nothing.
    M().MonitorTimer->stop();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Kind<QSpinBox>("E_ZEIT_5"), &escape);
    EXPECT_TRUE(M().MonitorTimer->isActive());

    // A closed paused monitor sets monitor mode back.
    Kind<QRadioButton>("R_AUS_5")->click();
    EXPECT_FALSE(MonitorAktiv);
    M().close();
    EXPECT_EQ(Wert(ParMonitormodus), 0);
    Beenden();
}

TEST_F(MonitorFenster, WhileTheControllerIsBusyTicksAndCommandsWait) {
    MitKanaelen();
    fenster->M_SchaltkanalMonitorClick();
    ASSERT_TRUE(M().isVisible());
    {
        TUebertragungLaeuft laeuft;
        ASSERT_TRUE(SteuerungBeschaeftigt());
        fenster->M_SchaltkanalMonitorClick();  // refused, the window stays as it is
        EXPECT_EQ(FromQString(fenster->StatusText(0)), Sprache.Uebersetzen("Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!"));
        M().MonitorTimer->start(1);
        MonitorBeschaeftigt = false;
        M().MonitorTimerTimer();
        EXPECT_FALSE(MonitorBeschaeftigt);
        EXPECT_TRUE(M().MonitorTimer->isActive());
        M().B_SchaltenClick();  // manual mode is refused as well
        EXPECT_FALSE(M().ManuellModus);
        M().ManuellModus = true;
        M().ManuellAusfuehren(M().findChild<QToolButton*>("E_EXEC_1"));
        EXPECT_EQ(FromQString(M().L_MonitorStatus->text()), Sprache.Uebersetzen("Das KRB ist gerade besch\xE4" "ftigt, bitte versuchen Sie es gleich noch einmal!"));
    }
    std::array<TKanalzustand, 250> z{};
    ASSERT_EQ(KanalzustaendeLesen(z, 12), 0);
    for (int p = 0; p < 12; ++p) EXPECT_EQ(z[p].Zustand & 0xF0, 0) << p;
    // A disconnect closes the monitor and stops its polling; the link was still open: mode 0.
    fenster->B_OnlineClick();
    EXPECT_FALSE(M().isVisible());
    EXPECT_FALSE(M().MonitorTimer->isActive());
    Beenden();
}

TEST_F(MonitorFenster, OnlyParameterChannelsOpenNoWindow) {
    MitKanaelen();
    static TKanaltabelle t;
    t = TKanaltabelle{};
    t.nr(1).BusAdr = 5;
    t.nr(1).KRQNr = 254;
    t.Anzahl.set(1);
    ASSERT_EQ(KanaeleSchreiben(t, 1), 0);
    boxen.clear();
    fenster->M_SchaltkanalMonitorClick();
    EXPECT_FALSE(M().isVisible());
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0], Sprache.Uebersetzen("Im angeschlossenen KRB sind keine Schaltkan\xE4le definiert!"));
    EXPECT_EQ(Wert(ParMonitormodus), 0);
    EXPECT_TRUE(fenster->M_SchaltkanalMonitor->isEnabled());
    Beenden();
}

TEST_F(MonitorFenster, ProfilesWithTheirHandshakeAndTheKRHCaption) {
    MitKanaelen();
    fenster->M_SchaltkanalMonitorClick();
    ASSERT_TRUE(M().isVisible());
    WertSetzen(ParAktivesProfil, 0xC2);
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return FromQString(M().R_Klemmen->text()) == "KRH";
    }));
    EXPECT_TRUE(M().R_P2->isChecked());
    EXPECT_EQ(FromQString(M().P_Profil->text()), Format(Sprache.Uebersetzen("Profil %2d"), 2));
    boxen.clear();
    M().R_P3->click();
    EXPECT_TRUE(boxen.empty());
    EXPECT_EQ(Wert(ParAktivesProfil) & 0x0F, 3);
    EXPECT_TRUE(M().MonitorTimer->isActive());
    Beenden();
}

TEST_F(MonitorFenster, AnUnacknowledgedCommandWarnsAndTheLinkGoneClosesWithoutWriting) {
    MitKanaelen({"--refuse-handshake", "103"});
    fenster->M_SchaltkanalMonitorClick();
    ASSERT_TRUE(M().isVisible());
    boxen.clear();
    M().R_P1->click();
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0], Sprache.Uebersetzen("Timeout bei Ausgabe des Profils!"));
    EXPECT_TRUE(M().MonitorTimer->isActive());
    // The link is gone: the monitor closes at its next tick, writes nothing and asks nothing.
    boxen.clear();
    GeraetOnline = false;
    M().MonitorTimerTimer();
    EXPECT_FALSE(M().isVisible());
    EXPECT_TRUE(boxen.empty());
    EXPECT_EQ(Wert(ParMonitormodus), 2);
    Beenden();
}

TEST_F(MonitorFenster, BelowFirmware211TheMinutesAreHiddenAndNotSent) {
    MitKanaelen({"--firmware", "2.10"});
    ASSERT_EQ(Geraeteinfo.Firmwareversion, "2.10");
    fenster->M_SchaltkanalMonitorClick();
    ASSERT_TRUE(M().isVisible());
    Kennzahlzaehler = 0;
    M().B_SchaltenClick();
    ASSERT_TRUE(M().ManuellModus);
    EXPECT_TRUE(Kind<QSpinBox>("E_ZEIT_1")->isHidden());
    EXPECT_TRUE(Kind<QLabel>("L_ZEIT_1")->isHidden());
    Kind<QRadioButton>("R_AUS_1")->click();
    Kind<QSpinBox>("E_ZEIT_1")->setValue(30);
    M().ManuellAusfuehren(M().findChild<QToolButton*>("E_EXEC_1"));
    std::array<TKanalzustand, 250> z{};
    ASSERT_EQ(KanalzustaendeLesen(z, 12), 0);
    EXPECT_EQ(z[0].Zustand & 0xF0, 0x20);
    EXPECT_EQ(z[0].Restminuten, 0);
    Beenden();
}

TEST_F(MonitorFenster, TheNamePanelTellsItsChannelAndAReadPausesThePolling) {
    MitKanaelen();
    fenster->M_SchaltkanalMonitorClick();
    ASSERT_TRUE(M().isVisible());
    boxen.clear();
    QMouseEvent klick(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Kind<QLabel>("P_Verbraucher_5"), &klick);
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0].rfind("Kanal 7\n" + std::string(42, '-') + "\n", 0), 0u);
    EXPECT_EQ(FromQString(Kind<QLabel>("P_Verbraucher_5")->toolTip()),
              FromQString(ToQString(VerbraucherHinweis(MonitorKanalDerZeile(5).Kanal))));

    // The read from the controller stops the polling while it runs and starts it again afterwards.
    bool waehrend = true;
    ModalAnzeigeSetzen([&](QDialog& d) {
        waehrend = M().MonitorTimer->isActive();
        return Modal(d);
    });
    fenster->M_AusKRBlesenClick();
    EXPECT_FALSE(waehrend);
    EXPECT_TRUE(M().MonitorTimer->isActive());
    ModalAnzeigeSetzen([this](QDialog& d) { return Modal(d); });

    // Closing the main window closes the monitor, which sets monitor mode back.
    Einstellungen.autostore = false;
    antworten = {MsgDlgKnopf::No};
    fenster->close();
    EXPECT_TRUE(fenster->SchliessenAngefordert());
    EXPECT_FALSE(M().isVisible());
    EXPECT_EQ(Wert(ParMonitormodus), 0);
    Abbruch = false;
    Beenden();
}

}  // namespace
