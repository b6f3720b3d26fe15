#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "KRBCSV.h"
#include "KRBDISK.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "Konfigurationsdatei.h"
#include "demo_konfiguration.h"
#include "obj_ParamInfo.h"
#include "objTxtSprache.h"
#include "clock.h"
#include "csv_test_support.h"
#include "swtools10.h"
#include "child_process.h"
#include "test_support.h"

using krbsw_test::TempDir;

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = krbsw_test::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "line without CR LF at byte " << pos;
        if (end == std::string::npos) break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

bool Equal(const TKonfiguration& a, const TKonfiguration& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The header of every file the tests write by hand.
const std::string& kHead = csv_test::kKopf;
using csv_test::Abschnitte;
using csv_test::Datei;

class Csv : public ::testing::Test {
protected:
    void SetUp() override {
        csv_test::Log::Install();
        csv_test::InstallParameters();
        KrbvarInitialisieren();
    }
    void TearDown() override {
        csv_test::Log::Remove();
        csv_test::RemoveParameters();
    }

    // Writes text as a file of the temporary folder and reads it; the record starts cleared.
    bool Read(const std::string& text, TKonfiguration& k, int& errors, const std::string& name = "t.csv") {
        int rejected = 0;
        return Read(text, k, errors, rejected, name);
    }
    bool Read(const std::string& text, TKonfiguration& k, int& errors, int& rejected,
              const std::string& name = "t.csv") {
        krbsw_test::writeFile(dir_.file(name), text);
        csv_test::Log::Clear();
        // One count of rejected lines: the error count of the closing line is the same.
        const bool ok = CsvKonfigurationLesen(dir_.file(name), k, &rejected);
        errors = rejected;
        return ok;
    }

    // A text that reads to its end with these log lines and this many rejected lines.
    struct Lesefall {
        const char* name;
        std::string text;
        std::vector<std::string> log;
        int abgelehnt;
    };
    // Reads the case's text into k, a cleared record (without k: into a fresh one).
    void Pruefen(const Lesefall& f, TKonfiguration& k) {
        SCOPED_TRACE(f.name);
        int errors = -1, rejected = -1;
        ASSERT_TRUE(Read(f.text, k, errors, rejected));
        EXPECT_EQ(csv_test::Log::Lines(), f.log);
        EXPECT_EQ(rejected, f.abgelehnt);
    }
    void Pruefen(const Lesefall& f) { Pruefen(f, *csv_test::ClearedRecord()); }

    TempDir dir_;
};

TEST_F(Csv, EmptyConfigurationWritesAllSectionsAndSevenWeekdays) {
    auto k = csv_test::ClearedRecord();
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("leer.csv"), *k));
    const std::vector<std::string> expected = {
        "[KRB-KONFIGURATIONSDATEI]",
        "FILEFORMAT; 1;",
        "",
        "[KANALDEFINITION]",
        " K-Nr     ; Name                     ; BusAdr   ; KRQNr    ; Adr/Kanal; Offs     ; CSV_ID   ; ID       ; "
        "Version  ;",
        "",
        "[GRUPPENPARAMETER]",
        " G-Nr     ; Name                          ;",
        "          ; K-Nr     ; Laenge   ; Daten    ;",
        "",
        "[SCHALTVORGANGSPARAMETER]",
        " SV-Nr    ; Name                                    ; Zeit     ; Profil   ;",
        "          ; G-Nr     ;",
        "",
        "[TAGESPROGRAMME]",
        " TP-Nr    ; Name                          ;",
        "          ; SV-Nr    ;",
        "",
        "[WOCHENPROGRAMME]",
        " Tag-Nr   ; TP-Nr    ;",
        " 1        ; 0        ;",
        " 2        ; 0        ;",
        " 3        ; 0        ;",
        " 4        ; 0        ;",
        " 5        ; 0        ;",
        " 6        ; 0        ;",
        " 7        ; 0        ;",
        "",
        "[AUSNAMETAGE]",
        " AU-Nr    ; Name                          ; DatVon     ; DatBis     ; TP-Nr    ;",
    };
    EXPECT_EQ(SplitCrLf(ReadText(dir_.file("leer.csv"))), expected);
    EXPECT_TRUE(csv_test::Log::Lines().empty());
}

TEST_F(Csv, FieldLayoutsOfEveryKindOfLine) {
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 2;
    TKanal& c = k->Kanaele.nr(1);
    c.BusAdr = 12;
    c.KRQNr = 255;
    c.Name.set("Flur \xD6stlich");
    c.Kanal = 3;
    TKanal& p = k->Kanaele.nr(2);
    p.BusAdr = 7;
    p.KRQNr = 254;
    p.Name.set("Sollwert");
    p.Kanal = 1;
    p.CSV_ID = 10;
    p.ID = 4;
    p.Version = 214;
    k->Gruppen.Anzahl = 1;
    k->Gruppen.nr(1).Name.set("Alle");
    k->Gruppen.nr(1).Anzahl = 2;
    k->Gruppen.nr(1).nr(1).Kanal = 1;
    k->Gruppen.nr(1).nr(1).Laenge = 1;
    k->Gruppen.nr(1).nr(1).Wert[0] = 2;
    k->Gruppen.nr(1).nr(2).Kanal = 2;
    k->Gruppen.nr(1).nr(2).Laenge = 4;
    k->Gruppen.nr(1).nr(2).setWertAlsInt32(-2147483647);
    k->Schaltvorgaenge.Anzahl = 1;
    k->Schaltvorgaenge.nr(1).Name.set("Morgens");
    k->Schaltvorgaenge.nr(1).Zeit = 45000.0 + (6 * 3600 + 30 * 60) / 86400.0;
    k->Schaltvorgaenge.nr(1).Profil = 0;
    k->Schaltvorgaenge.nr(1).Anzahl = 1;
    k->Schaltvorgaenge.nr(1).Gruppen[0] = 1;
    k->Tagesprogramme.Anzahl = 1;
    k->Tagesprogramme.nr(1).Name.set("Werktag");
    k->Tagesprogramme.nr(1).Anzahl = 1;
    k->Tagesprogramme.nr(1).Schaltvorgaenge[0] = 1;
    k->Wochenprogramme.nr(1).Tagesprogramme[1] = 1;
    k->Ausnahmetage.Anzahl = 1;
    k->Ausnahmetage.nr(1).Text.set("Weihnachten");
    k->Ausnahmetage.nr(1).ErsterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 24));
    k->Ausnahmetage.nr(1).LetzterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 26));
    k->Ausnahmetage.nr(1).Tagesprogramm = 1;

    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("f.csv"), *k));
    const std::string text = ReadText(dir_.file("f.csv"));
    const char* const lines[] = {
        " 1        ; Flur \xD6stlich             ; 12       ; 255      ; 3        ; 0        ; 0        ; 0        ; 0 "
        "       ;\r\n",
        // The description of the parameter channel refreshed its softwire number and offset.
        " 2        ; Sollwert                 ; 7        ; 254      ; 1004     ; 4        ; 10       ; 4        ; 214  "
        "    ;\r\n",
        " 1        ; Alle                          ;\r\n"
        "          ; 1        ; 1        ; 2        ;\r\n"
        // A value longer than its column is written whole.
        "          ; 2        ; 4        ; -1073741823,5;\r\n",
        " 1        ; Morgens                                 ; 06:30:00 ; 0        ;\r\n"
        "          ; 1        ;\r\n",
        " 1        ; Werktag                       ;\r\n"
        "          ; 1        ;\r\n",
        " 2        ; 1        ;\r\n",
        " 1        ; Weihnachten                   ; 24.12.2024 ; 26.12.2024 ; 1        ;\r\n",
    };
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(k->Kanaele.nr(2).Kanal.get(), 1004);
    EXPECT_EQ(k->Kanaele.nr(2).Offs.get(), 4);
}

TEST_F(Csv, ParameterChannelWithoutDescriptionIsWrittenUnchangedWithDatenZero) {
    csv_test::RemoveParameters();
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 1;
    k->Kanaele.nr(1).BusAdr = 3;
    k->Kanaele.nr(1).KRQNr = 253;
    k->Kanaele.nr(1).Kanal = 400;
    k->Kanaele.nr(1).Offs = 2;
    k->Gruppen.Anzahl = 1;
    k->Gruppen.nr(1).Name.set("G");
    k->Gruppen.nr(1).Anzahl = 1;
    k->Gruppen.nr(1).nr(1).Kanal = 1;
    k->Gruppen.nr(1).nr(1).setWertAlsInt32(77);
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("p.csv"), *k));
    const std::string text = ReadText(dir_.file("p.csv"));
    EXPECT_NE(text.find("; 3        ; 253      ; 400      ; 2        ;"), std::string::npos);
    EXPECT_NE(text.find("          ; 1        ; 1        ; 0        ;\r\n"), std::string::npos);
}

TEST_F(Csv, FullRecordSurvivesWriteReadWrite) {
    auto original = csv_test::FullRecord();
    const std::string a = dir_.file("a.csv"), b = dir_.file("b.csv");
    ASSERT_TRUE(CsvKonfigurationSchreiben(a, *original));
    EXPECT_TRUE(csv_test::Log::Lines().empty());

    auto gelesen = csv_test::ClearedRecord();
    int errors = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(a, *gelesen, &errors));
    EXPECT_EQ(errors, 0);
    ASSERT_FALSE(csv_test::Log::Lines().empty());
    EXPECT_EQ(csv_test::Log::Lines().back(), "CSV-Import erfolgreich abgeschlossen!");
    ASSERT_TRUE(CsvKonfigurationSchreiben(b, *gelesen));
    EXPECT_EQ(ReadText(a), ReadText(b));

    // The valid-from dates are not in the file: the reader leaves them as the clear routine does.
    for (std::size_t w = 1; w <= MaxWochenprogramme; ++w)
        original->Wochenprogramme.nr(w).GueltigAb = gelesen->Wochenprogramme.nr(w).GueltigAb.get();
    EXPECT_TRUE(Equal(*original, *gelesen));
}

TEST_F(Csv, RecordReadBackHoldsTheClearedValuesOutsideTheFile) {
    auto original = csv_test::ClearedRecord();
    original->Kanaele.Anzahl = 1;
    original->Kanaele.nr(1).BusAdr = 1;
    original->Kanaele.nr(1).Kanal = 1;
    original->Kanaele.nr(1).Reserviert[3] = 0x55;
    original->Wochenprogramme.Anzahl = 4;
    original->Wochenprogramme.nr(3).Tagesprogramme[2] = 9;
    original->Ausnahmetage.nr(1).Kennung = 7;
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("r.csv"), *original));

    TKonfiguration& k = Konfiguration;
    int errors = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("r.csv"), k, &errors));
    EXPECT_EQ(k.Kanaele.nr(1).Reserviert[3], 0);
    EXPECT_EQ(k.Wochenprogramme.anzahl(), 1u);
    EXPECT_EQ(k.Wochenprogramme.nr(3).Tagesprogramme[2].get(), 0);
    EXPECT_EQ(k.Ausnahmetage.nr(1).Kennung, 0);
    EXPECT_EQ(k.Ausnahmetage.nr(1).Tagesprogramm.get(), 1);  // as cleared
    EXPECT_EQ(k.Schaltvorgaenge.nr(1).Profil, 255);
}

TEST_F(Csv, FormatTestRecognisesOnlyConfigurationFiles) {
    auto k = csv_test::ClearedRecord();
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("konfig.CSV"), *k));
    std::string name = dir_.file("konfig.CSV");
    EXPECT_TRUE(IstCsvKonfigurationsdatei(name));

    struct Fall {
        const char* name;
        std::string text;
    };
    const Fall faelle[] = {
        {"KRP7701.CSV",
         "[INFO]\r\nTABELLENTYP = KRBPARAM\r\nINI_VERSION = 1\r\nDATUM = 1.2.2020\r\n[REFERENZ]\r\nTEXTE = T.CSV\r\n"
         "[TABELLE BEGIN]\r\nID;SUB_ID;MIN_VERSION;MAX_VERSION;NAME\r\nLWORD;LWORD;WORD;WORD;STRING\r\n"
         "1;0;100;65535;Test\r\n[TABELLE END]\r\n"},
        {"notiz.csv", "Einkauf; Milch; Brot;\r\nFILEFORMAT; 1;\r\n"},
        {"format2.csv", "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 2;\r\n"},
        {"formatx.csv", "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; eins;\r\nFILEFORMAT; 1;\r\n"},
        {"spaet.csv", std::string(20, '\n') + kHead},
        {"konfig.txt", kHead},
    };
    for (const Fall& f : faelle) {
        krbsw_test::writeFile(dir_.file(f.name), f.text);
        std::string n = dir_.file(f.name);
        EXPECT_FALSE(IstCsvKonfigurationsdatei(n)) << f.name;
    }

    // Comments, blank lines and other lines before the format line are passed over; LF alone works.
    krbsw_test::writeFile(dir_.file("kommentar.csv"),
                          "// Kommentar\n\n[krb-konfigurationsdatei]\nNOTIZ; x;\n  fileformat; \"1\" ;\n");
    name = dir_.file("kommentar.csv");
    EXPECT_TRUE(IstCsvKonfigurationsdatei(name));

    std::string fehlt = dir_.file("fehlt.csv");
    EXPECT_FALSE(IstCsvKonfigurationsdatei(fehlt));
    std::string leer;
    EXPECT_FALSE(IstCsvKonfigurationsdatei(leer));
}

TEST_F(Csv, BareNamesAndTheEmptyNameUseTheDefaultDirectoryForWriterAndReader) {
    const std::string folder = krbsw_test::programFolder().string();
    auto k = csv_test::FullRecord();
    ASSERT_TRUE(CsvKonfigurationSchreiben("blank.csv", *k));
    EXPECT_TRUE(std::filesystem::exists(folder + "/blank.csv"));

    std::string name = "blank.csv";
    EXPECT_TRUE(IstCsvKonfigurationsdatei(name));
    EXPECT_EQ(name, folder + "/blank.csv");
    auto gelesen = csv_test::ClearedRecord();
    EXPECT_TRUE(CsvKonfigurationLesen("blank.csv", *gelesen));
    EXPECT_EQ(gelesen->Kanaele.anzahl(), MaxKanaele);

    ASSERT_TRUE(CsvKonfigurationSchreiben("", *k));
    EXPECT_TRUE(std::filesystem::exists(folder + "/DEFAULT.CSV"));
    std::filesystem::remove(folder + "/blank.csv");
    std::filesystem::remove(folder + "/DEFAULT.CSV");
}

TEST_F(Csv, TheCommandLineDefaultDirectoryServesBareNames) {
    KommandozeileVerzeichnis = dir_.path().string() + "/";
    auto k = csv_test::FullRecord();
    const bool geschrieben = CsvKonfigurationSchreiben("befehl.csv", *k);
    auto gelesen = csv_test::ClearedRecord();
    const bool gelesenOk = CsvKonfigurationLesen("befehl.csv", *gelesen);
    KommandozeileVerzeichnis.clear();
    EXPECT_TRUE(geschrieben);
    EXPECT_TRUE(gelesenOk);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("befehl.csv")));
}

// The demonstration's configuration passes the program's own files whole: stored as a .KRB file,
// loaded without an error, stored as a CSV file and read back without a rejected line.
TEST_F(Csv, DemonstrationConfigurationPassesKrbAndCsvFilesWhole) {
    auto demo = std::make_unique<TKonfiguration>();
    DemoKonfigurationFuellen(*demo);
    const std::string krb = dir_.file("DEMO.KRB");
    ASSERT_TRUE(Save_KRB(krb.c_str(), demo.get()));
    auto geladen = csv_test::ClearedRecord();
    int abgelehnt = -1;
    ASSERT_TRUE(KonfigurationsdateiLaden(krb, *geladen, &abgelehnt));
    EXPECT_EQ(abgelehnt, 0);
    const std::string csv = dir_.file("DEMO.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(csv, *geladen));
    auto gelesen = csv_test::ClearedRecord();
    int rejected = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(csv, *gelesen, &rejected));
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(csv_test::Log::Lines().back(), "CSV-Import erfolgreich abgeschlossen!");
    EXPECT_EQ(DemoKonfigurationVergleichen(*gelesen, *demo), "");
}

TEST_F(Csv, MessagesAreTranslatedBeforeTheyAreFilled) {
    TMyStringList& woerterbuch = GemeinsamesWoerterbuch();
    const std::string summe = "Beim CSV-Import sind %d Fehler aufgetreten";
    const std::string tag =
        "Fehler im Abschnitt [WOCHENPROGRAMME]::CRLF: Tag-Nr. \"%d\" liegt nicht im Bereich von "
        "1 .. 7!:CRLF:Zeile wird ignoriert!";
    woerterbuch.WertSetzen(summe, "%d errors in the CSV import");
    woerterbuch.WertSetzen(tag, "Weekday %d out of range");
    auto k = csv_test::ClearedRecord();
    int errors = -1;
    const bool ok = Read(kHead +
                             "[KANALDEFINITION]\r\n[GRUPPENPARAMETER]\r\n[SCHALTVORGANGSPARAMETER]\r\n"
                             "[TAGESPROGRAMME]\r\n[WOCHENPROGRAMME]\r\n 9 ; 0 ;\r\n[AUSNAMETAGE]\r\n",
                         *k, errors);
    woerterbuch.WertSetzen(summe, "");
    woerterbuch.WertSetzen(tag, "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{"0009: Weekday 9 out of range", "1 errors in the CSV import"}));
}

TEST_F(Csv, FailedWriteReportsAndKeepsTheOldFile) {
    auto k = csv_test::FullRecord();
    EXPECT_FALSE(CsvKonfigurationSchreiben(dir_.file("fehlt/x.csv"), *k));
    ASSERT_EQ(csv_test::Log::Lines().size(), 1u);
    EXPECT_NE(csv_test::Log::Lines()[0].find("FEHLER: Die Datei"), std::string::npos);

    // A write that fails part-way keeps the old file.
    const std::string alt = dir_.file("alt.csv");
    krbsw_test::writeFile(alt, "alter Inhalt");
    {
        krbsw_test::FileSizeLimit limit(1024);
        EXPECT_FALSE(CsvKonfigurationSchreiben(alt, *k));
    }
    EXPECT_EQ(ReadText(alt), "alter Inhalt");
}

// A name with ";" or a double quote is written as a quoted field and reads back as it is; a control
// character, which would break the line, is replaced by a blank with a warning.
TEST_F(Csv, NamesWithSeparatorsOrQuotesAreQuotedAndReadBackAsTheyAre) {
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 2;
    for (std::size_t i = 1; i <= 2; ++i) {
        k->Kanaele.nr(i).BusAdr = 1;
        k->Kanaele.nr(i).Kanal = static_cast<uint16_t>(i);
    }
    k->Kanaele.nr(1).Name.set("Aussen; Tor");
    k->Kanaele.nr(2).Name.set("Licht; \"Halle\"\n");
    k->Gruppen.Anzahl = 2;
    k->Gruppen.nr(1).Name.set("Licht \"abends\"");
    k->Gruppen.nr(2).Name.set("\"Hof\";");
    int warnungen = -1;
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("n.csv"), *k, &warnungen));
    const std::string text = ReadText(dir_.file("n.csv"));
    // The quote right after the ";", as strict CSV readers take a quote only at a field's start; the
    // padding behind the closing quote keeps the columns.
    EXPECT_NE(text.find(" 1        ;\"Aussen; Tor\"             ; 1        ;"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1        ;\"Licht \"\"abends\"\"\"             ;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 2        ;\"\"\"Hof\"\";\"                     ;\r\n"), std::string::npos) << text;
    // One warning for the control character, and the closing one that counts it.
    EXPECT_EQ(warnungen, 1);
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{
                  "Warnung! Abschnitt [KANALDEFINITION] Nr. 2: Im Namen \"Licht; \"Halle\" \" wurden Steuerzeichen, die "
                  "in der CSV-Datei nicht stehen k\xF6nnen, durch Leerzeichen ersetzt!",
                  "Warnung! Die Datei \"" + dir_.file("n.csv") +
                      "\" gibt die Konfiguration nicht unver\xE4ndert wieder (1 Warnungen)!"}));
    EXPECT_EQ(k->Kanaele.nr(2).Name.str(), "Licht; \"Halle\"\n");  // the record keeps its names

    auto gelesen = csv_test::ClearedRecord();
    int rejected = -1;
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("n.csv"), *gelesen, &rejected));
    EXPECT_EQ(rejected, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    EXPECT_EQ(gelesen->Kanaele.nr(1).Name.str(), "Aussen; Tor");
    EXPECT_EQ(gelesen->Kanaele.nr(1).Kanal.get(), 1);
    EXPECT_EQ(gelesen->Kanaele.nr(2).Name.str(), "Licht; \"Halle\"");
    EXPECT_EQ(gelesen->Kanaele.nr(2).Kanal.get(), 2);
    EXPECT_EQ(gelesen->Gruppen.nr(1).Name.str(), "Licht \"abends\"");
    EXPECT_EQ(gelesen->Gruppen.nr(2).Name.str(), "\"Hof\";");
}

