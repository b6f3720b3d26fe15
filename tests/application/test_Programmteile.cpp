// The parts of the program shell that need no window: the version block and its text, the help
// file's choice, the settings read from the registry, the station name's characters and the text of
// the event-log export.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Ereignisprotokoll.h"
#include "clock.h"
#include "Hilfedatei.h"
#include "KRBEinstellungen.h"
#include "Konfigurationsdatei.h"
#include "KRBVAR.h"
#include "Programmeinstellungen.h"
#include "UVersion.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "registry.h"
#include "swtools10.h"
#include "test_support.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

// Gives a date and time as days since 30 December 1899, with the time of day as a fraction:
// 1.1.1900 12:00:00 gives 2 + 43200/86400 = 2.5. The event-log test passes its export time in this
// form.
double DatumZeitWert(int j, unsigned m, unsigned t, int h, int n, int s) {
    using namespace std::chrono;
    const auto tage = sys_days(year(j) / month(m) / day(t)) - sys_days(year(1899) / December / day(30));
    return tage.count() + (h * 3600 + n * 60 + s) / 86400.0;
}

TEST(Version, TheProgramsBlockAndItsText) {
    uversion::TVersion v;
    EXPECT_TRUE(v.HatVersionsdaten());
    EXPECT_EQ(v.Dateiname, uversion::Programmdatei());
    // Eight hex digits, language first and code page second: 0407 is German, 04E4 is 1252.
    EXPECT_EQ(v.Uebersetzung, "040704E4");
    // The first part is written bare, the others with at least two digits: 3 shows as 03, while
    // the 105 of the next test keeps its three.
    EXPECT_EQ(uversion::VersionAlsText(v.Produktversion), "2.53.03.00");
    EXPECT_EQ(v.Produktversion, v.Dateiversion);
    std::string text;
    v.StringLesen("productname", "", text);  // value names regardless of case
    EXPECT_EQ(text, "KRB-SW");
    v.StringLesen("FileDescription", "", text);
    EXPECT_EQ(text, "Konfigurationssoftware f\xFC" "r KRB7701");
    v.StringLesen("Comments", "keiner", text);
    EXPECT_EQ(text, "keiner");
    ASSERT_TRUE(v.Abfragen("\\StringFileInfo\\040704E4\\ProductName", text));
    EXPECT_EQ(text, "KRB-SW");
    // Abfragen does not fall back to the block's own translation: a path with another one fails.
    EXPECT_FALSE(v.Abfragen("\\StringFileInfo\\040904B0\\ProductName", text));
    EXPECT_FALSE(v.Debug || v.PreRelease || v.Patched || v.PrivateBuild || v.SpecialBuild);

    // Any other file has no version data.
    v.DateiLesen("/bin/sh");
    // The object still held the program's block, so reading a file without version data has to
    // clear the old values. From then on StringLesen gives the default even for a name that had a
    // text before.
    EXPECT_FALSE(v.HatVersionsdaten());
    EXPECT_EQ(v.Produktversion, 0u);
    EXPECT_EQ(uversion::VersionAlsText(v.Produktversion), "0.00.00.00");
    v.StringLesen("ProductName", "vorgabe", text);
    EXPECT_EQ(text, "vorgabe");
    EXPECT_TRUE(v.Uebersetzung.empty());
}

// v takes its data while it is constructed and keeps it: the replacement is withdrawn before the
// first check, yet StringLesen still finds the replaced text. The withdrawal is needed because the
// replacement belongs to no object and would reach later tests.
TEST(Version, AnotherBlockStandIn) {
    uversion::TVersionsblock b;
    const uint16_t teile[4] = {10, 1, 12, 105};
    for (int i = 0; i < 4; ++i) b.Produktversion[i] = teile[i];
    // 0x21 is 0x01 for a debug build plus 0x20 for a special build; 0x02, the prerelease bit,
    // stays clear.
    b.Dateiflags = 0x21;
    // The language sits in the low word and the code page in the high word, so the text form swaps
    // them to 040904B0.
    b.Uebersetzung = 0x04B00409;
    b.Texte = {{"ProductName", "Anders"}};
    uversion::ProgrammVersionsblockErsetzen(b);
    uversion::TVersion v;
    uversion::ProgrammVersionsblockErsetzen(std::nullopt);
    EXPECT_EQ(uversion::VersionAlsText(v.Produktversion), "10.01.12.105");
    EXPECT_EQ(v.Uebersetzung, "040904B0");
    EXPECT_TRUE(v.Debug);
    EXPECT_TRUE(v.SpecialBuild);
    EXPECT_FALSE(v.PreRelease);
    std::string text;
    v.StringLesen("ProductName", "", text);
    EXPECT_EQ(text, "Anders");
}

