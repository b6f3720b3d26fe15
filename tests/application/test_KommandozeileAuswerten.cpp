#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "KRBVAR.h"
#include "clock.h"
#include "Kommandozeile.h"
#include "KommandozeileAuswerten.h"
#include "swtools10.h"
#include "test_support.h"

namespace fs = std::filesystem;
using krbsw_test::TempDir;

namespace {

// A working folder with a connection file, configuration files in mixed case and a result folder.
class Kommandozeile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "Anlagen" / "Halle Nord");
        fs::create_directories(dir.path() / "Ergebnisse");
        krbsw_test::writeFile(dir.file("PLANT.CON"), "[KRKOM-CONFIGURATION]\r\n");
        krbsw_test::writeFile(dir.file("Anlagen/Halle Nord/Plan.krb"), "x");
        krbsw_test::writeFile(dir.file("Anlagen/Halle Nord/Plan.KRB"), "x");
        krbsw_test::writeFile(dir.file("ABC.KRB"), "x");
        krbsw_test::writeFile(dir.file("ABC.CSV"), "x");
        alt_ = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override { fs::current_path(alt_); }

    int Auswerten(std::vector<std::string> argumente, std::string& meldung) {
        argumente.insert(argumente.begin(), "/usr/bin/krbsw");
        KommandozeileSetzen(argumente);
        return KommandozeileAuswerten(meldung);
    }

    struct Fall {
        std::vector<std::string> argumente;
        int code;
        std::string meldung;
    };
    // Each command line gives its code and message.
    void Pruefen(const std::vector<Fall>& faelle) {
        for (const Fall& f : faelle) {
            std::string meldung;
            std::string zeile;
            for (const auto& a : f.argumente) zeile += a + " ";
            EXPECT_EQ(Auswerten(f.argumente, meldung), f.code) << zeile;
            EXPECT_EQ(meldung, f.meldung) << zeile;
        }
    }

    TempDir dir;

private:
    fs::path alt_;
};