// A channel section with channels 1 to 3 (kinds KRP, KRQ on the bus, parameter) and one group.
const std::string kKanaele =
    "[KANALDEFINITION]\r\n"
    " 1 ; Eins ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
    " 2 ; Zwei ; 6 ; 255 ; 8 ; 0 ; 0 ; 0 ; 0 ;\r\n"
    " 3 ; Drei ; 7 ; 253 ; 400 ; 1 ; 10 ; 3 ; 214 ;\r\n";

// Blanks at the edges of a field are no part of it, quoted or not: a name that begins or ends with
// one (the part before a NUL byte, a name cut to its length) comes back without it, so the write
// warns of it, and a write without warnings reads back to the file it came from.
TEST_F(Csv, ANameWithBlanksAtItsEdgesIsWrittenWithAWarning) {
    struct Fall {
        const char* name;
        const char* gelesen;
        int warnungen;
    };
    for (const Fall& fall : {Fall{"Licht", "Licht", 0}, Fall{"Licht ", "Licht", 1}, Fall{" Hof", "Hof", 1},
                             Fall{"\"Hof\" ", "\"Hof\"", 1}, Fall{"Flur  unten", "Flur  unten", 0}}) {
        SCOPED_TRACE(fall.name);
        auto k = csv_test::ClearedRecord();
        k->Kanaele.Anzahl = 1;
        k->Kanaele.nr(1).BusAdr = 1;
        k->Kanaele.nr(1).Kanal = 1;
        k->Kanaele.nr(1).Name.set(fall.name);
        csv_test::Log::Clear();
        int warnungen = -1;
        ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("b.csv"), *k, &warnungen));
        EXPECT_EQ(warnungen, fall.warnungen) << ::testing::PrintToString(csv_test::Log::Lines());
        const std::vector<std::string> zeilen = csv_test::Log::Lines();
        if (fall.warnungen > 0) {
            EXPECT_EQ(zeilen.empty() ? std::string() : zeilen.front(),
                      std::string("Warnung! Abschnitt [KANALDEFINITION] Nr. 1: Der Name \"") + fall.name +
                          "\" beginnt oder endet mit Leerzeichen, die beim Lesen der Datei wegfallen!");
        }
        auto gelesen = csv_test::ClearedRecord();
        int rejected = -1;
        ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("b.csv"), *gelesen, &rejected));
        EXPECT_EQ(rejected, 0);
        EXPECT_EQ(gelesen->Kanaele.nr(1).Name.str(), fall.gelesen);
    }
}

TEST_F(Csv, DamagedFilesAreReportedLineByLine) {
    struct Fall {
        const char* beschreibung;
        std::string text;
        std::string meldung;  // expected in the log
        int fehler;  // the reader's count of rejected lines
    };
    const Fall faelle[] = {
        {"line with too few fields", kHead + "[KANALDEFINITION]\r\n 1 ; Kurz ; 5 ;\r\n",
         "0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; Kurz ; 5 ;\"\nUng\xFC"
         "ltige KRQ-Nr.!",
         1},
        {"bus address out of range", kHead + "[KANALDEFINITION]\r\n 1 ; A ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n",
         "Busadresse nicht im Bereich von 1 .. 125!\nZeile wird ignoriert!", 1},
        {"KRQ number out of range", kHead + "[KANALDEFINITION]\r\n 1 ; A ; 1 ; 11 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n",
         "Ung\xFC"
         "ltige KRQ-Nr.!",
         1},
        {"channel 9 of an ordinary channel", kHead + "[KANALDEFINITION]\r\n 1 ; A ; 1 ; 255 ; 9 ; 0 ; 0 ; 0 ; 0 ;\r\n",
         "Ung\xFC"
         "ltige Kanal-Nr. in Spalte Adr/Kanal!",
         1},
        {"channel past capacity", kHead + "[KANALDEFINITION]\r\n 251 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n",
         "0005: Fehler im Abschnitt [KANALDEFINITION] :\n\" 251 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\" Ung\xFC"
         "ltige Kanal-Nr.!",
         1},
        {"reference to a missing channel", kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 4 ; 1 ; 1 ;\r\n",
         "0010: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"Kanal-Nr. gr\xF6\xDF"
         "er als Anzahl definierter Kan\xE4"
         "le!\"",
         1},
        {"bad state", kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 1 ; 1 ; 3 ;\r\n",
         "Kein g\xFC"
         "ltiger Zustand",
         1},
        {"length out of range", kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 1 ; 5 ; 1 ;\r\n",
         "L\xE4"
         "nge nicht im Bereich von 0 .. 4",
         1},
        {"parameter length out of range", kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 3 ; 256 ; 1 ;\r\n",
         "0010: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"L\xE4"
         "nge nicht im Bereich von 0 .. 255\"\nZeile wird ignoriert!",
         1},
        {"bad parameter value", kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 3 ; 4 ; zwei ;\r\n",
         "\"zwei\" ist kein g\xFC"
         "ltiger Wert!\"",
         1},
        {"group past capacity and its items",
         kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 301 ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n",
         "0010: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 1 ; 1 ; 1 ;\"", 2},
        {"operation with a bad time", kHead + "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 25:00:00 ; 255 ;\r\n",
         "\"25:00:00\" is kein g\xFC"
         "tige Uhrzeit!",
         1},
        {"operation with profile 5", kHead + "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 06:00:00 ; 5 ;\r\n",
         "Ung\xFC"
         "ltige Schaltvorgangs-Nr.!",
         1},
        {"operation past capacity", kHead + "[SCHALTVORGANGSPARAMETER]\r\n 301 ; S ; 06:00:00 ; 1 ;\r\n",
         "Ung\xFC"
         "ltige Schaltvorgangs-Nr.!",
         1},
        {"operation naming a missing group",
         kHead + "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 06:00:00 ; 1 ;\r\n ; 2 ;\r\n",
         "Gruppen-Nr. ist gr\xF6\xDF"
         "er als Anzahl definierter Gruppen!",
         1},
        {"day program past capacity", kHead + "[TAGESPROGRAMME]\r\n 101 ; T ;\r\n",
         "Ung\xFC"
         "ltige Tagesprogramm-Nr.!",
         1},
        {"day program naming a missing operation", kHead + "[TAGESPROGRAMME]\r\n 1 ; T ;\r\n ; 1 ;\r\n",
         "Schaltvorgangs-Nr. gr\xF6\xDF"
         "er als Anzahl definierter Schaltvorg\xE4"
         "nge!",
         1},
        {"weekday out of range", kHead + "[WOCHENPROGRAMME]\r\n 8 ; 0 ;\r\n",
         "Tag-Nr. \"8\" liegt nicht im Bereich von 1 .. 7!", 1},
        {"week naming a missing day program", kHead + "[WOCHENPROGRAMME]\r\n 1 ; 3 ;\r\n",
         "Tagesprogramm-Nr. gr\xF6\xDF"
         "er als Anzahl definierter Tagesprogramme!",
         1},
        {"exception day with a bad date", kHead + "[AUSNAMETAGE]\r\n 300 ; X ; 31.02.2024 ; 01.03.2024 ; 0 ;\r\n",
         "Nr. 300:\n\"31.02.2024\" ist kein g\xFC"
         "ltiges Datum (Von)!",
         1},
        {"exception day past capacity", kHead + "[AUSNAMETAGE]\r\n 366 ; X ; 01.03.2024 ; 01.03.2024 ; 0 ;\r\n",
         "Ung\xFC"
         "ltige Ausnahmetag-Nr.!",
         1},
        {"section behind the exception days", kHead + "[AUSNAMETAGE]\r\n[WOCHENPROGRAMME]\r\n",
         "\"[WOCHENPROGRAMME]\" Ung\xFC"
         "ltige Ausnahmetag-Nr.!",
         1},
        {"data outside any section", kHead + "[NOTIZEN]\r\n 1 ; x ;\r\n",
         "\" 1 ; x ;\" steht in keinem bekannten Abschnitt!", 1},
        {"overlong line", kHead + "[KANALDEFINITION]\r\n 1 ; " + std::string(5000, 'x') + "\r\n",
         "Die Zeile ist l\xE4"
         "nger als 1024 Zeichen!",
         1},
        // A quote that does not close rejects its line, and a group line takes its items with it.
        {"unbalanced quote", kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; \"G ;\r\n ; 1 ; 1 ; 1 ;\r\n",
         "0009: Fehler: In der Zeile \" 1 ; \"G ;\" schlie\xDF" "t ein Anf\xFChrungszeichen nicht!", 2},
        {"a repeated channel is a warning, no rejection",
         kHead + "[KANALDEFINITION]\r\n 1 ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n 1 ; B ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\r\n",
         "steht mehrfach in der Datei", 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.beschreibung);
        auto k = csv_test::ClearedRecord();
        int errors = -1;
        int rejected = -1;
        ASSERT_TRUE(Read(f.text, *k, errors, rejected));
        EXPECT_EQ(rejected, f.fehler);
        if (!f.meldung.empty()) {
            EXPECT_TRUE(csv_test::Log::Contains(f.meldung)) << ::testing::PrintToString(csv_test::Log::Lines());
        }
        // The files hold only the sections they need, so each is read in part: the line that names
        // the missing sections stands before the error count, which closes the log when there is one.
        const std::string unvollstaendig = "Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: [";
        const std::string schluss = f.fehler == 0 ? unvollstaendig
                                                  : Format("Beim CSV-Import sind %d Fehler aufgetreten", f.fehler);
        EXPECT_EQ(csv_test::Log::Lines().back().substr(0, schluss.size()), schluss);
        EXPECT_FALSE(csv_test::Log::Contains("CSV-Import erfolgreich abgeschlossen!"));
    }
}

// Lines 5 to 7: the channels of kKanaele.
const std::string kDreiKanaele = kKanaele.substr(std::strlen("[KANALDEFINITION]\r\n"));
// With kDreiKanaele, lines 9 and 10: group 1 with channel 1.
const std::string kGruppe1 = " 1 ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n";
// With both, lines 12 and 13: switching operation 1 with group 1.
const std::string kSchaltvorgang1 = " 1 ; S ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n";

std::string Wiederholt(const std::string& zeile, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += zeile;
    return text;
}

// The lines of the weekdays other than those given, each with day program 0: the writer writes all
// seven, and a week table that lacks one is warned of.
std::string UebrigeTage(std::initializer_list<int> gegeben) {
    std::string text;
    for (int tag = 1; tag <= 7; ++tag)
        if (std::find(gegeben.begin(), gegeben.end(), tag) == gegeben.end()) text += Format(" %d ; 0 ;\r\n", tag);
    return text;
}

// The warnings of an item given again on the lines von..bis (the pattern takes the line number), then
// the lines that follow.
std::vector<std::string> Wiederholungen(int von, int bis, const char* muster, std::vector<std::string> danach) {
    std::vector<std::string> log;
    for (int zeile = von; zeile <= bis; ++zeile) log.push_back(Format(muster, zeile));
    log.insert(log.end(), danach.begin(), danach.end());
    return log;
}

