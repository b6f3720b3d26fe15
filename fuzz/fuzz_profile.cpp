// INI/profile files through platform::IniFile and connection files (".CON") through the connection
// parameter kinds that read them.
//
// Input: a mode byte, then the file. Invariants: the connection file's write test (a connection
// object made on the file) leaves it as it was: every byte, the file itself and its modification
// time; writing a section the file does not have and erasing it again gives back the file byte for
// byte; writing one value changes only that value (every other key of every section reads as before,
// the written key reads back what was written); a connection file read once reads again to the same
// parameters.
//
// Speed: below 2,000 inputs a second. The INI file is read afresh for every call, as the program
// does, and the invariant reads every key of every section before and after the write, so an input
// of n keys costs some 2n reads of the whole file (in the memory file system).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "case_fold.h"
#include "fuzz_support.h"
#include "inifile.h"
#include "obj_Verbindung.h"
#include "obj_Param_COMSERVER.h"
#include "obj_Param_ETHERNET.h"
#include "obj_Param_RAS.h"
#include "obj_Param_RS232.h"
#include "obj_Param_TAPI.h"
#include "text_file.h"

namespace {

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// Section and key names compare without regard to case, accented capitals of the code page included,
// and the first one wins: one entry per folded name.
std::string Fold(const std::string& s) { return platform::FoldedCase1252(s); }

Values AllValues(const platform::IniFile& ini) {
    Values v;
    for (const std::string& s : ini.ReadSections())
        for (const std::string& k : ini.ReadSection(s)) v.emplace(std::make_pair(Fold(s), Fold(k)), ini.ReadString(s, k, "\x01"));
    return v;
}

void Profile(const std::string& path, fuzz::Reader& choice) {
    platform::IniFile ini(path);
    const Values before = AllValues(ini);
    for (const std::string& s : ini.ReadSections()) ini.ReadSectionValues(s);
    ini.ReadInteger("KRBSW", "LANGUAGE", 0);
    ini.ReadBool("KRKOM-CONFIGURATION", "Connectiontype", false);

    // The write test of a connection file leaves it as it was, whatever sections it holds ([TEST]
    // among them): the same bytes in the same file with the same time.
    {
        std::string vorher, nachher;
        platform::ReadFileBytes(path, vorher);
        struct stat st0 {}, st1 {};
        ::stat(path.c_str(), &st0);
        { TVerbindung verbindung(path, nullptr, nullptr, nullptr); }
        platform::ReadFileBytes(path, nachher);
        ::stat(path.c_str(), &st1);
        FUZZ_CHECK(nachher == vorher);
        FUZZ_CHECK(st1.st_ino == st0.st_ino && st1.st_mtim.tv_sec == st0.st_mtim.tv_sec &&
                   st1.st_mtim.tv_nsec == st0.st_mtim.tv_nsec);
    }

    // A section the file does not have, written and erased again, gives back the file.
    {
        std::string neu = "NEU";
        for (int n = 1; ini.SectionExists(neu); ++n) neu = "NEU" + std::to_string(n);
        std::string vorher, nachher;
        platform::ReadFileBytes(path, vorher);
        if (ini.WriteInteger(neu, "Wert", 5555) == 0 && ini.EraseSection(neu) == 0) {
            platform::ReadFileBytes(path, nachher);
            FUZZ_CHECK(nachher == vorher);
        }
    }

    // The key to write: one of the file's keys, or a new one.
    std::string section = "NEU", key = "Schluessel";
    const unsigned pick = choice.byte();
    if (!before.empty() && pick < 200) {
        auto it = before.begin();
        std::advance(it, pick % before.size());
        section = it->first.first;
        key = it->first.second;
    }
    const std::string value = "Wert " + std::to_string(pick);
    if (ini.WriteString(section, key, value) != 0) {
        FUZZ_CHECK(AllValues(ini) == before);
        return;
    }
    FUZZ_CHECK(ini.ReadString(section, key, "") == value);
    Values expected = before;
    expected[{Fold(section), Fold(key)}] = value;
    Values after = AllValues(ini);
    FUZZ_CHECK(after == expected);
}

struct Read {
    int32_t open, close, answer;
    uint8_t coupler;
    TGeraetetyp type;
    std::string description, opening;
    bool operator==(const Read&) const = default;
};

template <class Kind>
std::optional<Read> Connection(const std::string& path) {
    platform::IniFile ini(path);
    try {
        Kind p(ini);
        return Read{p.OpenTimeout(), p.DisconnectTimeout(), p.ReadWriteTimeout(), p.KopplerId,
                    p.Geraetetyp, p.Beschreibung(), p.OeffnungsText()};
    } catch (const EVerbindungsParamFehler&) {
        return std::nullopt;
    }
}

template <class Kind>
void ConnectionTwice(const std::string& path) {
    const auto first = Connection<Kind>(path);
    if (!first) return;
    const auto second = Connection<Kind>(path);
    FUZZ_CHECK(second && *second == *first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const uint8_t mode = in.byte();
    const uint8_t pick = in.byte();
    const std::string path = fuzz::WriteFile("FUZZ.CON", in.rest());
    uint8_t bytes[1] = {pick};
    fuzz::Reader choice(bytes, 1);
    switch (mode % 6) {
        case 0: Profile(path, choice); break;
        case 1: ConnectionTwice<TParam_RS232>(path); break;
        case 2: ConnectionTwice<TParam_ETHERNET>(path); break;
        case 3: ConnectionTwice<TParam_COMSERVER>(path); break;
        case 4: ConnectionTwice<TParam_TAPI>(path); break;
        default: ConnectionTwice<TParam_RAS>(path); break;
    }
    return 0;
}
