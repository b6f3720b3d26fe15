// The program on a real X server (an Xvfb of the test's own), where the server's handling of the
// keyboard focus and of input that comes while the program is busy shows what the offscreen platform
// cannot: batch runs beside the window a person works in take neither its keyboard nor its keys, and
// what a person types and clicks at a real pace on a slow link reaches the fields it was meant for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "../communication/sim_connection.h"
#include "KRBCOM.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "Kennzahl.h"
#include "Modal.h"
#include "Monitor.h"
#include "Programmeinstellungen.h"
#include "batch_process.h"
#include "krbsim_process.h"
#include "monitor.h"
#include "obj_msgdlg.h"
#include "obj_msgdlg_ui.h"
#include "program_run.h"
#include "qt_text.h"
#include "test_support.h"
#include "x_display.h"
#include "zeitfeld_test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The test's display, started before the application object so that the windows of the test process
// open on it; none where Xvfb is missing (the tests then skip and say why).
krbsw_test::XServer* g_server = nullptr;

class XAnwendung : public ::testing::Environment {
public:
    void SetUp() override {
        g_server = new krbsw_test::XServer;
        if (g_server->running()) {
            setenv("DISPLAY", g_server->display().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            unsetenv("WAYLAND_DISPLAY");
        }
        static int argc = 1;
        static char name[] = "krbsw_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        delete g_server;
        g_server = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};
::testing::Environment* const kXAnwendung = ::testing::AddGlobalTestEnvironment(new XAnwendung);

#define ANZEIGE_ODER_UEBERSPRINGEN()                                                         \
    do {                                                                                     \
        if (!g_server || !g_server->running()) {                                             \
            GTEST_SKIP() << (g_server ? g_server->whyNot() : std::string("no display"));     \
        }                                                                                    \
    } while (0)

// Waits until the condition holds, at most this long, looking every few milliseconds.
bool WartenAuf(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() >= ende) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Batch runs on the display

// A configuration of one channel, written by the batch runs.
const std::string kDatei = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                           "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n 2 ; Heizung ; 5 ; 0 ; 2 ; "
                           "0 ; 0 ; 0 ; 0 ;\r\n\r\n"
                           "[GRUPPENPARAMETER]\r\n\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n"
                           "[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n";
// The progress window's title (UTF-8, as the server holds it).
const std::string kFortschrittstitel = "Daten\xC3\xBC" "bertragung";

// One batch run of the program of the build on the test's display, in a program folder of its own,
// against a simulator of its own whose answers come late, so that the run's windows stand a while.
class Anzeigelauf {
public:
    Anzeigelauf(const fs::path& basis, const std::string& name, int verzoegerungMs)
        : ordner_(batch_process::Programmordner(basis / name)), ausgabe_(basis / (name + ".out")) {
        sim_ = std::make_unique<krbsw_test::KrbsimProcess>(std::vector<std::string>{
            "--framing", "gateway", "--tcp", "0", "--access-code", "3456", "--controller", "2", "--krp", "5", "--delay",
            std::to_string(verzoegerungMs), "--log", ordner_ + "/sim.log"});
        if (!sim_->ready()) return;
        // The desktop's folder of the run's own, as a session has one.
        fs::create_directories(ordner_ + "/run");
        fs::permissions(ordner_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
        krbsw_test::writeFile(ordner_ + "/SIM.CON", "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                                    "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                                        std::to_string(sim_->port()) + "\r\nReadWriteTimeout=3000\r\n");
        krbsw_test::writeFile(ordner_ + "/Plan.CSV", kDatei);
    }
    bool Bereit() const { return sim_->ready(); }
    // A write of the configuration, or a read with the clock job (both batch runs).
    void Starten(bool schreiben) {
        std::vector<std::string> args{"/CONNECTION:NAME=" + ordner_ + "/SIM.CON,BUSADR=2" + (schreiben ? "" : ",READ"),
                                      "/LANGUAGE:GERMAN"};
        if (schreiben) args.push_back("/LOAD:FILE=" + ordner_ + "/Plan.CSV,SERNO=123456,WRITEKRB=YES");
        else args.push_back("/SETTIME:NOW");
        krbsw_test::ChildSettings e;
        e.arguments = args;
        // A display without a desktop's session bus: the program asks none.
        e.variables = {{"KRBSW_HOME", ordner_}, {"DISPLAY", g_server->display()},
                       {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"XDG_RUNTIME_DIR", ordner_ + "/run"}};
        e.removed = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
        e.out = krbsw_test::ToFile(ausgabe_.string());
        e.err = krbsw_test::ToOutput();
        kind_ = std::make_unique<krbsw_test::ChildProcess>((krbsw_test::buildBinFolder() / "krbsw").string(), e);
    }
    bool Laeuft() { return kind_ && kind_->running(); }
    // The exit status (-1 when the run did not end in time) and the result file's lines.
    int Ende(std::chrono::milliseconds grenze = 120s) {
        const auto status = kind_->wait(grenze);
        zeilen_ = batch_process::Zeilen(batch_process::Lesen(fs::path(ordner_) / "krbsw.ERG"));
        return status.value_or(-1);
    }
    const std::vector<std::string>& Zeilen() const { return zeilen_; }
    std::string Ausgabe() const {
        return batch_process::Lesen(ausgabe_) + batch_process::Lesen(fs::path(ordner_) / "krbsw.LOG");
    }

private:
    std::string ordner_;
    fs::path ausgabe_;
    std::unique_ptr<krbsw_test::KrbsimProcess> sim_;
    std::unique_ptr<krbsw_test::ChildProcess> kind_;
    std::vector<std::string> zeilen_;
};

// Twenty batch runs, writes and reads with the clock job, four at a time, each shown on the display
// while another client holds the keyboard focus and its user goes on typing (Escape, Enter, a blank,
// a letter, Tab): the focus never leaves that client, every key reaches it, and every run ends as it
// would alone.
TEST(AnzeigeBatch, RunsBesideAnotherClientTakeNeitherItsFocusNorItsKeys) {
    ANZEIGE_ODER_UEBERSPRINGEN();
    krbsw_test::XClient person(g_server->display());
    ASSERT_TRUE(person.connected());
    ASSERT_TRUE(person.TakeFocus());
    const uint32_t tasten[] = {krbsw_test::keysym::Escape, krbsw_test::keysym::Return, krbsw_test::keysym::Space,
                               'a', krbsw_test::keysym::Tab, krbsw_test::keysym::KeypadEnter, krbsw_test::keysym::Escape};
    std::vector<uint32_t> getippt;
    krbsw_test::TempDir dir;
    constexpr int kLaeufe = 20, kZugleich = 4;
    for (int runde = 0; runde < kLaeufe / kZugleich; ++runde) {
        std::vector<std::unique_ptr<Anzeigelauf>> laeufe;
        for (int i = 0; i < kZugleich; ++i) {
            const int nr = runde * kZugleich + i;
            laeufe.push_back(std::make_unique<Anzeigelauf>(dir.path(), "lauf" + std::to_string(nr), 40));
            ASSERT_TRUE(laeufe.back()->Bereit());
            laeufe.back()->Starten(nr % 2 == 0);
        }
        const auto einerLaeuft = [&] {
            for (auto& l : laeufe)
                if (l->Laeuft()) return true;
            return false;
        };
        // The keys come while progress windows of the runs are on the screen.
        const bool gezeigt = WartenAuf(
            [&] {
                for (uint32_t w : person.WindowsTitled(kFortschrittstitel))
                    if (person.Mapped(w)) return true;
                return !einerLaeuft();
            },
            120s);
        EXPECT_TRUE(gezeigt);
        for (uint32_t t : tasten) {
            if (!einerLaeuft()) break;
            ASSERT_TRUE(person.Type(t));
            getippt.push_back(t);
            std::this_thread::sleep_for(30ms);
        }
        for (std::size_t i = 0; i < laeufe.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(runde * kZugleich + static_cast<int>(i)));
            Anzeigelauf& lauf = *laeufe[i];
            EXPECT_EQ(lauf.Ende(), 0) << lauf.Ausgabe();
            ASSERT_GE(lauf.Zeilen().size(), 7u) << lauf.Ausgabe();
            EXPECT_EQ(lauf.Zeilen()[6].rfind("OK: ", 0), 0u) << lauf.Zeilen()[6];
        }
        person.Sync();
        person.Poll();
        EXPECT_EQ(person.FocusLost(), 0) << "the focus went to window " << person.Focus();
        if (person.FocusLost() != 0) return;
    }
    // Every key typed reached the client it was typed for.
    EXPECT_TRUE(WartenAuf([&] { person.Poll(); return person.KeysReceived().size() >= getippt.size(); }, 10s));
    EXPECT_EQ(person.KeysReceived(), getippt);
    EXPECT_EQ(person.Focus(), person.OwnWindow());
}

// ---------------------------------------------------------------------------------------------------
// The main window of the test process on the display, typed into through the server

// Waits until the condition holds, at most this long, the windows of the test process running.
bool LaufenBis(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() >= ende) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A place of a widget on the screen.
QPoint AufDemSchirm(const QWidget* w, const QPoint& ort) { return w->mapToGlobal(ort); }
QPoint Mitte(const QWidget* w) { return AufDemSchirm(w, w->rect().center()); }

class AnzeigeFenster : public program_run::Fixture {
protected:
    void SetUp() override {
        ANZEIGE_ODER_UEBERSPRINGEN();
        program_run::ShortPausesAndFreshStart();
        SpracheFuerNaechstenStartSchreiben(0);
        TForm1::UhrSchreibpauseMs = 0;
        TForm1::LeseanzeigeMs = 0;
        // The program's boxes answer by their default; what they said is kept.
        TobjMsgDlg::AntwortgeberSetzen([this](const MsgDlgAnfrage& a) {
            boxen.push_back(a.Text);
            return a.Knoepfe.front();
        });
        // Modal windows (the access-code prompt) are real windows on the display.
        ModalAnzeigeSetzen({});
    }
    void TearDown() override {
        fenster.reset();
        ModalAnzeigeSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
        TForm1::UhrSchreibpauseMs = 1000;
        TForm1::LeseanzeigeMs = 50;
        csv_test::RemoveParameters();
    }
    // The program connected to the simulator, its window shown and holding the keyboard.
    void Oeffnen(std::vector<std::string> simArgs) {
        simArgs.insert(simArgs.end(), {"--log", logs.file("sim.log")});
        Simulator(simArgs);
        fenster = program_run::Run({"/CONNECTION:NAME=" + verbindung}, 3000);
        program_run::IdentificationSettled();
        ASSERT_TRUE(GeraetOnline);
        fenster->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenster.get()));
    }
    // The clock values the controller was given, in the order they were written.
    std::vector<QDateTime> UhrSchreibungen() const {
        std::vector<QDateTime> werte;
        for (const std::vector<uint8_t>& r : sim_connection::LoggedRequests(logs.file("sim.log"))) {
            // A gateway write (command 0x11) of seven bytes to softwire number 6: the clock.
            if (r.size() != 13 + 7 || r[8] != 0x11 || (r[9] << 8 | r[10]) != 6) continue;
            const uint8_t* b = r.data() + 13;
            werte.emplace_back(QDate(2000 + b[6], b[5], b[4]), QTime(b[2], b[1], b[0]));
        }
        return werte;
    }
    std::vector<std::string> boxen;
    krbsw_test::TempDir logs;
};

