// CSV configuration files as spreadsheets and editors on Linux leave them, through batch runs of the
// program krbsw against the simulated controller: the program in a process of its own, with a
// program folder of its own, its log and result files read afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KRBCSV.h"
#include "batch_process.h"
#include "child_process.h"
#include "csv_test_support.h"
#include "demo_konfiguration.h"
#include "krbsim_process.h"
#include "swtools10.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using batch_process::Lesen;
using batch_process::Zeilen;

const std::string kMarke = "\xEF\xBB\xBF";

// How long one batch run may take: a write of the demonstration's full configuration and its read
// take a while on a busy machine or under the thread checker.
constexpr auto kLaufGrenze = std::chrono::minutes(4);

// A simulated controller at bus address 2 (access code 3456, station "Halle", serial number 123456)
// with KRP slaves at the addresses given, and a program folder of its own holding a connection file
// for it that begins with this many byte-order marks.
class Anlage {
public:
    explicit Anlage(const std::vector<int>& krps = {5}, int marken = 0) {
        programm = batch_process::Programmordner(ordner.path() / "programm");
        std::vector<std::string> argumente{"--framing", "gateway", "--tcp", "0", "--controller", "2",
                                           "--access-code", "3456", "--station", "Halle"};
        for (const int krp : krps) argumente.insert(argumente.end(), {"--krp", std::to_string(krp)});
        sim = std::make_unique<krbsw_test::KrbsimProcess>(argumente);
        verbindung = programm + "/SIM.CON";
        std::string con;
        for (int i = 0; i < marken; ++i) con += kMarke;
        krbsw_test::writeFile(verbindung, con + "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                                "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                                    std::to_string(sim->port()) + "\r\nReadWriteTimeout=1000\r\n");
    }

    bool Bereit() const { return sim->ready(); }

    // A batch write of the file into the controller; the exit status.
    int Schreiben(const std::string& datei) {
        auto lauf = batch_process::Krbsw({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2",
                                          "/LOAD:FILE=" + datei + ",SERNO=123456,WRITEKRB=YES"},
                                         ordner.path() / "schreiben.out", programm);
        const int status = lauf->Ende(kLaufGrenze);
        ausgabe = lauf->Ausgabe();
        return status;
    }

    // A batch read of the controller with the clock job, stored in the folder "gelesen"; the exit
    // status. The file it stores: Gelesen().
    int Lesen() {
        fs::create_directories(programm + "/gelesen");
        auto lauf = batch_process::Krbsw({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW",
                                          "/DEFAULT:DIRECTORY=" + programm + "/gelesen"},
                                         ordner.path() / "lesen.out", programm);
        const int status = lauf->Ende(kLaufGrenze);
        ausgabe = lauf->Ausgabe();
        return status;
    }
    std::string Gelesen() const { return batch_process::Lesen(programm + "/gelesen/Halle SN123456.CSV"); }

    // A batch write that puts the whole file into the controller: exit status 0, no rejected line,
    // code 1 and the transfer's "OK: " line.
    void SchreibenGelingt(const std::string& datei) {
        EXPECT_EQ(Schreiben(datei), 0) << ausgabe;
        const std::string log = Log();
        EXPECT_EQ(log.find("Zeile wird ignoriert!"), std::string::npos) << log;
        const auto erg = Erg();
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "1");
        EXPECT_EQ(erg[6].rfind("OK: Daten\xFC" "bertragung vom PC zum KRB", 0), 0u) << erg[6];
    }
    // A batch read that stores the controller's configuration: exit status 0 and code 0.
    void LesenGelingt() {
        EXPECT_EQ(Lesen(), 0) << ausgabe;
        const auto erg = Erg();
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "0") << erg[6];
    }

    std::string Log() const { return batch_process::Lesen(programm + "/krbsw.LOG"); }
    std::vector<std::string> Erg() const { return Zeilen(batch_process::Lesen(programm + "/krbsw.ERG")); }

    krbsw_test::TempDir ordner;
    std::string programm, verbindung, ausgabe;
    std::unique_ptr<krbsw_test::KrbsimProcess> sim;
};

// A configuration with umlauts in every kind of name, as a UTF-8 file with LF line ends: a KRP
// channel, a group, a switching operation, a day program for the week and an exception day. The names
// are "L\xFC" "ftung S\xFC" "d", "Neuj\xE4hr", "Fr\xFChschicht", "B\xFCro" and "Wei\xDF" "e Tage".
// The lines of the group and the exception day can be replaced.
std::string Utf8Datei(const std::string& marken, const std::string& gruppe = " 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n",
                      const std::string& ausnahme = " 1 ; Wei\xC3\x9F" "e Tage ; 24.12.2024 ; 26.12.2024 ; 1 ;\n") {
    return marken +
           "[KRB-KONFIGURATIONSDATEI]\nFILEFORMAT; 1;\n\n"
           "[KANALDEFINITION]\n 1 ; L\xC3\xBC" "ftung S\xC3\xBC" "d ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n\n"
           "[GRUPPENPARAMETER]\n" + gruppe + "\n"
           "[SCHALTVORGANGSPARAMETER]\n 1 ; Fr\xC3\xBChschicht ; 06:00:00 ; 255 ;\n ; 1 ;\n\n"
           "[TAGESPROGRAMME]\n 1 ; B\xC3\xBCro ;\n ; 1 ;\n\n"
           "[WOCHENPROGRAMME]\n 2 ; 1 ;\n 1 ; 0 ;\n 3 ; 1 ;\n 4 ; 1 ;\n 5 ; 1 ;\n 6 ; 1 ;\n 7 ; 0 ;\n\n"
           "[AUSNAMETAGE]\n" + ausnahme;
}

