// The program krbsw: the configuration program of the KRB7701 time-switch controller, windowed or,
// with a write or a clock job on the command line, as an unattended batch run.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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
#include "reporting_application.h"
#include "message_hook.h"
#include "obj_msgdlg.h"
#include "obj_msgdlg_ui.h"
#include "program_folder_lock.h"
#include "clipboard.h"
#include "component_units.h"
#include "clock.h"
#include "connection_dialogs.h"
#include "objfrmBasis.h"
#include "qt_text.h"
#include "startup_checks.h"
#include "swtools10.h"

namespace {

// The result code of a run that ended in a fault.
constexpr int32_t AbsturzErgebniscode = -99;

// What the crash reporter needs of the program: batch mode, and the result file of a batch run that
// ends in a fault, so that no stale or missing result survives it.
void AbsturzmeldungEinrichten() {
    crash_reporter::SetProgramVersionInfo("System Timer-Konfigurationssoftware", KRBSW_VERSION);
    crash_reporter::BatchModeHandler = [] { return Kommandozeilenbetrieb; };
    crash_reporter::BatchResultWriter = [](const std::string& meldung) {
        // A run still waiting for its program folder leaves the files to the run that holds it.
        if (ProgramFolderWaiting()) return;
        TRESULT ergebnis;
        ergebnis.Start = Ergebnis.Start;
        ergebnis.Ende = platform::LocalNowDateTime();
        ergebnis.Ergebniscode = AbsturzErgebniscode;
        ergebnis.Logdatei = Logdateiname;
        ergebnis.Meldung = "FEHLER: " + meldung;
        ErgebnisdateiSchreiben("", ergebnis);
    };
}

// The active window and control, kept up to date on the GUI thread for the crash reporter, whose
// handling thread may not touch windows. It only tries the lock, so a fault never waits for it.
struct AktiveElemente {
    std::mutex sperre;
    crash_reporter::TActiveControls stand;

    void Merken(QWidget* jetzt) {
        crash_reporter::TActiveControls neu;
        if (jetzt) {
            const QWidget* fenster = jetzt->window();
            const QPoint ecke = jetzt->mapToGlobal(QPoint(0, 0));
            neu.FocusRect = {ecke.x(), ecke.y(), jetzt->width(), jetzt->height()};
            const QRect rahmen = fenster->frameGeometry();
            neu.WindowRect = {rahmen.x(), rahmen.y(), rahmen.width(), rahmen.height()};
            neu.FormClass = fenster->metaObject()->className();
            neu.FormText = FromQString(fenster->windowTitle());
            neu.ControlClass = jetzt->metaObject()->className();
            if (const auto* edit = qobject_cast<const QLineEdit*>(jetzt)) {
                neu.ControlIsPassword = edit->echoMode() != QLineEdit::Normal;
                neu.ControlText = FromQString(edit->text());
            } else {
                neu.ControlText = FromQString(jetzt->accessibleName());
            }
        }
        if (const QScreen* bildschirm = QGuiApplication::primaryScreen()) {
            neu.DisplayMode = std::to_string(bildschirm->size().width()) + " x " +
                              std::to_string(bildschirm->size().height()) + ", " +
                              std::to_string(bildschirm->depth()) + " bit";
        }
        std::lock_guard<std::mutex> lock(sperre);
        stand = std::move(neu);
    }

    crash_reporter::TActiveControls Lesen() {
        std::unique_lock<std::mutex> lock(sperre, std::try_to_lock);
        return lock.owns_lock() ? stand : crash_reporter::TActiveControls{};
    }
};

AktiveElemente& Aktive() {
    static AktiveElemente* aktive = new AktiveElemente;  // lives until the process ends
    return *aktive;
}

// Moves and resizes of the active window move the focused control on the screen.
class FensterBeobachter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if ((ereignis->type() == QEvent::Move || ereignis->type() == QEvent::Resize) && objekt->isWidgetType()) {
            QWidget* fokus = QApplication::focusWidget();
            if (fokus && fokus->window() == objekt) Aktive().Merken(fokus);
        }
        return false;
    }
};

}  // namespace

// Qt's notes of the offscreen platform are no output of a run without a display; only fatal
// messages remain.
void NurFatales(QtMsgType typ, const QMessageLogContext&, const QString& text) {
    if (typ == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int main(int argc, char** argv) {
    {
        std::string unbekannt;
        if (startup::CheckOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), unbekannt) ==
            startup::OptionCheck::Help) {
            std::fputs(startup::kHelpText, stdout);
            return 0;
        }
    }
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
        std::string unbekannt;
        if (startup::CheckOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), unbekannt) ==
            startup::OptionCheck::Unknown) {
            std::fprintf(stderr, "%s\n", startup::UnknownOptionLine(unbekannt).c_str());
            return startup::kExitUsage;
        }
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
            std::fprintf(stderr, "%s\n", startup::NoDisplayLine().c_str());
            components::StopComponentUnits();
            return startup::kExitUsage;
        }
    }
    // The crash reporter's threads start once the run is going to run.
    crash_reporter::ExceptionLogInit(argc, argv);
    AbsturzmeldungEinrichten();
    // The crash reporter's windows on this (the GUI) thread; without a display none are shown.
    if (!ohneAnzeige) crash_reporter::InstallInProcessDialogs();
    Aktive().Merken(nullptr);
    QObject::connect(&app, &QApplication::focusChanged, [](QWidget*, QWidget* jetzt) { Aktive().Merken(jetzt); });
    app.installEventFilter(new FensterBeobachter(&app));
    crash_reporter::ActiveControlsHandler = [] { return Aktive().Lesen(); };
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
