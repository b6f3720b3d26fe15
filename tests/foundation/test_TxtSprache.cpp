#include <gtest/gtest.h>

#include <filesystem>

#include "obj_inifiles.h"
#include "objTxtSprache.h"
#include "text_file.h"
#include "test_support.h"

using platform::Registry;
using platform::RegistryRoot;

namespace {

std::string inhalt(const std::string& pfad) {
    const auto bytes = krbsw_test::readFile(pfad);
    return {bytes.begin(), bytes.end()};
}

// Each test gets its own program folder, registry and locale, and an empty shared dictionary.
class Uebersetzung : public ::testing::Test {
protected:
    krbsw_test::TempDir dir;
    krbsw_test::ScopedEnv home{"KRBSW_HOME", dir.path().string()};
    krbsw_test::ScopedEnv registry{"KRBSW_REGISTRY", dir.file("registry")};
    krbsw_test::ScopedEnv lcAll{"LC_ALL", ""}, lcMessages{"LC_MESSAGES", ""}, lang{"LANG", "de_DE.UTF-8"};

    void SetUp() override {
        TxtSpracheInitialisieren();
        std::filesystem::remove(dir.file("krbsw.INI"));
        TTxtSprache::Speicherpause = std::chrono::milliseconds(1);
        TIni_file::Wiederholpause = std::chrono::milliseconds(1);
    }
    std::vector<std::string>& liste() { return GemeinsamesWoerterbuch().Zeilen; }
    void sprachwert(RegistryRoot root, const std::string& name, const std::string& wert) {
        Registry reg(root);
        ASSERT_TRUE(reg.OpenKey("\\Software\\TARVO\\" + name, true));
        ASSERT_EQ(reg.WriteString("LANGUAGE", wert), 0);
    }
};

TEST_F(Uebersetzung, UntranslatedTextsAreRecordedWithEscapes) {
    TTxtSprache s;
    EXPECT_EQ(s.Uebersetzen("Verbindung"), "Verbindung");
    EXPECT_EQ(s.Uebersetzen("Zeile eins\n\rZeile zwei"), "Zeile eins\r\nZeile zwei");
    EXPECT_EQ(s.Uebersetzen("a\rb\nc"), "a\r\nb\r\nc");
    EXPECT_EQ(s.Uebersetzen("Wert = 5\r\nneu"), "Wert = 5\r\nneu");
    EXPECT_EQ(liste(), (std::vector<std::string>{
                           "Verbindung=Verbindung",
                           "Zeile eins:CRLF:Zeile zwei=Zeile eins:CRLF:Zeile zwei",
                           "a:CRLF:b:CRLF:c=a:CRLF:b:CRLF:c",
                           "Wert :_EQUAL_: 5:CRLF:neu=Wert = 5:CRLF:neu",
                       }));
    // The recorded text is its own translation from now on; nothing is recorded twice.
    EXPECT_EQ(s.Uebersetzen("Verbindung"), "Verbindung");
    EXPECT_EQ(liste().size(), 4u);
}

TEST_F(Uebersetzung, TextsWithoutLettersOrCommentsAreNeverRecorded) {
    TTxtSprache s;
    EXPECT_EQ(s.Uebersetzen("  // Kommentar"), "  // Kommentar");
    EXPECT_EQ(s.Uebersetzen("//a\nb"), "//a\nb");  // unchanged, line breaks included
    EXPECT_EQ(s.Uebersetzen("12:30 - 5%\n"), "12:30 - 5%\r\n");
    EXPECT_EQ(s.Uebersetzen(""), "");
    EXPECT_TRUE(liste().empty());
    EXPECT_EQ(s.Uebersetzen("\xDC"), "\xDC");  // an umlaut is a letter
    EXPECT_EQ(liste().size(), 1u);
}

TEST_F(Uebersetzung, DictionaryLinesGiveTranslations) {
    liste() = {"Kein Wert", "Verbindung=Connection", "a:_EQUAL_:b=x=y", "Leer=", "Zwei:CRLF:Zeilen=Two:CRLF:lines",
               "verbindung=wrong case"};
    TTxtSprache s;
    EXPECT_EQ(s.Uebersetzen("Verbindung"), "Connection");
    EXPECT_EQ(s.Uebersetzen("a=b"), "x=y");
    EXPECT_EQ(s.Uebersetzen("Zwei\nZeilen"), "Two\r\nlines");
    EXPECT_EQ(s.Uebersetzen("Kein Wert"), "Kein Wert");
    // A key with an empty value is filled with the German text in its place.
    EXPECT_EQ(s.Uebersetzen("Leer"), "Leer");
    EXPECT_EQ(liste()[3], "Leer=Leer");
    EXPECT_EQ(liste().back(), "Kein Wert=Kein Wert");
}

TEST_F(Uebersetzung, TheTestSwitchNotesTheFirstMissOfEachKey) {
    liste() = {"Verbindung=Connection", "Leer="};
    TTxtSprache s;
    s.Uebersetzen("Fehlt");  // before the switch: not noted
    TTxtSprache::FehlendeAufzeichnen(true);
    s.Uebersetzen("Verbindung");
    s.Uebersetzen("Zeile\nmit a=b");
    s.Uebersetzen("Zeile\nmit a=b");  // found now: recorded by the first miss
    s.Uebersetzen("Leer");
    s.Uebersetzen("Fehlt");          // recorded before the switch: found
    s.Uebersetzen("12:30");          // no letters: never a miss
    liste() = {"Verbindung=Connection"};  // a forced load drops the recorded texts ...
    s.Uebersetzen("Leer");                // ... and the next miss is not noted twice
    EXPECT_EQ(TTxtSprache::FehlendeSchluessel(), (std::vector<std::string>{"Zeile:CRLF:mit a:_EQUAL_:b", "Leer"}));
    TTxtSprache::FehlendeAufzeichnen(false);
    EXPECT_TRUE(TTxtSprache::FehlendeSchluessel().empty());
    s.Uebersetzen("Noch einer");
    EXPECT_TRUE(TTxtSprache::FehlendeSchluessel().empty());
}

TEST_F(Uebersetzung, StringListOperations) {
    TMyStringList l;
    l.Zeilen = {"ohne", "a=1", "a=2", "b=x=y"};
    EXPECT_EQ(l.SchluesselSuchen("a"), 1);
    EXPECT_EQ(l.SchluesselSuchen("ohne"), -1);
    EXPECT_EQ(l.WertLesen("b"), "x=y");
    EXPECT_EQ(l.WertLesen("c"), "");
    l.WertSetzen("a", "neu");
    l.WertSetzen("c", "3");
    l.WertSetzen("b", "");
    EXPECT_EQ(l.Zeilen, (std::vector<std::string>{"ohne", "a=neu", "a=2", "c=3"}));
}

TEST_F(Uebersetzung, LoadAndSaveFollowTheLanguageOfTheIniFile) {
    krbsw_test::writeFile(dir.file("krbsw.INI"), std::string("[krbsw]\r\nLANGUAGE=ENG\r\n"));
    krbsw_test::writeFile(dir.file("krbsw.ENG"), std::string("Datei=File\nSchlie\xDF" "en=Close\r\n"));
    TTxtSprache s;
    EXPECT_TRUE(s.IstFremdsprache());
    s.WoerterbuchLaden(false);
    EXPECT_EQ(s.Uebersetzen("Datei"), "File");
    EXPECT_EQ(s.Uebersetzen("Neu"), "Neu");
    // Without force a filled list stays; with force it is replaced.
    krbsw_test::writeFile(dir.file("krbsw.ENG"), std::string("Datei=Data\r\n"));
    s.WoerterbuchLaden(false);
    EXPECT_EQ(s.Uebersetzen("Datei"), "File");
    s.WoerterbuchLaden(true);
    EXPECT_EQ(s.Uebersetzen("Datei"), "Data");
    EXPECT_EQ(s.Uebersetzen("Neu"), "Neu");
    EXPECT_TRUE(s.WoerterbuchSpeichern());
    EXPECT_EQ(inhalt(dir.file("krbsw.ENG")), "Datei=Data\r\nNeu=Neu\r\n");
    // A missing dictionary empties the list.
    std::filesystem::remove(dir.file("krbsw.ENG"));
    s.WoerterbuchLaden(false);
    EXPECT_TRUE(liste().empty());
}

// A dictionary as an editor saves it with a UTF-8 byte-order mark: the mark is no part of the first
// key, so its first line translates like any other and is not recorded a second time.
TEST_F(Uebersetzung, DictionaryWithAByteOrderMark) {
    krbsw_test::writeFile(dir.file("krbsw.INI"), std::string("[krbsw]\r\nLANGUAGE=ENG\r\n"));
    // One mark, and one put there twice: neither is a line of the dictionary, and the saved file
    // loads to the same lines.
    for (const std::string marke : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
        krbsw_test::writeFile(dir.file("krbsw.ENG"), marke + "Datei=File\nNeu=New\n");
        GemeinsamesWoerterbuch().Zeilen.clear();
        TTxtSprache s;
        s.WoerterbuchLaden(true);
        EXPECT_EQ(s.Uebersetzen("Datei"), "File");
        EXPECT_EQ(s.Uebersetzen("Neu"), "New");
        EXPECT_TRUE(s.WoerterbuchSpeichern());
        EXPECT_EQ(inhalt(dir.file("krbsw.ENG")), "Datei=File\r\nNeu=New\r\n") << marke.size();
    }
}

TEST_F(Uebersetzung, SaveWithoutLoadKeepsTheDictionary) {
    krbsw_test::writeFile(dir.file("krbsw.DEU"), std::string("Alt=Alt\r\n"));
    TTxtSprache s;
    EXPECT_TRUE(s.WoerterbuchSpeichern());
    EXPECT_EQ(inhalt(dir.file("krbsw.DEU")), "Alt=Alt\r\n");
    s.Uebersetzen("Neu");
    s.Uebersetzen("Alt");
    EXPECT_TRUE(s.WoerterbuchSpeichern());
    EXPECT_EQ(inhalt(dir.file("krbsw.DEU")), "Alt=Alt\r\nNeu=Neu\r\n");
}

TEST_F(Uebersetzung, FailedSaveIsReportedAndLeavesNoPartialFile) {
    TTxtSprache s;
    s.WoerterbuchLaden(true);
    s.Uebersetzen("Text");
    std::filesystem::create_directory(dir.file("krbsw.DEU"));
    EXPECT_FALSE(s.WoerterbuchSpeichern());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("krbsw.DEU")));
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".krbsw"), std::string::npos) << e.path();
}

