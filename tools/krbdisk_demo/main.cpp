// krbdisk_demo: fills a configuration with every table at capacity (demo_konfiguration.h), saves it as
// a .KRB file through KRBDISK4, loads it back into a second record and prints what happened, with the
// figures.
//
//   krbdisk_demo [FILE]     (default: DEMO.KRB in the current folder)

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "KRBDISK.h"
#include "demo_konfiguration.h"

namespace {

// The program's texts are Windows-1252; the terminal shows UTF-8. Umlauts and the other Latin-1
// characters convert directly; line breaks of a message are shown indented.
std::string anzeige(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // A carriage return starts the indented new line; a line feed in the text falls into the
        // branch below and is passed on as it is.
        if (c == '\r') {
            out += "\n    ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes of UTF-8 for a code from 0x80 to 0xFF: 0xFC gives 0xC0 | 3 = 0xC3 here and
            // 0x80 | 0x3C = 0xBC on the next line.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void meldung(int kind, const char* text) {
    static const char* const art[] = {"I/O error", "Warning", "Error"};
    // The range check comes before the lookup, so a kind outside 0 to 2 prints "?" instead of
    // reading past the array.
    std::printf("  library message (%s): %s\n", (kind >= 0 && kind <= 2) ? art[kind] : "?", anzeige(text).c_str());
}

double millisekunden(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string erstes = argc > 1 ? argv[1] : "";
    if (erstes == "--help" || erstes == "-h") {
        std::printf("Usage: krbdisk_demo [FILE]\n"
                    "Fills a configuration to capacity, saves it through KRBDISK4 into FILE (default DEMO.KRB),\n"
                    "loads it back and compares.\n");
        return 0;
    }
    // Any other argument that starts with a dash is taken for a mistyped option, not for a file
    // name. Status 2 marks wrong usage, 1 a failed run.
    if (!erstes.empty() && erstes[0] == '-') {
        std::fprintf(stderr, "krbdisk_demo: unknown option \"%s\"; krbdisk_demo --help shows the usage.\n", erstes.c_str());
        return 2;
    }
    const std::string datei = argc > 1 ? argv[1] : "DEMO.KRB";
    KRBDISK_SetMessageSink(&meldung);

    auto original = std::make_unique<TKonfiguration>();
    DemoKonfigurationFuellen(*original);
    std::printf("Configuration: %zu channels, %zu groups, %zu switching operations, %zu day programs,\n"
                "               %zu week program, %zu exception days (every table at capacity)\n",
                original->Kanaele.anzahl(), original->Gruppen.anzahl(), original->Schaltvorgaenge.anzahl(),
                original->Tagesprogramme.anzahl(), original->Wochenprogramme.anzahl(), original->Ausnahmetage.anzahl());

    auto t0 = std::chrono::steady_clock::now();
    if (!Save_KRB(datei.c_str(), original.get())) {
        std::printf("Saving %s failed.\n", datei.c_str());
        return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    // Zeroed first, because the result of stat() is not looked at: should it fail, the size prints
    // as 0.
    struct stat st {};
    stat(datei.c_str(), &st);
    std::printf("Saved   %s: %lld bytes, header \"%s\", in %.2f ms\n", datei.c_str(), static_cast<long long>(st.st_size),
                original->Versionskopf.str().c_str(), millisekunden(t1 - t0));

    auto geladen = std::make_unique<TKonfiguration>();
    // Gives every byte of the record a known value before the load, since the memcmp() below
    // covers the whole structure, including bytes that the load may not write.
    std::memset(geladen.get(), 0, sizeof(TKonfiguration));
    t0 = std::chrono::steady_clock::now();
    if (!load_KRB(datei.c_str(), geladen.get())) {
        std::printf("Loading %s failed.\n", datei.c_str());
        return 1;
    }
    t1 = std::chrono::steady_clock::now();
    // The reference is the record as it stands after saving, not a copy taken before.
    const bool gleich = std::memcmp(original.get(), geladen.get(), sizeof(TKonfiguration)) == 0;
    std::printf("Loaded  %s back in %.2f ms: %s\n", datei.c_str(), millisekunden(t1 - t0),
                gleich ? "identical to the saved record, byte for byte" : "DIFFERENT from the saved record");
    std::printf("First channel: \"%s\" at bus address %u; last exception day: \"%s\"\n",
                anzeige(geladen->Kanaele.nr(1).Name.str()).c_str(), geladen->Kanaele.nr(1).BusAdr,
                anzeige(geladen->Ausnahmetage.nr(MaxAusnahmetage).Text.str()).c_str());

    std::printf("Loading a file that is no configuration file:\n");
    // The name is made by appending, so DEMO.KRB gives DEMO.KRB.txt and the file just saved stays
    // as it is.
    const std::string fremd = datei + ".txt";
    if (FILE* f = std::fopen(fremd.c_str(), "wb")) {
        std::fputs("no configuration\n", f);
        std::fclose(f);
    }
    // Loads into the record that already holds the first load's data, so comparing it with the
    // original again shows whether the refused load touched it.
    const bool fremdGeladen = load_KRB(fremd.c_str(), geladen.get());
    std::printf("  result: %s, record %s\n", fremdGeladen ? "loaded" : "refused",
                std::memcmp(original.get(), geladen.get(), sizeof(TKonfiguration)) == 0 ? "unchanged" : "CHANGED");
    std::remove(fremd.c_str());
    // Status 0 needs both an identical round trip and a refused foreign file; whether the refused
    // load left the record unchanged is printed but does not enter the status.
    return gleich && !fremdGeladen ? 0 : 1;
}
