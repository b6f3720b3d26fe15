#include "program_folder_lock.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "KRBVAR.h"
#include "codepages.h"
#include "lock_file.h"
#include "program_folder.h"
#include "swtools10.h"

namespace {

std::unique_ptr<platform::LockFile> g_lock;
std::atomic<bool> g_wartet{false};

// One line on standard error. The translated patterns are turned into UTF-8 for the terminal or the
// mail of a scheduled run before the folder names are filled in, which keep their bytes as the file
// system has them.
void Melden(const std::string& text) {
    std::fprintf(stderr, "krbsw: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

void ProgramFolderTake() {
    using platform::Windows1252ToUtf8;
    if (g_lock && g_lock->Held()) return;
    g_lock = std::make_unique<platform::LockFile>(platform::ProgramPathWithExtension(".LCK"));
    const std::string ordner = platform::ProgramFolder();
    const int fehler = g_lock->Acquire([&](pid_t inhaber) {
        if (inhaber > 0) {
            Melden(Format(Windows1252ToUtf8(Sprache.Uebersetzen(
                              "Der Programmordner \"%s\" wird vom Lauf mit der Prozess-ID %d benutzt. Dieser Lauf "
                              "wartet, bis er frei ist. L\xE4" "ufe zur gleichen Zeit brauchen je einen eigenen "
                              "Programmordner (KRBSW_HOME).")),
                          ordner, static_cast<int>(inhaber)));
        } else {
            Melden(Format(Windows1252ToUtf8(Sprache.Uebersetzen(
                              "Der Programmordner \"%s\" wird von einem anderen Lauf benutzt. Dieser Lauf wartet, "
                              "bis er frei ist. L\xE4" "ufe zur gleichen Zeit brauchen je einen eigenen "
                              "Programmordner (KRBSW_HOME).")),
                          ordner));
        }
        g_wartet = true;
    });
    g_wartet = false;
    if (fehler != 0) {
        Melden(Format(Windows1252ToUtf8(Sprache.Uebersetzen(
                          "Die Sperrdatei \"%s\" kann nicht angelegt oder gesperrt werden (%s). Dieser Lauf benutzt "
                          "den Programmordner ohne Sperre; L\xE4" "ufe zur gleichen Zeit brauchen je einen eigenen "
                          "Programmordner (KRBSW_HOME).")),
                      g_lock->Path(), std::strerror(fehler)));
        g_lock.reset();
    }
}

void ProgramFolderRelease() { g_lock.reset(); }

bool ProgramFolderWaiting() { return g_wartet; }