TEST(Version, FileDateIsTheModificationTime) {
    TempDir dir;
    const std::string datei = dir.file("x");
    krbsw_test::writeFile(datei, std::string("x"));
    const fs::file_time_type zeit = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(datei, zeit);
    const double wert = uversion::DateiAenderungszeit(datei);
    // The tolerance of 1.01 days covers the moment between the two clock readings and an hour's
    // shift between summer and winter time, about 0.042 of a day.
    EXPECT_NEAR(wert, platform::LocalNowDateTime() - 400, 1.01);
    EXPECT_EQ(uversion::DateiAenderungszeit(dir.file("fehlt")), 0);
}

// Help folders and the file chosen from each, in both languages.
TEST(Hilfe, TheFileChosenInEachFolder) {
    struct Fall {
        std::vector<std::string> dateien;
        std::string deutsch, englisch;
    };
    // The file of the language wins, then krb-sw.HLP comes before krb.HLP. Names match regardless
    // of case, and the spelling on the disk is returned, as with KRBSW_eng.hlp. The other
    // language's file is passed over: German gets krb.HLP in the second row. An empty folder still
    // yields a path ending in krbsw.HLP, so a result does not prove that the file exists.
    const Fall faelle[] = {
        {{"krbsw_DEU.HLP", "krbsw_ENG.HLP", "krb-sw.HLP"}, "krbsw_DEU.HLP", "krbsw_ENG.HLP"},
        {{"KRBSW_eng.hlp", "krb.HLP"}, "krb.HLP", "KRBSW_eng.hlp"},
        {{"krb-sw.HLP", "krb.HLP"}, "krb-sw.HLP", "krb-sw.HLP"},
        {{"KRB.hlp"}, "KRB.hlp", "KRB.hlp"},
        {{"krbsw.HLP"}, "krbsw.HLP", "krbsw.HLP"},
        {{}, "krbsw.HLP", "krbsw.HLP"},
    };
    for (const Fall& f : faelle) {
        TempDir dir;
        for (const std::string& d : f.dateien) krbsw_test::writeFile(dir.file(d), std::string("?"));
        const std::string ordner = dir.path().string();
        EXPECT_EQ(HilfedateiSuchen(ordner, "krbsw", 0), ordner + "/" + f.deutsch) << f.deutsch;
        EXPECT_EQ(HilfedateiSuchen(ordner, "krbsw", 1), ordner + "/" + f.englisch) << f.englisch;
    }
    // The shipped pages come first: the contents page of the language, else of the other one.
    {
        // Just the German contents page exists here, and English gets it although krbsw_ENG.HLP
        // lies in the folder: a page in the other language beats a help file in the right one.
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "hilfe" / "DEU");
        krbsw_test::writeFile(dir.file("hilfe/DEU/index.html"), std::string("?"));
        krbsw_test::writeFile(dir.file("krbsw_ENG.HLP"), std::string("?"));
        const std::string ordner = dir.path().string();
        EXPECT_EQ(HilfedateiSuchen(ordner, "krbsw", 0), ordner + "/hilfe/DEU/index.html");
        EXPECT_EQ(HilfedateiSuchen(ordner, "krbsw", 1), ordner + "/hilfe/DEU/index.html");
        EXPECT_EQ(HilfeseiteSuchen(ordner, 1, "Gruppe"), ordner + "/hilfe/DEU/index.html");
        EXPECT_EQ(HilfeseiteSuchen(ordner, 1, "ohne Seite"), ordner + "/hilfe/DEU/index.html");
        // Without pages the result is empty, unlike HilfedateiSuchen, which names a file that is
        // not there.
        EXPECT_EQ(HilfeseiteSuchen(dir.file("leer"), 0, "Gruppe"), "");
    }
    // The program's own: its folder and base name, and the pages shipped with it.
    std::string datei;
    // Both language folders have to lie in the program folder when the test runs; with one
    // missing, the fallback would give the path of the other language.
    HilfedateiErmitteln(1, datei);
    EXPECT_EQ(datei, platform::ProgramFolder() + "/hilfe/ENG/index.html");
    HilfedateiErmitteln(0, datei);
    EXPECT_EQ(datei, platform::ProgramFolder() + "/hilfe/DEU/index.html");
}