// Every message the reader writes, byte for byte with its line number, and which of them the error
// count counts: files and users rely on these texts, the ones that look misspelt included.
TEST_F(Csv, EveryMessageOfTheReaderStaysAsItIs) {
    const std::string ok = "CSV-Import erfolgreich abgeschlossen!";
    const std::string ein = "Beim CSV-Import sind 1 Fehler aufgetreten";
    struct Fall {
        const char* name;
        std::string text;
        std::vector<std::string> log;  // the whole log; "<datei>" stands for the file's name
        int fehler;
        int abgelehnt;
        bool gelesen = true;
    };
    const Fall faelle[] = {
        // The file as a whole.
        {"no configuration file", "Name; Wert;\r\n",
         {"FEHLER: Die Datei \"<datei>\" ist keine KRB-Konfigurationsdatei im CSV-Format!"}, 0, 0, false},
        {"cut short, with an error", kHead + "[WOCHENPROGRAMME]\r\n 9 ; 0 ;",
         {"0005: Fehler im Abschnitt [WOCHENPROGRAMME]:\n Tag-Nr. \"9\" liegt nicht im Bereich von 1 .. 7!\n"
          "Zeile wird ignoriert!",
          "Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: [KANALDEFINITION], [GRUPPENPARAMETER], "
          "[SCHALTVORGANGSPARAMETER], [TAGESPROGRAMME], [AUSNAMETAGE], das Zeilenende der letzten Zeile)!",
          ein},
         1, 1},
        {"overlong line", Datei({.gruppen = " 1 ; " + std::string(2000, 'x') + "\r\n"}),
         {"0006: Fehler: Die Zeile ist l\xE4nger als 1024 Zeichen!\nZeile wird ignoriert!", ein}, 1, 1},
        {"line of an unknown section", Datei({.wochenprogramme = "[NOTIZEN]\r\n 1 ; x ;\r\n"}),
         {"0010: Fehler: Die Zeile \" 1 ; x ;\" steht in keinem bekannten Abschnitt!\nZeile wird ignoriert!", ein},
         1, 1},
        {"repeated number in every section",
         Datei({.kanaele = " 1 ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n 1 ; B ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\r\n",
                .gruppen = kGruppe1 + " 1 ; H ;\r\n ; 1 ; 1 ; 2 ;\r\n",
                .schaltvorgaenge = kSchaltvorgang1 + " 1 ; R ; 07:00:00 ; 255 ;\r\n ; 1 ;\r\n",
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n 1 ; U ;\r\n ; 1 ;\r\n",
                .wochenprogramme = " 2 ; 1 ;\r\n 2 ; 0 ;\r\n" + UebrigeTage({2}),
                .ausnahmetage = " 1 ; X ; 01.03.2024 ; 01.03.2024 ; 1 ;\r\n"
                                " 1 ; Y ; 02.03.2024 ; 02.03.2024 ; 1 ;\r\n"}),
         {"0006: Warnung! Abschnitt [KANALDEFINITION] Nr. 1 steht mehrfach in der Datei, der fr\xFChere Eintrag wird "
          "ersetzt!",
          "0010: Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 1 steht mehrfach in der Datei, der fr\xFChere Eintrag "
          "wird ersetzt!",
          "0015: Warnung! Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1 steht mehrfach in der Datei, der fr\xFChere "
          "Eintrag wird ersetzt!",
          "0020: Warnung! Abschnitt [TAGESPROGRAMME] Nr. 1 steht mehrfach in der Datei, der fr\xFChere Eintrag wird "
          "ersetzt!",
          "0024: Warnung! Abschnitt [WOCHENPROGRAMME] Nr. 2 steht mehrfach in der Datei, der fr\xFChere Eintrag wird "
          "ersetzt!",
          "0033: Warnung! Abschnitt [AUSNAMETAGE] Nr. 1 steht mehrfach in der Datei, der fr\xFChere Eintrag wird "
          "ersetzt!",
          "Warnung! In der Datei \"<datei>\" stehen 6 Eintr\xE4ge mehrfach, die fr\xFCheren wurden ersetzt!"},
         0, 0},

        // Channels.
        {"channel number", Datei({.kanaele = " 0 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] :\n\" 0 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\" Ung\xFC"
          "ltige Kanal-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"bus address", Datei({.kanaele = " 1 ; A ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\"\n"
          "Busadresse nicht im Bereich von 1 .. 125!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"channel kind", Datei({.kanaele = " 1 ; A ; 1 ; 11 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 1 ; 11 ; 1 ; 0 ; 0 ; 0 ; 0 ;\"\nUng\xFC"
          "ltige KRQ-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"channel of the device", Datei({.kanaele = " 1 ; A ; 1 ; 0 ; 9 ; 0 ; 0 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 1 ; 0 ; 9 ; 0 ; 0 ; 0 ; 0 ;\"\nUng\xFC"
          "ltige Kanal-Nr. in Spalte Adr/Kanal!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"offset", Datei({.kanaele = " 1 ; A ; 1 ; 0 ; 1 ; 65536 ; 0 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 1 ; 0 ; 1 ; 65536 ; 0 ; 0 ; 0 ;\"\nUng\xFC"
          "ltiger Offset!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"CSV_ID", Datei({.kanaele = " 1 ; A ; 1 ; 0 ; 1 ; 0 ; -1 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 1 ; 0 ; 1 ; 0 ; -1 ; 0 ; 0 ;\"\nUng\xFC"
          "ltige CSV_ID!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"ID", Datei({.kanaele = " 1 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; x ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; x ; 0 ;\"\nUng\xFC"
          "ltige ID!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"version", Datei({.kanaele = " 1 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; 0 ; ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; A ; 1 ; 0 ; 1 ; 0 ; 0 ; 0 ; ;\"\nUng\xFC"
          "ltige Version!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"kind of a channel in a group",
         Datei({.kanaele = " 1 ; K ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n",
                .gruppen = kGruppe1 + "[KANALDEFINITION]\r\n 1 ; P ; 5 ; 254 ; 1001 ; 1 ; 10 ; 1 ; 214 ;\r\n"}),
         {"0010: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; P ; 5 ; 254 ; 1001 ; 1 ; 10 ; 1 ; 214 ;\"\n"
          "Der Kanal ist bereits einer Gruppe zugeordnet, seine Art und Parameterinformation k\xF6nnen nicht mehr "
          "ge\xE4ndert werden!\nZeile wird ignoriert!",
          ein},
         1, 1},

        // Groups.
        {"group number", Datei({.kanaele = kDreiKanaele, .gruppen = " 301 ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n"}),
         {"0009: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" 301 ; G ;\" Ung\xFC"
          "ltige Gruppen-Nr.!\nZeile wird ignoriert!",
          "0010: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 1 ; 1 ; 1 ;\" Ung\xFC"
          "ltige Gruppen-Nr.!\nZeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 2},
        {"group without a name in use",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = kSchaltvorgang1 + "[GRUPPENPARAMETER]\r\n 1 ; ;\r\n"}),
         {"0015: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\" 1 ; ;\"\nDer Eintrag wird bereits verwendet und "
          "braucht einen Namen!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"groups without channels",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = " 1 ; Leer ;\r\n 2 ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n 3 ; Auch leer ;\r\n"}),
         {"0010: Warnung! Der Gruppen Nr. 1 \"Leer\" sind keine Kan\xE4le zugeordnet!",
          "0013: Warnung! Der Gruppen Nr. 3 \"Auch leer\" sind keine Kan\xE4le zugeordnet!", ok},
         0, 0},
        {"channel above the count", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 4 ; 1 ; 1 ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"Kanal-Nr. gr\xF6\xDF"
          "er als Anzahl definierter Kan\xE4le!\"\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"channel whose line was rejected",
         Datei({.kanaele = " 1 ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n 2 ; B ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                           " 3 ; C ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n",
                .gruppen = kGruppe1 + " ; 2 ; 1 ; 1 ;\r\n"}),
         {"0006: Fehler im Abschnitt [KANALDEFINITION] Nr. 2:\n\" 2 ; B ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\"\n"
          "Busadresse nicht im Bereich von 1 .. 125!\nZeile wird ignoriert!",
          "0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"Verweis auf nicht vorhandene Kanal-Nr. 2!\"\n"
          "Zeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 2},
        {"parameter without a description",
         Datei({.kanaele = kDreiKanaele + " 4 ; P ; 7 ; 254 ; 1 ; 0 ; 10 ; 99 ; 214 ;\r\n",
                .gruppen = kGruppe1 + " ; 4 ; 4 ; 1 ;\r\n"}),
         {"0012: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"Keine Parameterinformation!\"\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"length no number", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 1 ; x ; 1 ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\" ; 1 ; x ; 1 ;\"\nZeile wird ignoriert!", ein}, 1,
         1},
        {"length of a parameter", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 3 ; 256 ; 1 ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"L\xE4nge nicht im Bereich von 0 .. 255\"\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},
        {"length of a state", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 1 ; 5 ; 1 ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"L\xE4nge nicht im Bereich von 0 .. 4\"\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},
        {"parameter value", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 3 ; 4 ; zwei ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"zwei\" ist kein g\xFC"
          "ltiger Wert!\"\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"state no number", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 1 ; 1 ; x ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\" ; 1 ; 1 ; x ;\"\nZeile wird ignoriert!", ein}, 1,
         1},
        {"state", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 1 ; 1 ; 3 ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"Kein g\xFC"
          "ltiger Zustand\"\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"31st channel of a group",
         Datei({.kanaele = kDreiKanaele, .gruppen = " 1 ; G ;\r\n" + Wiederholt(" ; 1 ; 1 ; 1 ;\r\n", 31)}),
         Wiederholungen(11, 40, "%.4d: Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 1: Der Kanal Nr. 1 steht mehrfach in der "
                                "Gruppe!",
                        {"0040: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\nEine Gruppe kann h\xF6"
                         "chstens 30 Kan\xE4le enthalten!\nDer CSV-Import wird abgebrochen!"}),
         1, 1, false},

        // Switching operations: the messages of the time and the profile are followed by the line's
        // rejection; the line counts once.
        {"operation number",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = " 301 ; S ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n"}),
         {"0012: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" 301 ; S ; 06:00:00 ; 255 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          "0013: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" ; 1 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 2},
        {"time",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = " 1 ; S ; 25:00:00 ; 255 ;\r\n"}),
         {"0012: Fehler im Abschnitt [SCHALTVORGANSPARAMETER] Nr. 1:\n\"25:00:00\" is kein g\xFCtige Uhrzeit!\n"
          "Zeile wird ignoriert!",
          "0012: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" 1 ; S ; 25:00:00 ; 255 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"profile",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = " 1 ; S ; 06:00:00 ; 5 ;\r\n"}),
         {"0012: Fehler im Abschnitt [SCHALTVORGANSPARAMETER] Nr. 1:\nUng\xFC"
          "ltiger Eintrag in Spalte Profil!\nZeile wird ignoriert!",
          "0012: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" 1 ; S ; 06:00:00 ; 5 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"operation without a name in use",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n[SCHALTVORGANGSPARAMETER]\r\n 1 ; ; 07:00:00 ; 255 ;\r\n"}),
         {"0018: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\n\" 1 ; ; 07:00:00 ; 255 ;\"\nDer Eintrag "
          "wird bereits verwendet und braucht einen Namen!\nZeile wird ignoriert!",
          "0018: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" 1 ; ; 07:00:00 ; 255 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"operations without groups",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = " 1 ; Ohne ; 06:00:00 ; 255 ;\r\n 2 ; Profil ; 07:00:00 ; 2 ;\r\n"
                                   " 3 ; Auch ohne ; 08:00:00 ; 255 ;\r\n"}),
         {"0013: Warnung! Dem Schaltvorgang Nr. 1 \"Ohne\" sind keine Gruppen zugeordnet!",
          "0015: Warnung! Dem Schaltvorgang Nr. 3 \"Auch ohne\" sind keine Gruppen zugeordnet!", ok},
         0, 0},
        {"operation without groups at the end", kHead + "[SCHALTVORGANGSPARAMETER]\r\n 1 ; Ende ; 09:00:00 ; 2 ;\r\n",
         {"0005: Warnung! Schaltvorgang Nr. 1 \"Ende\" enth\xE4lt keine Gruppen!",
          "Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: [KANALDEFINITION], [GRUPPENPARAMETER], "
          "[TAGESPROGRAMME], [WOCHENPROGRAMME], [AUSNAMETAGE])!"},
         0, 0},
        {"group 0",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1 + " ; 0 ;\r\n"}),
         {"0014: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\n\" ; 0 ;\"\nZeile wird ignoriert!", ein}, 1, 1},
        {"group above the count",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = kSchaltvorgang1 + " ; 2 ;\r\n ; -1 ;\r\n"}),
         {"0014: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\nGruppen-Nr. ist gr\xF6\xDF"
          "er als Anzahl definierter Gruppen!\nZeile wird ignoriert!",
          "0015: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\nGruppen-Nr. ist gr\xF6\xDF"
          "er als Anzahl definierter Gruppen!\nZeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 2},
        {"group without a name",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1 + " 2 ; ;\r\n",
                .schaltvorgaenge = kSchaltvorgang1 + " ; 2 ;\r\n"}),
         {"0012: Warnung! Der Gruppen Nr. 2 \"\" sind keine Kan\xE4le zugeordnet!",
          "0015: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\nEs existiert keine Gruppe mit der Nr. 2!\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},
        {"21st group of an operation",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = " 1 ; S ; 06:00:00 ; 255 ;\r\n" + Wiederholt(" ; 1 ;\r\n", 21)}),
         Wiederholungen(14, 33, "%.4d: Warnung! Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1: Die Gruppe Nr. 1 steht "
                                "mehrfach im Schaltvorgang!",
                        {"0033: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\nEin Schaltvorgang kann h\xF6"
                         "chstens 20 Gruppen enthalten!\nDer CSV-Import wird abgebrochen!"}),
         1, 1, false},

        // Day programs.
        {"day program number",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 101 ; T ;\r\n ; 1 ;\r\n"}),
         {"0015: Fehler im Abschnitt [TAGESPROGRAMME] :\n\" 101 ; T ;\" Ung\xFC"
          "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!",
          "0016: Fehler im Abschnitt [TAGESPROGRAMME] :\n\" ; 1 ;\" Ung\xFC"
          "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 2},
        {"day program without a name in use",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n",
                .wochenprogramme = " 1 ; 1 ;\r\n" + UebrigeTage({1}) + "[TAGESPROGRAMME]\r\n 1 ;  ;\r\n"}),
         {"0026: Fehler im Abschnitt [TAGESPROGRAMME] Nr. 1:\n\" 1 ;  ;\"\nDer Eintrag wird bereits verwendet und "
          "braucht einen Namen!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"day programs without operations",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 1 ; Leer ;\r\n 2 ; T ;\r\n ; 1 ;\r\n 3 ; Auch leer ;\r\n"}),
         {"0016: Warnung! Dem Tagesprogramm Nr. 1 \"Leer\" sind keine Schaltvorg\xE4nge zugeordnet!",
          "0019: Warnung! Dem Tagesprogramm Nr. 3 \"Auch leer\" sind keine Schaltvorg\xE4nge zugeordnet!", ok},
         0, 0},
        {"day program without operations at the end", kHead + "[TAGESPROGRAMME]\r\n 1 ; Ende ;\r\n",
         {"0005: Warnung! Tageprogramm Nr. 1 \"Ende\" enth\xE4lt keine Gruppen!",
          "Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: [KANALDEFINITION], [GRUPPENPARAMETER], "
          "[SCHALTVORGANGSPARAMETER], [WOCHENPROGRAMME], [AUSNAMETAGE])!"},
         0, 0},
        {"operation 0",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n ; 0 ;\r\n"}),
         {"0017: Fehler im Abschnitt [TAGESPROGRAMME] Nr. 1:\n\" ; 0 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"operation above the count",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n ; 2 ;\r\n"}),
         {"0017: Fehler im Abschnitt [TAGESPROGRAMME] Nr. 1:\n\"Schaltvorgangs-Nr. gr\xF6\xDF"
          "er als Anzahl definierter Schaltvorg\xE4nge!\"\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"operation without a name",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1,
                .schaltvorgaenge = kSchaltvorgang1 + " 2 ; ; 07:00:00 ; 2 ;\r\n",
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n ; 2 ;\r\n"}),
         {"0018: Fehler im Abschnitt [TAGESPROGRAMME] Nr. 1:\nEs existiert kein Schaltvorgang mit der Nr. 2!\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},
        {"101st operation of a day program",
         Datei({.schaltvorgaenge = " 1 ; S ; 06:00:00 ; 1 ;\r\n",
                .tagesprogramme = " 1 ; T ;\r\n" + Wiederholt(" ; 1 ;\r\n", 101)}),
         Wiederholungen(11, 110, "%.4d: Warnung! Abschnitt [TAGESPROGRAMME] Nr. 1: Der Schaltvorgang Nr. 1 steht "
                                 "mehrfach im Tagesprogramm!",
                        {"0110: Fehler im Abschnitt [TAGESPROGRAMME] Nr. 1:\nEin Tagesprogramm kann h\xF6"
                         "chstens 100 Schaltvorg\xE4nge enthalten!\nDer CSV-Import wird abgebrochen!"}),
         1, 1, false},

        // The week program.
        {"weekday no number", Datei({.wochenprogramme = " ; 3 ;\r\n"}),
         {"0009: Fehler im Abschnitt [WOCHENPROGRAMME]:\nUng\xFC"
          "ltige Tag-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"weekday", Datei({.wochenprogramme = " 8 ; 0 ;\r\n"}),
         {"0009: Fehler im Abschnitt [WOCHENPROGRAMME]:\n Tag-Nr. \"8\" liegt nicht im Bereich von 1 .. 7!\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},
        {"day program of a weekday no number", Datei({.wochenprogramme = " 1 ; x ;\r\n"}),
         {"0009: Fehler im Abschnitt [WOCHENPROGRAMME] Nr. 1:\n\" 1 ; x ;\" Ung\xFC"
          "ltige TagesprogrammNr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"day program of a weekday above the count", Datei({.wochenprogramme = " 1 ; 3 ;\r\n 2 ; -1 ;\r\n"}),
         {"0009: Fehler im Abschnitt [WOCHENPROGRAMME] Nr. 1:\n\"Tagesprogramm-Nr. gr\xF6\xDF"
          "er als Anzahl definierter Tagesprogramme!\"\nZeile wird ignoriert!",
          "0010: Fehler im Abschnitt [WOCHENPROGRAMME] Nr. 2:\n\"Tagesprogramm-Nr. gr\xF6\xDF"
          "er als Anzahl definierter Tagesprogramme!\"\nZeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 2},
        {"day program of a weekday without a name",
         Datei({.tagesprogramme = " 1 ; ;\r\n", .wochenprogramme = " 1 ; 1 ;\r\n"}),
         {"0009: Warnung! Dem Tagesprogramm Nr. 1 \"\" sind keine Schaltvorg\xE4nge zugeordnet!",
          "0010: Fehler im Abschnitt [WOCHENPROGRAMME] Nr. 1:\nEs existiert kein Tagesprogramm mit der Nr. 1!\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},

        // Exception days.
        {"exception day number", Datei({.ausnahmetage = " 366 ; X ; 01.03.2024 ; 01.03.2024 ; 0 ;\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] :\n\" 366 ; X ; 01.03.2024 ; 01.03.2024 ; 0 ;\" Ung\xFC"
          "ltige Ausnahmetag-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"section line among the exception days", Datei({.ausnahmetage = "[WOCHENPROGRAMME]\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] :\n\"[WOCHENPROGRAMME]\" Ung\xFC"
          "ltige Ausnahmetag-Nr.!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"first date", Datei({.ausnahmetage = " 1 ; X ; 31.02.2024 ; 01.03.2024 ; 0 ;\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\n\"31.02.2024\" ist kein g\xFC"
          "ltiges Datum (Von)!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"last date", Datei({.ausnahmetage = " 1 ; X ; 01.03.2024 ; morgen ; 0 ;\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\n\"morgen\" ist kein g\xFC"
          "ltiges Datum (Bis)!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"day program of an exception day no number",
         Datei({.ausnahmetage = " 1 ; X ; 01.03.2024 ; 01.03.2024 ; x ;\r\n"
                                " 2 ; X ; 01.03.2024 ; 01.03.2024 ; 65536 ;\r\n"
                                " 3 ; X ; 01.03.2024 ; 01.03.2024 ; -1 ;\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\n\"x\" Ung\xFC"
          "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!",
          "0011: Fehler im Abschnitt [AUSNAMETAGE] Nr. 2:\n\"65536\" Ung\xFC"
          "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!",
          "0012: Fehler im Abschnitt [AUSNAMETAGE] Nr. 3:\n\"-1\" Ung\xFC"
          "ltige Tagesprogramm-Nr.!\nZeile wird ignoriert!",
          "Beim CSV-Import sind 3 Fehler aufgetreten"},
         3, 3},
        {"day program of an exception day above the count",
         Datei({.ausnahmetage = " 1 ; X ; 01.03.2024 ; 01.03.2024 ; 5 ;\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\nTagesprogramm-Nr. ist gr\xF6\xDF"
          "er als die Anzahl definierter Tagesprogramme!\nZeile wird ignoriert!",
          ein},
         1, 1},
        {"day program of an exception day without a name",
         Datei({.tagesprogramme = " 1 ; ;\r\n", .ausnahmetage = " 1 ; X ; 01.03.2024 ; 01.03.2024 ; 1 ;\r\n"}),
         {"0009: Warnung! Dem Tagesprogramm Nr. 1 \"\" sind keine Schaltvorg\xE4nge zugeordnet!",
          "0011: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\nEs existiert kein Tagesprogramm mit der Nr. 1!\n"
          "Zeile wird ignoriert!",
          ein},
         1, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto k = csv_test::ClearedRecord();
        int errors = -1, rejected = -1;
        EXPECT_EQ(Read(f.text, *k, errors, rejected), f.gelesen);
        std::vector<std::string> log = f.log;
        for (std::string& zeile : log)
            if (const std::size_t p = zeile.find("<datei>"); p != std::string::npos)
                zeile.replace(p, 7, dir_.file("t.csv"));
        EXPECT_EQ(csv_test::Log::Lines(), log);
        EXPECT_EQ(errors, f.fehler);
        EXPECT_EQ(rejected, f.abgelehnt);
    }
}

TEST_F(Csv, RejectedChannelIsRemovedAndLaterReferencesFollow) {
    const std::string text = kHead +
                             "[KANALDEFINITION]\r\n"
                             " 1 ; Eins ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             " 2 ; Kaputt ; 126 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             " 3 ; Drei ; 7 ; 0 ; 3 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             "\r\n[GRUPPENPARAMETER]\r\n"
                             " 1 ; G ;\r\n"
                             " ; 2 ; 1 ; 1 ;\r\n"
                             " ; 3 ; 1 ; 2 ;\r\n"
                             " ; 1 ; 1 ; 4 ;\r\n";
    auto k = csv_test::ClearedRecord();
    int errors = -1, rejected = -1;
    ASSERT_TRUE(Read(text, *k, errors, rejected));
    // Both lines are rejected, and both count.
    EXPECT_EQ(rejected, 2);
    EXPECT_TRUE(csv_test::Log::Contains("0006: Fehler im Abschnitt [KANALDEFINITION] Nr. 2:"));
    EXPECT_TRUE(
        csv_test::Log::Contains("0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\"Verweis auf nicht "
                                "vorhandene Kanal-Nr. 2!\"\nZeile wird ignoriert!"));
    ASSERT_EQ(k->Kanaele.anzahl(), 2u);
    EXPECT_EQ(k->Kanaele.nr(2).Name.str(), "Drei");
    // The place "Drei" left is as every place behind the count: it keeps nothing of the file.
    EXPECT_EQ(std::memcmp(&k->Kanaele.nr(3), &csv_test::ClearedRecord()->Kanaele.nr(3), sizeof(TKanal)), 0);
    const TGruppe& g = k->Gruppen.nr(1);
    ASSERT_EQ(g.Anzahl.get(), 2);
    EXPECT_EQ(g.nr(1).Kanal, 2);  // "Drei" moved up
    EXPECT_EQ(g.nr(1).Wert[0], 2);
    EXPECT_EQ(g.nr(2).Kanal, 1);
    EXPECT_EQ(g.nr(2).Wert[0], 4);
}

TEST_F(Csv, GapsAndRepeatedNumbersLoseNoAcceptedEntry) {
    const std::string text = kHead +
                             "[KANALDEFINITION]\r\n"
                             " 1 ; Eins ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             " 4 ; Vier ; 5 ; 0 ; 4 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                             "[GRUPPENPARAMETER]\r\n"
                             " 2 ; Alt ;\r\n ; 1 ; 1 ; 1 ;\r\n"
                             " 3 ; Drei ;\r\n ; 4 ; 1 ; 2 ;\r\n"
                             " 2 ; Neu ;\r\n ; 4 ; 1 ; 4 ;\r\n"
                             "[SCHALTVORGANGSPARAMETER]\r\n"
                             " 5 ; S ; 6:30 ; 0 ;\r\n ; 3 ;\r\n"
                             "[TAGESPROGRAMME]\r\n"
                             " 2 ; T ;\r\n ; 5 ;\r\n"
                             "[WOCHENPROGRAMME]\r\n 1 ; 2 ;\r\n"
                             "[AUSNAMETAGE]\r\n 3 ; A ; 1.5.24 ; 02.05.2024 ; 2 ;\r\n";
    auto k = csv_test::ClearedRecord();
    int errors = -1;
    ASSERT_TRUE(Read(text, *k, errors));
    EXPECT_EQ(errors, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    EXPECT_TRUE(csv_test::Log::Contains("Nr. 2 steht mehrfach in der Datei"));

    // Every gap is closed: the later entries move up and the references follow them (channel 4 to
    // number 2, group 3 to 2, operation 5 to 1, day program 2 to 1); no nameless entry is left.
    ASSERT_EQ(k->Kanaele.anzahl(), 2u);
    EXPECT_EQ(k->Kanaele.nr(2).Name.str(), "Vier");
    ASSERT_EQ(k->Gruppen.anzahl(), 2u);
    EXPECT_EQ(k->Gruppen.nr(1).Name.str(), "Neu");
    ASSERT_EQ(k->Gruppen.nr(1).Anzahl.get(), 1);
    EXPECT_EQ(k->Gruppen.nr(1).nr(1).Kanal, 2);
    EXPECT_EQ(k->Gruppen.nr(1).nr(1).Wert[0], 4);
    EXPECT_EQ(k->Gruppen.nr(2).Name.str(), "Drei");
    EXPECT_EQ(k->Gruppen.nr(2).nr(1).Kanal, 2);
    ASSERT_EQ(k->Schaltvorgaenge.anzahl(), 1u);
    EXPECT_EQ(k->Schaltvorgaenge.nr(1).Name.str(), "S");
    EXPECT_EQ(k->Schaltvorgaenge.nr(1).Profil, 0);
    EXPECT_DOUBLE_EQ(k->Schaltvorgaenge.nr(1).Zeit.get(), (6 * 3600 + 30 * 60) / 86400.0);
    ASSERT_EQ(k->Schaltvorgaenge.nr(1).Anzahl.get(), 1);
    EXPECT_EQ(k->Schaltvorgaenge.nr(1).Gruppen[0].get(), 2);
    ASSERT_EQ(k->Tagesprogramme.anzahl(), 1u);
    EXPECT_EQ(k->Tagesprogramme.nr(1).Name.str(), "T");
    EXPECT_EQ(k->Tagesprogramme.nr(1).Schaltvorgaenge[0].get(), 1);
    EXPECT_EQ(k->Wochenprogramme.nr(1).Tagesprogramme[0].get(), 1);
    ASSERT_EQ(k->Ausnahmetage.anzahl(), 1u);
    EXPECT_EQ(k->Ausnahmetage.nr(1).Text.str(), "A");
    EXPECT_EQ(k->Ausnahmetage.nr(1).ErsterTag.get(), static_cast<double>(platform::DaysFromCivil(2024, 5, 1)));
    EXPECT_EQ(k->Ausnahmetage.nr(1).Tagesprogramm.get(), 1);
    // The places the entries left are as the clearing leaves them.
    auto leer = csv_test::ClearedRecord();
    EXPECT_EQ(std::memcmp(&k->Gruppen.nr(3), &leer->Gruppen.nr(3), sizeof(TGruppe)), 0);
    EXPECT_EQ(std::memcmp(&k->Schaltvorgaenge.nr(5), &leer->Schaltvorgaenge.nr(5), sizeof(TSchaltvorgang)), 0);
    EXPECT_EQ(k->Ausnahmetage.nr(3).Tagesprogramm.get(), 1);
    EXPECT_TRUE(k->Ausnahmetage.nr(3).Text.empty());
}

// A rejected entry line leaves no nameless entry behind: an operation line with a time that is none,
// an exception day with a date that is none, and the numbers no line names. Nothing of the file's
// accepted lines is lost, and the written file reads back to the same record.
TEST_F(Csv, RejectedLinesLeaveNoEntryBehind) {
    const std::string text = kHead + kKanaele +
                             "[GRUPPENPARAMETER]\r\n"
                             " 1 ; G1 ;\r\n ; 1 ; 1 ; 1 ;\r\n"
                             " 3 ; G3 ;\r\n ; 2 ; 1 ; 2 ;\r\n"
                             "[SCHALTVORGANGSPARAMETER]\r\n"
                             " 1 ; Frueh ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n"
                             " 2 ; Kaputt ; 25:61:00 ; 255 ;\r\n ; 3 ;\r\n"
                             " 3 ; Spaet ; 22:00:00 ; 255 ;\r\n ; 3 ;\r\n ; 1 ;\r\n"
                             "[TAGESPROGRAMME]\r\n"
                             " 2 ; Werktag ;\r\n ; 1 ;\r\n ; 2 ;\r\n ; 3 ;\r\n"
                             "[WOCHENPROGRAMME]\r\n 1 ; 0 ;\r\n 2 ; 2 ;\r\n 3 ; 2 ;\r\n 4 ; 2 ;\r\n 5 ; 2 ;\r\n"
                             " 6 ; 2 ;\r\n 7 ; 0 ;\r\n"
                             "[AUSNAMETAGE]\r\n"
                             " 1 ; Kaputt ; 32.12.2024 ; 01.01.2025 ; 2 ;\r\n"
                             " 2 ; Neujahr ; 01.01.2025 ; 01.01.2025 ; 0 ;\r\n"
                             " 4 ; Ostern ; 18.04.2025 ; 21.04.2025 ; 2 ;\r\n";
    auto k = csv_test::ClearedRecord();
    int errors = -1, rejected = -1;
    ASSERT_TRUE(Read(text, *k, errors, rejected));
    // The operation line (twice: its time and the follow-up), its item, the day program's item that
    // names it, and the exception day.
    EXPECT_TRUE(csv_test::Log::Contains("\"25:61:00\" is kein g\xFC" "tige Uhrzeit!"));
    EXPECT_TRUE(csv_test::Log::Contains("Es existiert kein Schaltvorgang mit der Nr. 2!"));
    EXPECT_EQ(rejected, 4) << ::testing::PrintToString(csv_test::Log::Lines());

    ASSERT_EQ(k->Gruppen.anzahl(), 2u);
    EXPECT_EQ(k->Gruppen.nr(2).Name.str(), "G3");
    ASSERT_EQ(k->Schaltvorgaenge.anzahl(), 2u);
    const TSchaltvorgang& spaet = k->Schaltvorgaenge.nr(2);
    EXPECT_EQ(spaet.Name.str(), "Spaet");
    ASSERT_EQ(spaet.Anzahl.get(), 2);
    EXPECT_EQ(spaet.Gruppen[0].get(), 2);
    EXPECT_EQ(spaet.Gruppen[1].get(), 1);
    ASSERT_EQ(k->Tagesprogramme.anzahl(), 1u);
    const TTagesprogramm& werktag = k->Tagesprogramme.nr(1);
    ASSERT_EQ(werktag.Anzahl.get(), 2);
    EXPECT_EQ(werktag.Schaltvorgaenge[0].get(), 1);
    EXPECT_EQ(werktag.Schaltvorgaenge[1].get(), 2);
    for (int tag = 1; tag <= 5; ++tag) EXPECT_EQ(k->Wochenprogramme.nr(1).Tagesprogramme[tag].get(), 1) << tag;
    EXPECT_EQ(k->Wochenprogramme.nr(1).Tagesprogramme[0].get(), 0);
    ASSERT_EQ(k->Ausnahmetage.anzahl(), 2u);
    EXPECT_EQ(k->Ausnahmetage.nr(1).Text.str(), "Neujahr");
    EXPECT_EQ(k->Ausnahmetage.nr(1).Tagesprogramm.get(), 0);
    EXPECT_EQ(k->Ausnahmetage.nr(2).Text.str(), "Ostern");
    EXPECT_EQ(k->Ausnahmetage.nr(2).Tagesprogramm.get(), 1);

    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("a.csv"), *k));
    const std::string geschrieben = ReadText(dir_.file("a.csv"));
    EXPECT_EQ(geschrieben.find("12:00:00"), std::string::npos) << geschrieben;
    auto zweiter = csv_test::ClearedRecord();
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("a.csv"), *zweiter, &rejected));
    EXPECT_EQ(rejected, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("b.csv"), *zweiter));
    EXPECT_EQ(ReadText(dir_.file("b.csv")), geschrieben);
}

// A repeated line may not take away what a line read before refers to: an entry without a name
// counts as not there, and a group's values are written by the kind of their channel. Such a line is
// refused, so that the file written from the record reads back to the same record.
TEST_F(Csv, RepeatedLinesKeepWhatEarlierLinesReferTo) {
    const std::string basis = kHead +
                              "[KANALDEFINITION]\r\n 1 ; K ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                              "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n 2 ; Frei ;\r\n"
                              "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 6:30 ; 255 ;\r\n ; 1 ;\r\n"
                              "[TAGESPROGRAMME]\r\n 1 ; T ;\r\n ; 1 ;\r\n"
                              "[WOCHENPROGRAMME]\r\n 2 ; 1 ;\r\n";
    struct Fall {
        const char* name;
        const char* nachtrag;  // the repeated section
        const char* meldung;
        int fehler;
    };
    for (const Fall& f : {
             Fall{"group emptied", "[GRUPPENPARAMETER]\r\n 1;;\r\n ; 1 ; 1 ; 2 ;\r\n",
                  "0019: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\" 1;;\"\nDer Eintrag wird "
                  "bereits verwendet und braucht einen Namen!\nZeile wird ignoriert!",
                  2},
             Fall{"group emptied by a line with values beyond its columns",
                  "[GRUPPENPARAMETER]\r\n 1;; 02.05.101 ; 2 ;\r\n ; 1 ; 1 ; 2 ;\r\n",
                  "0019: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\" 1;; 02.05.101 ; 2 ;\"\nDie Zeile hat Werte "
                  "hinter der 2. Spalte!\nZeile wird ignoriert!",
                  2},
             Fall{"operation emptied", "[SCHALTVORGANGSPARAMETER]\r\n 1 ; ; 7:00 ; 255 ;\r\n",
                  "0019: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\n\" 1 ; ; 7:00 ; 255 ;\"\nDer Eintrag "
                  "wird bereits verwendet und braucht einen Namen!\nZeile wird ignoriert!",
                  1},
             Fall{"day program emptied", "[TAGESPROGRAMME]\r\n 1 ;  ;\r\n",
                  "0019: Fehler im Abschnitt [TAGESPROGRAMME] Nr. 1:\n\" 1 ;  ;\"\nDer Eintrag wird bereits "
                  "verwendet und braucht einen Namen!\nZeile wird ignoriert!",
                  1},
             Fall{"channel made a parameter channel", "[KANALDEFINITION]\r\n 1 ; P ; 2 ; 254 ; 3 ; 1 ; 36 ; 128 ; 214 ;\r\n",
                  "0019: Fehler im Abschnitt [KANALDEFINITION] Nr. 1:\n\" 1 ; P ; 2 ; 254 ; 3 ; 1 ; 36 ; 128 ; 214 "
                  ";\"\nDer Kanal ist bereits einer Gruppe zugeordnet, seine Art und Parameterinformation k\xF6nnen "
                  "nicht mehr ge\xE4ndert werden!\nZeile wird ignoriert!",
                  1},
         }) {
        SCOPED_TRACE(f.name);
        auto first = csv_test::ClearedRecord();
        int errors = -1;
        ASSERT_TRUE(Read(basis + f.nachtrag, *first, errors));
        EXPECT_TRUE(csv_test::Log::Contains(f.meldung)) << ::testing::PrintToString(csv_test::Log::Lines());
        EXPECT_EQ(errors, f.fehler) << ::testing::PrintToString(csv_test::Log::Lines());
        EXPECT_EQ(first->Kanaele.nr(1).Name.str(), "K");
        EXPECT_EQ(first->Gruppen.nr(1).Name.str(), "G");
        ASSERT_EQ(first->Gruppen.nr(1).Anzahl.get(), 1);
        EXPECT_EQ(first->Gruppen.nr(1).nr(1).Wert[0], 1);
        EXPECT_EQ(first->Schaltvorgaenge.nr(1).Name.str(), "S");
        EXPECT_EQ(first->Schaltvorgaenge.nr(1).Anzahl.get(), 1);
        EXPECT_EQ(first->Tagesprogramme.nr(1).Name.str(), "T");
        EXPECT_EQ(first->Tagesprogramme.nr(1).Anzahl.get(), 1);
        EXPECT_EQ(first->Wochenprogramme.nr(1).Tagesprogramme[1].get(), 1);

        // The written file reads back without a rejected line, to a record that writes the same file.
        ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("a.csv"), *first));
        csv_test::Log::Clear();
        auto second = csv_test::ClearedRecord();
        ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("a.csv"), *second, &errors));
        EXPECT_FALSE(csv_test::Log::Contains("Zeile wird ignoriert")) << ::testing::PrintToString(csv_test::Log::Lines());
        ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("b.csv"), *second));
        EXPECT_EQ(ReadText(dir_.file("a.csv")), ReadText(dir_.file("b.csv")));
    }

    // What nothing refers to may still lose its name, and a channel may be replaced by one of its kind.
    auto k = csv_test::ClearedRecord();
    int errors = -1;
    ASSERT_TRUE(Read(basis +
                         "[KANALDEFINITION]\r\n 1 ; Neu ; 6 ; 255 ; 2 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                         "[GRUPPENPARAMETER]\r\n 2 ; ;\r\n",
                     *k, errors));
    EXPECT_EQ(errors, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    EXPECT_EQ(k->Kanaele.nr(1).Name.str(), "Neu");
    EXPECT_TRUE(k->Gruppen.nr(2).Name.empty());
}

// Exception days that no line filled leave no entry: a file with exception days 1 and 3 holds two,
// the one numbered 3 as the second; nothing refers to exception-day numbers. The day program 1 is
// defined in one file and not in the other (the gap entries used to point to it).
TEST_F(Csv, ExceptionDaysNoLineFilledLeaveNoEntry) {
    struct Fall {
        const char* name;
        const char* tagesprogramme;
        uint16_t tagesprogramm;  // of the exception day numbered 3, once day program gaps are closed
    };
    for (const Fall& f : {Fall{"day program 1 undefined", " 2 ; T ;\r\n ; 1 ;\r\n", 1},
                          Fall{"day program 1 defined", " 1 ; E ;\r\n ; 1 ;\r\n 2 ; T ;\r\n ; 1 ;\r\n", 2}}) {
        SCOPED_TRACE(f.name);
        const std::string text = kHead +
                                 "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n"
                                 "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 6:30 ; 255 ;\r\n ; 1 ;\r\n"
                                 "[TAGESPROGRAMME]\r\n" + f.tagesprogramme +
                                 "[AUSNAMETAGE]\r\n 1 ; Eins ; 24.12.2023 ; 24.12.2023 ; 0 ;\r\n"
                                 " 3 ; A ; 1.5.24 ; 02.05.2024 ; 2 ;\r\n";
        auto first = csv_test::ClearedRecord();
        int errors = -1;
        ASSERT_TRUE(Read(text, *first, errors));
        EXPECT_EQ(errors, 0) << ::testing::PrintToString(csv_test::Log::Lines());
        ASSERT_EQ(first->Ausnahmetage.anzahl(), 2u);
        EXPECT_EQ(first->Ausnahmetage.nr(1).Text.str(), "Eins");
        const TAusnahmetag& a = first->Ausnahmetage.nr(2);
        EXPECT_EQ(a.Text.str(), "A");
        EXPECT_EQ(a.ErsterTag.get(), static_cast<double>(platform::DaysFromCivil(2024, 5, 1)));
        EXPECT_EQ(a.LetzterTag.get(), static_cast<double>(platform::DaysFromCivil(2024, 5, 2)));
        EXPECT_EQ(a.Tagesprogramm, f.tagesprogramm);
        EXPECT_EQ(first->Tagesprogramme.nr(f.tagesprogramm).Name.str(), "T");
        // The place behind them is as the clearing leaves it.
        EXPECT_TRUE(first->Ausnahmetage.nr(3).Text.empty());
        EXPECT_EQ(first->Ausnahmetage.nr(3).Tagesprogramm.get(), 1);

        ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("back.csv"), *first));
        csv_test::Log::Clear();
        auto second = csv_test::ClearedRecord();
        ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("back.csv"), *second, &errors));
        EXPECT_EQ(errors, 0) << ::testing::PrintToString(csv_test::Log::Lines());
        EXPECT_FALSE(csv_test::Log::Contains("Zeile wird ignoriert")) << ::testing::PrintToString(csv_test::Log::Lines());
        ASSERT_EQ(second->Ausnahmetage.anzahl(), 2u);
        EXPECT_EQ(std::memcmp(&first->Ausnahmetage.nr(1), &second->Ausnahmetage.nr(1), 2 * sizeof(TAusnahmetag)), 0);
    }
}

