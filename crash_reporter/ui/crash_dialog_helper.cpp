// krbsw-crash-dialog: shows the crash reporter's windows for a process whose GUI thread cannot run
// them. It reads the report's file named by its argument and takes one command per line on its
// standard input; answers go to its standard output:
//   ERROR <send><screenshot>  -> UP, then ANSWER <send><screenshot><copy><terminate>
//   REQUEST                   -> UP, then TEXT <hex>
//   MESSAGE <kind> <hex> <hex> -> UP, then DONE
//   QUESTION <hex> <hex>      -> UP, then YES 1|0
//   PROGRESS                  -> UP;  PTEXT <hex>, PPOS <n>, PCLOSE
//   CLIP <hex>                -> CLIPPED 1|0
// It ends at the end of its input. It carries no crash reporter hooks: a fault in it ends only it.
//
// Tests shorten the auto-close tick (KRBSW_CRASH_DIALOG_TICK_MS) and click the error dialog's
// controls once it is up: KRBSW_CRASH_DIALOG_PRESS names them (object names, separated by commas),
// clicked in turn as the mouse clicks them.

#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

#include "file_names.h"
#include "text_file.h"
#include "EDialogs.h"
#include "safe_file.h"
#include "ECore.h"

using namespace crash_reporter;

namespace {

void answer(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The file named on the command line (the system's form of its name), read as every file of the
// program is.
std::string fileText(const char* path) {
    std::string data;
    const std::optional<std::string> name = platform::NameFromNative(platform::SystemName::Given(path));
    if (!name || platform::ReadFileBytes(*name, data, platform::kConfigurationFileLimit) != 0) data.clear();
    return data;
}

// Clicks the named controls of the visible error dialog in turn, each with a mouse press and
// release at its middle, as the window system delivers them.
void pressInTurn(QStringList names) {
    if (names.isEmpty()) return;
    const QString name = names.takeFirst();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != "FL_DIALOG" || !window->isVisible()) continue;
        QWidget* control = window->findChild<QWidget*>(name);
        if (!control || !control->isVisible()) continue;
        const QPointF at = QRectF(control->rect()).center();
        QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonPress, at, control->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonRelease, at, control->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    QTimer::singleShot(50, [names] { pressInTurn(names); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: krbsw-crash-dialog <report file>\n");
        return 2;
    }
    // Read the report before Qt starts: a broken file shows nothing.
    TFaultModuleOptions options("krbsw", false);
    TDialogReport report;
    std::string error;
    if (!DecodeDialogFile(fileText(argv[1]), options, report, error)) {
        std::fprintf(stderr, "krbsw-crash-dialog: %s\n", error.c_str());
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) return 3;
    // Tests shorten the auto-close tick.
    if (const char* tick = std::getenv("KRBSW_CRASH_DIALOG_TICK_MS"); tick && std::atoi(tick) > 0)
        AutoCloseTickMilliseconds = std::atoi(tick);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TQtDialogWindows windows;
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    auto up = [] { answer("UP"); };
    const QStringList presses = QString::fromLocal8Bit(std::getenv("KRBSW_CRASH_DIALOG_PRESS")).split(',', Qt::SkipEmptyParts);
    auto run = [&](const std::string& line) {
        const std::string command = line.substr(0, line.find(' '));
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
        if (command == "ERROR") {
            TErrorDialogAnswer a;
            a.SendChecked = rest.size() > 0 && rest[0] == '1';
            a.ScreenshotChecked = rest.size() > 1 && rest[1] == '1';
            windows.ErrorDialog(options, report,
                                [&] {
                                    up();
                                    QTimer::singleShot(0, [presses] { pressInTurn(presses); });
                                },
                                a);
            answer(std::string("ANSWER ") + (a.SendChecked ? '1' : '0') + (a.ScreenshotChecked ? '1' : '0') +
                   (a.CopyChecked ? '1' : '0') + (a.TerminationRequested ? '1' : '0'));
        } else if (command == "REQUEST") {
            std::string text;
            windows.RequestDialog(options, up, text);
            answer("TEXT " + HexText(text));
        } else if (command == "MESSAGE") {
            const auto blank = rest.find(' ', 2);
            const std::string caption = UnhexText(rest.substr(2, blank == std::string::npos ? 0 : blank - 2));
            const std::string text = blank == std::string::npos ? std::string() : UnhexText(rest.substr(blank + 1));
            windows.MessageBox(caption, text, rest[0] == '1' ? mkError : mkInformation, up);
            answer("DONE");
        } else if (command == "QUESTION") {
            const auto blank = rest.find(' ');
            const std::string caption = UnhexText(rest.substr(0, blank));
            const std::string text = blank == std::string::npos ? std::string() : UnhexText(rest.substr(blank + 1));
            answer(windows.Question(caption, text, up) ? "YES 1" : "YES 0");
        } else if (command == "PROGRESS") {
            windows.OpenProgress(options, up);
        } else if (command == "PTEXT") {
            windows.ProgressText(UnhexText(rest));
        } else if (command == "PPOS") {
            windows.ProgressPosition(std::atoi(rest.c_str()));
        } else if (command == "PCLOSE") {
            windows.CloseProgress();
        } else if (command == "SHOT") {
            // Before its dialog shows: the screen's picture, none where the platform gives none.
            TScreenShotRequest request;
            int active = 0;
            TScreenRect& w = request.WindowRect;
            TScreenRect& f = request.FocusRect;
            char path[4096] = {0};
            char hex[8200] = {0};
            TScreenPicture picture;
            bool taken = false;
            if (std::sscanf(rest.c_str(), "%d %d %d %d %d %d %d %d %d %8199s", &active, &w.Left, &w.Top, &w.Width,
                            &w.Height, &f.Left, &f.Top, &f.Width, &f.Height, hex) == 10) {
                request.ActiveWindowOnly = active != 0;
                const std::string file = UnhexText(hex);
                std::snprintf(path, sizeof path, "%s", file.c_str());
                taken = GrabScreenPicture(request, false, picture) &&
                        platform::WriteFileSafely(path, EncodeScreenPicture(picture)) == 0;
            }
            answer(taken ? "SHOT 1" : "SHOT 0");
        } else if (command == "CLIP") {
            // The clipboard keeps the copy after this process ends: Qt hands it to the desktop's
            // clipboard manager on a normal exit.
            answer(windows.CopyToClipboard(UnhexText(rest)) ? "CLIPPED 1" : "CLIPPED 0");
        }
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        input.setEnabled(false);   // one command at a time, also while a modal window runs
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            run(line);
        }
        input.setEnabled(true);
    });
    return app.exec();
}