TEST_F(Uebersetzung, IniLanguageEntry) {
    TTxtSprache s;
    EXPECT_EQ(s.SpracheLesen(), "DEU");
    EXPECT_EQ(inhalt(dir.file("krbsw.INI")), "[krbsw]\r\nLANGUAGE=DEU\r\n");
    s.SpracheSchreiben(1);
    EXPECT_EQ(s.SpracheLesen(), "ENG");
    s.SpracheSchreiben(7);
    EXPECT_EQ(s.SpracheLesen(), "ENG");
    EXPECT_EQ(TTxtSprache::Woerterbuchdatei("ENGLISCH"), dir.file("krbsw.ENG"));
    // A write-protected INI file keeps its entry.
    std::filesystem::permissions(dir.file("krbsw.INI"), std::filesystem::perms::owner_read);
    s.SpracheSchreiben(0);
    EXPECT_EQ(s.SpracheLesen(), "ENG");
}

TEST_F(Uebersetzung, FailingIniWriteIsReportedAfterThreeAttempts) {
    std::filesystem::create_directory(dir.file("krbsw.INI"));
    TTxtSprache s;
    try {
        s.SpracheSchreiben(1);
        FAIL() << "no error";
    } catch (const EIniSchreibfehler& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Fehler in " + dir.file("krbsw") + "!\n\r", 0), 0u) << text;
        EXPECT_NE(text.find("! Wert \"LANGUAGE=ENG\" in Section [krbsw]:\n\r"), std::string::npos) << text;
        EXPECT_NE(text.find(" (Fehlercode " + std::to_string(EISDIR) + ")"), std::string::npos) << text;
    }
    // Reading still works and gives the default.
    EXPECT_EQ(s.SpracheLesen(), "DEU");
}

