// The program krbsw in the benchmark's process, offscreen: the start-up to the ready main window (and
// the part of it that loads the programmable-parameter description lists), and
// a batch write of a full configuration file into the simulator over loopback (command line, start
// pass, serial-number check, progress window, transfer) with the fixed pauses shortened. Reports the
// frames the simulator received beside the fewest the 56-byte merging rule allows for the batches
// sent.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QDateEdit>
#include <QTableWidget>
#include <QTimeEdit>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Datenuebertragung.h"
#include "KRBCOM.h"
#include "KRBMAIN.h"
#include "KommandozeileAuswerten.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "Kommandozeile.h"
#include "Konfigurationsdatei.h"
#include "Modal.h"
#include "Schaltvorgangsseite.h"
#include "Tagesprogrammseite.h"
#include "clock.h"
#include "Unit_OBJ_Sockel.h"
#include "csv_test_support.h"
#include "../krbsim_child.h"
#include "obj_msgdlg.h"
#include "progress.h"
#include "monitor.h"
#include "Programmierseite.h"
#include "qt_text.h"
#include "Scanbus.h"
#include "form_ParamMonitor.h"
#include <QTreeWidget>
#include "schltinf.h"

namespace fs = std::filesystem;

namespace {

struct Umgebung {
    Umgebung() {
        char vorlage[] = "/tmp/bench_krbsw_XXXXXX";
        ordner = ::mkdtemp(vorlage);
        fs::copy(KRBSW_DATA_DIR, ordner, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ::setenv("KRBSW_HOME", ordner.c_str(), 1);
        ::setenv("KRBSW_REGISTRY", (ordner + "/registry").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", ordner.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "krbsw";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        // Nobody answers: every box takes its first button, every modal window but the progress
        // window is cancelled.
        TobjMsgDlg::AntwortgeberSetzen([](const MsgDlgAnfrage& a) { return a.Knoepfe.front(); });
        ModalAnzeigeSetzen([](QDialog& d) { return qobject_cast<TForm2*>(&d) ? d.exec() : int(QDialog::Rejected); });
        TForm1::StartPauseMs = 0;
        TForm1::BeendenPauseMs = 0;
        TForm2::StartNachMs = 0;
        TForm2::SchliessenNachMs = 0;
        DatenuebertragungVorpauseMs = 0;
        Uebertragungszeiten.TabellenpauseMs = 0;
        Uebertragungszeiten.SperrpauseMs = 0;
        Uebertragungszeiten.BereitpauseMs = 0;
        KRBCOMZeiten.BelegtWartenMs = 0;
        KRBCOMZeiten.KennungWartenMs = 0;
        csv_test::InstallParameters();
    }
    ~Umgebung() {
        ModalAnzeigeSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
        csv_test::RemoveParameters();
        app.reset();
        fs::remove_all(ordner);
    }

    // Starts the program on this command line and runs events until it asks to close or the limit.
    std::unique_ptr<TForm1> Starten(std::vector<std::string> argumente, bool bisGeschlossen) {
        argumente.insert(argumente.begin(), "krbsw");
        KommandozeileSetzen(argumente);
        KommandozeileInitialisieren();
        KrbvarInitialisieren();
        Kommandozeilenbetrieb = false;
        auto fenster = ProgrammStarten();
        fenster->show();
        QElapsedTimer t;
        t.start();
        if (!bisGeschlossen) {
            QCoreApplication::processEvents();
            return fenster;
        }
        while (!fenster->SchliessenAngefordert() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return fenster;
    }

    std::string ordner;
    std::unique_ptr<QApplication> app;
};

Umgebung& Welt() {
    static Umgebung u;
    return u;
}

void BM_StartBisZumFenster(benchmark::State& state) {
    Umgebung& u = Welt();
    for (auto _ : state) {
        auto fenster = u.Starten({}, false);
        state.PauseTiming();
        fenster.reset();
        state.ResumeTiming();
    }
}

// The start-up's share for the programmable-parameter description lists (every "KR*.CSV" description
// file of the program folder).
void BM_Parameterlisten(benchmark::State& state) {
    Umgebung& u = Welt();
    auto fenster = u.Starten({}, false);
    for (auto _ : state) {
        fenster->ParameterlistenFreigeben();
        benchmark::DoNotOptimize(fenster->ParameterlistenLaden());
    }
}

void BM_BatchSchreiben(benchmark::State& state) {
    Umgebung& u = Welt();
    const std::string log = u.ordner + "/sim.log";
    bench_krbsim::Simulator sim(log, {"--controller", "2", "--firmware", "2.18", "--access-code", "3456", "--krp", "5",
                                      "--descdir", u.ordner});
    const std::string con = u.ordner + "/BENCH.CON";
    std::ofstream(con) << "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                       << "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" << sim.port << "\r\nReadWriteTimeout=100\r\n";
    const std::string datei = u.ordner + "/Voll.KRB";
    // Every channel on the one simulated KRP, so the time-master visit after the write finds it.
    auto voll = csv_test::FullRecord();
    for (size_t i = 1; i <= voll->Kanaele.anzahl(); ++i) voll->Kanaele.nr(i).BusAdr = 5;
    if (!KonfigurationsdateiSpeichern(datei, *voll)) {
        state.SkipWithError("the file could not be stored");
        return;
    }
    size_t rahmen = 0;
    uint64_t regel = 0;
    for (auto _ : state) {
        const size_t vorher = bench_krbsim::Anfragezeilen(log).size();
        auto fenster = u.Starten({"/CONNECTION:NAME=" + con + ",BUSADR=2", "/LOAD:FILE=" + datei + ",SERNO=123456,WRITEKRB=YES"},
                                 true);
        state.PauseTiming();
        if (Ergebnis.Ergebniscode < 0) {
            state.SkipWithError(Ergebnis.Meldung.c_str());
            return;
        }
        rahmen += bench_krbsim::Anfragezeilen(log).size() - vorher;
        regel += Sockel ? Sockel->RegelBloecke : 0;
        fenster.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(rahmen) / n;
    state.counters["rule_frames"] = static_cast<double>(regel) / n;
}

// The group page of a configuration at capacity (250 channels, 300 groups of 30 entries): the page
// entered (channel table sorted, grid, group list and first group filled) and the channel grid
// taken over once, as leaving it does.
void BM_GruppenseiteLadenUndUebernehmen(benchmark::State& state) {
    Umgebung& u = Welt();
    auto fenster = u.Starten({}, false);
    fenster->StartTimer->stop();
    auto voll = csv_test::FullRecord();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(&Konfiguration, voll.get(), sizeof Konfiguration);
        GruppeLeeren(GruppenPuffer);
        fenster->SeiteZeigen(fenster->LOGO);
        state.ResumeTiming();
        fenster->B_GruppeClick(fenster->B_Gruppe);
        fenster->SG_KanaeleExit();
    }
    if (Konfiguration.Kanaele.anzahl() != MaxKanaele || Konfiguration.Gruppen.anzahl() != MaxGruppen)
        state.SkipWithError("the page changed the configuration's counts");
}

// The switching-operation and day-program pages of a configuration at capacity (300 groups of 30,
// 300 operations of 20 groups, 100 day programs of 100 operations).
struct VollerSchaltplan {
    VollerSchaltplan() : fenster(Welt().Starten({}, false)), voll(csv_test::FullRecord()) {
        fenster->StartTimer->stop();
        fenster->Timer1->stop();
    }
    void Laden() {
        std::memcpy(&Konfiguration, voll.get(), sizeof Konfiguration);
        SchaltvorgangGeaendert = TagesprogrammGeaendert = false;
        fenster->SeiteZeigen(fenster->LOGO);
    }
    // Shows operation 5, one that switches 20 full groups.
    void VollenSchaltvorgangZeigen() {
        auto& s = fenster->Schaltvorgangsseite();
        fenster->LB_Schaltvorgaenge->setCurrentRow(s.SchaltvorgangListenplatz(5));
    }
    std::unique_ptr<TForm1> fenster;
    std::unique_ptr<TKonfiguration> voll;
};

void BM_SchaltvorgangsseiteLaden(benchmark::State& state) {
    VollerSchaltplan p;
    for (auto _ : state) {
        state.PauseTiming();
        p.Laden();
        state.ResumeTiming();
        p.fenster->B_SchaltvorgangClick(p.fenster->B_Schaltvorgang);
    }
    if (p.fenster->LB_Schaltvorgaenge->count() != static_cast<int>(MaxSchaltvorgaenge))
        state.SkipWithError("the page does not list every operation");
}

void BM_TagesprogrammseiteLaden(benchmark::State& state) {
    VollerSchaltplan p;
    for (auto _ : state) {
        state.PauseTiming();
        p.Laden();
        state.ResumeTiming();
        p.fenster->B_TagesprogrammClick(p.fenster->B_Tagesprogramm);
    }
    if (p.fenster->LB_Schaltvorgaenge_am_Tag->count() != static_cast<int>(TTagesprogramm::MaxSchaltvorgaenge))
        state.SkipWithError("the page does not show the first day program");
}

// An operation stored with a new time: overwrites the selected one (every question takes its first
// button, Yes) and sorts every day program again.
void BM_SchaltvorgangAblegen(benchmark::State& state) {
    VollerSchaltplan p;
    int sekunde = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.Laden();
        p.fenster->B_SchaltvorgangClick(p.fenster->B_Schaltvorgang);
        p.VollenSchaltvorgangZeigen();
        p.fenster->DT_Schaltvorgang->setTime(QTime(0, 0).addSecs(++sekunde % 86400));
        state.ResumeTiming();
        p.fenster->B_SchaltvorgangAblegenClick();
    }
    if (Konfiguration.Schaltvorgaenge.anzahl() != MaxSchaltvorgaenge) state.SkipWithError("the store appended");
}

// The channel window filled for an operation of 20 full groups (600 lines).
void BM_KanalfensterFuellen(benchmark::State& state) {
    VollerSchaltplan p;
    p.Laden();
    p.fenster->B_SchaltvorgangClick(p.fenster->B_Schaltvorgang);
    p.VollenSchaltvorgangZeigen();
    for (auto _ : state) {
        p.fenster->EditorSchaltvorgangKanaeleAnzeigen();
        state.PauseTiming();
        Form5->hide();
        state.ResumeTiming();
    }
    if (Form5->LB_VerbraucherInSchaltvorgang->count() != 5 + 20 * static_cast<int>(TGruppe::MaxEintraege))
        state.SkipWithError("the window does not list every channel");
}

// The exception page entered with 365 ranges: the table sorted and 365 rows of long dates written
// into a grid that starts empty.
void BM_AusnahmeseiteLaden(benchmark::State& state) {
    VollerSchaltplan p;
    for (auto _ : state) {
        state.PauseTiming();
        Konfiguration.Ausnahmetage.Anzahl = 0;
        p.fenster->AusnahmenAnzeigen(true);
        p.Laden();
        state.ResumeTiming();
        p.fenster->B_AusnahmenClick(p.fenster->B_Ausnahmen);
    }
    if (p.fenster->SG_Ausnahmen->item(static_cast<int>(MaxAusnahmetage) - 1, 0)->text().isEmpty())
        state.SkipWithError("the last range has no row");
}

// One range overwritten with dates of its own: checked against the other 364, stored, sorted and shown.
void BM_AusnahmeUeberschreiben(benchmark::State& state) {
    VollerSchaltplan p;
    const double tag = static_cast<double>(platform::DaysFromCivil(2100, 1, 1));
    for (auto _ : state) {
        state.PauseTiming();
        p.Laden();
        p.fenster->B_AusnahmenClick(p.fenster->B_Ausnahmen);
        p.fenster->SG_Ausnahmen->setCurrentCell(199, 0);
        p.fenster->DT_bis->setDate(QDate(2100, 1, 2));
        p.fenster->DT_von->setDate(QDate(2100, 1, 1));
        state.ResumeTiming();
        p.fenster->B_ueberschreibenClick();
    }
    if (Konfiguration.Ausnahmetage.nr(MaxAusnahmetage).ErsterTag.get() != tag)
        state.SkipWithError("the range was not stored");
}

// The week page entered with 100 day programs.
void BM_WochenprogrammseiteLaden(benchmark::State& state) {
    VollerSchaltplan p;
    for (auto _ : state) {
        state.PauseTiming();
        p.Laden();
        state.ResumeTiming();
        p.fenster->B_WochenprogrammClick(p.fenster->B_Wochenprogramm);
    }
    if (p.fenster->LB_Tagesprog2->count() != static_cast<int>(MaxTagesprogramme) + 1)
        state.SkipWithError("the page does not list every day program");
}

// The main window connected to the simulator through a connection file of that name, once the
// controller is identified (or ten seconds passed).
std::unique_ptr<TForm1> Verbunden(Umgebung& u, const bench_krbsim::Simulator& sim, const std::string& name) {
    const std::string con = u.ordner + "/" + name;
    std::ofstream(con) << "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                       << "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" << sim.port << "\r\nReadWriteTimeout=300\r\n";
    auto fenster = u.Starten({"/CONNECTION:NAME=" + con + ",BUSADR=2"}, false);
    QElapsedTimer t;
    t.start();
    while (!GeraetOnline && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return fenster;
}

// One tick of the channel monitor over 250 switching channels: the states read from the simulator
// over loopback and every row updated, with the reading light's pauses at 0.
void BM_MonitorTakt(benchmark::State& state) {
    Umgebung& u = Welt();
    bench_krbsim::Simulator sim(u.ordner + "/monitor.log", {"--controller", "2", "--firmware", "2.18", "--descdir", u.ordner});
    auto fenster = Verbunden(u, sim, "MONITOR.CON");
    static TKanaltabelle tabelle;
    tabelle = TKanaltabelle{};
    for (uint16_t i = 1; i <= MaxKanaele; ++i) {
        tabelle.nr(i).BusAdr = static_cast<uint8_t>(10 + (i - 1) / 4);
        tabelle.nr(i).Kanal = static_cast<uint16_t>((i - 1) % 4 + 1);
        tabelle.nr(i).Name.set("Kanal " + std::to_string(i));
    }
    tabelle.Anzahl.set(MaxKanaele);
    if (!GeraetOnline || KanaeleSchreiben(tabelle, MaxKanaele) != 0) {
        state.SkipWithError("no controller");
        return;
    }
    TF_SchaltKanalMonitor::LeuchteMs = 0;
    TF_SchaltKanalMonitor::LeuchteNachMs = 0;
    // A failed read cancels instead of retrying for ever.
    TobjMsgDlg::AntwortgeberSetzen([](const MsgDlgAnfrage& a) {
        return std::find(a.Knoepfe.begin(), a.Knoepfe.end(), MsgDlgKnopf::Cancel) != a.Knoepfe.end() ? MsgDlgKnopf::Cancel
                                                                                                  : a.Knoepfe.front();
    });
    fenster->M_SchaltkanalMonitorClick();
    TF_SchaltKanalMonitor& monitor = fenster->Monitor();
    if (!monitor.isVisible() || monitor.Zeilenzahl() != static_cast<int>(MaxKanaele)) {
        state.SkipWithError("the monitor did not open");
        return;
    }
    for (auto _ : state) {
        MonitorAktiv = true;
        monitor.MonitorTimerTimer();
        if (!monitor.isVisible()) {
            state.SkipWithError("a read failed");
            return;
        }
    }
    monitor.close();
    fenster.reset();
    TobjMsgDlg::AntwortgeberSetzen([](const MsgDlgAnfrage& a) { return a.Knoepfe.front(); });
}

// One read pass of the parameter monitor over 250 parameter rows (three parameters of each of 84
// KRPs) against the simulator over loopback.
void BM_ParamMonitorDurchgang(benchmark::State& state) {
    Umgebung& u = Welt();
    std::vector<std::string> args = {"--controller", "2", "--firmware", "2.18", "--descdir", u.ordner};
    for (int a = 10; a < 94; ++a) {
        args.push_back("--krp");
        args.push_back(std::to_string(a));
    }
    bench_krbsim::Simulator sim(u.ordner + "/parammonitor.log", args);
    auto fenster = Verbunden(u, sim, "PARAM.CON");
    // The program's own descriptions, not the stand-ins of the other benchmarks.
    fenster->ParameterlistenFreigeben();
    fenster->ParameterlistenLaden();
    KonfigurationLeeren(Konfiguration, true);
    const std::pair<uint16_t, uint16_t> parameter[3] = {{400, 0}, {401, 2}, {402, 4}};
    for (std::size_t i = 1; i <= MaxKanaele; ++i) {
        TKanal& k = Konfiguration.Kanaele.nr(i);
        k.BusAdr = static_cast<uint8_t>(10 + (i - 1) / 3);
        k.KRQNr = KanalartParameter;
        k.Kanal = 5;
        k.Offs = parameter[(i - 1) % 3].second;
        k.CSV_ID = GeraetecodeKRP;
        k.ID = parameter[(i - 1) % 3].first;
        k.Version = 218;
        k.Name.set("Parameter " + std::to_string(i));
    }
    Konfiguration.Kanaele.Anzahl = static_cast<uint16_t>(MaxKanaele);
    GeraetOnline = false;  // no identification reads for the hints
    fenster->M_ParameterMonitorClick();
    TF_ParamMonitor& monitor = fenster->ParamMonitor();
    if (!monitor.isVisible() || monitor.ParamAnzeigen.size() != MaxKanaele ||
        FromQString(monitor.ParamAnzeigen.back()->E_Wert->text()) == Sprache.Uebersetzen("KEIN ZUGRIFF!")) {
        state.SkipWithError("the monitor did not read its rows");
        return;
    }
    for (auto _ : state) monitor.Timer1Timer();
    state.counters["interval_ms"] = monitor.Timer1->interval();
    monitor.close();
    fenster.reset();
}

// Filling the programming page's tree after a device search of 20 slaves (10 KRP, 10 KRQ), the
// search itself excluded: the nodes with their description copies and the tree control.
void BM_ProgrammierbaumFuellen(benchmark::State& state) {
    Umgebung& u = Welt();
    auto fenster = u.Starten({}, false);
    fenster->ParameterlistenFreigeben();
    fenster->ParameterlistenLaden();
    std::vector<TGeraet> geraete;
    for (int i = 0; i < 20; ++i) {
        TGeraet g;
        g.Modell = i < 10 ? "KRP7701" : "KRQ7701";
        g.Name = g.Modell;
        g.Typnummer = i < 10 ? 101 : 201;
        g.BusAdr = static_cast<uint8_t>(10 + i);
        g.Firmware = 218;
        geraete.push_back(g);
    }
    for (auto _ : state) {
        fenster->Programmierseite().GeraeteAnzeigen(geraete);
        fenster->BaumZeigen();
    }
    state.counters["nodes"] = static_cast<double>(fenster->TV_Param->topLevelItemCount());
    fenster.reset();
}

}  // namespace

BENCHMARK(BM_ParamMonitorDurchgang)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProgrammierbaumFuellen)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_AusnahmeseiteLaden)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AusnahmeUeberschreiben)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WochenprogrammseiteLaden)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SchaltvorgangsseiteLaden)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TagesprogrammseiteLaden)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SchaltvorgangAblegen)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_KanalfensterFuellen)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GruppenseiteLadenUndUebernehmen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartBisZumFenster)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Parameterlisten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitorTakt)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BatchSchreiben)->Unit(benchmark::kMillisecond)->Iterations(3);