// A parameter channel's group entry carries the length of its parameter as the controller keeps it,
// also above 4 (a 7-byte clock parameter has 7): the file holds it and reads it back with the four
// value bytes. A switching channel's entry keeps its 0 .. 4 (DamagedFilesAreReportedLineByLine).
TEST_F(Csv, ParameterEntryKeepsTheControllersValueLength) {
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 1;
    TKanal& kanal = k->Kanaele.nr(1);
    kanal.BusAdr = 5;
    kanal.KRQNr = 254;
    kanal.Name.set("Uhrzeit");
    kanal.CSV_ID = 10;
    kanal.ID = 3;
    k->Gruppen.Anzahl = 1;
    TGruppe& g = k->Gruppen.nr(1);
    g.Name.set("Uhr");
    g.Anzahl = 2;
    for (std::size_t e = 1; e <= 2; ++e) {
        g.nr(e).Kanal = 1;
        g.nr(e).Laenge = e == 1 ? 7 : 255;
        const uint8_t wert[4] = {0x21, 0x43, 0, static_cast<uint8_t>(e)};
        std::memcpy(g.nr(e).Wert, wert, 4);
        std::memset(g.nr(e).Reserviert, 0, sizeof g.nr(e).Reserviert);
    }
    const std::string datei = dir_.file("uhr.csv");
    ASSERT_TRUE(CsvKonfigurationSchreiben(datei, *k));
    EXPECT_NE(ReadText(datei).find("          ; 1        ; 7        ;"), std::string::npos) << ReadText(datei);
    auto gelesen = csv_test::ClearedRecord();
    int rejected = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(datei, *gelesen, &rejected));
    EXPECT_EQ(rejected, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    EXPECT_EQ(std::memcmp(&gelesen->Gruppen.nr(1), &k->Gruppen.nr(1), sizeof(TGruppe)), 0);
}

// The writer writes every section and ends every line. A file cut short, at a line end or inside a
// line, or one without a section, is read as far as it goes, but the reader says what is missing.
TEST_F(Csv, FileCutShortIsReadInPart) {
    auto voll = csv_test::FullRecord();
    const std::string ganz = dir_.file("ganz.csv");
    ASSERT_TRUE(CsvKonfigurationSchreiben(ganz, *voll));
    const std::string text = ReadText(ganz);
    const std::string zeilenende = "das Zeilenende der letzten Zeile";

    struct Fall {
        std::string name;
        std::string text;
        std::vector<std::string> fehlend;
    };
    std::vector<Fall> faelle;
    for (const double anteil : {0.10, 0.33, 0.50, 0.90}) {
        const std::size_t schnitt = static_cast<std::size_t>(text.size() * anteil);
        const std::size_t zeilenEnde = text.rfind('\n', schnitt) + 1;
        for (const std::size_t laenge : {schnitt, zeilenEnde}) {
            const std::string teil = text.substr(0, laenge);
            Fall f{Format("%d%% %s", static_cast<int>(anteil * 100), laenge == zeilenEnde ? "line end" : "in a line"),
                   teil,
                   {}};
            for (const char* abschnitt : {"[KANALDEFINITION]", "[GRUPPENPARAMETER]", "[SCHALTVORGANGSPARAMETER]",
                                          "[TAGESPROGRAMME]", "[WOCHENPROGRAMME]", "[AUSNAMETAGE]"})
                if (teil.find(abschnitt) == std::string::npos) f.fehlend.emplace_back(abschnitt);
            if (teil.back() != '\n') f.fehlend.push_back(zeilenende);
            faelle.push_back(std::move(f));
        }
    }
    {
        const std::size_t von = text.find("[WOCHENPROGRAMME]"), bis = text.find("[AUSNAMETAGE]");
        faelle.push_back({"no week programs", text.substr(0, von) + text.substr(bis), {"[WOCHENPROGRAMME]"}});
        faelle.push_back({"no line end at the end", text.substr(0, text.size() - 2), {zeilenende}});
        faelle.push_back({"whole", text, {}});
    }
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.name != "whole" && f.fehlend.empty()) << "the cut must leave something out";
        krbsw_test::writeFile(dir_.file("teil.csv"), f.text);
        csv_test::Log::Clear();
        auto k = csv_test::ClearedRecord();
        std::vector<std::string> fehlend{"alt"};
        ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("teil.csv"), *k, nullptr, &fehlend));
        EXPECT_EQ(fehlend, f.fehlend);
        if (f.fehlend.empty()) {
            EXPECT_EQ(csv_test::Log::Lines().back(), "CSV-Import erfolgreich abgeschlossen!");
        } else {
            EXPECT_TRUE(csv_test::Log::Contains("Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: " +
                                                Aufzaehlung(f.fehlend) + ")!"))
                << ::testing::PrintToString(csv_test::Log::Lines());
            EXPECT_FALSE(csv_test::Log::Contains("CSV-Import erfolgreich abgeschlossen!"));
        }
    }
}

TEST_F(Csv, ItemListOverflowFailsTheImportAndKeepsTheRecord) {
    struct Fall {
        const char* beschreibung;
        std::string text;
        std::string meldung;
    };
    std::string gruppe = kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n";
    for (int i = 0; i < 31; ++i) gruppe += " ; 1 ; 1 ; 1 ;\r\n";
    std::string schaltvorgang = kHead + kKanaele + "[GRUPPENPARAMETER]\r\n 1 ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n" +
                                "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 06:00:00 ; 255 ;\r\n";
    for (int i = 0; i < 21; ++i) schaltvorgang += " ; 1 ;\r\n";
    std::string tagesprogramm =
        kHead + "[SCHALTVORGANGSPARAMETER]\r\n 1 ; S ; 06:00:00 ; 1 ;\r\n" + "[TAGESPROGRAMME]\r\n 1 ; T ;\r\n";
    for (int i = 0; i < 101; ++i) tagesprogramm += " ; 1 ;\r\n";
    const Fall faelle[] = {
        {"31st channel of a group", gruppe,
         "Eine Gruppe kann h\xF6"
         "chstens 30 Kan\xE4"
         "le enthalten!"},
        {"21st group of an operation", schaltvorgang,
         "Ein Schaltvorgang kann h\xF6"
         "chstens 20 Gruppen enthalten!"},
        {"101st operation of a day program", tagesprogramm,
         "Ein Tagesprogramm kann h\xF6"
         "chstens 100 Schaltvorg\xE4"
         "nge enthalten!"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.beschreibung);
        auto k = csv_test::FullRecord();
        auto vorher = std::make_unique<TKonfiguration>(*k);
        int errors = -1;
        EXPECT_FALSE(Read(f.text, *k, errors));
        EXPECT_TRUE(csv_test::Log::Contains(f.meldung));
        EXPECT_TRUE(Equal(*k, *vorher));
    }
}

TEST_F(Csv, NotAConfigurationFileLeavesTheRecordUnchanged) {
    auto k = csv_test::FullRecord();
    auto vorher = std::make_unique<TKonfiguration>(*k);
    int errors = -1;
    EXPECT_FALSE(Read("Name; Wert;\r\n", *k, errors, "fremd.csv"));
    EXPECT_TRUE(Equal(*k, *vorher));
    ASSERT_EQ(csv_test::Log::Lines().size(), 1u);
    EXPECT_EQ(csv_test::Log::Lines()[0],
              "FEHLER: Die Datei \"" + dir_.file("fremd.csv") + "\" ist keine KRB-Konfigurationsdatei im CSV-Format!");
}

TEST_F(Csv, WarningsForEmptyEntriesAreNotCounted) {
    const std::string text = kHead + kKanaele +
                             "[GRUPPENPARAMETER]\r\n 1 ; Leer ;\r\n 2 ; Voll ;\r\n ; 1 ; 1 ; 1 ;\r\n"
                             "[SCHALTVORGANGSPARAMETER]\r\n"
                             " 1 ; Ohne ; 06:00:00 ; 255 ;\r\n"
                             " 2 ; Profil ; 07:00:00 ; 2 ;\r\n"
                             " 3 ; Mit ; 08:00:00 ; 255 ;\r\n ; 2 ;\r\n"
                             " 4 ; Ende ; 09:00:00 ; 2 ;\r\n";
    auto k = csv_test::ClearedRecord();
    int errors = -1;
    ASSERT_TRUE(Read(text, *k, errors));
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(
        csv_test::Log::Contains("Warnung! Der Gruppen Nr. 1 \"Leer\" sind keine Kan\xE4"
                                "le zugeordnet!"));
    EXPECT_TRUE(csv_test::Log::Contains("Warnung! Dem Schaltvorgang Nr. 1 \"Ohne\" sind keine Gruppen zugeordnet!"));
    EXPECT_FALSE(csv_test::Log::Contains("Nr. 2 \"Profil\""));
    EXPECT_TRUE(
        csv_test::Log::Contains("Warnung! Schaltvorgang Nr. 4 \"Ende\" enth\xE4"
                                "lt keine Gruppen!"));
    // No error count closes the log; the file ends in the operations, which the last line says.
    EXPECT_FALSE(csv_test::Log::Contains("Fehler aufgetreten"));
    EXPECT_EQ(csv_test::Log::Lines().back(),
              "Fehler: Die CSV-Datei ist nicht vollst\xE4ndig (fehlend: [TAGESPROGRAMME], [WOCHENPROGRAMME], "
              "[AUSNAMETAGE])!");
}

TEST_F(Csv, LfOnlyFileReadsLikeCrLf) {
    auto original = csv_test::FullRecord();
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("crlf.csv"), *original));
    std::string text = ReadText(dir_.file("crlf.csv"));
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;

    auto a = csv_test::ClearedRecord();
    auto b = csv_test::ClearedRecord();
    int errors = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("crlf.csv"), *a, &errors));
    ASSERT_TRUE(Read(lf, *b, errors, "lf.csv"));
    EXPECT_EQ(errors, 0);
    for (std::size_t w = 1; w <= MaxWochenprogramme; ++w)
        b->Wochenprogramme.nr(w).GueltigAb = a->Wochenprogramme.nr(w).GueltigAb.get();
    EXPECT_TRUE(Equal(*a, *b));
}