TEST_F(Uebersetzung, LanguageChainAcrossRootsAndSystemLanguage) {
    using R = RegistryRoot;
    EXPECT_FALSE(TTxtSprache::RegistrySpracheEnglisch(true, R::CurrentUser));  // nothing: the system, German
    {
        krbsw_test::ScopedEnv en("LANG", "en_US.UTF-8");
        EXPECT_TRUE(TTxtSprache::RegistrySpracheEnglisch(true, R::CurrentUser));
        // An unknown word gives the system language.
        sprachwert(R::CurrentUser, "TARVONET", "FRENCH");
        EXPECT_TRUE(TTxtSprache::RegistrySpracheEnglisch(true, R::CurrentUser));
    }
    // Blanks and case do not matter.
    sprachwert(R::CurrentUser, "TARVONET", "  english ");
    EXPECT_TRUE(TTxtSprache::RegistrySpracheEnglisch(true, R::CurrentUser));
    // The program's own key falls back to the network key of the same root when it is missing.
    EXPECT_EQ(TTxtSprache::RegistrySpracheLesen(R::CurrentUser, "krbsw"), "ENGLISH");
    // An empty value in the current user's key: the local machine decides.
    sprachwert(R::CurrentUser, "krbsw", "");
    EXPECT_FALSE(TTxtSprache::RegistrySpracheEnglisch(false, R::CurrentUser));  // machine: nothing -> German
    sprachwert(R::LocalMachine, "TARVONET", "ENGLISH");
    EXPECT_TRUE(TTxtSprache::RegistrySpracheEnglisch(false, R::CurrentUser));
    sprachwert(R::CurrentUser, "krbsw", "German");
    EXPECT_FALSE(TTxtSprache::RegistrySpracheEnglisch(false, R::CurrentUser));
    // A value that is not a text cannot be read: the network key is asked instead.
    {
        Registry reg(R::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\Software\\TARVO\\krbsw", false));
        ASSERT_EQ(reg.WriteInteger("LANGUAGE", 1), 0);
    }
    EXPECT_EQ(TTxtSprache::RegistrySpracheLesen(R::CurrentUser, "krbsw"), "ENGLISH");
}

TEST_F(Uebersetzung, StartUpWritesTheNetworkLanguage) {
    sprachwert(RegistryRoot::CurrentUser, "TARVONET", "ENGLISH");
    liste() = {"x=y"};
    TxtSpracheInitialisieren();
    EXPECT_TRUE(liste().empty());
    EXPECT_EQ(TTxtSprache().SpracheLesen(), "ENG");
    sprachwert(RegistryRoot::CurrentUser, "TARVONET", "GERMAN");
    TxtSpracheInitialisieren();
    EXPECT_EQ(TTxtSprache().SpracheLesen(), "DEU");
}

}  // namespace

