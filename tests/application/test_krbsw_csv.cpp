// CSV configuration files as editors on Linux write them, through batch runs of the program krbsw
// against the simulated controller: the program in a process of its own, with a program folder of
// its own, its log and result files read afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch_process.h"
#include "krbsim_process.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using batch_process::Lesen;
using batch_process::Zeilen;

// A configuration with umlauts in every kind of name, as a UTF-8 file with LF line ends (and a
// byte-order mark when asked): a KRP channel, a group, a switching operation, a day program for the
// week and an exception day. The names are "Lüftung Süd", "Neujähr", "Frühschicht", "Büro" and
// "Weiße Tage".
std::string Utf8Datei(bool mitBom) {
    return std::string(mitBom ? "\xEF\xBB\xBF" : "") +
           "[KRB-KONFIGURATIONSDATEI]\nFILEFORMAT; 1;\n\n"
           "[KANALDEFINITION]\n 1 ; L\xC3\xBC" "ftung S\xC3\xBC" "d ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\n\n"
           "[GRUPPENPARAMETER]\n 1 ; Neuj\xC3\xA4hr ;\n ; 1 ; 1 ; 1 ;\n\n"
           "[SCHALTVORGANGSPARAMETER]\n 1 ; Fr\xC3\xBChschicht ; 06:00:00 ; 255 ;\n ; 1 ;\n\n"
           "[TAGESPROGRAMME]\n 1 ; B\xC3\xBCro ;\n ; 1 ;\n\n"
           "[WOCHENPROGRAMME]\n 2 ; 1 ;\n\n"
           "[AUSNAMETAGE]\n 1 ; Wei\xC3\x9F" "e Tage ; 24.12.2024 ; 26.12.2024 ; 1 ;\n";
}

// The same names in Windows-1252, as the program writes them.
const std::vector<std::string> kNamen = {"L\xFC" "ftung S\xFC" "d", "Neuj\xE4hr", "Fr\xFChschicht", "B\xFCro",
                                         "Wei\xDF" "e Tage"};

// A UTF-8 file with umlauts goes into the controller by a batch write with its umlauts, and a batch
// read of that controller stores them again: the names come back as they were written.
TEST(CsvBatch, Utf8FileWithUmlautsGoesIntoTheControllerAndReadsBackTheSame) {
    for (const bool mitBom : {false, true}) {
        SCOPED_TRACE(mitBom ? "with a byte-order mark" : "without a byte-order mark");
        krbsw_test::TempDir ordner;
        const std::string programm = batch_process::Programmordner(ordner.path() / "programm");
        krbsw_test::KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--controller", "2", "--krp", "5",
                                       "--access-code", "3456", "--station", "Halle"});
        ASSERT_TRUE(sim.ready()) << sim.readyLine();
        const std::string verbindung = programm + "/SIM.CON";
        krbsw_test::writeFile(verbindung, "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\n"
                                          "ETHER_IP_Adresse=127.0.0.1\r\nETHER_PortNr=" +
                                              std::to_string(sim.port()) + "\r\nReadWriteTimeout=1000\r\n");
        const std::string datei = programm + "/Plan.csv";
        krbsw_test::writeFile(datei, Utf8Datei(mitBom));

        auto schreiben = batch_process::Krbsw({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2",
                                               "/LOAD:FILE=" + datei + ",SERNO=123456,WRITEKRB=YES"},
                                              ordner.path() / "schreiben.out", programm);
        EXPECT_EQ(schreiben->Ende(), 0) << schreiben->Ausgabe();
        const std::string log = Lesen(programm + "/krbsw.LOG");
        EXPECT_NE(log.find("Die Datei \"" + datei + "\" wird als UTF-8-Text gelesen."), std::string::npos) << log;
        EXPECT_EQ(log.find("Zeile wird ignoriert!"), std::string::npos) << log;
        auto erg = Zeilen(Lesen(programm + "/krbsw.ERG"));
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "1");
        EXPECT_EQ(erg[6].rfind("OK: Daten\xFC" "bertragung vom PC zum KRB", 0), 0u) << erg[6];

        fs::create_directories(programm + "/gelesen");
        auto lesen = batch_process::Krbsw({"/CONNECTION:NAME=" + verbindung + ",BUSADR=2,READ", "/SETTIME:NOW",
                                           "/DEFAULT:DIRECTORY=" + programm + "/gelesen"},
                                          ordner.path() / "lesen.out", programm);
        EXPECT_EQ(lesen->Ende(), 0) << lesen->Ausgabe();
        erg = Zeilen(Lesen(programm + "/krbsw.ERG"));
        ASSERT_GE(erg.size(), 7u);
        EXPECT_EQ(erg[3], "0") << erg[6];
        const std::string gelesen = Lesen(programm + "/gelesen/Halle SN123456.CSV");
        ASSERT_FALSE(gelesen.empty());
        for (const std::string& name : kNamen) EXPECT_NE(gelesen.find(" " + name + " "), std::string::npos) << name;
        // Written in Windows-1252: no UTF-8 sequence in the file.
        EXPECT_EQ(gelesen.find('\xC3'), std::string::npos) << gelesen;
    }
}

}  // namespace