// Files as editors on Linux write them: UTF-8 with or without a byte-order mark, LF line ends. A
// file read as UTF-8 says so in the log; a character that Windows-1252 cannot hold rejects its line.
TEST_F(Csv, Utf8FilesAreReadAsUtf8) {
    const std::string bom = "\xEF\xBB\xBF";
    // "Lüftung Süd", "Neujähr", "Straße" and "Büro" with the euro sign, in UTF-8.
    const std::string kanaele = "[KANALDEFINITION]\n"
                                " 1 ; L\xC3\xBC" "ftung S\xC3\xBC" "d ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n"
                                " 2 ; B\xC3\xBCro \xE2\x82\xAC ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\n";
    const std::string rest = "[GRUPPENPARAMETER]\n 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n"
                             "[SCHALTVORGANGSPARAMETER]\n[TAGESPROGRAMME]\n[WOCHENPROGRAMME]\n"
                             "[AUSNAMETAGE]\n 1 ; Stra\xC3\x9F" "e ; 01.05.2024 ; 01.05.2024 ; 0 ;\n";
    const std::string kopf = "[KRB-KONFIGURATIONSDATEI]\nFILEFORMAT; 1;\n\n";
    const std::string lueftung = "L\xFC" "ftung S\xFC" "d";
    struct Fall {
        const char* beschreibung;
        std::string text;
        bool utf8;                   // the log says the file was read as UTF-8
        std::string kanal1, gruppe;  // the names read: the first channel, the last group
        int abgelehnt;
        std::string meldung;  // expected in the log when not empty
    };
    const Fall faelle[] = {
        {"UTF-8 without a mark", kopf + kanaele + rest, true, lueftung, "Neuj\xE4hr", 0, ""},
        {"UTF-8 with a mark", bom + kopf + kanaele + rest, true, lueftung, "Neuj\xE4hr", 0, ""},
        {"a mark and nothing beyond ASCII",
         bom + kopf + "[KANALDEFINITION]\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n[GRUPPENPARAMETER]\n 1 ; Alle ;\n",
         true, "Licht", "Alle", 0, ""},
        {"Windows-1252 stays Windows-1252",
         kopf + "[KANALDEFINITION]\n 1 ; " + lueftung + " ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n" +
             "[GRUPPENPARAMETER]\n 1 ; \xC3\xA4 und \xE4 ;\n",
         false, lueftung, "\xC3\xA4 und \xE4", 0, ""},
        {"a character Windows-1252 cannot hold",
         kopf + kanaele + "[GRUPPENPARAMETER]\n 1 ; Pfeil \xE2\x86\x92 ;\n ; 1 ; 1 ; 1 ;\n 2 ; Neuj\xC3\xA4hr ;\n",
         true,
         lueftung, "Neuj\xE4hr", 2,
         "0008: Fehler: Die Zeile \" 1 ; Pfeil ? ;\" enth\xE4lt Zeichen, die im Zeichensatz der Konfiguration "
         "(Windows-1252) nicht stehen k\xF6nnen!\nZeile wird ignoriert!"},
        // A line that is no UTF-8 is told as such, not as characters beyond Windows-1252.
        {"a byte that is no UTF-8 behind a mark",
         bom + kopf + kanaele + "[GRUPPENPARAMETER]\n 1 ; Gr\xFCn ;\n 2 ; Neuj\xC3\xA4hr ;\n", true, lueftung,
         "Neuj\xE4hr", 1,
         "0008: Fehler: Die Zeile \" 1 ; Gr\xFCn ;\" ist kein UTF-8-Text wie der Rest der Datei!\n"
         "Zeile wird ignoriert!"},
        // A line of a Windows-1252 file pasted into a UTF-8 file: the file stays UTF-8, that line is
        // rejected.
        {"a Windows-1252 line pasted into a UTF-8 file",
         kopf + kanaele + "[GRUPPENPARAMETER]\n 1 ; Gr\xFCn ;\n ; 1 ; 1 ; 1 ;\n 2 ; Neuj\xC3\xA4hr ;\n" + rest.substr(rest.find("[SCHALT")),
         true, lueftung, "Neuj\xE4hr", 2,
         "0008: Fehler: Die Zeile \" 1 ; Gr\xFCn ;\" ist kein UTF-8-Text wie der Rest der Datei!\n"
         "Zeile wird ignoriert!"},
        {"two marks", bom + bom + kopf + kanaele + rest, true, lueftung, "Neuj\xE4hr", 0, ""},
        // A comment is passed over whatever it holds.
        {"a comment with an arrow", kopf + kanaele + "Pfeil \xE2\x86\x92 zeigt auf die Gruppen\n" + rest, true, lueftung,
         "Neuj\xE4hr", 0, "0007: Hinweis: Die Zeile \"Pfeil ? zeigt auf die Gruppen\" wird als Kommentar \xFC" "bergangen."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.beschreibung);
        std::string name = dir_.file("utf8.csv");
        krbsw_test::writeFile(name, f.text);
        EXPECT_TRUE(IstCsvKonfigurationsdatei(name));
        auto k = csv_test::ClearedRecord();
        int errors = -1, rejected = -1;
        ASSERT_TRUE(Read(f.text, *k, errors, rejected, "utf8.csv"));
        EXPECT_EQ(rejected, f.abgelehnt) << ::testing::PrintToString(csv_test::Log::Lines());
        const std::string utf8 = "Die Datei \"" + dir_.file("utf8.csv") + "\" wird als UTF-8-Text gelesen.";
        EXPECT_EQ(csv_test::Log::Contains(utf8), f.utf8);
        if (f.utf8) {
            EXPECT_EQ(csv_test::Log::Lines().front(), utf8);
        }
        if (!f.meldung.empty()) {
            EXPECT_TRUE(csv_test::Log::Contains(f.meldung)) << ::testing::PrintToString(csv_test::Log::Lines());
        }
        EXPECT_EQ(k->Kanaele.nr(1).Name.str(), f.kanal1);
        ASSERT_GE(k->Gruppen.anzahl(), 1u);
        EXPECT_EQ(k->Gruppen.nr(k->Gruppen.anzahl()).Name.str(), f.gruppe);
        if (f.text.find("Stra") != std::string::npos) {
            EXPECT_EQ(k->Kanaele.nr(2).Name.str(), "B\xFCro \x80");
            EXPECT_EQ(k->Ausnahmetage.nr(1).Text.str(), "Stra\xDF" "e");
        }
    }
}

// A name longer than its field, or cut by a NUL byte, is stored cut with a warning that names the
// entry and the stored text; the closing line counts them in place of the line of success.
TEST_F(Csv, CutNamesAreReportedWithWhatIsStored) {
    const std::string lang40 = "Licht Flur im Erdgeschoss und im Keller!!";  // 41 characters
    const std::string text =
        kHead + "[KANALDEFINITION]\r\n 1 ; Licht Flur im Erdgeschoss links ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n" +
        "[GRUPPENPARAMETER]\r\n 1 ; Werk" + std::string(1, '\0') + "tag ;\r\n ; 1 ; 1 ; 1 ;\r\n" +
        "[SCHALTVORGANGSPARAMETER]\r\n 1 ; " + lang40 + " ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n" +
        "[TAGESPROGRAMME]\r\n 1 ; Montag bis Freitag ohne Feiertage ;\r\n ; 1 ;\r\n[WOCHENPROGRAMME]\r\n" +
        "[AUSNAMETAGE]\r\n 1 ; Weihnachten und Neujahr im Werk ; 24.12.2024 ; 01.01.2025 ; 1 ;\r\n";
    auto k = csv_test::ClearedRecord();
    krbsw_test::writeFile(dir_.file("lang.csv"), text);
    csv_test::Log::Clear();
    int rejected = -1, gekuerzt = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("lang.csv"), *k, &rejected, nullptr, &gekuerzt));
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(gekuerzt, 5);
    EXPECT_EQ(k->Kanaele.nr(1).Name.str(), "Licht Flur im Erdgeschoss");
    EXPECT_EQ(k->Gruppen.nr(1).Name.str(), "Werk");
    EXPECT_EQ(k->Schaltvorgaenge.nr(1).Name.str(), lang40.substr(0, 40));
    EXPECT_EQ(k->Tagesprogramme.nr(1).Name.str(), "Montag bis Freitag ohne Feiert");
    EXPECT_EQ(k->Ausnahmetage.nr(1).Text.str(), "Weihnachten und Neujahr im Wer");
    const std::vector<std::string> erwartet = {
        "0005: Warnung! Abschnitt [KANALDEFINITION] Nr. 1: Der Name \"Licht Flur im Erdgeschoss links\" ist "
        "l\xE4nger als 25 Zeichen und wird gek\xFCrzt gespeichert: \"Licht Flur im Erdgeschoss\"!",
        "0007: Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 1: Der Name enth\xE4lt ein Nullzeichen, gespeichert wird nur "
        "der Text davor: \"Werk\"!",
        "0010: Warnung! Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1: Der Name \"" + lang40 +
            "\" ist l\xE4nger als 40 Zeichen und wird gek\xFCrzt gespeichert: \"" + lang40.substr(0, 40) + "\"!",
        "0013: Warnung! Abschnitt [TAGESPROGRAMME] Nr. 1: Der Name \"Montag bis Freitag ohne Feiertage\" ist "
        "l\xE4nger als 30 Zeichen und wird gek\xFCrzt gespeichert: \"Montag bis Freitag ohne Feiert\"!",
        "0017: Warnung! Abschnitt [AUSNAMETAGE] Nr. 1: Der Name \"Weihnachten und Neujahr im Werk\" ist l\xE4nger "
        "als 30 Zeichen und wird gek\xFCrzt gespeichert: \"Weihnachten und Neujahr im Wer\"!",
        "Warnung! Beim Lesen der Datei \"" + dir_.file("lang.csv") + "\" wurden 5 Namen gek\xFCrzt!",
    };
    EXPECT_EQ(csv_test::Log::Lines(), erwartet);

    // Names that fill their fields exactly are no cut names.
    auto voll = csv_test::FullRecord();
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("voll.csv"), *voll));
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("voll.csv"), *k, &rejected, nullptr, &gekuerzt));
    EXPECT_EQ(gekuerzt, 0);
    EXPECT_EQ(csv_test::Log::Lines(), std::vector<std::string>{"CSV-Import erfolgreich abgeschlossen!"});
}

// Every programmable parameter of the description files the program ships, of every data type, in a
// group with the values the program stores for it: written as a CSV file and read back, every group
// entry keeps its channel, its length and every byte of its value. A command keeps its fixed value,
// also where the type shows no value (the clock command, a byte array).
TEST_F(Csv, EveryParameterTypeKeepsItsGroupValuesThroughTheFile) {
    csv_test::RemoveParameters();
    for (const char* name : {"KRB7701.CSV", "KRP7701.CSV", "KRQ7701.CSV", "KRV7702.CSV", "KRX7700.CSV", "KRY7701.CSV"})
        ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(krbsw_test::programFolder().string(), name));
    auto k = csv_test::ClearedRecord();
    std::set<TDatentyp> typen;
    bool kommandoOhneWert = false;
    const auto eintragen = [&](const std::array<uint8_t, 4>& wert, uint16_t laenge) {
        if (k->Gruppen.anzahl() == 0 || k->Gruppen.nr(k->Gruppen.anzahl()).Anzahl.get() == TGruppe::MaxEintraege) {
            k->Gruppen.Anzahl = static_cast<uint16_t>(k->Gruppen.anzahl() + 1);
            k->Gruppen.nr(k->Gruppen.anzahl()).Name.set(Format("Gruppe %d", static_cast<int>(k->Gruppen.anzahl())));
        }
        TGruppe& g = k->Gruppen.nr(k->Gruppen.anzahl());
        TGruppenEintrag& e = g.nr(g.Anzahl.get() + 1u);
        e.Kanal = static_cast<uint8_t>(k->Kanaele.anzahl());
        e.Laenge = static_cast<uint8_t>(std::min<uint16_t>(laenge, 4));
        std::memcpy(e.Wert, wert.data(), 4);
        g.Anzahl = static_cast<uint16_t>(g.Anzahl.get() + 1);
    };
    for (const auto& liste : ParamInfoListen) {
        for (const auto& d : liste->Beschreibungen) {
            if (d->Geraetecode == 0) continue;
            typen.insert(d->TYP);
            TObj_ParamInfo p;
            p.Kopieren(*d);
            p.Busadresse = 5;
            ASSERT_TRUE(p.AlsKanalEintragen(*k));
            // The values the program stores: a command's fixed value; otherwise what the group page
            // takes from the limits, from 0, 1 and -1, and from a fraction.
            if ((p.VERARBEITUNGSTYP & VerarbeitungKommando) != 0) {
                eintragen({p.FesterWert(), 0, 0, 0}, p.LAENGE);
                kommandoOhneWert = kommandoOhneWert || !p.Umrechenbar();
            }
            if (!p.Umrechenbar()) {
                eintragen({0x12, 0x34, 0x56, 0x78}, p.LAENGE);
                continue;
            }
            for (const double v : {p.UNTER_GRENZE, p.OBER_GRENZE, 0.0, 1.0, -1.0, 0.1}) {
                std::array<uint8_t, 4> roh{};
                if (p.RohwertAusText(GleitkommaText(v, 8, 1e-6), roh.data())) eintragen(roh, p.LAENGE);
            }
        }
    }
    EXPECT_TRUE(kommandoOhneWert);
    for (const TDatentyp t : {dtBYTE, dtWORD, dtLWORD, dtINT8, dtINT16, dtINT32, dtSINGLE, dtBARRAY})
        EXPECT_EQ(typen.count(t), 1u) << DatentypName(t);

    int warnungen = -1;
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("typen.csv"), *k, &warnungen));
    EXPECT_EQ(warnungen, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    auto gelesen = csv_test::ClearedRecord();
    int rejected = -1;
    csv_test::Log::Clear();
    const bool ok = CsvKonfigurationLesen(dir_.file("typen.csv"), *gelesen, &rejected);
    ParamInfoListen.clear();
    ASSERT_TRUE(ok);
    EXPECT_EQ(rejected, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    ASSERT_EQ(gelesen->Gruppen.anzahl(), k->Gruppen.anzahl());
    for (std::size_t g = 1; g <= k->Gruppen.anzahl(); ++g) {
        const TGruppe& a = k->Gruppen.nr(g);
        const TGruppe& b = gelesen->Gruppen.nr(g);
        ASSERT_EQ(b.Anzahl.get(), a.Anzahl.get());
        for (std::size_t e = 1; e <= a.Anzahl.get(); ++e) {
            const TKanal& kanal = k->Kanaele.nr(a.nr(e).Kanal);
            SCOPED_TRACE(Format("parameter %d of device %d", static_cast<int>(kanal.ID.get()),
                                static_cast<int>(kanal.CSV_ID.get())));
            EXPECT_EQ(b.nr(e).Kanal, a.nr(e).Kanal);
            EXPECT_EQ(b.nr(e).Laenge, a.nr(e).Laenge);
            EXPECT_EQ(std::vector<int>(b.nr(e).Wert, b.nr(e).Wert + 4),
                      std::vector<int>(a.nr(e).Wert, a.nr(e).Wert + 4));
        }
    }
}

// What a written file will not give back is said in warnings, one for each line the reader rejects
// and each text that the reader takes otherwise, and in a closing warning that counts them.
TEST_F(Csv, TheWriterWarnsOfWhatWillNotReadBack) {
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 2;
    k->Kanaele.nr(1).BusAdr = 5;
    k->Kanaele.nr(1).Kanal = 1;
    k->Kanaele.nr(1).Name.set("Licht");
    k->Kanaele.nr(2).BusAdr = 0;  // a channel the reader refuses
    k->Kanaele.nr(2).Kanal = 2;
    k->Gruppen.Anzahl = 2;
    k->Gruppen.nr(1).Anzahl = 1;  // a group without a name
    k->Gruppen.nr(1).nr(1).Kanal = 1;
    k->Gruppen.nr(2).Name.set("Hof");
    k->Gruppen.nr(2).Anzahl = 2;
    k->Gruppen.nr(2).nr(1).Kanal = 2;
    k->Gruppen.nr(2).nr(2).Kanal = 1;
    k->Gruppen.nr(2).nr(2).Wert[0] = 3;  // no state
    k->Schaltvorgaenge.Anzahl = 1;
    k->Schaltvorgaenge.nr(1).Name.set("Morgens");
    k->Schaltvorgaenge.nr(1).Anzahl = 2;
    k->Schaltvorgaenge.nr(1).Gruppen[0] = 1;
    k->Schaltvorgaenge.nr(1).Gruppen[1] = 2;
    k->Tagesprogramme.Anzahl = 1;  // a day program without a name
    k->Tagesprogramme.nr(1).Anzahl = 1;
    k->Tagesprogramme.nr(1).Schaltvorgaenge[0] = 1;
    k->Wochenprogramme.nr(1).Tagesprogramme[1] = 1;
    k->Ausnahmetage.Anzahl = 1;
    k->Ausnahmetage.nr(1).Text.set("Weihnachten");
    k->Ausnahmetage.nr(1).ErsterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 24));
    k->Ausnahmetage.nr(1).LetzterTag = static_cast<double>(platform::DaysFromCivil(2024, 12, 26));
    k->Ausnahmetage.nr(1).Tagesprogramm = 1;
    const std::string datei = dir_.file("ohne.csv");
    int warnungen = -1;
    ASSERT_TRUE(CsvKonfigurationSchreiben(datei, *k, &warnungen));
    const std::string vorn = "Warnung! Beim Lesen der Datei \"" + datei + "\" wird die Zeile ";
    const std::vector<std::string> erwartet = {
        vorn + "7 abgelehnt:\nFehler im Abschnitt [KANALDEFINITION] Nr. 2:\n\" 2        ;                          ; 0"
               "        ; 0        ; 2        ; 0        ; 0        ; 0        ; 0        ;\"\nBusadresse nicht im "
               "Bereich von 1 .. 125!\nZeile wird ignoriert!",
        vorn + "15 abgelehnt:\nFehler im Abschnitt [GRUPPENPARAMETER] Nr. 2:\n\"Kanal-Nr. gr\xF6\xDF" "er als Anzahl "
               "definierter Kan\xE4le!\"\nZeile wird ignoriert!",
        vorn + "16 abgelehnt:\nFehler im Abschnitt [GRUPPENPARAMETER] Nr. 2:\n\"Kein g\xFCltiger Zustand\"\nZeile wird "
               "ignoriert!",
        vorn + "22 abgelehnt:\nFehler im Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1:\nEs existiert keine Gruppe mit der "
               "Nr. 1!\nZeile wird ignoriert!",
        vorn + "34 abgelehnt:\nFehler im Abschnitt [WOCHENPROGRAMME] Nr. 2:\nEs existiert kein Tagesprogramm mit der "
               "Nr. 1!\nZeile wird ignoriert!",
        vorn + "43 abgelehnt:\nFehler im Abschnitt [AUSNAMETAGE] Nr. 1:\nEs existiert kein Tagesprogramm mit der Nr. "
               "1!\nZeile wird ignoriert!",
        "Warnung! Die Datei \"" + datei + "\" gibt die Konfiguration nicht unver\xE4ndert wieder (6 Warnungen)!",
    };
    EXPECT_EQ(csv_test::Log::Lines(), erwartet);
    EXPECT_EQ(warnungen, 6);

    // A file whose bytes happen to be UTF-8 of characters beyond ASCII is read as UTF-8: the names
    // that then read otherwise are named.
    auto utf8 = csv_test::ClearedRecord();
    utf8->Gruppen.Anzahl = 1;
    utf8->Gruppen.nr(1).Name.set("Neuj\xC3\xA4hr");
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationSchreiben(datei, *utf8, &warnungen));
    EXPECT_EQ(warnungen, 1);
    EXPECT_EQ(csv_test::Log::Lines().front(),
              "Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 1: Der Name \"Neuj\xC3\xA4hr\" wird beim Lesen der Datei als "
              "UTF-8 verstanden und kommt als \"Neuj\xE4hr\" zur\xFC" "ck!");
    // With a character beside it that is no UTF-8, the file stays Windows-1252.
    utf8->Gruppen.nr(1).Name.set("Neuj\xC3\xA4hr \xFC");
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationSchreiben(datei, *utf8, &warnungen));
    EXPECT_EQ(warnungen, 0);
    EXPECT_TRUE(csv_test::Log::Lines().empty());
}