// The clock page with answers 250 ms late, its one-second read running: twenty times a person clicks
// into the time, types it, clicks into the date, types it, clicks "KRB-Zeit nach Eingabe setzen" and
// types the access code into the prompt that comes, at a real pace (a key every 40 to 160 ms), all
// through the server, whatever the program is waiting for meanwhile. Each time the controller is
// given exactly the date and time typed.
TEST_F(AnzeigeFenster, ClockSetsTypedAtARealPaceOnASlowLinkWriteWhatWasTyped) {
    ASSERT_NO_FATAL_FAILURE(Oeffnen({"--delay", "250"}));
    fenster->M_KRB7701Click();
    ASSERT_TRUE(fenster->Timer1->isActive());
    krbsw_test::XClient person(g_server->display());
    ASSERT_TRUE(person.connected());
    constexpr int kVersuche = 20;
    for (int versuch = 0; versuch < kVersuche; ++versuch) {
        SCOPED_TRACE("try " + std::to_string(versuch));
        const QTime zeit(6, 11 + versuch, 31);
        const QDate datum(2031, 1 + versuch % 12, 1 + versuch);
        const auto takt = std::chrono::milliseconds(40 + 40 * (versuch % 4));
        // The page shows the controller's clock again (no value of the user's), the window has the
        // keyboard.
        ASSERT_TRUE(LaufenBis([&] { return !QApplication::activeModalWidget() && !SteuerungBeschaeftigt() &&
                                           QGuiApplication::focusWindow() == fenster->windowHandle(); },
                              30s));
        Kennzahlzaehler = TForm1::kKennzahlSekunden;
        QLineEdit* zeile = fenster->DT_KRBdate->findChild<QLineEdit*>();
        const int tag = static_cast<int>(zeile->text().indexOf(QLatin1String(", ")) + 3);
        const std::optional<QPoint> inDerZeit = zeitfeld_test::OrtNachZeichen(fenster->DT_KRBZeit, 1);
        const std::optional<QPoint> imDatum = zeitfeld_test::OrtNachZeichen(fenster->DT_KRBdate, tag);
        ASSERT_TRUE(inDerZeit && imDatum);
        const QPoint zeitOrt = AufDemSchirm(fenster->DT_KRBZeit->findChild<QLineEdit*>(), *inDerZeit);
        const QPoint datumOrt = AufDemSchirm(zeile, *imDatum);
        const QPoint knopf = Mitte(fenster->B_UhrSetzen);
        const std::size_t vorher = UhrSchreibungen().size();
        // A prompt that never gets its code is closed after a while, so that a failure ends.
        QTimer notbremse;
        notbremse.setSingleShot(true);
        QObject::connect(&notbremse, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        notbremse.start(60000);
        std::atomic<bool> getippt{false};
        std::thread tippen([&] {
            person.Click(zeitOrt.x(), zeitOrt.y());
            std::this_thread::sleep_for(takt);
            person.TypeText(zeit.toString("HHmmss").toStdString(), takt);
            person.Click(datumOrt.x(), datumOrt.y());
            std::this_thread::sleep_for(takt);
            person.TypeText(datum.toString("ddMMyyyy").toStdString(), takt);
            person.Click(knopf.x(), knopf.y());
            std::this_thread::sleep_for(takt);
            person.TypeText("3456", takt);
            person.Type(krbsw_test::keysym::Return);
            getippt = true;
        });
        const bool geschrieben = LaufenBis([&] { return UhrSchreibungen().size() > vorher; }, 90s);
        tippen.join();
        ASSERT_TRUE(geschrieben) << (boxen.empty() ? std::string() : boxen.back());
        ASSERT_TRUE(getippt);
        EXPECT_EQ(UhrSchreibungen().back(), QDateTime(datum, zeit))
            << FromQString(UhrSchreibungen().back().toString("dd.MM.yyyy HH:mm:ss"));
        EXPECT_EQ(UhrSchreibungen().size(), vorher + 1);
    }
    EXPECT_TRUE(boxen.empty()) << boxen.front();
}

// The channel monitor in manual mode, polling every few milliseconds: a countdown typed into a row
// through the server stays what the field shows while another client takes the keyboard, or a box of
// the program comes and goes, and the polls go on meanwhile; executing the row sends exactly it.
TEST_F(AnzeigeFenster, ACountdownTypedIntoTheMonitorStaysUntilItsRowIsExecuted) {
    TF_SchaltKanalMonitor::AbfrageMs = 30;
    TF_SchaltKanalMonitor::LeuchteMs = 0;
    TF_SchaltKanalMonitor::LeuchteNachMs = 0;
    KRBCOMZeiten.QuittungSekunden = 0.3;
    ASSERT_NO_FATAL_FAILURE(Oeffnen({"--controller", "2", "--krp", "5"}));
    static TKanaltabelle t;
    t = TKanaltabelle{};
    for (uint16_t p = 1; p <= 3; ++p) {
        TKanal& k = t.nr(p);
        k.BusAdr = 5;
        k.Kanal = p;
        k.Name.set(("Kanal " + std::to_string(p)).c_str());
    }
    t.Anzahl.set(3);
    ASSERT_EQ(KanaeleSchreiben(t, 3), 0);
    // The first channel switched by hand before (its row can be switched).
    ASSERT_TRUE(SchaltzustandAusgeben(1, 2, 0));
    // The access code is asked once, answered as the user does.
    ModalAnzeigeSetzen([](QDialog& d) {
        if (auto* p = qobject_cast<TForm4*>(&d)) p->E_Kennzahl->setText("3456");
        return QDialog::Accepted;
    });
    Kennzahlzaehler = TForm1::kKennzahlSekunden;
    fenster->M_SchaltkanalMonitorClick();
    TF_SchaltKanalMonitor& m = fenster->Monitor();
    ASSERT_TRUE(m.isVisible());
    m.B_SchaltenClick();
    ASSERT_TRUE(m.ManuellModus);
    // In front of the main window, with the keyboard.
    m.raise();
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    int abfragen = 0;
    QObject::connect(m.MonitorTimer, &QTimer::timeout, &m, [&] { ++abfragen; });
    krbsw_test::XClient person(g_server->display());
    ASSERT_TRUE(person.connected());
    // A click into a field until it has the keyboard (again, should a click have gone to the row
    // while a poll was reading, as it does where the program drops such clicks); once the field has
    // it, the polls stop.
    const auto HineinKlicken = [&](QWidget* feld) {
        for (int klick = 0; klick < 20 && !feld->hasFocus(); ++klick) {
            person.Click(Mitte(feld).x(), Mitte(feld).y());
            LaufenBis([&] { return feld->hasFocus(); }, 500ms);
        }
        return feld->hasFocus();
    };
    auto* minuten = m.findChild<QSpinBox*>("E_ZEIT_1");
    ASSERT_NE(minuten, nullptr);
    ASSERT_TRUE(minuten->isVisible());
    const struct {
        const char* was;
        std::function<void()> stoeren;
    } faelle[] = {
        {"another client takes the keyboard",
         [&] {
             ASSERT_TRUE(person.TakeFocus());
             ASSERT_TRUE(LaufenBis([&] { return !m.isActiveWindow(); }, 10s));
         }},
        {"a box of the program",
         [&] {
             // A real box, answered once the polls have run three times while it was open.
             TobjMsgDlg::AntwortgeberSetzen({});
             MsgDlgFensterInstallieren();
             const int bis = abfragen + 3;
             QTimer antwort;
             QObject::connect(&antwort, &QTimer::timeout, [&] {
                 auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 if (box != nullptr && abfragen >= bis) box->accept();
             });
             antwort.start(20);
             MsgDlg.Zeigen("Hinweis", mtInformation, 0, mbOK);
             TobjMsgDlg::AnzeigeSetzen({});
         }},
    };
    int minutenWert = 40;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        minutenWert += 5;
        // The field typed into as a person does: clicked, emptied, the digits.
        ASSERT_TRUE(HineinKlicken(minuten));
        person.Type(0xff57);  // End
        for (int i = 0; i < 6; ++i) person.Type(krbsw_test::keysym::BackSpace);
        person.TypeText(std::to_string(minutenWert), 20ms);
        ASSERT_TRUE(LaufenBis([&] { return minuten->value() == minutenWert; }, 10s));
        const int vorher = abfragen;
        fall.stoeren();
        // The polls run again meanwhile; the field keeps what was typed.
        ASSERT_TRUE(LaufenBis([&] { return abfragen >= vorher + 3; }, 30s));
        EXPECT_EQ(minuten->value(), minutenWert);
        // Back into the field.
        ASSERT_TRUE(HineinKlicken(minuten));
        EXPECT_EQ(minuten->value(), minutenWert);
        // Executed: the controller holds that countdown for the channel.
        auto* ein = m.findChild<QRadioButton*>("R_EIN_1");
        person.Click(Mitte(ein).x(), Mitte(ein).y());
        ASSERT_TRUE(LaufenBis([&] { return ein->isChecked(); }, 10s));
        auto* ausfuehren = m.findChild<QToolButton*>("E_EXEC_1");
        person.Click(Mitte(ausfuehren).x(), Mitte(ausfuehren).y());
        std::array<TKanalzustand, 250> z{};
        ASSERT_TRUE(LaufenBis([&] { return KanalzustaendeLesen(z, 3) == 0 && z[0].Restminuten == minutenWert; }, 10s))
            << z[0].Restminuten;
    }
    m.close();
    TF_SchaltKanalMonitor::AbfrageMs = 2000;
    TF_SchaltKanalMonitor::LeuchteMs = 20;
    TF_SchaltKanalMonitor::LeuchteNachMs = 50;
}

}  // namespace
