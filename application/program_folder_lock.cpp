#include "program_folder_lock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "KRBVAR.h"
#include "codepages.h"
#include "lock_file.h"
#include "program_folder.h"
#include "stop_signals.h"
#include "swtools10_Ergebnis.h"
#include "swtools10.h"
#include "standard_error.h"

namespace {

std::unique_ptr<platform::LockFile> g_lock;
std::atomic<bool> g_wartet{false};

void Melden(const std::string& text) { platform::StandardErrorLine("krbsw: " + text); }

std::string Beendet() {
    return Sprache.Uebersetzen("Der Lauf wurde beendet, w\xE4" "hrend er auf den Programmordner wartete.");
}

// A run stopped while it waits for its program folder has nothing to release: it ends at once.
void BeendenBeiStopp() {
    if (const int signal = stop_signals::Received(); signal != 0) {
        Melden(std::string(stop_signals::Name(signal)) + ": " + Beendet());
        std::_Exit(1);
    }
}

}  // namespace

void ProgramFolderTake() {
    if (g_lock && g_lock->Held()) return;
    g_lock = std::make_unique<platform::LockFile>(platform::ProgramPathWithExtension(".LCK"));
    const std::string ordner = platform::ProgramFolder();
    const int fehler = g_lock->Acquire([&](pid_t inhaber) {
        if (inhaber > 0) {
            Melden(Format(Sprache.Uebersetzen(
                              "Der Programmordner \"%s\" wird vom Lauf mit der Prozess-ID %d benutzt. Dieser Lauf "
                              "wartet, bis er frei ist. L\xE4" "ufe zur gleichen Zeit brauchen je einen eigenen "
                              "Programmordner (KRBSW_HOME)."),
                          ordner, static_cast<int>(inhaber)));
        } else {
            Melden(Format(Sprache.Uebersetzen(
                              "Der Programmordner \"%s\" wird von einem anderen Lauf benutzt. Dieser Lauf wartet, "
                              "bis er frei ist. L\xE4" "ufe zur gleichen Zeit brauchen je einen eigenen "
                              "Programmordner (KRBSW_HOME)."),
                          ordner));
        }
        g_wartet = true;
        // Nothing to release while it waits: a stop signal ends it at once.
        stop_signals::EndAtOnceWith(platform::Windows1252ToUtf8(Beendet()));
        BeendenBeiStopp();
    });
    stop_signals::EndAtOnceWith("");
    // A stop that came before the wait was told ended it too.
    if (fehler == ECANCELED) BeendenBeiStopp();
    // The run that held the folder may have left its result there while this one waited: it is no
    // result of this run, which a kill before its end must not leave behind.
    if (g_wartet) ErgebnisdateiLeeren();
    g_wartet = false;
    if (fehler != 0) {
        Melden(Format(Sprache.Uebersetzen(
                          "Die Sperrdatei \"%s\" kann nicht angelegt oder gesperrt werden (%s). Dieser Lauf benutzt "
                          "den Programmordner ohne Sperre; L\xE4" "ufe zur gleichen Zeit brauchen je einen eigenen "
                          "Programmordner (KRBSW_HOME)."),
                      g_lock->Path(), SystemfehlerText(fehler)));
        g_lock.reset();
    }
}

void ProgramFolderRelease() { g_lock.reset(); }

bool ProgramFolderWaiting() { return g_wartet; }