// A file as a spreadsheet saves it with every text cell quoted (section lines and column headers
// included, rows filled with empty cells) reads as the same file without quotes: a quoted field
// loses its quotes, a doubled quote is one quote, a ";" inside stays in the field.
TEST_F(Csv, AFileWithEveryTextCellQuotedReadsAsTheFileWithoutQuotes) {
    auto voll = csv_test::FullRecord();
    voll->Kanaele.nr(4).Name.set("Aussen; Tor");
    voll->Gruppen.nr(2).Name.set("Licht \"abends\"");
    voll->Schaltvorgaenge.nr(3).Name.set("\"Nacht\"; sp\xE4t");
    ASSERT_TRUE(CsvKonfigurationSchreiben(dir_.file("ohne.csv"), *voll));
    const std::string ohneText = ReadText(dir_.file("ohne.csv"));
    auto ohne = csv_test::ClearedRecord();
    auto mit = csv_test::ClearedRecord();
    int errors = -1, rejected = -1;
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("ohne.csv"), *ohne, &rejected));
    ASSERT_EQ(rejected, 0);
    const std::string mitText = csv_test::AllTextCellsQuoted(ohneText);
    ASSERT_NE(mitText.find("\"[KANALDEFINITION]\";;;;;;;;\r\n"), std::string::npos);
    ASSERT_NE(mitText.find("\r\n;;;;;;;;\r\n"), std::string::npos);
    ASSERT_NE(mitText.find("\r\n4;\"Aussen; Tor\";"), std::string::npos);
    ASSERT_NE(mitText.find("\r\n2;\"Licht \"\"abends\"\"\";;"), std::string::npos);
    ASSERT_TRUE(Read(mitText, *mit, errors, rejected, "mit.csv"));
    EXPECT_EQ(rejected, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    EXPECT_EQ(csv_test::Log::Lines(), std::vector<std::string>{"CSV-Import erfolgreich abgeschlossen!"});
    for (std::size_t w = 1; w <= MaxWochenprogramme; ++w)
        mit->Wochenprogramme.nr(w).GueltigAb = ohne->Wochenprogramme.nr(w).GueltigAb.get();
    EXPECT_TRUE(Equal(*mit, *ohne));
    EXPECT_EQ(mit->Kanaele.nr(4).Name.str(), "Aussen; Tor");
    EXPECT_EQ(mit->Gruppen.nr(2).Name.str(), "Licht \"abends\"");
    EXPECT_EQ(mit->Schaltvorgaenge.nr(3).Name.str(), "\"Nacht\"; sp\xE4t");
    std::string format = dir_.file("mit.csv");
    EXPECT_TRUE(IstCsvKonfigurationsdatei(format));

    // A quote that does not close rejects its line; a group line takes its item with it.
    auto k = csv_test::ClearedRecord();
    ASSERT_TRUE(Read(Datei({.kanaele = kDreiKanaele, .gruppen = " 1 ; \"Tor ;\r\n ; 1 ; 1 ; 1 ;\r\n" + kGruppe1}),
                     *k, errors, rejected));
    EXPECT_EQ(rejected, 2);
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{
                  "0009: Fehler: In der Zeile \" 1 ; \"Tor ;\" schlie\xDFt ein Anf\xFChrungszeichen nicht!\n"
                  "Zeile wird ignoriert!",
                  "0010: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 1 ; 1 ; 1 ;\" Ung\xFCltige Gruppen-Nr.!\n"
                  "Zeile wird ignoriert!",
                  "Beim CSV-Import sind 2 Fehler aufgetreten"}));
    EXPECT_EQ(k->Gruppen.nr(1).Name.str(), "G");
}

// Every line is read as written or named: a line within a section whose first field is no number
// is rejected by its section with its message (a mistyped number), unless it is blank (an empty row
// of a spreadsheet), a column header line (trimmed, in any case, quoted or not) or the format line;
// a comment (one non-empty field, "//" in front, or text before the first section) is passed over
// with a log line.
TEST_F(Csv, LinesWhoseFirstFieldIsNoNumberAreRejectedOrNamedAsComments) {
    const std::string ok = "CSV-Import erfolgreich abgeschlossen!";
    const std::string ein = "Beim CSV-Import sind 1 Fehler aufgetreten";
    const Lesefall faelle[] = {
        {"an exception day's number mistyped",
         Datei({.ausnahmetage = " _2 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;\r\n"}),
         {"0010: Fehler im Abschnitt [AUSNAMETAGE] :\n\" _2 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;\" Ung\xFC"
          "ltige Ausnahmetag-Nr.!\nZeile wird ignoriert!",
          ein},
         1},
        {"the letter O for a zero in a group number, and its item",
         Datei({.kanaele = kDreiKanaele, .gruppen = " 1O ; G ;\r\n ; 1 ; 1 ; 1 ;\r\n"}),
         {"0009: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" 1O ; G ;\" Ung\xFCltige Gruppen-Nr.!\n"
          "Zeile wird ignoriert!",
          "0010: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 1 ; 1 ; 1 ;\" Ung\xFCltige Gruppen-Nr.!\n"
          "Zeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2},
        {"the letter O in a channel reference",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; O2 ; 1 ; 1 ;\r\n"}),
         {"0011: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. 1:\n\" ; O2 ; 1 ; 1 ;\" Ung\xFCltige Kanal-Nr.\n"
          "Zeile wird ignoriert!",
          ein},
         1},
        {"a weekday mistyped", Datei({.wochenprogramme = " Mo ; 0 ;\r\n"}),
         {"0009: Fehler im Abschnitt [WOCHENPROGRAMME]:\nUng\xFCltige Tag-Nr.!\nZeile wird ignoriert!", ein}, 1},
        {"a channel's number mistyped", Datei({.kanaele = " l ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"}),
         {"0005: Fehler im Abschnitt [KANALDEFINITION] :\n\" l ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\" Ung\xFC"
          "ltige Kanal-Nr.!\nZeile wird ignoriert!",
          ein},
         1},
        {"comments", Datei({.kanaele = "Anlage Halle 3\r\n// Stand; Mai\r\n ; ; Notiz ;\r\n" + kDreiKanaele}),
         {"0005: Hinweis: Die Zeile \"Anlage Halle 3\" wird als Kommentar \xFC" "bergangen.",
          "0006: Hinweis: Die Zeile \"// Stand; Mai\" wird als Kommentar \xFC" "bergangen.",
          "0007: Hinweis: Die Zeile \" ; ; Notiz ;\" wird als Kommentar \xFC" "bergangen.", ok},
         0},
        {"text before the first section",
         "Export vom 3.5.; Halle 3\r\n" + Datei({.kanaele = kDreiKanaele}),
         {"0001: Hinweis: Die Zeile \"Export vom 3.5.; Halle 3\" wird als Kommentar \xFC" "bergangen.", ok}, 0},
        {"column headers in any case, quoted, with the columns of a spreadsheet, and empty rows",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = "\"g-nr\";\"NAME\";;;;;;;\r\n;\" K-Nr \";Laenge;\"DATEN\";;;;;\r\n;;;;;;;;\r\n" + kGruppe1 +
                           "  \t \r\n",
                .schaltvorgaenge = "SV-Nr;Name;Zeit;Profil\r\n;G-Nr\r\n"}),
         {ok},
         0},
        {"a header line of other words",
         Datei({.kanaele = kDreiKanaele, .gruppen = " G-Nr ; Name ; Kommentar ;\r\n" + kGruppe1}),
         {"0009: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" G-Nr ; Name ; Kommentar ;\" Ung\xFCltige Gruppen-Nr.!\n"
          "Zeile wird ignoriert!",
          ein},
         1},
        {"a line of an unknown section whose first field is no number",
         Datei({.wochenprogramme = "[NOTIZEN]\r\n Anlage ; Halle 3 ;\r\n"}),
         {"0010: Fehler: Die Zeile \" Anlage ; Halle 3 ;\" steht in keinem bekannten Abschnitt!\nZeile wird ignoriert!",
          ein},
         1},
    };
    for (const Lesefall& f : faelle) Pruefen(f);
}

// A line of one field is a comment (the notes users write between the tables) unless it is a line of
// data in another shape: the data-line test, with quotes taken off and every blank trimmed (the
// no-break space too), finds a number first (or an empty field and a number) in the line quoted whole
// split at ";", "," or tabs (as a spreadsheet saves a line it opened with "," as the separator), or in
// the line split at "," or tabs (as Python's csv writer writes with its usual dialects). Such a line
// is rejected and named, and so is every marker git leaves around the versions of a conflict it could
// not merge. An item line in another shape, and a marker, leave the entry above its further items.
TEST_F(Csv, OneFieldLinesOfDataInAnotherShapeAndConflictMarkersAreRejected) {
    const std::string ok = "CSV-Import erfolgreich abgeschlossen!";
    const std::string ein = "Beim CSV-Import sind 1 Fehler aufgetreten";
    const auto quoted = [](int zeile, const std::string& text) {
        return Format("%.4d: Fehler: Die Zeile \"%s\" steht ganz in Anf\xFChrungszeichen: Ihre Werte sind ein "
                      "einziges Feld statt durch \";\" getrennt!\nZeile wird ignoriert!",
                      zeile, text);
    };
    const auto getrennt = [](int zeile, const std::string& text) {
        return Format("%.4d: Fehler: Die Zeile \"%s\" enth\xE4lt Werte, die nicht durch \";\" getrennt sind!\n"
                      "Zeile wird ignoriert!",
                      zeile, text);
    };
    const auto marke = [](int zeile, const std::string& text) {
        return Format("%.4d: Fehler: Die Zeile \"%s\" ist eine Konfliktmarke der Versionsverwaltung: Die Datei "
                      "enth\xE4lt einen nicht aufgel\xF6sten Merge-Konflikt mit beiden Fassungen!\n"
                      "Zeile wird ignoriert!",
                      zeile, text);
    };
    struct Fall {
        const char* name;
        std::string text;
        std::vector<std::string> log;
        int abgelehnt;
        std::size_t kanaeleDerGruppe1;
    };
    const Fall faelle[] = {
        {"a group line and its item quoted whole",
         Datei({.kanaele = kDreiKanaele, .gruppen = "\" 1 ; G ;\"\r\n\" ; 1 ; 1 ; 1 ;\"\r\n"}),
         {quoted(9, "\" 1 ; G ;\""), quoted(10, "\" ; 1 ; 1 ; 1 ;\""), "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 0},
        {"an exception day typed with commas",
         Datei({.ausnahmetage = "3,Betriebsurlaub,03.08.2026,21.08.2026,0,\r\n"}),
         {getrennt(10, "3,Betriebsurlaub,03.08.2026,21.08.2026,0,"), ein}, 1, 0},
        {"an exception day typed with commas after a no-break space",
         Datei({.ausnahmetage = "\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,\r\n"}),
         {getrennt(10, "\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,"), ein}, 1, 0},
        {"a note whose first value split at \",\" is a number",
         Datei({.wochenprogramme = "1, 2 und 3 defekt\r\n"}), {getrennt(9, "1, 2 und 3 defekt"), ein}, 1, 0},
        {"items typed with tabs and commas",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + "\t2\t1\t2\r\n,3,1,1\r\n ; 2 ; 1 ; 4 ;\r\n"}),
         {getrennt(11, "\t2\t1\t2"), getrennt(12, ",3,1,1"), "Beim CSV-Import sind 2 Fehler aufgetreten"}, 2, 2},
        {"items as Python's csv writer quotes them, with commas and with tabs",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1 + "\"\",\"3\",\"1\",\"2\"\r\n\"\",3,1,2\r\n\"\"\t3\t1\t2\r\n\"\",\"2\"\r\n"
                                      "\"\"\t2\r\n ; 2 ; 1 ; 4 ;\r\n"}),
         {getrennt(11, "\"\",\"3\",\"1\",\"2\""), getrennt(12, "\"\",3,1,2"), getrennt(13, "\"\"\t3\t1\t2"),
          getrennt(14, "\"\",\"2\""), getrennt(15, "\"\"\t2"), "Beim CSV-Import sind 5 Fehler aufgetreten"},
         5, 2},
        {"a group line as Python's csv writer quotes it takes its item with it",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + "\"2\",\"Licht\"\r\n ; 2 ; 1 ; 1 ;\r\n"}),
         {getrennt(11, "\"2\",\"Licht\""),
          "0012: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 2 ; 1 ; 1 ;\" Ung\xFCltige Gruppen-Nr.!\n"
          "Zeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2, 1},
        {"the markers of a conflict among a group's items",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1 + "<<<<<<< HEAD\r\n ; 2 ; 1 ; 1 ;\r\n||||||| Basis\r\n=======\r\n"
                                      " ; 3 ; 1 ; 2 ;\r\n>>>>>>> 5c2d0e1 (Pumpe)\r\n<<<<<<<\r\n"}),
         {marke(11, "<<<<<<< HEAD"), marke(13, "||||||| Basis"), marke(14, "======="),
          marke(16, ">>>>>>> 5c2d0e1 (Pumpe)"), marke(17, "<<<<<<<"), "Beim CSV-Import sind 5 Fehler aufgetreten"},
         5, 3},
        {"comments stay comments",
         Datei({.kanaele = "Anlage Halle 3\r\n==========\r\n// 3 Kan\xE4le\r\n\"Stand: Mai, Halle 3\"\r\n" +
                           kDreiKanaele,
                .gruppen = kGruppe1}),
         {"0005: Hinweis: Die Zeile \"Anlage Halle 3\" wird als Kommentar \xFC" "bergangen.",
          "0006: Hinweis: Die Zeile \"==========\" wird als Kommentar \xFC" "bergangen.",
          "0007: Hinweis: Die Zeile \"// 3 Kan\xE4le\" wird als Kommentar \xFC" "bergangen.",
          "0008: Hinweis: Die Zeile \"\"Stand: Mai, Halle 3\"\" wird als Kommentar \xFC" "bergangen.", ok},
         0, 1},
        // Notes that begin with a number, hold ";" inside quotes or underline with "=": between a group
        // and its items, the items stay the group's.
        {"notes that begin with a number or hold \";\" stay comments",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = " 1 ; G ;\r\n1. Obergeschoss\r\n24 V Netzteil im Schrank 3\r\n2026 Umbau Halle 2\r\n"
                           "======= Gruppen Erdgeschoss =======\r\n\"Hinweis: Kanal 5; Relais defekt\"\r\n2 0\r\n"
                           "\xA0" "1. Stock, Flur\r\n ; 1 ; 1 ; 1 ;\r\n ; 2 ; 1 ; 2 ;\r\n"}),
         {"0010: Hinweis: Die Zeile \"1. Obergeschoss\" wird als Kommentar \xFC" "bergangen.",
          "0011: Hinweis: Die Zeile \"24 V Netzteil im Schrank 3\" wird als Kommentar \xFC" "bergangen.",
          "0012: Hinweis: Die Zeile \"2026 Umbau Halle 2\" wird als Kommentar \xFC" "bergangen.",
          "0013: Hinweis: Die Zeile \"======= Gruppen Erdgeschoss =======\" wird als Kommentar \xFC" "bergangen.",
          "0014: Hinweis: Die Zeile \"\"Hinweis: Kanal 5; Relais defekt\"\" wird als Kommentar \xFC" "bergangen.",
          "0015: Hinweis: Die Zeile \"2 0\" wird als Kommentar \xFC" "bergangen.",
          "0016: Hinweis: Die Zeile \"\xA0" "1. Stock, Flur\" wird als Kommentar \xFC" "bergangen.", ok},
         0, 2},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto k = csv_test::ClearedRecord();
        Pruefen({f.name, f.text, f.log, f.abgelehnt}, *k);
        EXPECT_EQ(k->Gruppen.nr(1).Anzahl.get(), f.kanaeleDerGruppe1);
    }
}

// The format line is found past rows of empty cells (as a spreadsheet writes an empty row) between
// it and "[KRB-KONFIGURATIONSDATEI]"; a format line quoted whole is one field, no format line.
TEST_F(Csv, TheFormatLineIsFoundPastEmptyRowsButNotQuotedWhole) {
    const std::string abschnitte = Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1}).substr(kHead.size());
    const std::string leereZeilen = "[KRB-KONFIGURATIONSDATEI]\r\n;;;;;;;;\r\n;\r\n\"\"\r\nFILEFORMAT; 1;\r\n\r\n";
    std::string name = dir_.file("leer.csv");
    krbsw_test::writeFile(name, leereZeilen + abschnitte);
    EXPECT_TRUE(IstCsvKonfigurationsdatei(name));
    auto k = csv_test::ClearedRecord();
    int errors = -1, rejected = -1;
    ASSERT_TRUE(Read(leereZeilen + abschnitte, *k, errors, rejected));
    EXPECT_EQ(csv_test::Log::Lines(), std::vector<std::string>{"CSV-Import erfolgreich abgeschlossen!"});
    EXPECT_EQ(k->Gruppen.nr(1).Name.str(), "G");

    const std::string ganz = "[KRB-KONFIGURATIONSDATEI]\r\n\"FILEFORMAT; 1;\"\r\n\r\n";
    name = dir_.file("ganz.csv");
    krbsw_test::writeFile(name, ganz + abschnitte);
    EXPECT_FALSE(IstCsvKonfigurationsdatei(name));
    EXPECT_FALSE(Read(ganz + abschnitte, *k, errors, rejected, "ganz.csv"));
    EXPECT_EQ(csv_test::Log::Lines(),
              std::vector<std::string>{"FEHLER: Die Datei \"" + name +
                                       "\" ist keine KRB-Konfigurationsdatei im CSV-Format!"});

    // Followed by the format line itself, the file is one; the line quoted whole holds no data (its
    // first value is no number), so it is a comment.
    const std::string beide = "[KRB-KONFIGURATIONSDATEI]\r\n\"FILEFORMAT; 1;\"\r\nFILEFORMAT; 1;\r\n";
    ASSERT_TRUE(Read(beide + abschnitte, *k, errors, rejected));
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{
                  "0002: Hinweis: Die Zeile \"\"FILEFORMAT; 1;\"\" wird als Kommentar \xFC" "bergangen.",
                  "CSV-Import erfolgreich abgeschlossen!"}));
}

// A line with values beyond the columns of its section is rejected and named: the values would be
// lost (a name split at a ";" that a strict CSV writer left unquoted, a column added by hand).
// Empty cells behind the columns, as a spreadsheet fills its rows, are no values.
TEST_F(Csv, ValuesBeyondTheColumnsOfTheirSectionRejectTheLine) {
    const std::string ein = "Beim CSV-Import sind 1 Fehler aufgetreten";
    const auto spalten = [](int zeile, const char* abschnitt, int nr, const std::string& text, int n) {
        return Format("%.4d: Fehler im Abschnitt %s Nr. %d:\n\"%s\"\nDie Zeile hat Werte hinter der %d. Spalte!\n"
                      "Zeile wird ignoriert!",
                      zeile, abschnitt, nr, text, n);
    };
    const Lesefall faelle[] = {
        {"a channel", Datei({.kanaele = " 1 ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ; 7 ;\r\n"}),
         {spalten(5, "[KANALDEFINITION]", 1, " 1 ; A ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ; 7 ;", 9), ein}, 1},
        {"a group whose name was split, and its item",
         Datei({.kanaele = kDreiKanaele, .gruppen = " 1 ; Flur ; Treppe ;\r\n ; 1 ; 1 ; 1 ;\r\n"}),
         {spalten(9, "[GRUPPENPARAMETER]", 1, " 1 ; Flur ; Treppe ;", 2),
          "0010: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 1 ; 1 ; 1 ;\" Ung\xFCltige Gruppen-Nr.!\n"
          "Zeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2},
        {"a group's channel", Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1 + " ; 2 ; 1 ; 1 ; 1 ;\r\n"}),
         {spalten(11, "[GRUPPENPARAMETER]", 1, " ; 2 ; 1 ; 1 ; 1 ;", 4), ein}, 1},
        {"a switching operation and its group",
         Datei({.kanaele = kDreiKanaele,
                .gruppen = kGruppe1,
                .schaltvorgaenge = " 1 ; S ; 06:00:00 ; 255 ; 2 ;\r\n ; 1 ;\r\n"}),
         {spalten(12, "[SCHALTVORGANGSPARAMETER]", 1, " 1 ; S ; 06:00:00 ; 255 ; 2 ;", 4),
          "0012: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" 1 ; S ; 06:00:00 ; 255 ; 2 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          "0013: Fehler im Abschnitt [SCHALTVORGANGSPARAMETER] :\n\" ; 1 ;\" Ung\xFC"
          "ltige Schaltvorgangs-Nr.!\nZeile wird ignoriert!",
          "Beim CSV-Import sind 2 Fehler aufgetreten"},
         2},
        {"a day program's switching operation",
         Datei({.kanaele = kDreiKanaele, .gruppen = kGruppe1, .schaltvorgaenge = kSchaltvorgang1,
                .tagesprogramme = " 1 ; T ;\r\n ; 1 ; 1 ;\r\n"}),
         {spalten(16, "[TAGESPROGRAMME]", 1, " ; 1 ; 1 ;", 2),
          "0017: Warnung! Dem Tagesprogramm Nr. 1 \"T\" sind keine Schaltvorg\xE4nge zugeordnet!", ein},
         1},
        {"a weekday", Datei({.wochenprogramme = " 1 ; 0 ; 0 ;\r\n"}),
         {spalten(9, "[WOCHENPROGRAMME]", 1, " 1 ; 0 ; 0 ;", 2), ein}, 1},
        {"an exception day", Datei({.ausnahmetage = " 1 ; X ; 01.03.2024 ; 01.03.2024 ; 0 ; Notiz ;\r\n"}),
         {spalten(10, "[AUSNAMETAGE]", 1, " 1 ; X ; 01.03.2024 ; 01.03.2024 ; 0 ; Notiz ;", 5), ein}, 1},
        {"empty cells behind the columns",
         Datei({.kanaele = kDreiKanaele, .gruppen = " 1 ; G ; ; ;\r\n ; 1 ; 1 ; 1 ; ;\r\n",
                .wochenprogramme = " 1 ; 0 ;;;;\r\n" + UebrigeTage({1})}),
         {"CSV-Import erfolgreich abgeschlossen!"}, 0},
    };
    for (const Lesefall& f : faelle) Pruefen(f);
}

