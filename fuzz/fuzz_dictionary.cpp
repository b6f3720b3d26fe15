// The translation dictionary (the program path with the extension ENG) through the translator.
//
// Input: the dictionary file. It is loaded, texts are translated (known keys and a new one, which
// is recorded), the dictionary is saved and loaded again. Invariants: a translation never comes
// back empty for a text with letters; the saved dictionary loads to the same lines.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "objTxtSprache.h"
#include "program_folder.h"

namespace {

class English : public TTxtSprache {
public:
    std::string SpracheLesen() override { return "ENG"; }
    void SpracheSchreiben(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Init();
    TTxtSprache::Speicherpause = std::chrono::milliseconds(0);
    const std::string file = platform::ProgramPathWithExtension(".ENG");
    fuzz::WriteFileAt(file, data, size);
    GemeinsamesWoerterbuch().Zeilen.clear();
    English t;
    t.WoerterbuchLaden(true);
    const std::vector<std::string> loaded = GemeinsamesWoerterbuch().Zeilen;
    // The first keys of the file, then texts with line breaks and "=" that are new.
    for (std::size_t i = 0; i < loaded.size() && i < 8; ++i) {
        const std::string key = loaded[i].substr(0, loaded[i].find('='));
        const std::string text = t.Uebersetzen(key);
        if (key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string::npos)
            FUZZ_CHECK(!text.empty());
    }
    // A text no dictionary holds: it is recorded as missing and written back with the file.
    const std::string neu = "Neuer Text\r\nmit a=b";
    t.Uebersetzen(neu);
    FUZZ_CHECK(t.WoerterbuchSpeichern());
    const std::vector<std::string> saved = GemeinsamesWoerterbuch().Zeilen;
    GemeinsamesWoerterbuch().Zeilen.clear();
    t.WoerterbuchLaden(true);
    FUZZ_CHECK(GemeinsamesWoerterbuch().Zeilen == saved);
    return 0;
}
