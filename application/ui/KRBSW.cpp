// The program krbsw: the configuration program of the KRB7701 time-switch controller, windowed or,
// with a write or a clock job on the command line, as an unattended batch run.

#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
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

}  // namespace

// Qt's notes of the offscreen platform are no output of a run without a display; only fatal
// messages remain.
void NurFatales(QtMsgType typ, const QMessageLogContext&, const QString& text) {
    if (typ == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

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
    // Qt and the crash reporter make folders in the temporary folder by name: only in one the
    // program's own files would take.
    for (const std::string& zeile : startup::KeepOnlyUsableTemporaryFolders()) platform::StandardErrorLine(zeile);
    // Standard error that nobody reads (a closed pipe) ends no run: what is written there is lost.
    std::signal(SIGPIPE, SIG_IGN);
    // The crash reporter next, so that every fault from here on is reported; a batch run that
    // faults writes its result file. An early end takes it down again (at exit).
    crash_reporter::ExceptionLogInit(argc, argv);
    AbsturzmeldungEinrichten(argc, argv);
    // SIGTERM, SIGHUP and SIGINT stop a batch run; a windowed run ends on them as any program.
    if (!StapellaufVerlangt) stop_signals::Withdraw();
    // A run without a display (a batch run on a server) uses Qt's offscreen platform, unless the
    // caller chose a platform.
    const bool ohneAnzeige = !startup::DisplayAvailable() && !std::getenv("QT_QPA_PLATFORM");
    if (ohneAnzeige) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(NurFatales);
        // Nobody sees the windows: where they stood is not worth remembering.
        TfrmBasis::PositionenSpeichern = false;
    }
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