TEST_F(Kommandozeile, ResultCodesAndMessages) {
    const std::string nr = "FATALER FEHLER! ";
    const std::vector<Fall> faelle = {
        {{}, 0, ""},
        {{"/CONNECTION:NAME=PLANT"}, 0, ""},
        {{"/connection:name=plant,busadr=2"}, 0, ""},
        {{"/RESULTFILE:/gibtsnicht/x.erg"}, -100,
         nr + "Das  Ergebnisdatei-Verzeichnis \"/gibtsnicht/\" existiert nicht!"},
        {{"/RESULTFILE:Ergebnisse/a*b.erg"}, -101, nr + "\"Ergebnisse/a*b.erg\" ist kein g\xFC" "ltiger Ergebnisdateiname!"},
        {{"/CONNECTION:NAME=NIRGENDS"}, -1001, nr + "Die Verbindung \"NIRGENDS.CON\" ist nicht definiert!"},
        {{"/CONNECTION:NAME=PLANT,COUPLER_ID=17"}, -1002,
         nr + "Buskoppler-Id \"17\" ist gr\xF6\xDF" "er als die maximale Anzahl von 16 Buskopplern!"},
        {{"/CONNECTION:NAME=PLANT,COUPLER_ID=256"}, -1002, nr + "\"256\" ist keine g\xFC" "ltige Buskoppler-ID!"},
        {{"/CONNECTION:NAME=PLANT,COUPLER_ID=x"}, -1002, nr + "\"x\" ist keine g\xFC" "ltige Buskoppler-ID!"},
        {{"/CONNECTION:NAME=PLANT,BUSADR=9"}, -1003, nr + "\"9\" ist keine g\xFC" "ltige Busadresse!"},
        {{"/CONNECTION:NAME=PLANT,BUSADR=0"}, -1003, nr + "\"0\" ist keine g\xFC" "ltige Busadresse!"},
        {{"/CONNECTION:NAME=PLANT,BUSADR=X"}, -1003, nr + "\"X\" ist keine g\xFC" "ltige Busadresse!"},
        {{"/CONNECTION:NAME=PLANT,BUSADR=300"}, -1003, nr + "\"300\" ist keine g\xFC" "ltige Busadresse!"},
        {{"/LOAD:FILE=FEHLT"}, -1004, nr + "Die Datei \"FEHLT.KRB\" wurde nicht gefunden!"},
        {{"/LOAD:FILE=ABC,SERNO=12a"}, -1006, nr + "Die SerienNr \"12a\" ist ung\xFC" "ltig!"},
        {{"/CONNECTION:NAME=PLANT", "/LOAD:FILE=ABC,WRITEKRB=YES"}, -1006,
         nr + "Es wurde keine Seriennummer \xFC" "bergeben!"},
        {{"/CONNECTION:NAME=PLANT", "/LOAD:SERNO=1234,WRITEKRB=YES"}, -1004,
         nr + "Es wurde keine Konfigurationsdatei \xFC" "bergeben!"},
        {{"/LOAD:FILE=ABC,SERNO=1234,WRITEKRB=YES"}, -1001, nr + "Die Verbindung \"\" ist nicht definiert!"},
        {{"/SETTIME:NOW"}, -1001, nr + "Die Verbindung \"\" ist nicht definiert!"},
        {{"/CONNECTION:NAME=PLANT", "/SETTIME:gestern"}, -1007, nr + "Die Zeitangabe \"gestern\" ist ung\xFC" "ltig!"},
        {{"/CONNECTION:NAME=PLANT", "/SETTIME:31.02.2024 10:00"}, -1007,
         nr + "Die Zeitangabe \"31.02.2024 10:00\" ist ung\xFC" "ltig!"},
        {{"/CONNECTION:NAME=PLANT,FOO"}, 1,
         "Undefinierter Kommandozeilenparameter \"FOO\" im Abschnitt /CONNECTION gefunden!"},
        {{"/CONNECTION:NAME=PLANT,foo", "/LOAD:FILE=ABC,BAR"}, 1,
         "Undefinierter Kommandozeilenparameter \"BAR\" im Abschnitt /LOAD gefunden!"},
        // The first error ends the evaluation; a later one is not looked at.
        {{"/CONNECTION:NAME=PLANT,BUSADR=9", "/LOAD:FILE=FEHLT"}, -1003, nr + "\"9\" ist keine g\xFC" "ltige Busadresse!"},
        // The result file is checked first, whatever its place.
        {{"/CONNECTION:NAME=PLANT,BUSADR=9", "/RESULTFILE:/gibtsnicht/x.erg"}, -100,
         nr + "Das  Ergebnisdatei-Verzeichnis \"/gibtsnicht/\" existiert nicht!"},
        {{"/XYZ:1", "/CONNECTION:NAME=PLANT"}, 0, ""},
        {{"/CONNECTION:NAME=PLANT", "/XYZ:1"}, 0, ""},
    };
    Pruefen(faelle);
}

// A batch job's connection file must be readable: one that exists but cannot be read ends the
// evaluation with the connection's code, naming the file and the reason; a command line without a
// batch job (the window) leaves the file to the connection object.
// A section of a kind the command line does not know is passed over without a result, as before;
// it is named (as given) for the line on standard error, the known ones and paths with "/" are not.
TEST_F(Kommandozeile, SectionsOfNoKnownKindAreNamed) {
    const std::string zeile = "krbsw /SETIME:NOW /settime:now /XYZ:1 /LOAD:FILE=/home/u/plan.krb /Language:English";
    EXPECT_EQ(KommandozeileUnbekannteAbschnitte(zeile), (std::vector<std::string>{"SETIME:NOW", "XYZ:1"}));
    EXPECT_TRUE(KommandozeileUnbekannteAbschnitte("krbsw /CONNECTION:NAME=a,READ /DEFAULT:DIRECTORY=/tmp/x").empty());
    EXPECT_EQ(UnbekannterAbschnittZeile("SETIME:NOW"),
              "krbsw: the section \"/SETIME:NOW\" is of no kind the command line knows and was passed over; krbsw "
              "--help lists the sections.");
    std::string meldung;
    EXPECT_EQ(Auswerten({"krbsw", "/SETIME:NOW"}, meldung), 0);
    EXPECT_EQ(meldung, "");
    EXPECT_FALSE(KommandozeileUhrzeit);
}

