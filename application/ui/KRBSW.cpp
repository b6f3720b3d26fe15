// The program krbsw: the configuration program of the KRB7701 time-switch controller, windowed or,
// with a write or a clock job on the command line, as an unattended batch run.

#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "ECallStack.h"
#include "EDialogs.h"
#include "EHandling.h"
#include "KRBDISK.h"
#include "KRBMAIN.h"
#include "KRBVAR.h"
#include "Konfigurationsdatei.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "log_hook.h"
#include "standard_error.h"
#include "active_controls.h"
#include "reporting_application.h"
#include "message_hook.h"
#include "obj_msgdlg.h"
#include "obj_msgdlg_ui.h"
#include "program_folder.h"
#include "program_folder_lock.h"
#include "clipboard.h"
#include "component_units.h"
#include "clock.h"
#include "connection_dialogs.h"
#include "objfrmBasis.h"
#include "qt_text.h"
#include "startup_checks.h"
#include "stop_signals.h"
#include "swtools10.h"
#include "UVersion.h"

namespace {

// The result code of a run that ended in a fault.
constexpr int32_t AbsturzErgebniscode = -99;

// A batch run by its command line, decided before anything else of the start can fault: until the
// main window evaluates the command line for its run, Kommandozeilenbetrieb does not tell yet.
bool StapellaufVerlangt = false;

// The fault's line of the result file, in the run's language ("FEHLER: %s" translated), made before
// any fault can need it: the fault's handling translates nothing.
std::string Absturzzeile = "FEHLER: %s";

// What the crash reporter needs of the program: batch mode, and the result file of a batch run that
// ends in a fault, so that no stale or missing result survives it.
void AbsturzmeldungEinrichten(int argc, char** argv) {
    // The report names the program as its about box does.
    const uversion::TVersion version;
    std::string beschreibung;
    version.StringLesen("FileDescription", "", beschreibung);
    crash_reporter::SetProgramVersionInfo(beschreibung, uversion::VersionAlsText(version.Produktversion));
    KommandozeileSetzen(argc, argv);
    std::string hinweis;
    KommandozeileAuswerten(hinweis);
    StapellaufVerlangt = Kommandozeilenbetrieb;
    Absturzzeile = Sprache.Uebersetzen("FEHLER: %s");
    crash_reporter::BatchModeHandler = [] { return Kommandozeilenbetrieb || StapellaufVerlangt; };
    crash_reporter::BatchResultWriter = [](const std::string& meldung) {
        // A run still waiting for its program folder leaves the files to the run that holds it.
        if (ProgramFolderWaiting()) return;
        // The fault is one more failure of the run: what the run did and what failed before it stays.
        TRESULT ergebnis = ErgebnisNachFehler(Ergebnis, AbsturzErgebniscode, Format(Absturzzeile, meldung));
        ergebnis.Ende = platform::LocalNowDateTime();
        // A fault before the main window was made: the run started at the fault.
        if (ergebnis.Start <= 0) ergebnis.Start = ergebnis.Ende;
        ergebnis.Logdatei = Logdateiname;
        ErgebnisdateiSchreiben("", ergebnis);
    };
}

// The result code of a run that the system's limits do not let do its work.
constexpr int32_t GrenzeErgebniscode = -98;

// The least a run needs of the system: files open at once (its libraries, the window system's and
// the event loop's pipes, the connection, the log, result and lock files; a run holds some 25 at
// most) and address space (its libraries, the windows' fonts and images, a stack for each thread).
constexpr rlim_t kMindestDateien = 48;
constexpr rlim_t kMindestAdressraumKB = 1024 * 1024;

// A soft limit raised to its hard limit, as far as the system lets; the limit then in force.
rlim_t GrenzeAnheben(int art) {
    rlimit g{};
    if (getrlimit(art, &g) != 0) return RLIM_INFINITY;
    if (g.rlim_cur != g.rlim_max) {
        const rlimit neu{g.rlim_max, g.rlim_max};
        if (setrlimit(art, &neu) == 0) g.rlim_cur = g.rlim_max;
    }
    return g.rlim_cur;
}

// The line that names the limit of the system under which the run cannot do its work; empty when no
// limit stands in its way.
std::string Grenzfehler() {
    if (const rlim_t dateien = GrenzeAnheben(RLIMIT_NOFILE); dateien != RLIM_INFINITY && dateien < kMindestDateien)
        return Format(Tx("FEHLER: Das Programm darf nur %d Dateien zugleich offen halten (ulimit -n %d); es braucht "
                         "mindestens %d!"),
                      static_cast<long long>(dateien), static_cast<long long>(dateien),
                      static_cast<long long>(kMindestDateien));
    if (const rlim_t raum = GrenzeAnheben(RLIMIT_AS); raum != RLIM_INFINITY && raum / 1024 < kMindestAdressraumKB)
        return Format(Tx("FEHLER: Das Programm darf nur %d kB Speicher belegen (ulimit -v %d); es braucht mindestens "
                         "%d kB!"),
                      static_cast<long long>(raum / 1024), static_cast<long long>(raum / 1024),
                      static_cast<long long>(kMindestAdressraumKB));
    return {};
}

// The limits of the system that can keep a thread from being started, as ulimit names them.
std::string ThreadGrenzen() {
    std::string grenzen;
    const auto nennen = [&](int art, const char* name, rlim_t teiler) {
        rlimit g{};
        if (getrlimit(art, &g) != 0 || g.rlim_cur == RLIM_INFINITY) return;
        if (!grenzen.empty()) grenzen += ", ";
        grenzen += Format("ulimit %s %d", name, static_cast<long long>(g.rlim_cur / teiler));
    };
    nennen(RLIMIT_AS, "-v", 1024);
    nennen(RLIMIT_NPROC, "-u", 1);
    nennen(RLIMIT_STACK, "-s", 1024);
    return grenzen.empty() ? Tx("keine Grenze gesetzt") : grenzen;
}

// Ends a batch run that a limit of the system keeps from its work: the line goes to standard error
// and, as the run's failure, into the result file (after what the run did so far).
[[noreturn]] void AnGrenzeBeenden(const std::string& zeile) {
    platform::StandardErrorLine(zeile);
    if (StapellaufVerlangt && !ProgramFolderWaiting()) {
        TRESULT ergebnis = ErgebnisNachFehler(Ergebnis, GrenzeErgebniscode, zeile);
        ergebnis.Ende = platform::LocalNowDateTime();
        if (ergebnis.Start <= 0) ergebnis.Start = ergebnis.Ende;
        ergebnis.Logdatei = Logdateiname;
        ErgebnisdateiSchreiben("", ergebnis);
    }
    // Nothing more runs: the thread that met the limit waits for work that no thread will do.
    std::_Exit(1);
}

// Qt's notes: a run without a display shows none but the fatal ones (they are no output of a batch
// run). A thread Qt could not start ends a batch run: its windows would wait for it for good.
bool g_ohneAnzeige = false;
QtMessageHandler g_qtMeldungen = nullptr;
void QtMeldung(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    if (StapellaufVerlangt && text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        AnGrenzeBeenden(Format(Tx("FEHLER: Das Programm konnte keinen Thread starten (%s)!"), ThreadGrenzen()));
    if (!g_ohneAnzeige) {
        if (g_qtMeldungen) g_qtMeldungen(typ, kontext, text);
        return;
    }
    if (typ == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything that takes time: a stop signal from here on stops the run as the progress
    // window's "Abbrechen" does (a windowed run gives the signals back below).
    stop_signals::Install();
    // A run that writes no result (the summary, a mistyped option) leaves the result file of the run
    // before as it is: an operator asking for the summary erases nothing the night's run left.
    {
        const std::vector<std::string> argumente(argv + std::min(argc, 1), argv + argc);
        std::string unbekannt;
        switch (startup::CheckOptions(argumente, unbekannt, startup::QtOptions::Present)) {
        case startup::OptionCheck::Help:
            std::fputs(startup::kHelpText, stdout);
            return 0;
        case startup::OptionCheck::Unknown:
            platform::StandardErrorLine(startup::UnknownOptionLine(
                platform::ShownNativeName(platform::SystemName::Given(unbekannt.c_str()))));
            return startup::kExitUsage;
        case startup::OptionCheck::Run:
            break;
        }
    }
    // Every other run may write a result: no result of an earlier run is left for this one's,
    // whenever it ends.
    ErgebnisdateiLeeren();
    // Standard error that nobody reads (a closed pipe) ends no run: what is written there is lost.
    std::signal(SIGPIPE, SIG_IGN);
    // The crash reporter next, so that every fault from here on is reported; a batch run that
    // faults writes its result file. An early end takes it down again (at exit).
    crash_reporter::ExceptionLogInit(argc, argv);
    AbsturzmeldungEinrichten(argc, argv);
    // A section of a kind the command line does not know is passed over, as it always was; the one who
    // typed it learns it here, before a run that then fails sends him looking for another cause.
    for (const std::string& abschnitt : KommandozeileUnbekannteAbschnitte(KommandozeileText()))
        platform::StandardErrorLine(
            UnbekannterAbschnittZeile(platform::ShownNativeName(platform::SystemName::Given(abschnitt.c_str()))));
    // Too few files or too little memory for the run: it says so and ends, rather than die or hang
    // half-way.
    if (const std::string grenze = Grenzfehler(); !grenze.empty()) AnGrenzeBeenden(grenze);
    // SIGTERM, SIGHUP and SIGINT stop a batch run; a windowed run ends on them as any program.
    if (!StapellaufVerlangt) stop_signals::Withdraw();
    // A run without a display (a batch run on a server) uses Qt's offscreen platform, unless the
    // caller chose a platform.
    const bool ohneAnzeige = !startup::DisplayAvailable() && !std::getenv("QT_QPA_PLATFORM");
    if (ohneAnzeige) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Nobody sees the windows: where they stood is not worth remembering.
        TfrmBasis::PositionenSpeichern = false;
    }
    g_ohneAnzeige = ohneAnzeige;
    g_qtMeldungen = qInstallMessageHandler(QtMeldung);
    // The application object reports exceptions escaping event handlers and runs the freeze probes.
    crash_reporter::ReportingApplication app(argc, argv);
    {
        // What Qt left of the options it takes for itself: an option it did not take after all.
        std::string unbekannt;
        if (startup::CheckOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), unbekannt) ==
            startup::OptionCheck::Unknown) {
            // The option as the command line gave it, shown in the program's text.
            platform::StandardErrorLine(startup::UnknownOptionLine(
                platform::ShownNativeName(platform::SystemName::Given(unbekannt.c_str()))));
            return startup::kExitUsage;
        }
    }
    if (const std::string ordner = platform::UnusableProgramFolder(); !ordner.empty()) {
        platform::StandardErrorLine(startup::UnusableFolderLine(ordner));
        return startup::kExitUsage;
    }
    Swtools10Initialisieren();
    TxtSpracheInitialisieren();
    components::StartComponentUnits();
    KommandozeileInitialisieren();
    KrbvarInitialisieren();
    KommandozeileSetzen(argc, argv);
    if (ohneAnzeige) {
        // Without a display only a batch run can do its work; a command line with an error still
        // starts, so that its result file tells why.
        std::string meldung;
        if (KommandozeileAuswerten(meldung) >= 0 && !Kommandozeilenbetrieb) {
            platform::StandardErrorLine(startup::NoDisplayLine());
            components::StopComponentUnits();
            return startup::kExitUsage;
        }
    }
    // The crash reporter's windows on this (the GUI) thread; without a display none are shown.
    if (!ohneAnzeige) crash_reporter::InstallInProcessDialogs();
    crash_reporter::TrackActiveControls(app);
    platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    MsgDlgFensterInstallieren();
    MsgDlg.ProtokollSetzen([](const std::string& zeile) { AddLogLine(zeile); });
    platform::SetPlainMessageHook([](const std::string& text) { MsgDlg.Zeigen(text, -1, 0, mbOK); });
    platform::SetClipboardTextHook([](const std::string& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        clipboard->setText(ToQString(text));
        return true;
    });
    InstallConnectionDialogs();
    KRBDISK_SetMessageSink(BibliotheksmeldungZeigen);

    int status = 0;
    {
        std::unique_ptr<TForm1> form = ProgrammStarten();
        if (!Abbruch) {
            // A batch run's windows do not take the keyboard from the window the user works in.
            form->setAttribute(Qt::WA_ShowWithoutActivating, Kommandozeilenbetrieb);
            form->show();
            form->FormShow();
            app.exec();
        }
        form.reset();
        status = ProgrammExitStatus();
    }
    UninstallConnectionDialogs();
    KrbvarBeenden();
    components::StopComponentUnits();
    return status;
}
