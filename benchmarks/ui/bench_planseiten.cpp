// The week-program and exception-day pages of the main window, offscreen: entering the exception
// page with a full table of 365 ranges (sort and 365 rows of long dates), one overwrite checked
// against the other 364 ranges, and entering the week page with 100 day programs.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QTableWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "Ausnahmeseite.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "Modal.h"
#include "clock.h"
#include "obj_msgdlg.h"

namespace fs = std::filesystem;

namespace {

// Sets the program up once for the three benchmarks: a private copy of the data folder, the
// application, handlers that answer dialogs without a user, and the main window built last on top
// of these.
struct Umgebung {
    Umgebung() {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char vorlage[] = "/tmp/bench_planseiten_XXXXXX";
        ordner = ::mkdtemp(vorlage);
        fs::copy(KRBSW_DATA_DIR, ordner, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ::setenv("KRBSW_HOME", ordner.c_str(), 1);
        ::setenv("KRBSW_REGISTRY", (ordner + "/registry").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", ordner.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication refers to argc and argv for its whole life, so they are static and not
        // locals of the constructor.
        static int argc = 1;
        static char name[] = "krbsw";
        static char* argv[] = {name, nullptr};
        // Created only after QT_QPA_PLATFORM is set, because the constructor picks the platform
        // plugin.
        app = std::make_unique<QApplication>(argc, argv);
        TobjMsgDlg::AntwortgeberSetzen([](const MsgDlgAnfrage& a) { return a.Knoepfe.front(); });
        // Reports a dialog as cancelled without running it; exec() would wait for input that never
        // comes.
        ModalAnzeigeSetzen([](QDialog&) { return int(QDialog::Rejected); });
        TForm1::StartPauseMs = 0;
        TForm1::BeendenPauseMs = 0;
        KommandozeileSetzen({"krbsw", "/LANGUAGE:GERMAN"});
        KommandozeileInitialisieren();
        KrbvarInitialisieren();
        Kommandozeilenbetrieb = false;
        fenster = ProgrammStarten();
        fenster->StartTimer->stop();
    }
    // Widgets must be gone before QApplication, so the window is reset first. The folder goes
    // last, after the program that works in it.
    ~Umgebung() {
        fenster.reset();
        ModalAnzeigeSetzen({});
        TobjMsgDlg::AntwortgeberSetzen({});
        app.reset();
        fs::remove_all(ordner);
    }
    std::string ordner;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TForm1> fenster;
};

// Built at the first call and then shared, so a page or configuration left by one benchmark is
// what the next one finds; each fills in its own data first.
Umgebung& U() {
    static Umgebung u;
    return u;
}

// Day programs 1..n, one operation.
void Tagesprogramme(std::size_t n) {
    KonfigurationLeeren(Konfiguration, true);
    Konfiguration.Schaltvorgaenge.nr(1).Name.set("Morgen");
    Konfiguration.Schaltvorgaenge.Anzahl = 1;
    for (std::size_t t = 1; t <= n; ++t) Konfiguration.Tagesprogramme.nr(t).Name.set("Tagesprogramm " + std::to_string(t));
    Konfiguration.Tagesprogramme.Anzahl = static_cast<uint16_t>(n);
}

// 365 one-day ranges from 2040 on, stored in reverse order so that the page sorts them.
void VolleTabelle() {
    const double erster = static_cast<double>(platform::DaysFromCivil(2040, 1, 1));
    for (std::size_t a = 1; a <= MaxAusnahmetage; ++a) {
        TAusnahmetag& at = Konfiguration.Ausnahmetage.nr(a);
        // Day numbers fall as a rises: with 365 ranges, a = 1 gets 30 December 2040 (offset 364)
        // and a = 365 gets 1 January 2040 (offset 0).
        at.ErsterTag = at.LetzterTag = erster + static_cast<double>(MaxAusnahmetage - a);
        // Gives 0 to 9, which stays within the 10 day programs the callers set up; a = 10 gives 0.
        at.Tagesprogramm = static_cast<uint16_t>(a % 10);
        at.Text.set("Ausnahme " + std::to_string(a));
    }
    Konfiguration.Ausnahmetage.Anzahl = static_cast<uint16_t>(MaxAusnahmetage);
}

void BM_AusnahmeseiteBetreten(benchmark::State& state) {
    TForm1& f = *U().fenster;
    Tagesprogramme(10);
    for (auto _ : state) {
        state.PauseTiming();
        // The grid starts empty, so that every row is written.
        Konfiguration.Ausnahmetage.Anzahl = 0;
        // Shows the table while its count is 0. The table is refilled afterwards in reverse order,
        // as the previous pass left it sorted.
        f.AusnahmenAnzeigen(true);
        VolleTabelle();
        // Leaves the exception page, so that the timed click enters it again.
        f.SeiteZeigen(f.LOGO);
        state.ResumeTiming();
        f.B_AusnahmenClick(f.B_Ausnahmen);
    }
    if (f.SG_Ausnahmen->item(364, 0)->text().isEmpty()) state.SkipWithError("the last row is empty");
}
BENCHMARK(BM_AusnahmeseiteBetreten)->Unit(benchmark::kMillisecond);

void BM_AusnahmeUeberschreiben(benchmark::State& state) {
    TForm1& f = *U().fenster;
    Tagesprogramme(10);
    VolleTabelle();
    f.B_AusnahmenClick(f.B_Ausnahmen);
    int tag = 0;
    for (auto _ : state) {
        // Range 200 moved by a day and back: checked against the other 364 and stored.
        f.SG_Ausnahmen->setCurrentCell(199, 0);
        TAusnahmeseite& s = f.Ausnahmeseite();
        // Counts from 1, whereas the grid row above counts from 0, so 199 and 200 are the same
        // range. It is set directly because selecting the cell that is already current emits no
        // change signal in later passes.
        s.Zeile = 200;
        s.ZeileGewaehlt();
        // Alternates the text so that each pass stores something different: the first pass (tag 0)
        // writes "ungerade", the second "gerade".
        s.Erlaeuterung = (tag++ % 2) != 0 ? "gerade" : "ungerade";
        f.B_ueberschreibenClick();
    }
    // An overwrite must keep the count; a changed count would mean that a range was added or
    // dropped.
    if (Konfiguration.Ausnahmetage.anzahl() != MaxAusnahmetage) state.SkipWithError("the table changed size");
}
BENCHMARK(BM_AusnahmeUeberschreiben)->Unit(benchmark::kMillisecond);

void BM_WochenprogrammseiteBetreten(benchmark::State& state) {
    TForm1& f = *U().fenster;
    Tagesprogramme(100);
    // Gives the seven days the programs 50 to 56, all different and all within the 100 set up
    // above.
    for (std::size_t tag = 0; tag < 7; ++tag) Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[tag] = 50 + tag;
    for (auto _ : state) {
        state.PauseTiming();
        f.SeiteZeigen(f.LOGO);
        state.ResumeTiming();
        f.B_WochenprogrammClick(f.B_Wochenprogramm);
    }
}
BENCHMARK(BM_WochenprogrammseiteBetreten)->Unit(benchmark::kMillisecond);

}  // namespace