TEST_F(Kommandozeile, ABatchJobsConnectionFileMustBeReadable) {
    krbsw_test::writeFile(dir.file("GESPERRT.CON"), "[KRKOM-CONFIGURATION]\r\n");
    fs::permissions(dir.file("GESPERRT.CON"), fs::perms::none);
    const krbsw_test::ModesApply modi;
    ASSERT_TRUE(modi.Held());
    const std::vector<Fall> faelle = {
        {{"/CONNECTION:NAME=GESPERRT,BUSADR=2", "/SETTIME:NOW"}, -1001,
         "FATALER FEHLER! Die Verbindungsdatei \"" + dir.file("GESPERRT.CON") +
             "\" kann nicht gelesen werden (Zugriff verweigert)!"},
        {{"/CONNECTION:NAME=GESPERRT,READ"}, 0, ""},
        {{"/CONNECTION:NAME=PLANT,BUSADR=2", "/SETTIME:NOW"}, 0, ""},
    };
    Pruefen(faelle);
}

// n times "ä" in UTF-8.
std::string Umlaute(int n) {
    std::string u;
    for (int i = 0; i < n; ++i) u += "\xC3\xA4";
    return u;
}

// The result file's name: quotes removed like every value; a name in UTF-8, as Linux command lines
// are, checked by its characters and shown readably (in the program's Windows-1252) in the message.
TEST_F(Kommandozeile, ResultFileNames) {
    const std::string nr = "FATALER FEHLER! ";
    const std::vector<Fall> faelle = {
        {{"/RESULTFILE:\"r.erg\""}, 0, ""},
        {{"/RESULTFILE:\"Ergebnisse/r.erg\""}, 0, ""},
        {{"/RESULTFILE:\xC3\xA4rger.erg"}, 0, ""},
        {{"/RESULTFILE:Ergebnisse/\xC3\x84rger \xC3\x9F.erg"}, 0, ""},
        {{"/RESULTFILE:\xC3\xA4rger*.erg"}, -101, nr + "\"\xE4rger*.erg\" ist kein g\xFC" "ltiger Ergebnisdateiname!"},
        // A name Windows-1252 cannot hold is refused as such, never changed into another name.
        {{"/RESULTFILE:\xCE\xA9.erg"}, -101,
         nr + "Der Name \"?.erg\" enth\xE4" "lt Zeichen, die das Programm nicht verwenden kann!"},
        {{"/RESULTFILE:/gibtsnicht/\xC3\xA4/x.erg"}, -100,
         nr + "Das  Ergebnisdatei-Verzeichnis \"/gibtsnicht/\xE4/\" existiert nicht!"},
        // 80 characters are allowed, whatever their bytes; 81 are not.
        {{"/RESULTFILE:" + std::string(38, 'a') + Umlaute(38) + ".erg"}, 0, ""},
        {{"/RESULTFILE:" + std::string(39, 'a') + Umlaute(38) + ".erg"}, -101,
         nr + "\"" + std::string(39, 'a') + std::string(38, '\xE4') + ".erg\" ist kein g\xFC" "ltiger Ergebnisdateiname!"},
        {{"/LOAD:FILE=\xC3\xA4rger"}, -1004, nr + "Die Datei \"\xE4rger.KRB\" wurde nicht gefunden!"},
    };
    for (const Fall& f : faelle) {
        std::string meldung;
        EXPECT_EQ(Auswerten(f.argumente, meldung), f.code) << f.argumente[0];
        EXPECT_EQ(meldung, f.meldung) << f.argumente[0];
    }
    std::string meldung;
    ASSERT_EQ(Auswerten({"/RESULTFILE:\"Ergebnisse/r.erg\""}, meldung), 0);
    EXPECT_EQ(KommandozeileErgebnisdatei, "Ergebnisse/r.erg");
}