namespace {

// The shipped English dictionary: well-formed, and complete for the texts translated so far.
TEST_F(Uebersetzung, ShippedEnglishDictionaryIsComplete) {
    const std::string quelle = std::string(KRBSW_SOURCE_DIR) + "/data/krbsw.ENG";
    std::filesystem::copy_file(quelle, dir.file("krbsw.ENG"));
    const std::string text = inhalt(dir.file("krbsw.ENG"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    TMyStringList pruefung;
    pruefung.Zeilen = platform::SplitTextLines(text);
    for (std::size_t i = 0; i < pruefung.Zeilen.size(); ++i) {
        const std::string& z = pruefung.Zeilen[i];
        const auto gleich = z.find('=');
        ASSERT_NE(gleich, std::string::npos) << z;
        EXPECT_GT(z.size(), gleich + 1) << z;
        EXPECT_EQ(pruefung.SchluesselSuchen(z.substr(0, gleich)), static_cast<int>(i)) << "twice: " << z;
    }

    TTxtSprache s;
    s.SpracheSchreiben(1);
    s.WoerterbuchLaden(true);
    const auto vorher = GemeinsamesWoerterbuch().Zeilen;
    for (const char* deutsch : {"Warnung", "Fehler", "Information", "Best\xE4tigen", "Sonntag", "Montag", "Dienstag",
                                "Mittwoch", "Donnerstag", "Freitag", "Samstag", "_Keine Schalthandlungen_"})
        s.Uebersetzen(deutsch);
    EXPECT_EQ(GemeinsamesWoerterbuch().Zeilen, vorher);
    EXPECT_EQ(s.Uebersetzen("Best\xE4tigen"), "Confirm");
}

}  // namespace

namespace {

// Operating-system errors in the program's language, whatever the machine's locale.
TEST_F(Uebersetzung, SystemErrorsInTheProgramsLanguage) {
    krbsw_test::ScopedEnv c{"LC_ALL", "C"};
    EXPECT_EQ(SystemfehlerText(ENOENT), "Datei oder Ordner nicht gefunden");
    EXPECT_EQ(SystemfehlerText(EACCES), "Zugriff verweigert");
    EXPECT_EQ(SystemfehlerText(99999), "Systemfehler 99999");
    std::filesystem::copy_file(std::string(KRBSW_SOURCE_DIR) + "/data/krbsw.ENG", dir.file("krbsw.ENG"));
    TTxtSprache s;
    s.SpracheSchreiben(1);
    s.WoerterbuchLaden(true);
    EXPECT_EQ(SystemfehlerText(ENOENT), "File or folder not found");
    EXPECT_EQ(SystemfehlerText(ENOSPC), "No space left on the drive");
    EXPECT_EQ(SystemfehlerText(99999), "System error 99999");
}

}  // namespace
