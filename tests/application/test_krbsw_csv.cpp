// CSV configuration files as spreadsheets and editors on Linux leave them, through batch runs of the
// program krbsw against the simulated controller: the program in a process of its own, with a
// program folder of its own, its log and result files read afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KRBCSV.h"
#include "batch_process.h"
#include "csv_test_support.h"
#include "demo_konfiguration.h"
#include "krbsim_process.h"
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
           "[WOCHENPROGRAMME]\n 2 ; 1 ;\n\n"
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

// The demonstration's configuration, with names that hold ";" and double quotes, saved as a
// spreadsheet saves it with every text cell quoted: a batch write puts it into the controller, and a
// batch read of the controller stores exactly the file the program writes for that configuration.
TEST(CsvBatch, AFileWithEveryTextCellQuotedGoesIntoTheControllerAsTheFileWithoutQuotes) {
    const int slaves[] = {3, 4, 5, 6};
    auto k = std::make_unique<TKonfiguration>();
    DemoKonfigurationFuellen(*k);
    for (std::size_t i = 1; i <= MaxKanaele; ++i) k->Kanaele.nr(i).BusAdr = static_cast<uint8_t>(slaves[i % 4]);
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
         "0024: Fehler im Abschnitt [AUSNAMETAGE] :\r\n\" _2 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 1 ;\" Ung\xFC"
         "ltige Ausnahmetag-Nr.!\r\nZeile wird ignoriert!"},
        {"a pasted Windows-1252 line",
         Utf8Datei("", " 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n 2 ; Gr\xFCn ;\n ; 1 ; 1 ; 2 ;\n"),
         "0010: Fehler: Die Zeile \" 2 ; Gr\xFCn ;\" ist kein UTF-8-Text wie der Rest der Datei!\r\n"
         "Zeile wird ignoriert!"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Anlage anlage;
        ASSERT_TRUE(anlage.Bereit()) << anlage.sim->readyLine();
        const std::string datei = anlage.programm + "/Plan.csv";
        krbsw_test::writeFile(datei, f.text);
        EXPECT_EQ(anlage.Schreiben(datei), 1) << anlage.ausgabe;
        const std::string log = anlage.Log();
        EXPECT_NE(log.find(f.zeile), std::string::npos) << log;
        EXPECT_EQ(log.find("OK: Daten\xFC" "bertragung"), std::string::npos) << log;
        const auto erg = anlage.Erg();
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "-1005");
        EXPECT_NE(erg[6].find("wurde nicht vollst\xE4ndig geladen (abgelehnte Zeilen: "), std::string::npos) << erg[6];
    }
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
    const std::string warnung = "Warnung! 2 Kanalnamen wurden mit ersetzten Zeichen in den KRB geschrieben!";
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