TEST_F(Kommandozeile, FullWriteCommandSetsTheBatchState) {
    std::string meldung;
    ASSERT_EQ(Auswerten({"/connection:name=plant,busadr=3,coupler_id=4,read",
                         "/load:file=Anlagen/Halle Nord/Plan.krb,serno=1234,writekrb=yes",
                         "/settime:24.12.2024 18:30:05", "/default:directory=Anlagen/Halle Nord",
                         "/language:english", "/resultfile:Ergebnisse/lauf.erg"},
                        meldung),
              0)
        << meldung;
    const std::string d = PfadMitTrenner(fs::canonical(dir.path()).string());
    EXPECT_EQ(KommandozeileVerbindung, d + "PLANT.CON");
    EXPECT_EQ(KommandozeileBusadresse, 3);
    EXPECT_EQ(KommandozeileKopplerId, 4);
    EXPECT_TRUE(KommandozeileLesen);
    EXPECT_TRUE(KommandozeileLaden);
    EXPECT_EQ(KommandozeileDatei, d + "Anlagen/Halle Nord/Plan.krb");  // case kept, "/" kept whole
    EXPECT_EQ(KommandozeileSeriennummer, "001234");
    EXPECT_TRUE(KommandozeileSchreiben);
    EXPECT_TRUE(Kommandozeilenbetrieb);
    EXPECT_TRUE(KommandozeileUhrzeit);
    EXPECT_DOUBLE_EQ(KommandozeileZeit, platform::DaysFromCivil(2024, 12, 24) + (18 * 3600 + 30 * 60 + 5) / 86400.0);
    EXPECT_EQ(KommandozeileVerzeichnis, "Anlagen/Halle Nord/");
    EXPECT_EQ(KommandozeileSprache, 1);
    EXPECT_EQ(KommandozeileErgebnisdatei, "Ergebnisse/lauf.erg");
}

TEST_F(Kommandozeile, FileNamesAndValues) {
    std::string meldung;
    // Absolute paths in mixed case with "/" in them are found as given; backslashes are separators.
    const std::string absolut = dir.file("Anlagen/Halle Nord/Plan.KRB");
    ASSERT_EQ(Auswerten({"/LOAD:FILE=" + absolut}, meldung), 0) << meldung;
    EXPECT_EQ(KommandozeileDatei, absolut);
    ASSERT_EQ(Auswerten({"/LOAD:FILE=Anlagen\\Halle Nord\\Plan"}, meldung), 0) << meldung;
    EXPECT_EQ(KommandozeileDatei, PfadMitTrenner(fs::current_path().string()) + "Anlagen/Halle Nord/Plan.KRB");
    // Case of a file name matters on Linux: plan.krb does not exist.
    EXPECT_EQ(Auswerten({"/LOAD:FILE=Anlagen/Halle Nord/plan.krb"}, meldung), -1004);
    // FILE=ABC looks for ABC.KRB, FILE=ABC.CSV for ABC.CSV; quotes are removed.
    ASSERT_EQ(Auswerten({"/LOAD:FILE=\"ABC.CSV\""}, meldung), 0);
    EXPECT_EQ(fs::path(KommandozeileDatei).filename(), "ABC.CSV");
    // The connection name gets ".CON" in place of its extension and is found without regard to case.
    ASSERT_EQ(Auswerten({"/CONNECTION:NAME=\"plant.txt\""}, meldung), 0) << meldung;
    EXPECT_EQ(fs::path(KommandozeileVerbindung).filename(), "PLANT.CON");
    // Serial numbers: padded to six digits, a longer one cut to its first six.
    ASSERT_EQ(Auswerten({"/LOAD:SERNO=1234567"}, meldung), 0);
    EXPECT_EQ(KommandozeileSeriennummer, "123456");
    // The time: NOW and a time of day only are both "the PC's time" (below one day).
    ASSERT_EQ(Auswerten({"/CONNECTION:NAME=PLANT", "/SETTIME: now "}, meldung), 0);
    EXPECT_EQ(KommandozeileZeit, 0);
    ASSERT_EQ(Auswerten({"/CONNECTION:NAME=PLANT", "/SETTIME:12:00"}, meldung), 0);
    EXPECT_DOUBLE_EQ(KommandozeileZeit, 0.5);
    // A date alone is midnight of that day (24.12.2024 is day 45650 of the date-time count).
    ASSERT_EQ(Auswerten({"/CONNECTION:NAME=PLANT", "/SETTIME:24.12.2024"}, meldung), 0);
    EXPECT_DOUBLE_EQ(KommandozeileZeit, 45650.0);
    // Blanks inside the keyword are ignored; another language value gives German.
    ASSERT_EQ(Auswerten({"/ LANGUAGE : deutsch"}, meldung), 0);
    EXPECT_EQ(KommandozeileSprache, 0);
    // WRITEKRB with another value than YES is ignored.
    ASSERT_EQ(Auswerten({"/LOAD:FILE=ABC,WRITEKRB=NO"}, meldung), 0);
    EXPECT_FALSE(KommandozeileSchreiben);
    EXPECT_FALSE(Kommandozeilenbetrieb);
    // Each evaluation starts from the initial values.
    ASSERT_EQ(Auswerten({}, meldung), 0);
    EXPECT_FALSE(KommandozeileLaden);
    EXPECT_EQ(KommandozeileSprache, 2);
}