// The same names in Windows-1252, as the program writes them.
const std::vector<std::string> kNamen = {"L\xFC" "ftung S\xFC" "d", "Neuj\xE4hr", "Fr\xFChschicht", "B\xFCro",
                                         "Wei\xDF" "e Tage"};

// A UTF-8 file with umlauts goes into the controller by a batch write with its umlauts, and a batch
// read of that controller stores them again: the names come back as they were written. Byte-order
// marks in front of the file and of the connection file, one or two (as a tool that adds one to a
// file that had one leaves them), are read past.
TEST(CsvBatch, Utf8FileWithUmlautsGoesIntoTheControllerAndReadsBackTheSame) {
    for (const int marken : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(marken) + " byte-order marks");
        Anlage anlage({5}, marken);
        ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
        const std::string datei = anlage.programm + "/Plan.csv";
        std::string vorsatz;
        for (int i = 0; i < marken; ++i) vorsatz += kMarke;
        krbsw_test::writeFile(datei, Utf8Datei(vorsatz));

        anlage.SchreibenGelingt(datei);
        const std::string log = anlage.Log();
        EXPECT_NE(log.find("Die Datei \"" + datei + "\" wird als UTF-8-Text gelesen."), std::string::npos) << log;

        anlage.LesenGelingt();
        const std::string gelesen = anlage.Gelesen();
        ASSERT_FALSE(gelesen.empty());
        for (const std::string& name : kNamen) EXPECT_NE(gelesen.find(" " + name + " "), std::string::npos) << name;
        // Written in Windows-1252: no UTF-8 sequence in the file.
        EXPECT_EQ(gelesen.find('\xC3'), std::string::npos) << gelesen;
    }
}

// The demonstration's configuration, its channels on the slaves of an Anlage({3, 4, 5, 6}).
std::unique_ptr<TKonfiguration> DemoAnDenSlaves() {
    const int slaves[] = {3, 4, 5, 6};
    auto k = std::make_unique<TKonfiguration>();
    DemoKonfigurationFuellen(*k);
    for (std::size_t i = 1; i <= MaxKanaele; ++i) k->Kanaele.nr(i).BusAdr = static_cast<uint8_t>(slaves[i % 4]);
    return k;
}