TEST(Hilfe, AMissingFileIsNamedInABox) {
    std::vector<std::string> boxen;
    // Stands in for the user: notes the text and presses the first button, so the box must have at
    // least one.
    TobjMsgDlg::AntwortgeberSetzen([&](const MsgDlgAnfrage& a) {
        boxen.push_back(a.Text);
        return a.Knoepfe.front();
    });
    EXPECT_FALSE(HilfeInhaltZeigen("/nirgends/krbsw.HLP"));
    // Taken out before the ASSERT, which can leave the test early while the function still refers
    // to the local boxen.
    TobjMsgDlg::AntwortgeberSetzen({});
    ASSERT_EQ(boxen.size(), 1u);
    EXPECT_EQ(boxen[0], "Die Hilfedatei \"/nirgends/krbsw.HLP\" wurde nicht gefunden!");
}

// Stored states of the registry and the settings read from them.
TEST(Einstellungen, StoredStatesAndTheSettingsRead) {
    struct Fall {
        const char* name;
        std::function<void(platform::Registry&)> speichern;
        std::function<void(const Tconfig&)> pruefen;
    };
    // Each value is judged by itself, and an unusable one gives way to its default: .TXT to .CSV,
    // language 7 to 0, bus address 300 to 2. Addresses 0 and 9 are kept as stored;
    // MasterBusadresseBegrenzen is what limits an address to 1 to 8.
    const Fall faelle[] = {
        {"missing key", nullptr,
         [](const Tconfig& e) {
             EXPECT_EQ(e.krbbusadr, 2);
             EXPECT_TRUE(e.hint && e.storewindowpos && e.autostore && e.busscan);
             EXPECT_EQ(e.language, 0);
             EXPECT_EQ(e.defaultfileformat, ".CSV");
             EXPECT_TRUE(e.lastconnection.empty());
             EXPECT_EQ(e.filename, StandardKonfigurationsdatei());
         }},
        {".TXT", [](platform::Registry& r) { r.WriteString("defaultfileformat", ".TXT"); },
         [](const Tconfig& e) { EXPECT_EQ(e.defaultfileformat, ".CSV"); }},
        {".KRB", [](platform::Registry& r) { r.WriteString("defaultfileformat", ".KRB"); },
         [](const Tconfig& e) { EXPECT_EQ(e.defaultfileformat, ".KRB"); }},
        {"wrong types",
         [](platform::Registry& r) {
             // A value of the wrong type is not converted: the text "5" does not become bus
             // address 5, and "nein" does not switch hint off.
             r.WriteString("krbbusadr", "5");
             r.WriteString("hint", "nein");
             r.WriteInteger("filename", 7);
         },
         [](const Tconfig& e) {
             EXPECT_EQ(e.krbbusadr, 2);
             EXPECT_TRUE(e.hint);
             EXPECT_EQ(e.filename, StandardKonfigurationsdatei());
         }},
        {"bus address 0", [](platform::Registry& r) { r.WriteInteger("krbbusadr", 0); },
         [](const Tconfig& e) { EXPECT_EQ(e.krbbusadr, 0); }},
        {"bus address 9", [](platform::Registry& r) { r.WriteInteger("krbbusadr", 9); },
         [](const Tconfig& e) { EXPECT_EQ(e.krbbusadr, 9); }},
        {"bus address 300", [](platform::Registry& r) { r.WriteInteger("krbbusadr", 300); },
         [](const Tconfig& e) { EXPECT_EQ(e.krbbusadr, 2); }},
        {"language 7", [](platform::Registry& r) { r.WriteInteger("language", 7); },
         [](const Tconfig& e) { EXPECT_EQ(e.language, 0); }},
        {"language 1", [](platform::Registry& r) { r.WriteInteger("language", 1); },
         [](const Tconfig& e) { EXPECT_EQ(e.language, 1); }},
        {"values missing",
         [](platform::Registry& r) {
             r.DeleteValue("busscan");
             r.DeleteValue("lastconnection");
         },
         [](const Tconfig& e) {
             EXPECT_TRUE(e.busscan);
             EXPECT_TRUE(e.lastconnection.empty());
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        platform::Registry reg;
        reg.DeleteKey(EinstellungenSchluessel);
        // An empty speichern skips the preparation, so the start below meets no key at all.
        if (f.speichern) {
            // A complete key as a first start leaves it, then the case's change.
            EinstellungenStarten();
            EinstellungenRegistryFreigeben();
            ASSERT_TRUE(reg.OpenKey(EinstellungenSchluessel, false));
            f.speichern(reg);
            reg.CloseKey();
        }
        // Einstellungen is global and may hold values of an earlier start; once it is cleared, the
        // checks see what the start below puts into it.
        Einstellungen = Tconfig{};
        EinstellungenStarten();
        EinstellungenRegistryFreigeben();
        f.pruefen(Einstellungen);
        // The key exists (created with the defaults when it was missing).
        EXPECT_TRUE(reg.KeyExists(EinstellungenSchluessel));
    }
}

TEST(Einstellungen, TheLanguageOfTheNextStart) {
    platform::Registry reg;
    reg.DeleteKey("\\Software\\TARVO\\krbsw");
    ASSERT_TRUE(SpracheFuerNaechstenStartSchreiben(1));
    EXPECT_TRUE(TTxtSprache::RegistrySpracheEnglisch(false, platform::RegistryRoot::CurrentUser));
    ASSERT_TRUE(SpracheFuerNaechstenStartSchreiben(0));
    EXPECT_FALSE(TTxtSprache::RegistrySpracheEnglisch(false, platform::RegistryRoot::CurrentUser));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\TARVO\\krbsw"));
    // The language is stored as a word, not as the number passed in. value_or turns a missing
    // value into a failed comparison.
    EXPECT_EQ(reg.ReadString("LANGUAGE").value_or(""), "GERMAN");
}

TEST(Stationsname, AllowedCharacters) {
    // The high bytes are the German umlauts and the sharp s in code page 1252. Being a letter is
    // not enough: 0xE9, an accented e, is refused below.
    for (char c : std::string("AZaz09 \xC4\xD6\xDC\xE4\xF6\xFC\xDF!#$%&'()+,-.;=[]_{}~@")) {
        EXPECT_TRUE(StationsnameZeichenErlaubt(c)) << c;
    }
    for (char c : std::string("/:\\*?\"<>|^`\xE9\t")) EXPECT_FALSE(StationsnameZeichenErlaubt(c)) << c;
    EXPECT_TRUE(StationsnameGueltig("Halle \xC4" "st 1"));
    EXPECT_FALSE(StationsnameGueltig("a/b"));
    EXPECT_TRUE(StationsnameGueltig(std::string(25, 'x')));
    EXPECT_FALSE(StationsnameGueltig(std::string(26, 'x')));
    EXPECT_EQ(MasterBusadresseBegrenzen(0), 1);
    EXPECT_EQ(MasterBusadresseBegrenzen(5), 5);
    EXPECT_EQ(MasterBusadresseBegrenzen(9), 8);
}

// Entry times count seconds from 1.1.1980 00:00:00: 1262349045 is 14610 days of 86400 seconds plus
// 45045, which is 12:30:45 on 1.1.2020. The entries go in oldest first and come out newest first.
TEST(Ereignisprotokoll, TheFileText) {
    // 1.1.1980 00:00:10, 2.1.1980 01:00:00, 1.1.2020 12:30:45.
    const std::vector<std::pair<uint32_t, std::string>> eintraege = {
        {10, "Netz ein"}, {86400 + 3600, "Netz aus"}, {1262349045u, "Fehler \xC4"}};
    const double jetzt = DatumZeitWert(2026, 12, 12, 17, 5, 9);
    const std::string text = EreignisprotokollText("Halle 1", jetzt, eintraege);
    const std::string strich(80, '-');
    EXPECT_EQ(text, "Ereignisprotokoll vom 12.12.2026 17:05:09\r\n"
                    "Ger\xE4t: Halle 1\r\n"
                    "\r\n" +
                        strich + "\r\n" +
                        "01.01.2020 12:30:45 : Fehler \xC4\r\n"
                        "02.01.1980 01:00:00 : Netz aus\r\n"
                        "01.01.1980 00:00:10 : Netz ein\r\n" +
                        strich + "\r\n");
    // Slash and colon of the station name become underscores, since the name goes into a file
    // name, where a slash would start a folder.
    EXPECT_EQ(EreignisprotokollDatei("A/B:C"), platform::ProgramFolder() + "/EREIGNISPROTOKOLL A_B_C.TXT");
}

}  // namespace