// The command lines the README shows, with its folders moved into the test's folder: each is
// accepted and means what the README says of it.
TEST_F(Kommandozeile, TheReadmesExamples) {
    std::ifstream readme(KRBSW_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    const std::string d = PfadMitTrenner(fs::canonical(dir.path()).string());
    const std::vector<std::pair<std::string, std::string>> ordner = {
        {"/home/anna/Anlagen/", d + "Anlagen/"}, {"/etc/krbsw/", d}, {"/srv/krb", d + "krb"}};
    krbsw_test::writeFile(dir.file("Anlagen/Halle3.krb"), "x");
    krbsw_test::writeFile(dir.file("Anlagen/Halle3.csv"), "x");
    fs::create_directories(dir.path() / "krb");
    std::vector<std::vector<std::string>> beispiele;
    for (std::string zeile; std::getline(readme, zeile);) {
        if (zeile.rfind("krbsw /", 0) != 0) continue;
        for (const auto& [von, nach] : ordner)
            if (const size_t pos = zeile.find(von); pos != std::string::npos) zeile.replace(pos, von.size(), nach);
        std::istringstream woerter(zeile.substr(6));
        std::vector<std::string> argumente;
        for (std::string w; woerter >> w;) argumente.push_back(w);
        beispiele.push_back(argumente);
    }
    ASSERT_EQ(beispiele.size(), 4u);
    std::string meldung;

    // Open the program connected through plant.con and load a configuration.
    ASSERT_EQ(Auswerten(beispiele[0], meldung), 0) << meldung;
    EXPECT_EQ(KommandozeileVerbindung, d + "PLANT.CON");
    EXPECT_EQ(KommandozeileDatei, d + "Anlagen/Halle3.krb");
    EXPECT_TRUE(KommandozeileLaden);
    EXPECT_FALSE(Kommandozeilenbetrieb);

    // Batch: a write of a CSV file at bus address 2 after the serial-number check.
    ASSERT_EQ(Auswerten(beispiele[1], meldung), 0) << meldung;
    EXPECT_EQ(KommandozeileVerbindung, d + "PLANT.CON");
    EXPECT_EQ(KommandozeileBusadresse, 2);
    EXPECT_EQ(KommandozeileDatei, d + "Anlagen/Halle3.csv");
    EXPECT_EQ(KommandozeileSeriennummer, "123456");
    EXPECT_TRUE(KommandozeileSchreiben);
    EXPECT_TRUE(Kommandozeilenbetrieb);

    // Batch: the clock set to the PC's time, the configuration read and stored in the folder.
    ASSERT_EQ(Auswerten(beispiele[2], meldung), 0) << meldung;
    EXPECT_TRUE(KommandozeileLesen);
    EXPECT_TRUE(KommandozeileUhrzeit);
    EXPECT_EQ(KommandozeileZeit, 0);
    EXPECT_EQ(KommandozeileVerzeichnis, d + "krb/");
    EXPECT_TRUE(Kommandozeilenbetrieb);

    // Batch: a given time.
    ASSERT_EQ(Auswerten(beispiele[3], meldung), 0) << meldung;
    EXPECT_TRUE(KommandozeileUhrzeit);
    EXPECT_DOUBLE_EQ(KommandozeileZeit, platform::DaysFromCivil(2024, 12, 24) + 18.0 / 24.0);
}

TEST(KommandozeileAbschnitte, PathsStayWhole) {
    EXPECT_EQ(KommandozeileAbschnitte("/usr/bin/krbsw /LOAD:FILE=/a/b/LOAD:x.krb /CONNECTION:NAME=/c/d"),
              (std::vector<std::string>{"LOAD:FILE=/a/b/LOAD:x.krb", "CONNECTION:NAME=/c/d"}));
    EXPECT_EQ(KommandozeileAbschnitte("krbsw /load: file=/x /y.krb"),
              (std::vector<std::string>{"load: file=/x /y.krb"}));
    EXPECT_TRUE(KommandozeileAbschnitte("krbsw").empty());
}

}  // namespace