// The demonstration's configuration, with names that hold ";" and double quotes, saved as a
// spreadsheet saves it with every text cell quoted: a batch write puts it into the controller, and a
// batch read of the controller stores exactly the file the program writes for that configuration.
TEST(CsvBatch, AFileWithEveryTextCellQuotedGoesIntoTheControllerAsTheFileWithoutQuotes) {
    auto k = DemoAnDenSlaves();
    k->Kanaele.nr(4).Name.set("Aussen; Tor");
    k->Gruppen.nr(2).Name.set("Licht \"abends\"");
    k->Schaltvorgaenge.nr(3).Name.set("\"Nacht\"; sp\xE4t");
    k->Tagesprogramme.nr(5).Name.set("Tor \"S\xFC" "d\"");
    k->Ausnahmetage.nr(6).Text.set("Ferien; \"Sommer\"");
    Anlage anlage({3, 4, 5, 6});
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string ohne = anlage.ordner.file("Ohne.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(ohne, *k));
    const std::string ohneText = Lesen(ohne);
    const std::string datei = anlage.programm + "/Tabelle.CSV";
    const std::string mitText = csv_test::AllTextCellsQuoted(ohneText);
    ASSERT_NE(mitText.find("\r\n4;\"Aussen; Tor\";"), std::string::npos);
    ASSERT_NE(mitText.find("\r\n2;\"Licht \"\"abends\"\"\";"), std::string::npos);
    krbsw_test::writeFile(datei, mitText);

    anlage.SchreibenGelingt(datei);
    anlage.LesenGelingt();
    EXPECT_EQ(anlage.Gelesen(), ohneText);
}

// A batch write of text as a file of the program folder refuses it (-1005): the log holds each of
// the lines and no OK line, and line 7 of the result holds erg ("<datei>" stands for the file's name
// in both); nothing goes into the controller.
void SchreibenVerweigert(const std::string& text, const std::vector<std::string>& log, const std::string& erg) {
    Anlage anlage;
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string datei = anlage.programm + "/Plan.csv";
    const auto einsetzen = [&datei](std::string zeile) {
        if (const std::size_t p = zeile.find("<datei>"); p != std::string::npos) zeile.replace(p, 7, datei);
        return zeile;
    };
    krbsw_test::writeFile(datei, text);
    EXPECT_EQ(anlage.Schreiben(datei), 1) << anlage.ausgabe;
    const std::string protokoll = anlage.Log();
    for (const std::string& zeile : log)
        EXPECT_NE(protokoll.find(einsetzen(zeile)), std::string::npos) << zeile << "\n" << protokoll;
    EXPECT_EQ(protokoll.find("OK: Daten\xFC" "bertragung"), std::string::npos) << protokoll;
    const auto ergebnis = anlage.Erg();
    ASSERT_GE(ergebnis.size(), 7u);
    EXPECT_EQ(ergebnis[3], "-1005");
    EXPECT_NE(ergebnis[6].find(einsetzen(erg)), std::string::npos) << ergebnis[6];
}

// A mistyped number field and a line pasted from a Windows-1252 file into a UTF-8 file are rejected
// lines: a batch write refuses the file, and the log names the line.
TEST(CsvBatch, AMistypedNumberOrAPastedWindows1252LineMakesTheWriteRefuseTheFile) {
    struct Fall {
        const char* name;
        std::string text;
        std::string zeile;  // the message of the line in the log
    };
    const Fall faelle[] = {
        {"a mistyped number",
         Utf8Datei("", " 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n",
                   " 1 ; Wei\xC3\x9F" "e Tage ; 24.12.2024 ; 26.12.2024 ; 1 ;\n"
                   " _2 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 1 ;\n"),
         "0030: Fehler im Abschnitt [AUSNAMETAGE] :\r\n\" _2 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 1 ;\" Ung\xFC"
         "ltige Ausnahmetag-Nr.!\r\nZeile wird ignoriert!"},
        {"a pasted Windows-1252 line",
         Utf8Datei("", " 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n 2 ; Gr\xFCn ;\n ; 1 ; 1 ; 2 ;\n"),
         "0010: Fehler: Die Zeile \" 2 ; Gr\xFCn ;\" ist kein UTF-8-Text wie der Rest der Datei!\r\n"
         "Zeile wird ignoriert!"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        SchreibenVerweigert(f.text, {f.zeile}, "wurde nicht vollst\xE4ndig geladen (abgelehnte Zeilen: ");
    }
}

// A small configuration as a user writes it by hand: two channels, two groups, a switching operation,
// a day program for Mondays and an exception day; element i is line i + 1 of the file.
const std::vector<std::string> kPlan = {
    "[KRB-KONFIGURATIONSDATEI]",
    "FILEFORMAT; 1;",
    "",
    "[KANALDEFINITION]",
    " 1 ; Heizpumpe S\xFC" "d ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;",
    " 2 ; Licht Flur ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;",
    "[GRUPPENPARAMETER]",
    " 1 ; Pumpe ;",
    " ; 1 ; 1 ; 1 ;",
    " 2 ; Licht ;",
    " ; 2 ; 1 ; 1 ;",
    "[SCHALTVORGANGSPARAMETER]",
    " 1 ; Morgens ; 06:00:00 ; 255 ;",
    " ; 1 ;",
    " ; 2 ;",
    "[TAGESPROGRAMME]",
    " 1 ; Werktag ;",
    " ; 1 ;",
    "[WOCHENPROGRAMME]",
    " 2 ; 1 ;",
    " 1 ; 0 ;",
    " 3 ; 1 ;",
    " 4 ; 1 ;",
    " 5 ; 1 ;",
    " 6 ; 1 ;",
    " 7 ; 0 ;",
    "[AUSNAMETAGE]",
    " 1 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;",
};

// The lines as a file with CR LF line ends.
std::string Datei(const std::vector<std::string>& zeilen) {
    std::string text;
    for (const std::string& z : zeilen) text += z + "\r\n";
    return text;
}

// The lines as a spreadsheet saves them that read the file with "," as the separator: every line
// that holds ";" becomes one cell in double quotes (each double quote doubled). The format line and
// the section lines only where asked.
std::vector<std::string> GanzZitiert(std::vector<std::string> zeilen, bool formatzeile, bool abschnitte) {
    for (std::string& z : zeilen) {
        const bool abschnitt = z.rfind("[", 0) == 0;
        const bool format = z.rfind("FILEFORMAT", 0) == 0;
        if ((z.find(';') == std::string::npos && !abschnitt) || (format && !formatzeile) || (abschnitt && !abschnitte))
            continue;
        std::string zitiert = "\"";
        for (const char c : z) zitiert += c == '"' ? std::string("\"\"") : std::string(1, c);
        z = zitiert + "\"";
    }
    return zeilen;
}

// The lines with others in place of lines von..bis (counted from 1).
std::vector<std::string> Ersetzt(std::vector<std::string> zeilen, std::size_t von, std::size_t bis,
                                 const std::vector<std::string>& neu) {
    zeilen.erase(zeilen.begin() + static_cast<long>(von - 1), zeilen.begin() + static_cast<long>(bis));
    zeilen.insert(zeilen.begin() + static_cast<long>(von - 1), neu.begin(), neu.end());
    return zeilen;
}

// Files whose lines are no longer lines of their sections, as other tools leave them: lines quoted
// whole by a spreadsheet that read the file with "," as the separator (the section lines quoted or
// not), an exception day typed with "," (also after a no-break space), item lines as Python's csv
// writer writes them in its usual dialects, the markers of a merge conflict committed by mistake, and
// exception days of 2081 to 2099 saved with two-digit years. A batch write refuses each file and names
// its lines; nothing goes into the controller. Quoted whole with its format line, the file is no
// configuration file at all.
TEST(CsvBatch, AFileWhoseLinesAreNoLongerLinesOfTheirSectionsIsRefusedWithTheLinesNamed) {
    const std::string ganz = " steht ganz in Anf\xFChrungszeichen: Ihre Werte sind ein einziges Feld statt durch "
                             "\";\" getrennt!\r\nZeile wird ignoriert!";
    const std::string marke = " ist eine Konfliktmarke der Versionsverwaltung: Die Datei enth\xE4lt einen nicht "
                              "aufgel\xF6sten Merge-Konflikt mit beiden Fassungen!\r\nZeile wird ignoriert!";
    const std::string jahr = " gelesen w\xFCrde! Bitte das Jahr vierstellig angeben.\r\nZeile wird ignoriert!";
    const std::string getrennt = " enth\xE4lt Werte, die nicht durch \";\" getrennt sind!\r\nZeile wird ignoriert!";
    std::vector<std::string> komma = kPlan;
    komma.push_back("2,Betriebsurlaub,03.08.2026,21.08.2026,1,");
    struct Fall {
        const char* name;
        std::string text;
        std::vector<std::string> log;  // lines of the log; "<datei>" stands for the file
        std::string erg;               // in line 7 of the result file
    };
    const Fall faelle[] = {
        {"data lines quoted whole", Datei(GanzZitiert(kPlan, false, false)),
         {"0005: Fehler: Die Zeile \"\" 1 ; Heizpumpe S\xFC" "d ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\"\"" + ganz,
          "0009: Fehler: Die Zeile \"\" ; 1 ; 1 ; 1 ;\"\"" + ganz,
          "0028: Fehler: Die Zeile \"\" 1 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;\"\"" + ganz,
          "Beim CSV-Import sind 19 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 19)"},
        {"data and section lines quoted whole", Datei(GanzZitiert(kPlan, false, true)),
         {"0020: Fehler: Die Zeile \"\" 2 ; 1 ;\"\"" + ganz, "Beim CSV-Import sind 19 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 19)"},
        {"every line quoted whole, the format line too", Datei(GanzZitiert(kPlan, true, true)),
         {"FEHLER: Die Datei \"<datei>\" ist keine KRB-Konfigurationsdatei im CSV-Format!"},
         "FEHLER: Die Konfigurationsdatei \"<datei>\" konnte nicht geladen werden!"},
        {"an exception day typed with commas", Datei(komma),
         {"0029: Fehler: Die Zeile \"2,Betriebsurlaub,03.08.2026,21.08.2026,1,\" enth\xE4lt Werte, die nicht durch "
          "\";\" getrennt sind!\r\nZeile wird ignoriert!",
          "Beim CSV-Import sind 1 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 1)"},
        {"item lines as Python's csv writer writes them, with commas and with tabs",
         Datei(Ersetzt(Ersetzt(Ersetzt(kPlan, 18, 18, {"\"\",\"1\""}), 14, 15, {"\"\",1", "\"\"\t2"}), 9, 9,
                       {"\"\",\"1\",\"1\",\"1\""})),
         {"0009: Fehler: Die Zeile \"\"\",\"1\",\"1\",\"1\"\"" + getrennt, "0014: Fehler: Die Zeile \"\"\",1\"" + getrennt,
          "0015: Fehler: Die Zeile \"\"\"\t2\"" + getrennt, "0018: Fehler: Die Zeile \"\"\",\"1\"\"" + getrennt,
          "Beim CSV-Import sind 4 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 4)"},
        {"an exception day typed with commas after a no-break space",
         Datei(Ersetzt(kPlan, 29, 28, {"\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,"})),
         {"0029: Fehler: Die Zeile \"\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,\"" + getrennt,
          "Beim CSV-Import sind 1 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 1)"},
        {"the same in a UTF-8 file",
         Utf8Datei("", " 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n",
                   " 1 ; Wei\xC3\x9F" "e Tage ; 24.12.2024 ; 26.12.2024 ; 1 ;\n"
                   "\xC2\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,\n"),
         {"0030: Fehler: Die Zeile \"\xA0" "2,Betriebsurlaub,24.12.2027,31.12.2027,1,\"" + getrennt,
          "Beim CSV-Import sind 1 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 1)"},
        {"the markers of a merge conflict",
         Datei(Ersetzt(kPlan, 10, 11,
                       {"<<<<<<< HEAD", " 2 ; Licht ;", " ; 2 ; 1 ; 1 ;", "=======", " 2 ; Licht ;", " ; 2 ; 1 ; 1 ;",
                        " ; 1 ; 1 ; 1 ;", ">>>>>>> 5c2d0e1 (Pumpe auch abends)"})),
         {"0010: Fehler: Die Zeile \"<<<<<<< HEAD\"" + marke, "0013: Fehler: Die Zeile \"=======\"" + marke,
          "0017: Fehler: Die Zeile \">>>>>>> 5c2d0e1 (Pumpe auch abends)\"" + marke,
          "0014: Warnung! Abschnitt [GRUPPENPARAMETER] Nr. 2 steht mehrfach in der Datei, der fr\xFChere Eintrag "
          "wird ersetzt!",
          "Beim CSV-Import sind 3 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 3; mehrfache Eintr\xE4ge: 1)"},
        {"exception days of 2081 to 2099 with two-digit years",
         Datei(Ersetzt(kPlan, 28, 28,
                       {" 1 ; Weihnachten ; 24.12.81 ; 26.12.81 ; 0 ;", " 2 ; Urlaub ; 03.08.93 ; 21.08.93 ; 0 ;",
                        " 3 ; Silvester ; 31.12.99 ; 31.12.99 ; 0 ;"})),
         {"0028: Fehler im Abschnitt [AUSNAMETAGE] Nr. 1:\r\n\"24.12.81\" hat ein zweistelliges Jahr, das als 1981" +
              jahr,
          "0029: Fehler im Abschnitt [AUSNAMETAGE] Nr. 2:\r\n\"03.08.93\" hat ein zweistelliges Jahr, das als 1993" +
              jahr,
          "0030: Fehler im Abschnitt [AUSNAMETAGE] Nr. 3:\r\n\"31.12.99\" hat ein zweistelliges Jahr, das als 1999" +
              jahr,
          "Beim CSV-Import sind 3 Fehler aufgetreten"},
         "(abgelehnte Zeilen: 3)"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        SchreibenVerweigert(f.text, f.log, f.erg);
    }
}

// An entry given twice (two people adding to the file, both versions of a merge), in the exception
// days and in the week program, an item given twice in its entry, and a weekday typed "6 1" (a comment)
// in place of "6 ; 1": the write ends with the warning that says so, naming the weekday or the items
// (code 1), not with a plain "OK: " line. An entry given twice: the later line stands.
TEST(CsvBatch, AnEntryOrAnItemGivenTwiceOrAMissingWeekdayEndsTheWriteWithAWarning) {
    struct Fall {
        const char* name;
        std::vector<std::string> zeilen;
        std::string meldung;  // in the log
        std::string warnung;  // the result; "<datei>" stands for the file
    };
    const std::string zweimal = "Warnung! In der Datei \"<datei>\" stehen 1 Eintr\xE4ge mehrfach, die fr\xFCheren wurden ersetzt!";
    const Fall faelle[] = {
        {"an exception day", Ersetzt(kPlan, 29, 28, {" 1 ; Betriebsurlaub ; 03.08.2026 ; 21.08.2026 ; 0 ;"}),
         "0029: Warnung! Abschnitt [AUSNAMETAGE] Nr. 1 steht mehrfach in der Datei, der fr\xFChere Eintrag wird "
         "ersetzt!",
         zweimal},
        {"a weekday", Ersetzt(kPlan, 21, 20, {" 2 ; 0 ;"}),
         "0021: Warnung! Abschnitt [WOCHENPROGRAMME] Nr. 2 steht mehrfach in der Datei, der fr\xFChere Eintrag wird "
         "ersetzt!",
         zweimal},
        {"a weekday typed with a blank", Ersetzt(kPlan, 25, 25, {" 6 1"}),
         "0025: Hinweis: Die Zeile \" 6 1\" wird als Kommentar \xFC" "bergangen.",
         "Warnung! Im Abschnitt [WOCHENPROGRAMME] fehlt die Tag-Nr. 6 (Freitag): Der Tag bleibt ohne Tagesprogramm!"},
        {"a group twice in a switching operation", Ersetzt(kPlan, 16, 15, {" ; 1 ;"}),
         "0016: Warnung! Abschnitt [SCHALTVORGANGSPARAMETER] Nr. 1: Die Gruppe Nr. 1 steht mehrfach im Schaltvorgang!",
         "Warnung! In der Datei \"<datei>\" stehen 1 Kan\xE4le, Gruppen oder Schaltvorg\xE4nge mehrfach in ihrer Gruppe, "
         "ihrem Schaltvorgang oder Tagesprogramm!"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Anlage anlage;
        ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
        const std::string datei = anlage.programm + "/Plan.csv";
        krbsw_test::writeFile(datei, Datei(f.zeilen));
        EXPECT_EQ(anlage.Schreiben(datei), 0) << anlage.ausgabe;
        std::string warnung = f.warnung;
        if (const std::size_t p = warnung.find("<datei>"); p != std::string::npos) warnung.replace(p, 7, datei);
        const std::string log = anlage.Log();
        EXPECT_NE(log.find(f.meldung), std::string::npos) << log;
        EXPECT_NE(log.find(warnung), std::string::npos) << log;
        EXPECT_NE(log.find("OK: Daten\xFC" "bertragung"), std::string::npos) << log;
        EXPECT_EQ(log.find("CSV-Import erfolgreich abgeschlossen!"), std::string::npos) << log;
        const auto erg = anlage.Erg();
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "1");
        EXPECT_EQ(erg[6], warnung);
    }
}

// A line of every table typed in another shape (a group's items with commas or tabs behind the
// leading ";", in quotes with ";" between them, behind a "," in place of the ";", a line separated by
// tabs): a batch write refuses the file and the log names each of its lines.
TEST(CsvBatch, ALineOfEveryTableInAnotherShapeMakesTheWriteRefuseTheFileWithTheLineNamed) {
    csv_test::Abschnitte a = csv_test::Basis();
    std::vector<std::string> formen;
    for (const csv_test::Tabellenzeile& z : csv_test::Tabellenzeilen())
        for (const std::string& form : csv_test::AndereFormen(z)) {
            a.*z.abschnitt += form + "\r\n";
            formen.push_back(form);
        }
    const std::string text = csv_test::Datei(a);
    std::vector<std::string> log;
    for (const std::string& form : formen) {
        const std::size_t p = text.find("\r\n" + form + "\r\n");
        ASSERT_NE(p, std::string::npos) << form;
        const int nr = 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(p), '\n'));
        log.push_back(Format("%.4d: Fehler: Die Zeile \"%s\" ", nr, form));
    }
    log.push_back(Format("Beim CSV-Import sind %d Fehler aufgetreten", static_cast<int>(formen.size())));
    SchreibenVerweigert(text, log, Format("(abgelehnte Zeilen: %d; fehlende Tag-Nr.: 6)", static_cast<int>(formen.size())));
}

// A line of every table with blanks of any kind around its values goes into the controller as the
// line typed with ";": the no-break space of a Windows-1252 file, and in a UTF-8 file U+00A0, U+2007,
// U+202F, U+2009, U+3000, U+200B and U+FEFF. A batch read of the controller stores the file the
// program writes for the file typed plainly.
TEST(CsvBatch, ALineOfEveryTableWithBlanksOfAnyKindGoesIntoTheControllerAsMeant) {
    csv_test::Abschnitte schlicht = csv_test::Basis();
    for (const csv_test::Tabellenzeile& z : csv_test::Tabellenzeilen()) schlicht.*z.abschnitt += csv_test::Zeile(z) + "\r\n";
    // The file the program writes for the plain file.
    std::string erwartet;
    {
        krbsw_test::TempDir ordner;
        krbsw_test::writeFile(ordner.file("schlicht.csv"), csv_test::Datei(schlicht));
        csv_test::Log::Install();
        auto k = csv_test::ClearedRecord();
        int abgelehnt = -1;
        ASSERT_TRUE(CsvKonfigurationLesen(ordner.file("schlicht.csv"), *k, &abgelehnt));
        ASSERT_EQ(csv_test::Log::Lines(), std::vector<std::string>{"CSV-Import erfolgreich abgeschlossen!"});
        ASSERT_TRUE(CsvKonfigurationSchreiben(ordner.file("erwartet.csv"), *k));
        csv_test::Log::Remove();
        erwartet = Lesen(ordner.file("erwartet.csv"));
    }
    const std::vector<std::string>& utf8 = csv_test::Utf8Blanks();
    for (const bool alsUtf8 : {false, true}) {
        SCOPED_TRACE(alsUtf8 ? "UTF-8" : "Windows-1252");
        csv_test::Abschnitte a = csv_test::Basis();
        std::size_t i = 0;
        for (const csv_test::Tabellenzeile& z : csv_test::Tabellenzeilen()) {
            const std::string blank = alsUtf8 ? utf8[i++ % utf8.size()] : "\xA0";
            a.*z.abschnitt += csv_test::MitBlanks(z, blank, alsUtf8 ? utf8[i % utf8.size()] : blank) + "\r\n";
        }
        Anlage anlage;
        ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
        const std::string datei = anlage.programm + "/Blanks.csv";
        krbsw_test::writeFile(datei, csv_test::Datei(a));
        anlage.SchreibenGelingt(datei);
        EXPECT_EQ(anlage.Log().find("Kommentar"), std::string::npos) << anlage.Log();
        anlage.LesenGelingt();
        EXPECT_EQ(anlage.Gelesen(), erwartet);
    }
}

// Notes a user adds to a file the program wrote, in UTF-8 (as `printf '// Änderung ...' >> datei`
// adds one) or beginning with "//" in quoted cells (as Python's csv module with QUOTE_ALL or
// QUOTE_NONNUMERIC, or a spreadsheet, writes them back): the file stays Windows-1252 and goes into the
// controller whole, the notes passed over as comments.
TEST(CsvBatch, NotesInUtf8OrInQuotedCellsLeaveTheFileWhole) {
    Anlage anlage;
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::vector<std::string> notizen = {"\"// 2026\";\" Umbau Halle 2\"", "\"// 2026\";\" Umbau Halle 2\";;;",
                                              "// \xC3\x84nderung vom 3. Mai: L\xC3\xBC" "fter getauscht"};
    std::vector<std::string> zeilen = Ersetzt(kPlan, 9, 8, {notizen[0], notizen[1]});
    zeilen.push_back(notizen[2]);
    const std::string datei = anlage.programm + "/Notizen.csv";
    krbsw_test::writeFile(datei, Datei(zeilen));
    anlage.SchreibenGelingt(datei);
    const std::string log = anlage.Log();
    EXPECT_EQ(log.find("UTF-8"), std::string::npos) << log;
    for (const std::string& notiz : notizen)
        EXPECT_NE(log.find("Hinweis: Die Zeile \"" + notiz + "\" wird als Kommentar"), std::string::npos) << log;
    anlage.LesenGelingt();
    // The name with its umlaut went into the controller as the file holds it.
    EXPECT_NE(anlage.Gelesen().find(" Heizpumpe S\xFC" "d "), std::string::npos) << anlage.Gelesen();
}

// A file the program wrote, with entries of an empty name, after `unexpand -a` made its runs of
// blanks tabs: a batch write puts it into the controller, and a batch read stores the file as the
// program wrote it. The day program without a name is a line of one value and tabs.
TEST(CsvBatch, AFileWhoseBlanksUnexpandMadeTabsGoesIntoTheControllerWhole) {
    auto k = DemoAnDenSlaves();
    k->Kanaele.nr(2).Name.set("");
    k->Ausnahmetage.nr(1).Text.set("");
    // No weekday and no exception day refers to day program 10.
    k->Tagesprogramme.nr(10).Name.set("");
    Anlage anlage({3, 4, 5, 6});
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string geschrieben = anlage.ordner.file("Programm.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(geschrieben, *k));
    const krbsw_test::ChildRun unexpand = krbsw_test::RunToEnd("unexpand", {"-a", geschrieben});
    ASSERT_EQ(unexpand.status, 0) << unexpand.err;
    ASSERT_NE(unexpand.out.find("\r\n 2\t  ;\t\t\t     ; "), std::string::npos) << unexpand.out;
    ASSERT_NE(unexpand.out.find("\r\n 10\t", unexpand.out.find("[TAGESPROGRAMME]")), std::string::npos) << unexpand.out;
    const std::string datei = anlage.programm + "/Tabs.CSV";
    krbsw_test::writeFile(datei, unexpand.out);
    anlage.SchreibenGelingt(datei);
    anlage.LesenGelingt();
    EXPECT_EQ(anlage.Gelesen(), Lesen(geschrieben));
}


// The demonstration's configuration with names that hold ";" and double quotes, as the program writes
// it, read and written again by Python's csv module with ";" as the delimiter (a strict reader, which
// takes a quote only at a field's start): a batch write puts it into the controller, and a batch read
// of the controller stores exactly the file the program wrote.
TEST(CsvBatch, AFileReadAndWrittenByPythonsCsvModuleGoesIntoTheControllerUnchanged) {
    auto k = DemoAnDenSlaves();
    k->Kanaele.nr(4).Name.set("Aussen; Tor");
    k->Kanaele.nr(5).Name.set("Licht \"abends\"");
    k->Gruppen.nr(2).Name.set("Flur \"oben\"; Treppe");
    k->Schaltvorgaenge.nr(3).Name.set("\"Nacht\"; sp\xE4t");
    k->Tagesprogramme.nr(5).Name.set("\"Werktag\"");
    k->Ausnahmetage.nr(6).Text.set("Ferien; \"Sommer\"");
    Anlage anlage({3, 4, 5, 6});
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string geschrieben = anlage.ordner.file("Programm.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(geschrieben, *k));
    const std::string datei = anlage.programm + "/Python.CSV";
    const krbsw_test::ChildRun python = krbsw_test::RunToEnd(
        "python3", {"-c",
                    "import csv, sys\n"
                    "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                    "    zeilen = list(csv.reader(f, delimiter=';'))\n"
                    "with open(sys.argv[2], 'w', newline='', encoding='latin-1') as f:\n"
                    "    csv.writer(f, delimiter=';').writerows(zeilen)\n",
                    geschrieben, datei});
    ASSERT_EQ(python.status, 0) << python.err;
    // Python wrote the quoted names with their padding inside the quotes: another file, the same data.
    const std::string text = Lesen(datei);
    ASSERT_NE(text.find(";\"Aussen; Tor             \";"), std::string::npos) << text;
    ASSERT_NE(text, Lesen(geschrieben));

    anlage.SchreibenGelingt(datei);
    anlage.LesenGelingt();
    EXPECT_EQ(anlage.Gelesen(), Lesen(geschrieben));
}

// The notes users write between the tables: lines of one field that begin with a number, hold ";"
// in a spreadsheet's quotes or underline with "=", none of them a line of data in another shape.
const std::vector<std::string> kNotizen = {"1. Obergeschoss", "24 V Netzteil im Schrank 3", "2026 Umbau Halle 2",
                                           "======= Gruppen Erdgeschoss =======",
                                           "\"Hinweis: Kanal 5; Relais defekt\""};

// The text (CR LF line ends) with the notes behind the first entry line of each section, between the
// entry and its items.
std::string MitNotizen(const std::string& text) {
    std::string mit;
    bool abschnitt = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t ende = text.find("\r\n", pos);
        const std::string zeile = text.substr(pos, ende - pos);
        pos = ende == std::string::npos ? text.size() : ende + 2;
        mit += zeile + "\r\n";
        const std::size_t erstes = zeile.find_first_not_of(' ');
        if (zeile.rfind('[', 0) == 0) {
            abschnitt = true;
        } else if (abschnitt && erstes != std::string::npos && zeile[erstes] >= '0' && zeile[erstes] <= '9') {
            for (const std::string& notiz : kNotizen) mit += notiz + "\r\n";
            abschnitt = false;
        }
    }
    return mit;
}

// The demonstration's configuration as the program writes it, with notes in every table, each note
// between an entry and its items: a batch write puts the whole configuration into the controller
// (the notes passed over as comments, with a note each in the log), and a batch read of the controller
// stores exactly the file the program wrote.
TEST(CsvBatch, AFileWithNotesInEveryTableGoesIntoTheControllerWhole) {
    auto k = DemoAnDenSlaves();
    Anlage anlage({3, 4, 5, 6});
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string ohne = anlage.ordner.file("Ohne.CSV");
    ASSERT_TRUE(CsvKonfigurationSchreiben(ohne, *k));
    const std::string ohneText = Lesen(ohne);
    const std::string datei = anlage.programm + "/Notizen.CSV";
    const std::string mitText = MitNotizen(ohneText);
    std::size_t notizen = 0;
    for (std::size_t p = mitText.find(kNotizen.back()); p != std::string::npos; p = mitText.find(kNotizen.back(), p + 1))
        ++notizen;
    ASSERT_EQ(notizen, 6u) << mitText;
    krbsw_test::writeFile(datei, mitText);

    anlage.SchreibenGelingt(datei);
    const std::string log = anlage.Log();
    for (const std::string& notiz : kNotizen)
        EXPECT_NE(log.find("Hinweis: Die Zeile \"" + notiz + "\" wird als Kommentar \xFC" "bergangen."), std::string::npos)
            << notiz << "\n" << log;
    anlage.LesenGelingt();
    EXPECT_EQ(anlage.Gelesen(), ohneText);
}

// A byte 0xFF ("\xFF" in Windows-1252) of a group, switching-operation, day-program or exception-day
// name, and a no-break space of a channel name (0xFF in the controller's code page 850), come back from
// the controller as a blank, or not at all at the name's end: the write names each entry in the log
// and ends with a warning (code 1). A "\xFF" of a channel name is a character of code page 850 and
// comes back as it went. A read of the controller gives the names as the warnings say.
TEST(CsvBatch, NamesThatTheControllerGivesBackOtherwiseAreWarnedOfInEveryTable) {
    Anlage anlage;
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string datei = anlage.programm + "/Plan.csv";
    krbsw_test::writeFile(datei, Datei({"[KRB-KONFIGURATIONSDATEI]", "FILEFORMAT; 1;", "", "[KANALDEFINITION]",
                                        " 1 ; Licht\xA0Hof ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;",
                                        " 2 ; Pumpe Ha\xFF ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;", "[GRUPPENPARAMETER]",
                                        " 1 ; Licht Ha\xFF ;", " ; 1 ; 1 ; 1 ;", "[SCHALTVORGANGSPARAMETER]",
                                        " 1 ; Fr\xFFh ; 06:00:00 ; 255 ;", " ; 1 ;", "[TAGESPROGRAMME]",
                                        " 1 ; \xFFWerktag ;", " ; 1 ;", "[WOCHENPROGRAMME]", " 2 ; 1 ;", " 1 ; 0 ;",
                                        " 3 ; 0 ;", " 4 ; 0 ;", " 5 ; 0 ;", " 6 ; 0 ;", " 7 ; 0 ;",
                                        "[AUSNAMETAGE]", " 1 ; Ferien \xFF\xFF ; 03.08.2026 ; 21.08.2026 ; 1 ;"}));
    EXPECT_EQ(anlage.Schreiben(datei), 0) << anlage.ausgabe;
    const std::string log = anlage.Log();
    const std::string mitte = "\" enth\xE4lt Zeichen, die der KRB nicht speichern kann, und steht dort als \"";
    for (const std::string& zeile :
         {"Warnung! Kanal Nr. 1: Der Name \"Licht\xA0Hof" + mitte + "Licht Hof\"!",
          "Warnung! Gruppe Nr. 1: Der Name \"Licht Ha\xFF" + mitte + "Licht Ha\"!",
          "Warnung! Schaltvorgang Nr. 1: Der Name \"Fr\xFFh" + mitte + "Fr h\"!",
          "Warnung! Tagesprogramm Nr. 1: Der Name \"\xFFWerktag" + mitte + "Werktag\"!",
          "Warnung! Ausnahmetag Nr. 1: Der Name \"Ferien \xFF\xFF" + mitte + "Ferien\"!"})
        EXPECT_NE(log.find(zeile), std::string::npos) << zeile << "\n" << log;
    EXPECT_EQ(log.find("Kanal Nr. 2:"), std::string::npos) << log;
    const std::string warnung = "Warnung! 5 Namen wurden mit ersetzten Zeichen in den KRB geschrieben!";
    auto erg = anlage.Erg();
    ASSERT_GE(erg.size(), 7u);
    EXPECT_EQ(erg[3], "1");
    EXPECT_EQ(erg[6], warnung);

    anlage.LesenGelingt();
    const std::string gelesen = anlage.Gelesen();
    for (const char* name : {" Licht Hof ", " Pumpe Ha\xFF ", " Licht Ha ", " Fr h ", " Werktag ", " Ferien "})
        EXPECT_NE(gelesen.find(name), std::string::npos) << name << "\n" << gelesen;
}

// Characters of a channel name that the controller cannot hold ("\x80" and the dash "\x96" of
// Windows-1252) go into it as their nearest forms: the write names each such channel in the log and
// ends with a warning, code 1, not with a plain "OK: " line.
TEST(CsvBatch, AWriteThatReplacedCharactersOfChannelNamesEndsWithAWarning) {
    Anlage anlage;
    ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
    const std::string datei = anlage.programm + "/Plan.csv";
    krbsw_test::writeFile(datei, "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
                                 "[KANALDEFINITION]\r\n 1 ; Kasse \x80 ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                                 " 2 ; Hof \x96 Tor ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                                 " 3 ; B\xFCro ; 5 ; 0 ; 3 ; 0 ; 0 ; 0 ; 0 ;\r\n\r\n"
                                 "[GRUPPENPARAMETER]\r\n\r\n[SCHALTVORGANGSPARAMETER]\r\n\r\n[TAGESPROGRAMME]\r\n\r\n"
                                 "[WOCHENPROGRAMME]\r\n\r\n[AUSNAMETAGE]\r\n");
    EXPECT_EQ(anlage.Schreiben(datei), 0) << anlage.ausgabe;
    const std::string log = anlage.Log();
    const std::string warnung = "Warnung! 2 Namen wurden mit ersetzten Zeichen in den KRB geschrieben!";
    for (const char* zeile :
         {"Warnung! Kanal Nr. 1: Der Name \"Kasse \x80\" enth\xE4lt Zeichen, die der KRB nicht speichern kann, und steht "
          "dort als \"Kasse E\"!",
          "Warnung! Kanal Nr. 2: Der Name \"Hof \x96 Tor\" enth\xE4lt Zeichen, die der KRB nicht speichern kann, und "
          "steht dort als \"Hof - Tor\"!"})
        EXPECT_NE(log.find(zeile), std::string::npos) << log;
    EXPECT_EQ(log.find("Kanal Nr. 3:"), std::string::npos) << log;
    const auto erg = anlage.Erg();
    ASSERT_GE(erg.size(), 7u);
    EXPECT_EQ(erg[3], "1");
    EXPECT_EQ(erg[6], warnung);
}

}  // namespace
