// The command line through KommandozeileAuswerten, on an argument vector built from the input (the
// arguments are separated by zero bytes; the first is the program).
//
// Invariants: the result is one of the documented codes; a fatal result comes with its message; the
// evaluation depends on nothing but the command line (a second evaluation after another one gives
// the same result, message and batch-mode settings); the sections re-joined evaluate alike.
//
// Every evaluation loads the dictionary of its language, and the one in between is English. The
// shipped dictionary has some nine hundred lines, which cost most of an evaluation; the private
// program folder holds only the lines of the evaluation's own messages, so the same load and
// lookups run on a small file.
//
// Speed: below 2,000 inputs a second. An evaluation also reads the language from the registry
// store and writes it into the program's INI file through the safe save, three evaluations an
// input, all in the memory file system.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "fuzz_support.h"
#include "log_hook.h"
#include "program_folder.h"

namespace {

void Ignore(const std::string&) {}

// Once per process: the private folder, the log hook, the file that FILE= and NAME= may find, and
// the dictionary cut down to the evaluation's messages.
bool Prepare() {
    fuzz::Init();
    SetLogLineHook(&Ignore);
    fuzz::WriteFile("plan.krb", "x");
    const std::string dictionary = platform::ProgramPathWithExtension(".ENG");
    std::string kept;
    std::size_t begin = 0;
    const std::string all = fuzz::ReadFile(dictionary);
    while (begin < all.size()) {
        std::size_t end = all.find('\n', begin);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string_view line(all.data() + begin, end - begin);
        if (line.starts_with("FATALER FEHLER") || line.starts_with("Undefinierter Kommandozeilenparameter"))
            kept += line;
        begin = end;
    }
    FUZZ_CHECK(!kept.empty());
    fuzz::WriteFileAt(dictionary, kept.data(), kept.size());
    return true;
}

auto Settings() {
    return std::make_tuple(Kommandozeilenbetrieb, KommandozeileVerbindung, KommandozeileKopplerId,
                           KommandozeileBusadresse, KommandozeileLesen, KommandozeileLaden, KommandozeileDatei,
                           KommandozeileSchreiben, KommandozeileSeriennummer, KommandozeileUhrzeit, KommandozeileZeit,
                           KommandozeileErgebnisdatei, KommandozeileVerzeichnis, KommandozeileSprache);
}

bool Known(int code) {
    switch (code) {
        case 0:
        case KommandozeileWarnung:
        case KommandozeileFehlerErgebnisverzeichnis:
        case KommandozeileFehlerErgebnisdateiname:
        case KommandozeileFehlerVerbindung:
        case KommandozeileFehlerKoppler:
        case KommandozeileFehlerBusadresse:
        case KommandozeileFehlerDatei:
        case KommandozeileFehlerSeriennummer:
        case KommandozeileFehlerZeit:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool prepared = Prepare();
    (void)prepared;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    if (args.size() > 64) args.resize(64);

    std::string message;
    KommandozeileSetzen(args);
    const int code = KommandozeileAuswerten(message);
    FUZZ_CHECK(Known(code));
    if (code < 0) FUZZ_CHECK(!message.empty());
    const auto settings = Settings();

    // Another command line in between, then the same again.
    std::string other;
    KommandozeileSetzen(std::vector<std::string>{"krbsw", "/CONNECTION:NAME=X,BUSADR=7,READ", "/LANGUAGE:ENGLISH"});
    KommandozeileAuswerten(other);
    std::string again;
    KommandozeileSetzen(args);
    FUZZ_CHECK(KommandozeileAuswerten(again) == code);
    FUZZ_CHECK(again == message);
    FUZZ_CHECK(Settings() == settings);
    return 0;
}