// A date whose year has two digits that would read as a year before 2000 (a spreadsheet's short form
// of 2093 reads as 1993) is a rejected line whose message asks for the year in four digits. Two
// digits up to 80 read as this century, and four digits as they stand.
TEST_F(Csv, AYearOfTwoDigitsBefore2000IsRejectedAndAskedForInFourDigits) {
    const std::string text = Datei({.ausnahmetage = " 1 ; Sommer ; 03.08.93 ; 21.08.93 ; 0 ;\r\n"
                                                    " 2 ; Advent ; 1.12.26 ; 24.12.2026 ; 0 ;\r\n"
                                                    " 3 ; Damals ; 24.12.1993 ; 26.12.1993 ; 0 ;\r\n"
                                                    " 4 ; Silvester ; 31.12.80 ; 01.01.81 ; 0 ;\r\n"});
    auto k = csv_test::ClearedRecord();
    int errors = -1, rejected = -1;
    ASSERT_TRUE(Read(text, *k, errors, rejected));
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{
                  "0010: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\n\"03.08.93\" hat ein zweistelliges Jahr, das als "
                  "1993 gelesen w\xFCrde! Bitte das Jahr vierstellig angeben.\nZeile wird ignoriert!",
                  "0013: Fehler im Abschnitt [AUSNAMETAGE] Nr. 4:\n\"01.01.81\" hat ein zweistelliges Jahr, das als "
                  "1981 gelesen w\xFCrde! Bitte das Jahr vierstellig angeben.\nZeile wird ignoriert!",
                  "Beim CSV-Import sind 2 Fehler aufgetreten"}));
    EXPECT_EQ(rejected, 2);
    ASSERT_EQ(k->Ausnahmetage.anzahl(), 2u);
    EXPECT_EQ(k->Ausnahmetage.nr(1).Text.str(), "Advent");
    EXPECT_EQ(k->Ausnahmetage.nr(1).ErsterTag.get(), static_cast<double>(platform::DaysFromCivil(2026, 12, 1)));
    EXPECT_EQ(k->Ausnahmetage.nr(2).Text.str(), "Damals");
    EXPECT_EQ(k->Ausnahmetage.nr(2).ErsterTag.get(), static_cast<double>(platform::DaysFromCivil(1993, 12, 24)));
}

// An entry line (group, switching operation, day program) that is rejected before its fields are
// read (a character Windows-1252 cannot hold, a line over 1,024 characters) takes its item lines with
// it: none is added to the entry above, so none fills that entry's list beyond its capacity.
TEST_F(Csv, ARejectedEntryLineTakesItsItemsWithIt) {
    std::string gruppe1 = " 1 ; Nord ;\n";
    for (int i = 0; i < 30; ++i) gruppe1 += " ; 1 ; 1 ; 1 ;\n";
    const std::string text =
        "[KRB-KONFIGURATIONSDATEI]\nFILEFORMAT; 1;\n\n"
        "[KANALDEFINITION]\n 1 ; K\xC3\xBC" "che ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n"
        " 2 ; Flur ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\n"
        "[GRUPPENPARAMETER]\n" + gruppe1 +
        " 2 ; S\xC3\xBC" "d \xE2\x86\x92 Nord ;\n ; 2 ; 1 ; 1 ;\n ; 1 ; 1 ; 2 ;\n"
        " 3 ; Flur ;\n ; 2 ; 1 ; 1 ;\n"
        "[SCHALTVORGANGSPARAMETER]\n 1 ; Morgens ; 06:00:00 ; 255 ;\n ; 1 ;\n"
        " 2 ; Abends \xCE\xA9 ; 18:00:00 ; 255 ;\n ; 1 ;\n"
        "[TAGESPROGRAMME]\n 1 ; Werktag ;\n ; 1 ;\n 2 ; " + std::string(1100, 'x') + " ;\n ; 1 ;\n"
        "[WOCHENPROGRAMME]\n[AUSNAMETAGE]\n";
    auto k = csv_test::ClearedRecord();
    int errors = -1, rejected = -1;
    ASSERT_TRUE(Read(text, *k, errors, rejected));
    const std::vector<std::string> log = csv_test::Log::Lines();
    // The group line and its two items, the operation line and its item, the day program and its item.
    EXPECT_EQ(rejected, 7) << ::testing::PrintToString(log);
    EXPECT_EQ(log.back(), "Beim CSV-Import sind 7 Fehler aufgetreten");
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "0039: Fehler: Die Zeile \" 2 ; S\xFC" "d ? Nord ;\" enth\xE4lt Zeichen, die im Zeichensatz der "
                        "Konfiguration (Windows-1252) nicht stehen k\xF6nnen!\nZeile wird ignoriert!"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "0040: Fehler im Abschnitt [GRUPPENPARAMETER] :\n\" ; 2 ; 1 ; 1 ;\" Ung\xFCltige Gruppen-Nr.!\n"
                        "Zeile wird ignoriert!"),
              log.end());
    ASSERT_EQ(k->Gruppen.anzahl(), 2u);
    EXPECT_EQ(k->Gruppen.nr(1).Name.str(), "Nord");
    EXPECT_EQ(k->Gruppen.nr(1).Anzahl.get(), 30);
    for (std::size_t e = 1; e <= 30; ++e) EXPECT_EQ(k->Gruppen.nr(1).nr(e).Kanal, 1) << e;
    EXPECT_EQ(k->Gruppen.nr(2).Name.str(), "Flur");
    ASSERT_EQ(k->Schaltvorgaenge.anzahl(), 1u);
    ASSERT_EQ(k->Schaltvorgaenge.nr(1).Anzahl.get(), 1);
    EXPECT_EQ(k->Schaltvorgaenge.nr(1).Gruppen[0].get(), 1);
    ASSERT_EQ(k->Tagesprogramme.anzahl(), 1u);
    EXPECT_EQ(k->Tagesprogramme.nr(1).Anzahl.get(), 1);
}

// Two records hold the same configuration, the moment of their clearing aside (the dates of the week
// programs and of the exception days behind the count, which no file holds).
bool GleicherInhalt(const TKonfiguration& a, const TKonfiguration& b) {
    auto x = std::make_unique<TKonfiguration>(a), y = std::make_unique<TKonfiguration>(b);
    for (TKonfiguration* k : {x.get(), y.get()}) {
        for (TWochenprogramm& w : k->Wochenprogramme.Eintraege) w.GueltigAb = 0;
        for (std::size_t i = k->Ausnahmetage.anzahl() + 1; i <= MaxAusnahmetage; ++i)
            k->Ausnahmetage.nr(i).ErsterTag = k->Ausnahmetage.nr(i).LetzterTag = 0;
    }
    return Equal(*x, *y);
}

// The number (from 1) of the line of the text that is zeile.
int Zeilennummer(const std::string& text, const std::string& zeile) {
    const std::size_t p = text.find("\r\n" + zeile + "\r\n");
    EXPECT_NE(p, std::string::npos) << zeile;
    return 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(p), '\n'));
}

// A line of every table typed in another shape (a group's items with commas or tabs behind the
// leading ";", in quotes with ";" between them, behind a "," in place of the ";", a line separated by
// tabs) is refused with its line named, and the table stays as without it; the same line with blanks
// of any kind around its values (the no-break space in a Windows-1252 file; U+00A0, U+2007, U+202F,
// U+2009, U+3000, U+200B and U+FEFF in a UTF-8 file) is read as the line typed with ";".
TEST_F(Csv, ALineOfEveryTableInAnotherShapeIsRefusedAndOneWithBlanksOfAnyKindReadAsMeant) {
    for (const csv_test::Tabellenzeile& z : csv_test::Tabellenzeilen()) {
        SCOPED_TRACE(z.tabelle);
        const auto mit = [&](const std::string& zeile) {
            Abschnitte a = csv_test::Basis();
            a.*z.abschnitt += zeile + "\r\n";
            return Datei(a);
        };
        int fehler = -1, abgelehnt = -1;
        auto ohne = csv_test::ClearedRecord(), gemeint = csv_test::ClearedRecord();
        ASSERT_TRUE(Read(Datei(csv_test::Basis()), *ohne, fehler, abgelehnt));
        ASSERT_EQ(abgelehnt, 0);
        ASSERT_TRUE(Read(mit(csv_test::Zeile(z)), *gemeint, fehler, abgelehnt));
        ASSERT_EQ(abgelehnt, 0);
        ASSERT_FALSE(GleicherInhalt(*ohne, *gemeint));
        for (const std::string& form : csv_test::AndereFormen(z)) {
            SCOPED_TRACE(form);
            const std::string text = mit(form);
            auto k = csv_test::ClearedRecord();
            ASSERT_TRUE(Read(text, *k, fehler, abgelehnt));
            EXPECT_EQ(abgelehnt, 1);
            EXPECT_TRUE(csv_test::Log::Contains(Format("%.4d: Fehler: Die Zeile \"%s\" ", Zeilennummer(text, form), form)))
                << ::testing::PrintToString(csv_test::Log::Lines());
            EXPECT_TRUE(GleicherInhalt(*k, *ohne));
        }
        std::vector<std::string> blanks = csv_test::Utf8Blanks();
        blanks.insert(blanks.begin(), "\xA0");
        for (const std::string& b : blanks) {
            for (const auto& [vorn, hinten] : {std::pair{b, b}, std::pair{b, std::string()}, std::pair{std::string(), b}}) {
                const std::string form = csv_test::MitBlanks(z, vorn, hinten);
                SCOPED_TRACE(form);
                auto k = csv_test::ClearedRecord();
                ASSERT_TRUE(Read(mit(form), *k, fehler, abgelehnt));
                EXPECT_EQ(abgelehnt, 0) << ::testing::PrintToString(csv_test::Log::Lines());
                EXPECT_FALSE(csv_test::Log::Contains("Kommentar")) << ::testing::PrintToString(csv_test::Log::Lines());
                EXPECT_TRUE(GleicherInhalt(*k, *gemeint));
            }
        }
    }
}

// Notes decide nothing about the encoding: a note added in UTF-8 to a file the program wrote in
// Windows-1252 (as `printf '// Ã„nderung ...' >> anlage.CSV` adds one) leaves the file Windows-1252,
// its names keep their umlauts, and the notes are comments. A line of data in UTF-8 still makes the
// file UTF-8, and then the Windows-1252 lines are rejected.
TEST_F(Csv, NotesDoNotDecideTheEncoding) {
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 1;
    k->Kanaele.nr(1).BusAdr = 5;
    k->Kanaele.nr(1).Kanal = 1;
    k->Kanaele.nr(1).Name.set("L\xFC" "ftung S\xFC" "d");
    k->Gruppen.Anzahl = 1;
    k->Gruppen.nr(1).Name.set("Neuj\xE4hr");
    const std::string name = dir_.file("anlage.csv");
    ASSERT_TRUE(CsvKonfigurationSchreiben(name, *k));
    const std::string geschrieben = ReadText(name);
    const std::string notizen = "// \xC3\x84nderung vom 3. Mai: L\xC3\xBC" "fter getauscht\r\n"
                                "Notiz: T\xC3\xBCr klemmt\r\n";
    auto gelesen = csv_test::ClearedRecord();
    int fehler = -1, abgelehnt = -1;
    ASSERT_TRUE(Read(geschrieben + notizen, *gelesen, fehler, abgelehnt));
    EXPECT_EQ(abgelehnt, 0);
    EXPECT_FALSE(csv_test::Log::Contains("UTF-8"));
    EXPECT_EQ(gelesen->Kanaele.nr(1).Name.str(), "L\xFC" "ftung S\xFC" "d");
    EXPECT_EQ(gelesen->Gruppen.nr(1).Name.str(), "Neuj\xE4hr");
    EXPECT_TRUE(csv_test::Log::Contains("Hinweis: Die Zeile \"// \xC3\x84nderung vom 3. Mai"));
    EXPECT_TRUE(csv_test::Log::Contains("Hinweis: Die Zeile \"Notiz: T\xC3\xBCr klemmt\""));

    ASSERT_TRUE(Read(geschrieben + notizen + " 1 ; Wei\xC3\x9F" "e Tage ; 24.12.2026 ; 26.12.2026 ; 0 ;\r\n", *gelesen,
                     fehler, abgelehnt));
    EXPECT_TRUE(csv_test::Log::Contains("wird als UTF-8-Text gelesen"));
    EXPECT_EQ(abgelehnt, 2);  // the lines of the two names
    EXPECT_EQ(gelesen->Ausnahmetage.nr(1).Text.str(), "Wei\xDF" "e Tage");
}

// A note whose first cell begins with "//" stays a note as Python's csv module (QUOTE_ALL,
// QUOTE_NONNUMERIC) or a spreadsheet writes it back, its cells in quotes, also an item line
// commented out; between a group and its items, the items stay the group's.
TEST_F(Csv, ANoteBeginningWithTwoSlashesStaysANoteInQuotes) {
    const std::vector<std::string> notizen = {"\"// 2026\";\" Umbau Halle 2\"", "\"// 2026\";\" Umbau Halle 2\";;;",
                                              " \"//\" ; 3 ; 1 ; 1 ;", "// ; 2 ; 1 ; 2 ;"};
    std::string gruppen = " 1 ; G ;\r\n";
    for (const std::string& n : notizen) gruppen += n + "\r\n";
    gruppen += " ; 1 ; 1 ; 1 ;\r\n";
    std::vector<std::string> log;
    for (std::size_t i = 0; i < notizen.size(); ++i)
        log.push_back(Format("%.4d: Hinweis: Die Zeile \"%s\" wird als Kommentar \xFC" "bergangen.",
                             static_cast<int>(10 + i), notizen[i]));
    log.push_back("CSV-Import erfolgreich abgeschlossen!");
    auto k = csv_test::ClearedRecord();
    Pruefen({"notes", Datei({.kanaele = kDreiKanaele, .gruppen = gruppen, .wochenprogramme = UebrigeTage({})}), log, 0},
            *k);
    ASSERT_EQ(k->Gruppen.nr(1).Anzahl.get(), 1);
    EXPECT_EQ(k->Gruppen.nr(1).nr(1).Kanal, 1);
}

// A file the program wrote, with entries of an empty name, after `unexpand -a` made its runs of
// blanks tabs: read as the program wrote it.
TEST_F(Csv, AFileWhoseBlanksUnexpandMadeTabsReadsAsWritten) {
    auto k = csv_test::ClearedRecord();
    k->Kanaele.Anzahl = 1;
    k->Kanaele.nr(1).BusAdr = 5;
    k->Kanaele.nr(1).Kanal = 1;
    k->Gruppen.Anzahl = 2;
    k->Gruppen.nr(1).Name.set("G");
    k->Gruppen.nr(1).Anzahl = 1;
    k->Gruppen.nr(1).nr(1).Kanal = 1;
    k->Gruppen.nr(1).nr(1).Laenge = 1;
    k->Gruppen.nr(1).nr(1).Wert[0] = 2;
    k->Tagesprogramme.Anzahl = 1;
    k->Wochenprogramme.nr(1).Tagesprogramme[1] = 0;
    const std::string name = dir_.file("leer.csv");
    ASSERT_TRUE(CsvKonfigurationSchreiben(name, *k));
    const krbsw_test::ChildRun unexpand = krbsw_test::RunToEnd("unexpand", {"-a", name});
    ASSERT_EQ(unexpand.status, 0) << unexpand.err;
    ASSERT_NE(unexpand.out.find(" 1\t  ;\t\t\t\t  ;"), std::string::npos) << unexpand.out;
    auto gelesen = csv_test::ClearedRecord(), ohneTabs = csv_test::ClearedRecord();
    int fehler = -1, abgelehnt = -1;
    ASSERT_TRUE(Read(ReadText(name), *ohneTabs, fehler, abgelehnt));
    ASSERT_TRUE(Read(unexpand.out, *gelesen, fehler, abgelehnt, "tabs.csv"));
    EXPECT_EQ(abgelehnt, 0) << ::testing::PrintToString(csv_test::Log::Lines());
    EXPECT_TRUE(GleicherInhalt(*gelesen, *ohneTabs));
    EXPECT_EQ(gelesen->Kanaele.anzahl(), 1u);
    EXPECT_EQ(gelesen->Tagesprogramme.anzahl(), 1u);
}

// The writer writes all seven weekdays: a week table that gives some but lacks one (a line typed
// "6 2", a comment, in place of "6;2") is read with a warning naming the weekday, which keeps no day
// program; one without any weekday line (a hand-made file without a week program) lacks none. An
// item given twice in its entry is kept as the file gives it, with a warning; both count among the
// entries given more than once.
TEST_F(Csv, AMissingWeekdayAndAnItemGivenTwiceAreWarnedOf) {
    const std::string woche = " 1 ; 0 ;\r\n 2 ; 1 ;\r\n 3 ; 1 ;\r\n 4 ; 1 ;\r\n 5 ; 1 ;\r\n 6 2\r\n 7 ; 0 ;\r\n";
    const Abschnitte mitWoche{.kanaele = kDreiKanaele,
                              .gruppen = kGruppe1,
                              .schaltvorgaenge = kSchaltvorgang1,
                              .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n",
                              .wochenprogramme = woche};
    const std::string text = Datei(mitWoche);
    krbsw_test::writeFile(dir_.file("w.csv"), text);
    csv_test::Log::Clear();
    auto k = csv_test::ClearedRecord();
    int abgelehnt = -1, mehrfach = -1;
    std::vector<int> tage;
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("w.csv"), *k, &abgelehnt, nullptr, nullptr, &mehrfach, &tage));
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{
                  "0023: Hinweis: Die Zeile \" 6 2\" wird als Kommentar \xFC" "bergangen.",
                  "Warnung! Im Abschnitt [WOCHENPROGRAMME] fehlt die Tag-Nr. 6 (Freitag): Der Tag bleibt ohne "
                  "Tagesprogramm!"}));
    EXPECT_EQ(tage, std::vector<int>{6});
    EXPECT_EQ(abgelehnt, 0);
    EXPECT_EQ(mehrfach, 0);
    EXPECT_EQ(k->Wochenprogramme.nr(1).Tagesprogramme[5].get(), 0);
    EXPECT_EQ(k->Wochenprogramme.nr(1).Tagesprogramme[4].get(), 1);

    // No weekday at all: nothing is missing.
    Abschnitte ohneWoche = mitWoche;
    ohneWoche.wochenprogramme.clear();
    krbsw_test::writeFile(dir_.file("w.csv"), Datei(ohneWoche));
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("w.csv"), *k, &abgelehnt, nullptr, nullptr, &mehrfach, &tage));
    EXPECT_EQ(csv_test::Log::Lines(), std::vector<std::string>{"CSV-Import erfolgreich abgeschlossen!"});
    EXPECT_TRUE(tage.empty());

    // An item twice in a group, a switching operation and a day program.
    const Abschnitte doppelt{.kanaele = kDreiKanaele,
                             .gruppen = kGruppe1 + " ; 2 ; 1 ; 1 ;\r\n ; 1 ; 1 ; 2 ;\r\n",
                             .schaltvorgaenge = kSchaltvorgang1 + " ; 1 ;\r\n",
                             .tagesprogramme = " 1 ; T ;\r\n ; 1 ;\r\n ; 1 ;\r\n",
                             .wochenprogramme = UebrigeTage({})};
    krbsw_test::writeFile(dir_.file("w.csv"), Datei(doppelt));
    csv_test::Log::Clear();
    ASSERT_TRUE(CsvKonfigurationLesen(dir_.file("w.csv"), *k, &abgelehnt, nullptr, nullptr, &mehrfach, &tage));
    EXPECT_EQ(csv_test::Log::Lines(),
              (std::vector<std::string>{
                  "0012: Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 1: Der Kanal Nr. 1 steht mehrfach in der Gruppe!",
                  "0016: Warnung! Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1: Die Gruppe Nr. 1 steht mehrfach im "
                  "Schaltvorgang!",
                  "0020: Warnung! Abschnitt [TAGESPROGRAMME] Nr. 1: Der Schaltvorgang Nr. 1 steht mehrfach im "
                  "Tagesprogramm!",
                  "Warnung! In der Datei \"" + dir_.file("w.csv") +
                      "\" stehen 3 Kan\xE4le, Gruppen oder Schaltvorg\xE4nge mehrfach in ihrer Gruppe, ihrem "
                      "Schaltvorgang oder Tagesprogramm!"}));
    EXPECT_EQ(mehrfach, 3);
    EXPECT_EQ(abgelehnt, 0);
    ASSERT_EQ(k->Gruppen.nr(1).Anzahl.get(), 3);
    EXPECT_EQ(k->Gruppen.nr(1).nr(3).Kanal, 1);
    EXPECT_EQ(k->Gruppen.nr(1).nr(3).Wert[0], 2);
    EXPECT_EQ(k->Schaltvorgaenge.nr(1).Anzahl.get(), 2);
    EXPECT_EQ(k->Tagesprogramme.nr(1).Anzahl.get(), 2);
}

