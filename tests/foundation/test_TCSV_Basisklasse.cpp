/*
 * Tests the reading of description files: a head of key and value lines, then a table with a line
 * of column names, a line of types and the data rows. Most tests build such a file from kKopf,
 * kSpalten and some rows, load it through the fixture and then select a row by ID, SUB_ID and
 * version. A selection makes the found row current, and the field checks after it read from that
 * row, so the order matters. The tests also pin down what damaged input does: a bad cell becomes
 * empty, a bad version range loses its row, and unusable columns fail the load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Unit_obj_TCSV_Basisklasse.h"
#include "clock.h"
#include "tabellen_test.h"
#include "test_support.h"

namespace {

using krbsw_test::TempDir;

// The values are in lower case in places and TEXTE ends in a semicolon, so that the head test can
// see both being tidied up.
const char* const kKopf =
    "[INFO]\r\n"
    "TABELLENTYP = TEST\r\n"
    "INI_VERSION = 3\r\n"
    "DATUM = 1.3.2024\r\n"
    "GERAET = testgeraet\r\n"
    "[REFERENZ]\r\n"
    "TEXTE = texte.csv;\r\n"
    "[TABELLE BEGIN]\r\n";

// The first five columns are the keys and the name that a selection needs; the others cover an
// unsized text, a number and a text of limited length.
const char* const kSpalten =
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;NAME;FAKTOR;KURZ\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING;DOUBLE;STRING[4]\r\n";

// Builds a complete file around the given rows, which must bring their own line ends.
std::string datei(const std::string& zeilen) { return std::string(kKopf) + kSpalten + zeilen + "[TABELLE END]\r\n"; }

// Keeps one table under a fixed file name; a test may call laden repeatedly to replace it. The
// argument erwartet is the load result the test counts on.
class BasisTest : public TabellenTest<TCSV_BasisKlasse> {
protected:
    TCSV_BasisKlasse& laden(const std::string& inhalt, bool erwartet = true) {
        return dateiLaden("TEST.CSV", inhalt, erwartet);
    }

    // Reads from the current row, so a successful selection has to come first.
    std::string feld(const char* name) { return tabelle->Tabelle().FieldByName(name).AsString(); }
};

TEST_F(BasisTest, HeadValuesAreReadInUpperCase) {
    laden(datei(""));
    EXPECT_TRUE(tabelle->KopfLesen());
    EXPECT_EQ(tabelle->TABELLENTYP, "TEST");
    EXPECT_EQ(tabelle->INI_VERSION, 3);
    // The date is written day, month, year and is held as a count of whole days, so comparing it
    // exactly is sound.
    EXPECT_EQ(tabelle->DATUM, static_cast<double>(platform::DaysFromCivil(2024, 3, 1)));
    EXPECT_EQ(tabelle->GERAET, "TESTGERAET");
    EXPECT_EQ(tabelle->TEXTE, "TEXTE.CSV");
}

// Each case changes one place of a good head. A missing or impossible date, the order
// year-month-day, a version of 70000 and an empty table type spoil the head; a missing device name
// does not.
TEST_F(BasisTest, HeadValidity) {
    struct Fall {
        std::string ersetzt;
        std::string durch;
        bool gueltig;
    };
    const std::vector<Fall> faelle = {
        {"DATUM = 1.3.2024\r\n", "", false},
        {"DATUM = 1.3.2024", "DATUM = 31.2.2024", false},
        {"DATUM = 1.3.2024", "DATUM = 2024-03-01", false},
        {"INI_VERSION = 3", "INI_VERSION = 70000", false},
        {"INI_VERSION = 3", "INI_VERSION = x", false},
        {"TABELLENTYP = TEST", "TABELLENTYP = ", false},
        {"TEXTE = texte.csv;", "TEXTE", false},
        {"GERAET = testgeraet\r\n", "", true},
        {"TABELLENTYP = TEST", "TABELLENTYP = \"test\" ; rest", true},
    };
    for (const Fall& f : faelle) {
        std::string inhalt = datei("");
        // The text to replace must occur in the file: otherwise find gives npos and replace
        // throws.
        inhalt.replace(inhalt.find(f.ersetzt), f.ersetzt.size(), f.durch);
        krbsw_test::writeFile(dir.file("K.CSV"), inhalt);
        TCSV_BasisKlasse t(dir.path().string(), "K.CSV");
        EXPECT_EQ(t.KopfLesen(), f.gueltig) << f.durch;
    }
    // Reads the file left by the last case of the loop, so the quoted case must stay last. The
    // value is there without a call to KopfLesen, and the quotes and the rest after the semicolon
    // are gone.
    TCSV_BasisKlasse quoted(dir.path().string(), "K.CSV");
    EXPECT_EQ(quoted.TABELLENTYP, "TEST");
}

TEST_F(BasisTest, HeadWithoutDateStillLoadsRows) {
    std::string inhalt = datei("1;0;0;0;Eins\r\n");
    // 18 is the length of the whole date line with its line end.
    inhalt.erase(inhalt.find("DATUM = 1.3.2024\r\n"), 18);
    laden(inhalt);
    EXPECT_FALSE(tabelle->KopfLesen());
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 1);
}

// For version 150 the first row fails because it starts at 200, and the second, 100 to 199,
// matches. For 250 the first row matches, as a MAX_VERSION of 0 sets no upper limit.
TEST_F(BasisTest, VersionSelectionTakesFirstMatchingRowInFileOrder) {
    laden(datei("7;0;200;0;Neu\r\n"
                "7;0;100;199;Alt\r\n"
                "7;1;0;0;Element\r\n"));
    EXPECT_TRUE(waehlen(7, 0, 150));
    EXPECT_EQ(tabelle->BEZ, "Alt");
    EXPECT_EQ(tabelle->Tabelle().FieldByName("BEZ").AsString(), "Alt");  // the found row is current
    EXPECT_TRUE(waehlen(7, 0, 250));
    EXPECT_EQ(tabelle->BEZ, "Neu");
    EXPECT_FALSE(waehlen(7, 0, 99));
    // A failed selection clears the values of the one before.
    EXPECT_EQ(tabelle->BEZ, "");
    EXPECT_TRUE(waehlen(7, 1, 0));  // MIN 0 and MAX 0 match every version, 0 included
    EXPECT_TRUE(waehlen(7, 1, 65535));
    EXPECT_FALSE(waehlen(8, 0, 150));
}

// Both rows match by key and version. The first one has no BEZ, and the search stops there with a
// failure instead of moving on to the second.
TEST_F(BasisTest, EmptyBezEndsTheSelectionWithoutTryingLaterRows) {
    laden(datei("5;0;0;0;\r\n"
                "5;0;0;0;Spaeter\r\n"));
    EXPECT_FALSE(waehlen(5, 0, 100));
}

// A cell that cannot be converted becomes empty and its row stays in the table. The fourth ID is
// one more than the largest signed 32-bit number.
TEST_F(BasisTest, CellConversion) {
    laden(datei("1;0;0;0;Eins;;1,5;ABCDEFG\r\n"
                "2;0;0;0;Zwei;x;2.25\r\n"
                "12a;0;0;0;Kaputt\r\n"
                "2147483648;0;0;0;Zu gross\r\n"
                "4;0;0;0;Vier;;abc\r\n"));
    ASSERT_TRUE(waehlen(1, 0, 0));
    // The column is STRING[4], so the seven letters are cut to four. The factor beside it is
    // written with a comma, the one in the next row with a point.
    EXPECT_EQ(feld("KURZ"), "ABCD");
    EXPECT_DOUBLE_EQ(tabelle->Tabelle().FieldByName("FAKTOR").AsFloat(), 1.5);
    EXPECT_TRUE(tabelle->Tabelle().FieldByName("NAME").IsNull());
    ASSERT_TRUE(waehlen(2, 0, 0));
    EXPECT_DOUBLE_EQ(tabelle->Tabelle().FieldByName("FAKTOR").AsFloat(), 2.25);
    EXPECT_TRUE(tabelle->Tabelle().FieldByName("KURZ").IsNull());  // missing cells at the end are empty
    ASSERT_TRUE(waehlen(4, 0, 0));
    EXPECT_TRUE(tabelle->Tabelle().FieldByName("FAKTOR").IsNull());
    // "12a" and a value beyond 32 bits leave the ID empty, which a filter reads as 0.
    ASSERT_TRUE(waehlen(0, 0, 0));
    EXPECT_EQ(tabelle->BEZ, "Kaputt");
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 5);
}

// The first four lines hold nothing but separators, quotes and remarks and are skipped. Two
// slashes after some text are part of the cell, quotes protect a semicolon, and blanks are trimmed
// even inside quotes.
TEST_F(BasisTest, CommentsMarkersAndQuotes) {
    laden(datei("   // eine Bemerkung\r\n"
                "\r\n"
                ";;;;\r\n"
                "\"\" ; ; // nur Trenner\r\n"
                "1;0;0;0;Name // mit Bemerkung;\"a;b\";3\r\n"
                "2;0;0;0;\"  gequotet  \"\r\n"));
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 2);
    ASSERT_TRUE(waehlen(1, 0, 0));
    EXPECT_EQ(tabelle->BEZ, "Name // mit Bemerkung");
    EXPECT_EQ(feld("NAME"), "a;b");
    ASSERT_TRUE(waehlen(2, 0, 0));
    EXPECT_EQ(tabelle->BEZ, "gequotet");
}

// A line counts as a comment when nothing, or two slashes, follows its leading blanks, semicolons
// and quotes. Text in an earlier cell makes it data, as in the fifth case.
TEST(Kommentarzeile, Cases) {
    EXPECT_TRUE(IstKommentarzeile(""));
    EXPECT_TRUE(IstKommentarzeile(";;; ;"));
    EXPECT_TRUE(IstKommentarzeile("   // x;y"));
    EXPECT_TRUE(IstKommentarzeile("\"\";//"));
    EXPECT_FALSE(IstKommentarzeile("1;// x"));
    EXPECT_FALSE(IstKommentarzeile("a"));
}

// A begin marker in mixed case is not seen: the load still succeeds and the head is valid, but
// there are no rows. The end marker counts in lower case too, and the row after it is left out.
TEST_F(BasisTest, TableMarkerMustBeUpperCaseAndEndsInAnyCase) {
    std::string inhalt = datei("1;0;0;0;Eins\r\n");
    // 15 is the length of the marker.
    inhalt.replace(inhalt.find("[TABELLE BEGIN]"), 15, "[Tabelle Begin]");
    laden(inhalt);
    EXPECT_TRUE(tabelle->KopfLesen());
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 0);

    laden(std::string(kKopf) + kSpalten + "1;0;0;0;Eins\r\n[tabelle end]\r\n2;0;0;0;Zwei\r\n");
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 1);
    laden(std::string(kKopf) + kSpalten + "1;0;0;0;Eins\r\n2;0;0;0;Zwei");  // no end marker, no last line end
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 2);
}

TEST_F(BasisTest, DamagedFilesLoadOrFailAsDocumented) {
    // More types than column names: the columns cannot be defined.
    laden(std::string(kKopf) + "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ\r\nLWORD;LWORD;WORD;WORD;STRING;STRING\r\n",
          false);
    // An unknown type name makes a text column that is never filled; a missing type likewise.
    laden(std::string(kKopf) + "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;X;Y\r\nLWORD;LWORD;WORD;WORD;STRING;QWORD\r\n" +
          "1;0;0;0;Eins;5;6\r\n");
    // The load succeeded despite the unknown type, and the known columns of the row can be used as
    // usual.
    ASSERT_TRUE(waehlen(1, 0, 0));
    EXPECT_TRUE(tabelle->Tabelle().FieldByName("X").IsNull());
    EXPECT_TRUE(tabelle->Tabelle().FieldByName("Y").IsNull());
    // Index 5 is X, the first column after the five that a selection needs.
    EXPECT_EQ(tabelle->Spalten()[5].Typ, dtUnbekannt);
    EXPECT_EQ(tabelle->Spalten()[5].Laenge, 255);
    // A column line that names the key columns only inside other names ("XID", "MY_SUB_ID"): the
    // table cannot be keyed, the load fails instead of ending the program.
    laden(std::string(kKopf) + "XID;MY_SUB_ID;MIN_VERSION;MAX_VERSION;BEZ\r\nLWORD;LWORD;WORD;WORD;STRING\r\n" +
              "1;0;0;0;Eins\r\n",
          false);
    // Selecting after a failed load is allowed and finds nothing.
    EXPECT_FALSE(waehlen(1, 0, 0));
    // Duplicate column names fail.
    laden(std::string(kKopf) + "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;BEZ\r\nLWORD;LWORD;WORD;WORD;STRING;STRING\r\n",
          false);
    // No type line: nothing can be stored, the load succeeds with an empty table and selects nothing.
    laden(std::string(kKopf) + "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ\r\n1;0;0;0;Eins\r\n");
    // The data row stands where the types belong, so its ID of 1 does not turn up in the table.
    EXPECT_FALSE(waehlen(1, 0, 0));
    // No table at all, a missing file, an empty name.
    laden("[INFO]\r\nTABELLENTYP = X\r\n");
    TCSV_BasisKlasse fehlt(dir.path().string(), "FEHLT.CSV");
    EXPECT_FALSE(fehlt.TabelleLaden());
    EXPECT_FALSE(fehlt.KopfLesen());
    // A name made of blanks counts as empty.
    TCSV_BasisKlasse leer(dir.path().string(), "  ");
    EXPECT_FALSE(leer.TabelleLaden());
    // Binary garbage loads as an empty table without crashing.
    laden(std::string("\0\xFF\x01[INFO\r\n\x80\x81;;\"\"\"", 14) + "\n[TABELLE BEGIN]\n\"\";\"\n");
}

// The load accepts a table without BEZ, but a selection needs a name in that column to succeed, so
// even the matching row is not taken.
TEST_F(BasisTest, MissingBezColumnSelectsNothing) {
    laden(std::string(kKopf) + "ID;SUB_ID;MIN_VERSION;MAX_VERSION;NAME\r\nLWORD;LWORD;WORD;WORD;STRING\r\n1;0;0;0;x\r\n");
    EXPECT_FALSE(waehlen(1, 0, 0));
}

// Cut to 16 bits, 65536 would become 0, which means no limit, and the row would match versions it
// was not written for. Such rows are therefore left out and counted.
TEST_F(BasisTest, VersionRangesBeyond16BitsAreRefusedAtLoad) {
    laden(datei("3;0;70000;0;Falsch\r\n"
                "3;0;0;65536;Auch falsch\r\n"
                "3;0;-1;0;Negativ\r\n"
                "3;0;0;0;Richtig\r\n"));
    EXPECT_EQ(tabelle->AbgewieseneZeilen(), 3);
    EXPECT_EQ(tabelle->Tabelle().RecordCount(), 1);
    ASSERT_TRUE(waehlen(3, 0, 5));
    EXPECT_EQ(tabelle->BEZ, "Richtig");
}

// Covers the lookups by column name: the index counts from 0, and blanks around the name and its
// case are ignored.
TEST_F(BasisTest, ColumnHelpers) {
    laden(datei(""));
    EXPECT_EQ(tabelle->SpaltenIndex(" bez "), 4);
    EXPECT_EQ(tabelle->SpaltenIndex("XYZ"), -1);
    std::string zelle;
    EXPECT_TRUE(tabelle->ZelleLesen("1;2;3;4;\"B;Z\";n", "BEZ", zelle));
    EXPECT_EQ(zelle, "B;Z");
    // A known column beyond the end of the line is a success with an empty cell; an unknown column
    // is a failure.
    EXPECT_TRUE(tabelle->ZelleLesen("1;2", "NAME", zelle));
    EXPECT_EQ(zelle, "");
    EXPECT_FALSE(tabelle->ZelleLesen("1;2", "XYZ", zelle));
    EXPECT_EQ(tabelle->Spalten()[7].Laenge, 4);
    // A text column without a given size gets a length of 255.
    EXPECT_EQ(tabelle->Spalten()[5].Laenge, 255);
    EXPECT_EQ(tabelle->Spalten()[6].Typ, dtDOUBLE);
}

// The file is stored in lower case and asked for in upper case, which matters on file systems that
// tell the two apart. The folder name may end in a slash.
TEST_F(BasisTest, FileNamesResolveWithoutRegardToCase) {
    krbsw_test::writeFile(dir.file("test.csv"), datei("1;0;0;0;Eins\r\n"));
    TCSV_BasisKlasse t(dir.path().string() + "/", "TEST.CSV");
    EXPECT_TRUE(t.TabelleLaden());
    EXPECT_EQ(t.Tabelle().RecordCount(), 1);
}

// A description file as other tools save it, with a UTF-8 byte-order mark and with LF line ends, is
// recognised and reads like the one the program ships.
TEST_F(BasisTest, FilesWithAByteOrderMarkOrLfEndsReadAlike) {
    const std::string crlf = datei("1;0;0;0;Eins;Erster\r\n2;0;0;0;Zwei;Zweiter\r\n");
    std::string lf;
    for (const char c : crlf)
        if (c != '\r') lf += c;
    // The four pairs must have the same type for the list to compile, so the second part is a
    // std::string in each.
    for (const auto& [name, inhalt] : {std::pair{"CR LF", crlf}, std::pair{"LF", lf},
                                       std::pair{"mark, CR LF", "\xEF\xBB\xBF" + crlf},
                                       std::pair{"mark, LF", "\xEF\xBB\xBF" + lf}}) {
        SCOPED_TRACE(name);
        laden(inhalt);
        EXPECT_TRUE(IstBeschreibungsdatei(dir.file("TEST.CSV")));
        EXPECT_TRUE(tabelle->KopfLesen());
        EXPECT_EQ(tabelle->TABELLENTYP, "TEST");
        EXPECT_EQ(tabelle->TEXTE, "TEXTE.CSV");
        EXPECT_EQ(tabelle->Tabelle().RecordCount(), 2);
        ASSERT_TRUE(waehlen(2, 0, 7));
        EXPECT_EQ(feld("NAME"), "Zweiter");
    }
}

TEST(Beschreibungsdatei, RecognitionWithinTwentyLines) {
    TempDir dir;
    const std::string kopf = "\"[INFO]\";;\r\nX=1\r\n[REFERENZ]\r\n";
    std::string zeilen;
    for (int i = 0; i < 16; ++i) zeilen += "// Zeile\r\n";
    krbsw_test::writeFile(dir.file("A.CSV"), kopf + zeilen + "[TABELLE BEGIN];\r\n");  // line 20
    krbsw_test::writeFile(dir.file("B.CSV"), kopf + zeilen + "\r\n[TABELLE BEGIN]\r\n");  // line 21
    krbsw_test::writeFile(dir.file("C.CSV"), "[REFERENZ]\r\n[INFO]\r\n[TABELLE BEGIN]\r\n");
    krbsw_test::writeFile(dir.file("D.CSV"), "[info]\r\n[REFERENZ]\r\n[TABELLE BEGIN]\r\n");
    EXPECT_TRUE(IstBeschreibungsdatei(dir.file("A.CSV")));
    EXPECT_FALSE(IstBeschreibungsdatei(dir.file("B.CSV")));
    EXPECT_FALSE(IstBeschreibungsdatei(dir.file("C.CSV")));
    EXPECT_FALSE(IstBeschreibungsdatei(dir.file("D.CSV")));
    EXPECT_FALSE(IstBeschreibungsdatei(dir.file("NICHT.CSV")));
}

}  // namespace