// The configuration file library's messages in English: taken apart by the library's texts,
// translated and filled again; a message of no known text stays.
TEST(Bibliotheksmeldungen, TranslatedWithTheirValues) {
    krbsw_test::TempDir ordner;
    krbsw_test::ScopedEnv home{"KRBSW_HOME", ordner.path().string()};
    std::filesystem::copy_file(std::string(KRBSW_SOURCE_DIR) + "/data/krbsw.ENG", ordner.file("krbsw.ENG"));
    TxtSpracheInitialisieren();
    Sprache.SpracheSchreiben(1);
    Sprache.WoerterbuchLaden(true);
    const std::pair<std::string, std::string> faelle[] = {
        {"Die Datei /home/anna/Anlagen/Halle3.krb kann nicht geladen werden!\rEntweder wurde sie mit einer "
         "fr\xFC" "heren Version von KRBSW erzeugt, oder es handelt sich nicht um eine KRB-Konfigurationsdatei!",
         "The file /home/anna/Anlagen/Halle3.krb cannot be loaded!\r\nEither it was created by an earlier version "
         "of KRBSW, or it is not a KRB configuration file!"},
        {"Der Kanal 3 im KRQ 2 an Bus-Adr. 17 wurde in der Kanalliste nicht gefunden!",
         "Channel 3 in KRQ 2 at bus addr. 17 was not found in the channel list!"},
        {"Datei nicht gefunden: Fehler beim Laden!", "File not found: Error while loading!"},
        {"E/A-Fehler 5: Fehler beim Speichern!", "I/O error 5: Error while saving!"},
        {"Die Datei /home/anna/Anlagen/S\xFC" "d.krb kann nicht geladen werden!\rSie wurde mit einer neueren Version "
         "von KRBSW erzeugt!",
         "The file /home/anna/Anlagen/S\xFC" "d.krb cannot be loaded!\r\nIt was created by a newer version of KRBSW!"},
        {"Etwas anderes", "Etwas anderes"},
    };
    for (const auto& [deutsch, englisch] : faelle) EXPECT_EQ(BibliotheksmeldungUebersetzen(deutsch), englisch);
    Sprache.SpracheSchreiben(0);
    Sprache.WoerterbuchLaden(true);
    EXPECT_EQ(BibliotheksmeldungUebersetzen(faelle[2].first), faelle[2].first);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The rule of which lines are data, as a model of its own, compared with the reader on random lines.
//
// The rule: a line is data when, in any of its shapes, the data-line test (first value a number, or
// first value empty and second a number) holds with every blank trimmed, the no-break space and in
// UTF-8 the other Unicode blanks included. Its shapes: the line split at ";" (its own), the line
// split at "," or tabs, and for a line of one non-empty field that field split at ";", "," or tabs.
// Data in its own shape is read; data only in another shape is rejected; a line without ";" that
// both call data is in the shape of the most values. Before that: blank lines, section lines,
// conflict markers, "//" on the first field; after it the column headers and the format line; then a
// line of several values inside the sections goes to its section, every other line is a comment.
// The encoding is decided by the lines that are no comments.
//
// The model works on code points (a UTF-8 line decoded, a Windows-1252 line byte by byte) and knows
// nothing of the reader's code; what it predicts for each line is compared with what the reader's log
// says about that line.
namespace regel {

using Text = std::u32string;

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), decoded; none when the
// bytes are no UTF-8.
std::optional<Text> Utf8(std::string_view b) {
    Text t;
    for (std::size_t i = 0; i < b.size();) {
        const auto u = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
        const unsigned char c = u(i);
        const std::size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (n == 9 || i + n >= b.size() + (n == 0 ? 1 : 0)) return std::nullopt;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k <= n; ++k) {
            if ((u(i + k) & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (u(i + k) & 0x3F);
        }
        const char32_t kleinste[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kleinste[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        t += cp;
        i += n + 1;
    }
    return t;
}

Text Bytes(std::string_view b) {
    Text t;
    for (const char c : b) t += static_cast<unsigned char>(c);
    return t;
}

bool Blank(char32_t c, bool utf8) {
    if (c <= 0x20) return true;
    if (c == 0xA0) return true;
    if (!utf8) return false;
    return c == 0x85 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

Text Stutzen(const Text& t, bool alleBlanks, bool utf8) {
    const auto blank = [&](char32_t c) { return alleBlanks ? Blank(c, utf8) : c <= 0x20; };
    std::size_t a = 0, e = t.size();
    while (a < e && blank(t[a])) ++a;
    while (e > a && blank(t[e - 1])) --e;
    return t.substr(a, e - a);
}

// A field as a spreadsheet writes it: blanks (up to the blank) before a double quote are skipped; a
// quoted field runs to the next single double quote (a doubled one stands for one), and what follows
// it up to the separator belongs to the field; each field is trimmed of those blanks. A separator at
// the end opens no field; a quote that does not close takes the rest of the line.
struct Teile {
    std::vector<Text> felder;
    bool geschlossen = true;
};
Teile Teilen(const Text& z, char32_t sep) {
    Teile t;
    std::size_t i = 0;
    while (i < z.size()) {
        std::size_t a = i;
        while (a < z.size() && z[a] != sep && z[a] <= 0x20) ++a;
        Text feld;
        if (a < z.size() && z[a] == U'"') {
            std::size_t j = a + 1;
            bool zu = false;
            for (; j < z.size(); ++j) {
                if (z[j] != U'"') {
                    feld += z[j];
                } else if (j + 1 < z.size() && z[j + 1] == U'"') {
                    feld += U'"';
                    ++j;
                } else {
                    zu = true;
                    ++j;
                    break;
                }
            }
            if (!zu) {
                t.felder.push_back(Stutzen(feld, false, false));
                t.geschlossen = false;
                return t;
            }
            i = j;
        }
        std::size_t e = i;
        while (e < z.size() && z[e] != sep) ++e;
        feld += z.substr(i, e - i);
        t.felder.push_back(Stutzen(feld, false, false));
        i = e + 1;
    }
    return t;
}

// A whole number of 32 bits with an optional sign.
bool Zahl(const Text& t) {
    std::size_t i = t.size() > 0 && (t[0] == U'+' || t[0] == U'-') ? 1 : 0;
    if (i == t.size()) return false;
    long long n = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < U'0' || t[i] > U'9') return false;
        n = n * 10 + (t[i] - U'0');
        if (n > 2147483648LL) return false;
    }
    return t[0] == U'-' || n <= 2147483647LL;
}

bool Daten(const std::vector<Text>& f, bool utf8) {
    if (f.empty()) return false;
    const Text a = Stutzen(f[0], true, utf8);
    return Zahl(a) || (a.empty() && f.size() > 1 && Zahl(Stutzen(f[1], true, utf8)));
}

Text Ascii(const std::string& s) { return Bytes(s); }

// The column header lines and the format line: cell by cell, in capitals, empty cells at the end aside.
bool Kopf(std::vector<Text> f) {
    while (!f.empty() && f.back().empty()) f.pop_back();
    for (Text& t : f)
        for (char32_t& c : t)
            if (c >= U'a' && c <= U'z') c -= 32;
    if (!f.empty() && f[0] == Ascii("FILEFORMAT")) return true;
    static const char* const koepfe[][9] = {
        {"K-NR", "NAME", "BUSADR", "KRQNR", "ADR/KANAL", "OFFS", "CSV_ID", "ID", "VERSION"},
        {"G-NR", "NAME"}, {"", "K-NR", "LAENGE", "DATEN"}, {"SV-NR", "NAME", "ZEIT", "PROFIL"}, {"", "G-NR"},
        {"TP-NR", "NAME"}, {"", "SV-NR"}, {"TAG-NR", "TP-NR"}, {"AU-NR", "NAME", "DATVON", "DATBIS", "TP-NR"}};
    for (const auto& kopf : koepfe) {
        std::vector<Text> k;
        for (std::size_t i = 0; i < 9 && kopf[i] != nullptr; ++i) k.push_back(Ascii(kopf[i]));
        if (k == f) return true;
    }
    return false;
}

bool Konflikt(const Text& z) {
    if (z == Ascii("=======")) return true;
    for (const char32_t c : {U'<', U'|', U'>'}) {
        if (z.size() < 7 || z.find_first_not_of(c) < 7) continue;
        if (z.size() == 7 || z[7] == U' ') return true;
    }
    return false;
}

// What the reader does with a line: passes it over without a word (blank, section line, column
// header, format line), as a comment with its note, reads it (its section: a line of data, or one of
// several values that the section rejects), or rejects it as a conflict marker or as data in another
// shape (split at "," or tabs, quoted whole, a field quoted whole, a single value behind the second
// column).
enum class Art { Still, Abschnitt, Kommentar, Daten, Konflikt, Getrennt, GanzZitiert, FeldZitiert, Spalte };

Art Einordnen(const Text& z, bool utf8, bool imAbschnitt) {
    const Teile eigen = Teilen(z, U';');
    const std::vector<Text>& f = eigen.felder;
    std::vector<std::size_t> werte;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!Stutzen(f[i], true, utf8).empty()) werte.push_back(i);
    if (werte.empty()) return Art::Still;
    const Text erstes = Stutzen(f[0], true, utf8);
    if (!erstes.empty() && erstes[0] == U'[' && erstes.find(U']') != Text::npos) return Art::Abschnitt;
    if (Konflikt(z)) return Art::Konflikt;
    if (erstes.size() >= 2 && erstes[0] == U'/' && erstes[1] == U'/') return Art::Kommentar;
    // The other shapes that say data; the first of the most values is the line's.
    std::size_t meiste = 0;
    Art form = Art::Still;
    const auto form_ = [&](const std::vector<Text>& s, Art art) {
        if (!Daten(s, utf8) || s.size() <= meiste) return;
        meiste = s.size();
        form = s.size() == 1 ? Art::Spalte : art;
    };
    if (werte.size() == 1) {
        const Text& feld = f[werte[0]];
        form_(Teilen(feld, U';').felder, werte[0] == 0 ? Art::GanzZitiert : Art::FeldZitiert);
        form_(Teilen(feld, U',').felder, Art::Getrennt);
        form_(Teilen(feld, U'\t').felder, Art::Getrennt);
    }
    form_(Teilen(z, U',').felder, Art::Getrennt);
    form_(Teilen(z, U'\t').felder, Art::Getrennt);
    if (Daten(f, utf8) && !(f.size() == 1 && meiste > 1)) return Art::Daten;
    if (form != Art::Still) return form;
    if (Kopf(f)) return Art::Still;
    return werte.size() > 1 && imAbschnitt ? Art::Daten : Art::Kommentar;
}

// A line of a file in its encoding: a line of a UTF-8 file that is UTF-8 is read with the blanks of
// UTF-8, any other byte by byte.
Art Einordnen(const std::string& zeile, bool utf8Datei, bool imAbschnitt) {
    if (utf8Datei)
        if (const std::optional<Text> t = Utf8(zeile)) return Einordnen(*t, true, imAbschnitt);
    return Einordnen(Bytes(zeile), false, imAbschnitt);
}

// The encoding of a file of these lines (a byte-order mark in front or not), as the rule decides it:
// UTF-8 when a line that is no comment, read as UTF-8, holds characters of more than one byte.
bool Utf8Datei(const std::vector<std::string>& zeilen, bool marke, bool imAbschnitt) {
    if (marke) return true;
    for (const std::string& z : zeilen) {
        const std::optional<Text> t = Utf8(z);
        const bool mehrbyte = t && t->size() < z.size();
        const Art art = t ? Einordnen(*t, true, imAbschnitt) : Einordnen(Bytes(z), false, imAbschnitt);
        if (art == Art::Abschnitt) imAbschnitt = true;
        if (mehrbyte && art != Art::Still && art != Art::Kommentar) return true;
    }
    return false;
}

}  // namespace regel

namespace {

// Random lines of the pieces a file's lines are made of: digits, ";", ",", tabs, quotes, blanks of
// every kind, words, markers, characters beyond ASCII of the file's encoding; a third of them built on
// the lines users and tools write, with pieces added.
class Zufallszeilen {
public:
    explicit Zufallszeilen(unsigned saat) : g_(saat) {}

    // A line of a UTF-8 file, or of a Windows-1252 file; with mischen, such a line may be UTF-8 too
    // (as a line typed in another editor), else it is not.
    std::string Zeile(bool utf8, bool mischen) {
        static const std::vector<std::string> ascii = {
            " ", " ", "  ", ";", ";", ";", ";", ",", ",", "\t", "\t", "\"", "\"", "\"\"", "0", "1", "2", "3", "7",
            "12", "4711", "-", "+", "Licht", "Halle 3", "x", "O", ".", "/", "//", "[", "]", "=", "<<<<<<<",
            "=======", "|||||||", ">>>>>>>", "FILEFORMAT", "G-Nr", "Name", "Tag-Nr", "mm"};
        static const std::vector<std::string> windows1252 = {"\xA0", "\xA0", "\xC4", "\xFC", "\x80", "\xE9"};
        static const std::vector<std::string> gemischt = {"\xA0", "\xC4", "\xFC", "\xC3\xBC", "\xC2\xA0",
                                                          "\xE2\x80\x87", "\xC3\x84"};
        static const std::vector<std::string> utf8teile = {
            "\xC2\xA0", "\xC2\xA0", "\xE2\x80\x87", "\xE2\x80\xAF", "\xE2\x80\x89", "\xE3\x80\x80", "\xE2\x80\x8B",
            "\xEF\xBB\xBF", "\xC2\x85", "\xE1\x9A\x80", "\xE2\x81\xA0", "\xC3\x84", "\xC3\xBC", "\xE2\x86\x92",
            "\xFC", "\xA0"};
        static const std::vector<std::string> vorlagen = {
            " 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;", " ; 3 ; 1 ; 1 ;", "          ; 3, 1, 1", ";3,1,1;",
            ";\t3\t1\t1", ";\"3;1;1\"", "          , 2        ;", "\"\",\"3\",\"1\",\"2\"", "\"2\",\"Licht\"",
            "2,5 mm Leitung", "6 2", "\t2", "\"\"\t2", "// 2026; Umbau", "\"// 2026\";\" Umbau Halle 2\"",
            " G-Nr     ; Name                          ;", "          ; K-Nr     ; Laenge   ; Daten    ;",
            "FILEFORMAT; 1;", " ; ; 3 ;", " 2 ; 1 ;", " 1 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;",
            "\" 1 ; G ;\"", "1. Obergeschoss", "2026 Umbau Halle 2", " 1\t  ;\t\t ;", "<<<<<<< HEAD"};
        const std::vector<std::string>& fremd = utf8 ? utf8teile : mischen ? gemischt : windows1252;
        const auto teil = [&] {
            const std::size_t n = Bis(10);
            if (n < 7) return ascii[Bis(ascii.size())];
            return fremd[Bis(fremd.size())];
        };
        std::string zeile;
        if (Bis(3) == 0) {
            zeile = vorlagen[Bis(vorlagen.size())];
            for (std::size_t i = Bis(3); i > 0; --i) {
                const std::size_t an = Bis(zeile.size() + 1);
                // Inside a character of more than one byte nothing is put.
                if (an < zeile.size() && (static_cast<unsigned char>(zeile[an]) & 0xC0) == 0x80) continue;
                zeile.insert(an, teil());
            }
        } else {
            for (std::size_t i = Bis(11); i > 0; --i) zeile += teil();
        }
        // A byte that is never UTF-8 keeps the line of a Windows-1252 file one.
        const std::optional<regel::Text> alsUtf8 = regel::Utf8(zeile);
        if (!utf8 && !mischen && alsUtf8 && alsUtf8->size() < zeile.size()) zeile.insert(Bis(zeile.size() + 1), "\xFC");
        return zeile;
    }

    std::size_t Bis(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(g_); }

private:
    std::mt19937 g_;
};

// What the reader said about each line, by its number: the category of its message.
std::map<int, regel::Art> Gesagt(const std::vector<std::string>& log) {
    std::map<int, regel::Art> gesagt;
    for (const std::string& zeile : log) {
        if (zeile.size() < 6 || zeile[4] != ':' || !std::all_of(zeile.begin(), zeile.begin() + 4, ::isdigit)) continue;
        const int nr = std::stoi(zeile.substr(0, 4));
        const std::string text = zeile.substr(6);
        regel::Art art = regel::Art::Daten;
        if (text.rfind("Hinweis: ", 0) == 0) art = regel::Art::Kommentar;
        else if (text.find("\" ist eine Konfliktmarke") != std::string::npos) art = regel::Art::Konflikt;
        else if (text.find("\" enth\xE4lt Werte, die nicht durch") != std::string::npos) art = regel::Art::Getrennt;
        else if (text.find("\" steht ganz in Anf\xFChrungszeichen") != std::string::npos) art = regel::Art::GanzZitiert;
        else if (text.find("\" hat ein Feld in Anf\xFChrungszeichen") != std::string::npos) art = regel::Art::FeldZitiert;
        else if (text.find("\" hat ihren einzigen Wert") != std::string::npos) art = regel::Art::Spalte;
        gesagt.emplace(nr, art);
    }
    return gesagt;
}

std::string Sichtbar(const std::string& zeile) {
    std::string s;
    for (const char c : zeile) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') s += c;
        else s += Format("\\x%02X", static_cast<int>(u));
    }
    return s;
}

const char* Name(regel::Art a) {
    static const char* const namen[] = {"still",   "Abschnitt", "Kommentar",   "Daten", "Konfliktmarke",
                                        "getrennt", "ganz zitiert", "Feld zitiert", "Spalte"};
    return namen[static_cast<int>(a)];
}

}  // namespace

// The model of the rule and the reader agree on every line of more than 10,000 random lines in both
// encodings, within the sections and before the first one, and on every file's encoding. The seed
// changes from run to run; KRBSW_CSV_SAAT repeats one.
TEST_F(Csv, TheReaderSortsRandomLinesAsTheModelOfTheRuleDoes) {
    const char* vorgegeben = std::getenv("KRBSW_CSV_SAAT");
    const unsigned saat = vorgegeben != nullptr ? static_cast<unsigned>(std::stoul(vorgegeben)) : std::random_device{}();
    SCOPED_TRACE("KRBSW_CSV_SAAT=" + std::to_string(saat));
    Zufallszeilen zufall(saat);
    int zeilen = 0, abweichungen = 0;
    // The files read as UTF-8 and as Windows-1252 that have no byte-order mark.
    int utf8Dateien = 0, windowsDateien = 0;
    const auto pruefen = [&](bool utf8, bool marke, bool vorAbschnitten, int anzahl) {
        std::vector<std::string> zufallszeilen;
        for (int i = 0; i < anzahl; ++i) zufallszeilen.push_back(zufall.Zeile(utf8, vorAbschnitten));
        const std::string kopf = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n[NOTIZEN]\r\n";
        std::string text = marke ? "\xEF\xBB\xBF" : "";
        if (!vorAbschnitten) text += kopf;
        const int erste = vorAbschnitten ? 1 : 5;
        for (const std::string& z : zufallszeilen) text += z + "\r\n";
        if (vorAbschnitten) text += kopf;
        auto k = csv_test::ClearedRecord();
        int fehler = 0;
        ASSERT_TRUE(Read(text, *k, fehler, "zufall.csv"));
        // Byte-order marks at the beginning of the file are none of its first line's, also when that
        // line brought them: the file is then one with a mark.
        std::vector<std::string> modellzeilen = zufallszeilen;
        bool markiert = marke;
        for (std::string& erste = modellzeilen.front(); vorAbschnitten && erste.rfind("\xEF\xBB\xBF", 0) == 0;) {
            erste.erase(0, 3);
            markiert = true;
        }
        const bool alsUtf8 = regel::Utf8Datei(modellzeilen, markiert, !vorAbschnitten);
        if (!markiert) ++(alsUtf8 ? utf8Dateien : windowsDateien);
        EXPECT_EQ(csv_test::Log::Contains("\" wird als UTF-8-Text gelesen."), alsUtf8);
        const std::map<int, regel::Art> gesagt = Gesagt(csv_test::Log::Lines());
        bool imAbschnitt = !vorAbschnitten;
        for (int i = 0; i < anzahl; ++i) {
            const regel::Art modell = regel::Einordnen(modellzeilen[i], alsUtf8, imAbschnitt);
            if (modell == regel::Art::Abschnitt) imAbschnitt = true;
            const auto it = gesagt.find(erste + i);
            const regel::Art leser = it == gesagt.end() ? regel::Art::Still : it->second;
            const regel::Art erwartet = modell == regel::Art::Abschnitt ? regel::Art::Still : modell;
            ++zeilen;
            if (leser == erwartet) continue;
            if (++abweichungen <= 20)
                ADD_FAILURE() << "line \"" << Sichtbar(zufallszeilen[i]) << "\" of a " << (alsUtf8 ? "UTF-8" : "Windows-1252")
                              << " file" << (imAbschnitt ? "" : " before the sections") << ": the model says "
                              << Name(erwartet) << ", the reader " << Name(leser);
        }
    };
    for (const bool utf8 : {false, true}) {
        for (int datei = 0; datei < 6; ++datei) pruefen(utf8, utf8 && datei % 2 == 0, false, 990);
        for (int datei = 0; datei < 60; ++datei) pruefen(utf8, utf8 && datei % 2 == 0, true, 15);
    }
    EXPECT_GE(zeilen, 10000);
    EXPECT_EQ(abweichungen, 0);
    // Both encodings came up without a byte-order mark.
    EXPECT_GT(utf8Dateien, 5);
    EXPECT_GT(windowsDateien, 5);
}
