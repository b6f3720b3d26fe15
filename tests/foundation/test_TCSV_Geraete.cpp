/*
 * Tests the device tables built on the description files: typed device columns, texts from a
 * second file, block structures with their addresses, and the list of programmable entries. The
 * head of a device file names its text file, which is loaded along with it, so the fixture writes
 * the texts first. A test then selects an entry by ID, SUB_ID and version, and the text calls use
 * the ids and the version of that selection. Structures are read from the entry with SUB_ID 0 and
 * its numbered elements, and addresses are worked out from the structure last read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Datentyp.h"
#include "obj_TCSV_KRBPARAM.h"
#include "tabellen_test.h"
#include "test_support.h"

namespace {

// The argument is the name of the text file to load along with the table; the text file itself
// uses this head too and names itself.
std::string kopf(const std::string& texte) {
    return "[INFO]\r\nTABELLENTYP = PNET\r\nINI_VERSION = 1\r\nDATUM = 2.1.2020\r\n[REFERENZ]\r\nTEXTE = " + texte +
           "\r\n[TABELLE BEGIN]\r\n";
}

const char* const kGeraetSpalten =
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;TYP;LAENGE;RW;SWNO;OFFSET;BLOCK_OFFS;BLOCK_ANZAHL;ANZAHL_SWNo;OFFS_SWNo;"
    "MULTIPLIKATOR;SUMMAND;UNTER_GRENZE;OBER_GRENZE;VERARBEITUNGSTYP;TEXT_ID_SHORT;TEXT_ID_LONG;TEXT_ID_HINT;"
    "TEXT_ID_EINHEIT\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING[10];WORD;STRING[2];WORD;WORD;WORD;WORD;WORD;WORD;SINGLE;SINGLE;"
    "SINGLE;SINGLE;WORD;LWORD;LWORD;LWORD;LWORD\r\n";

// Text 11 exists in two versions, split at 200, and text 13 has no BEZ; the tests below rely on
// both.
const char* const kTexte =
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;DEUTSCH;ENGLISCH;FRANZOESISCH\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING[100];STRING[100];STRING[100]\r\n"
    "1;0;0;0;E1;Sekunden;seconds;secondes\r\n"
    "11;0;0;199;L1;Alte Bezeichnung;Old name;Ancien\r\n"
    "11;0;200;0;L1;Bezeichnung;Name;Nom\r\n"
    "12;0;0;0;H1;Hinweis;Hint;Conseil\r\n"
    "13;0;0;0;;Ohne BEZ;No BEZ;Sans BEZ\r\n"
    "[TABELLE END]\r\n";

class GeraeteTest : public TabellenTest<TCSV_KRBParam> {
protected:
    // The text file has to be there before a device table is loaded, or the load fails.
    void SetUp() override { krbsw_test::writeFile(dir.file("TEXTE.CSV"), kopf("TEXTE.CSV") + kTexte); }

    // The text file is asked for in lower case though it was written in upper case, so loads also
    // rely on names being found without regard to case.
    TCSV_KRBParam& laden(const std::string& zeilen, bool erwartet = true, const std::string& texte = "texte.csv") {
        return dateiLaden("GERAET.CSV", kopf(texte) + kGeraetSpalten + zeilen + "[TABELLE END]\r\n", erwartet);
    }
};

TEST(Datentyp, NamesAndAccessCodes) {
    EXPECT_EQ(DatentypAusName("INT16"), dtINT16);
    EXPECT_EQ(DatentypAusName("INT 16"), dtUnbekannt);
    // These codes are compared as plain numbers, so renumbering the types shows up here.
    EXPECT_EQ(DatentypAusName("ERRTXT01"), 31);
    EXPECT_EQ(DatentypAusName("TYP13"), 36);
    EXPECT_EQ(DatentypAusName(""), dtUnbekannt);
    EXPECT_EQ(DatentypName(dtSINGLE), "SINGLE");
    // The way from code to name and back must give the same code, so two codes can never share a
    // name.
    for (int code = 1; code < DatentypAnzahl; ++code)
        EXPECT_EQ(DatentypAusName(DatentypName(static_cast<TDatentyp>(code))), code);
    EXPECT_EQ(ZugriffAusText("R"), 1);
    EXPECT_EQ(ZugriffAusText("W"), 2);
    EXPECT_EQ(ZugriffAusText("RW"), 3);
    // The access text counts in upper case and in this order of letters; otherwise the code is 0,
    // no access.
    EXPECT_EQ(ZugriffAusText("rw"), 0);
    EXPECT_EQ(ZugriffAusText("WR"), 0);
}

TEST_F(GeraeteTest, DeviceColumnsAndTexts) {
    laden("10;0;0;0;Verzoegerung;int16;2;RW;5;4;;;;;0,1;0;-5;600;1;0;11;12;1\r\n"
          "20;0;0;0;Kennung;STRING;19;rw;4;3;;;;;1;0;0;0;0;;99;-1;\r\n"
          "21;0;0;0;Zu lang;BYTE;70000;R;1;1\r\n");
    ASSERT_TRUE(waehlen(10, 0, 250));
    // The type stands in lower case in the file and is recognised all the same.
    EXPECT_EQ(tabelle->TYP, dtINT16);
    EXPECT_EQ(tabelle->LAENGE, 2);
    EXPECT_EQ(tabelle->Zugriff, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(tabelle->MULTIPLIKATOR), 0.1f);
    EXPECT_DOUBLE_EQ(tabelle->UNTER_GRENZE, -5);
    EXPECT_DOUBLE_EQ(tabelle->OBER_GRENZE, 600);
    EXPECT_EQ(tabelle->VERARBEITUNGSTYP, 1);
    EXPECT_EQ(tabelle->SWNO, 5);
    EXPECT_EQ(tabelle->OFFSET, 4);
    // The cell is empty in the row, and an empty OFFS_SWNo reads as 1.
    EXPECT_EQ(tabelle->OFFS_SWNo, 1);
    std::string text;
    EXPECT_TRUE(tabelle->LangText(text));
    // Version 250 picks the text row that starts at 200.
    EXPECT_EQ(text, "Bezeichnung");
    EXPECT_TRUE(tabelle->HinweisText(text));
    EXPECT_EQ(text, "Hinweis");
    EXPECT_TRUE(tabelle->EinheitText(text));
    EXPECT_EQ(text, "Sekunden");
    // Takes effect at once, without selecting the entry again: 0 gives the German column, 1 the
    // English one.
    tabelle->Textsprache = 1;
    EXPECT_TRUE(tabelle->EinheitText(text));
    EXPECT_EQ(text, "seconds");
    tabelle->Textsprache = 0;
    ASSERT_TRUE(waehlen(10, 0, 150));  // the texts follow the table's selected version
    EXPECT_TRUE(tabelle->LangText(text));
    EXPECT_EQ(text, "Alte Bezeichnung");
    // A negative text id is damaged data: the row is not taken.
    EXPECT_FALSE(waehlen(20, 0, 0));
    // A length beyond 16 bits likewise.
    EXPECT_FALSE(waehlen(21, 0, 0));
}

TEST_F(GeraeteTest, MissingTextsGiveEmptyTexts) {
    laden("10;0;0;0;Ohne Texte;BYTE;1;R;1;0;;;;;1;0;0;0;0;0;13;77;\r\n");
    ASSERT_TRUE(waehlen(10, 0, 0));
    // Starts filled, so that the empty text below shows that a failed lookup clears it.
    std::string text = "alt";
    EXPECT_FALSE(tabelle->LangText(text));  // text 13 has no BEZ
    EXPECT_EQ(text, "");
    EXPECT_FALSE(tabelle->HinweisText(text));  // no text 77
    EXPECT_FALSE(tabelle->EinheitText(text));  // id 0: none
    EXPECT_EQ(text, "");
}

// A device table whose text file cannot be found is refused as a whole, even if its own rows are
// good.
TEST_F(GeraeteTest, MissingTextTableFailsTheLoad) {
    laden("10;0;0;0;X;BYTE;1;R;1;0\r\n", false, "FEHLT.CSV");
}

TEST_F(GeraeteTest, OffsSwnoFallsBackToOne) {
    laden("10;0;0;0;Null;BYTE;1;R;1;0;;;;0\r\n"
          "11;0;0;0;Leer;BYTE;1;R;1;0\r\n"
          "12;0;0;0;Drei;BYTE;1;R;1;0;;;;3\r\n");
    ASSERT_TRUE(waehlen(10, 0, 0));
    EXPECT_EQ(tabelle->OFFS_SWNo, 1);
    ASSERT_TRUE(waehlen(12, 0, 0));
    EXPECT_EQ(tabelle->OFFS_SWNo, 3);
    // Selected after the entry with 3, so a value left over from that one would be noticed.
    ASSERT_TRUE(waehlen(11, 0, 0));
    EXPECT_EQ(tabelle->OFFS_SWNo, 1);

    // A table without the column at all.
    krbsw_test::writeFile(dir.file("OHNE.CSV"), kopf("TEXTE.CSV") +
                                                    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;TYP;LAENGE;RW;SWNO;OFFSET;"
                                                    "BLOCK_OFFS;BLOCK_ANZAHL;ANZAHL_SWNO;MULTIPLIKATOR;SUMMAND;"
                                                    "UNTER_GRENZE;OBER_GRENZE;VERARBEITUNGSTYP;TEXT_ID_SHORT;"
                                                    "TEXT_ID_LONG;TEXT_ID_HINT;TEXT_ID_EINHEIT\r\n"
                                                    "LWORD;LWORD;WORD;WORD;STRING;STRING;WORD;STRING;WORD;WORD;WORD;"
                                                    "WORD;WORD;SINGLE;SINGLE;SINGLE;SINGLE;WORD;LWORD;LWORD;LWORD;"
                                                    "LWORD\r\n5;0;0;0;P;BYTE;1;R;9;0\r\n");
    // This table leaves out the OFFS_SWNo column entirely; it must still load and give the same
    // default of 1.
    TCSV_PNET_GeraeteKlasse ohne(dir.path().string(), "OHNE.CSV");
    ASSERT_TRUE(ohne.TabelleLaden());
    ohne.ID = 5;
    ASSERT_TRUE(ohne.EintragLesen());
    EXPECT_EQ(ohne.OFFS_SWNo, 1);
    EXPECT_EQ(ohne.SWNO, 9);
}

// The entry with SUB_ID 0 describes the block and 1, 2 and so on its elements. Reading stops at
// the first missing number.
TEST_F(GeraeteTest, StructureAndAddressOfABlock) {
    laden("40;0;0;0;Block;BARRAY;12;RW;40;10;8;20;4;1\r\n"
          "40;1;0;0;Eins;BYTE;1;R;;0\r\n"
          "40;2;0;0;Zwei;WORD;2;RW;;4;;;;;0,5;0;0;100;0;0;0;12;1\r\n"
          "40;4;0;0;Vier;BYTE;1;RW;;6\r\n");
    tabelle->ID = 40;
    // Set to something other than 0 on purpose: StrukturLesen has to find the block by itself and
    // put this value back.
    tabelle->SUB_ID = 2;
    tabelle->Version = 300;
    ASSERT_TRUE(tabelle->StrukturLesen());
    EXPECT_EQ(tabelle->SUB_ID, 2);  // left as it was
    const TDatenblockStruktur& s = tabelle->Struktur;
    EXPECT_EQ(s.BEZ, "Block");
    EXPECT_EQ(s.TYP, dtBARRAY);
    EXPECT_EQ(s.LAENGE, 12);
    EXPECT_EQ(s.Elementanzahl, 2);  // element 3 is missing, so element 4 is never read
    ASSERT_EQ(s.Elemente.size(), 2u);
    EXPECT_EQ(s.Elemente[1].BEZ, "Zwei");
    EXPECT_EQ(s.Elemente[1].OFFSET, 4);
    EXPECT_EQ(s.Elemente[1].TYP, dtWORD);
    EXPECT_EQ(s.Elemente[1].Zugriff, 3);
    EXPECT_DOUBLE_EQ(s.Elemente[1].MULTIPLIKATOR, 0.5);
    EXPECT_EQ(s.Elemente[1].TEXT_ID_HINT, 12);

    uint16_t sw = 0, off = 0;
    // The arguments are the block index, the softwire index and the element. The number is 40 + 2
    // * 1 = 42; the offset is 10 for the entry, 3 * 8 for the block and 4 for element 2, so 38.
    ASSERT_TRUE(tabelle->AdresseBerechnen(3, 2, 2, sw, off));
    EXPECT_EQ(sw, 42);
    EXPECT_EQ(off, 10 + 24 + 4);
    ASSERT_TRUE(tabelle->AdresseBerechnen(3, 0, 0, sw, off));  // element 0: the block's own offset
    EXPECT_EQ(off, 34);
    EXPECT_TRUE(tabelle->AdresseBerechnen(20, 0, 0, sw, off));  // block index = BLOCK_ANZAHL is valid
    EXPECT_FALSE(tabelle->AdresseBerechnen(21, 0, 0, sw, off));
    // A refused call sets both results to 0, so the address of the call before cannot be used by
    // mistake.
    EXPECT_EQ(sw, 0);
    EXPECT_EQ(off, 0);
    EXPECT_FALSE(tabelle->AdresseBerechnen(0, 0, 3, sw, off));  // beyond the element count
}

// Entry 50 has a block count but a block offset of 0, so it is read as having no elements although
// one is in the file. Entry 60 sits close to the 16-bit limits to test the address sums.
TEST_F(GeraeteTest, NoBlockWithoutBlockOffsetAndAddressOverflowIsRefused) {
    laden("50;0;0;0;Kein Block;BARRAY;4;RW;1;0;0;5\r\n"
          "50;1;0;0;E;BYTE;1;R;;0\r\n"
          "60;0;0;0;Gross;BARRAY;4;RW;65535;65000;1000;10;;2\r\n"
          "60;1;0;0;E;BYTE;1;R;;0\r\n");
    tabelle->ID = 50;
    ASSERT_TRUE(tabelle->StrukturLesen());
    EXPECT_EQ(tabelle->Struktur.Elementanzahl, 0);
    tabelle->ID = 60;
    ASSERT_TRUE(tabelle->StrukturLesen());
    uint16_t sw = 1, off = 1;
    // 65000 + 0 * 1000 + 0 still fits.
    EXPECT_TRUE(tabelle->AdresseBerechnen(0, 0, 1, sw, off));
    // 65000 + 1 * 1000 = 66000 does not fit 16 bits, and it is refused instead of wrapping round
    // to a wrong address.
    EXPECT_FALSE(tabelle->AdresseBerechnen(1, 0, 0, sw, off));  // offset beyond 65535
    EXPECT_EQ(off, 0);
    // 65535 + 1 * 2 = 65537, too large as well.
    EXPECT_FALSE(tabelle->AdresseBerechnen(0, 1, 0, sw, off));  // softwire number beyond 65535
    tabelle->ID = 99;
    tabelle->SUB_ID = 7;
    EXPECT_FALSE(tabelle->StrukturLesen());
    // SUB_ID is put back on failure too.
    EXPECT_EQ(tabelle->SUB_ID, 7);
}

// The list takes entries with the processing types 1 and 7 and leaves out type 2; entry 101 has
// type 3 but no BEZ and is missing as well.
TEST_F(GeraeteTest, ProgrammableList) {
    laden("100;0;200;0;P neu;WORD;2;RW;1;0;;;;;1;0;0;0;1\r\n"
          "100;0;0;199;P alt;WORD;2;RW;1;2;;;;;1;0;0;0;1\r\n"
          "101;0;0;0;;BYTE;1;RW;1;4;;;;;1;0;0;0;3\r\n"
          "102;0;0;0;Befehl;BYTE;1;RW;1;5;;;;;1;0;0;0;7\r\n"
          "103;0;0;0;Nicht programmierbar;BYTE;1;RW;1;6;;;;;1;0;0;0;2\r\n");
    ASSERT_TRUE(tabelle->ProgrammierbareLesen());
    // No version is set yet, so both versions of entry 100 are listed, together with 102.
    ASSERT_EQ(tabelle->Programmierbare.size(), 3u);
    EXPECT_EQ(tabelle->Programmierbare[0].MIN_VERSION, 200);  // file order among equal keys
    EXPECT_EQ(tabelle->Programmierbare[1].MAX_VERSION, 199);
    EXPECT_EQ(tabelle->Programmierbare[2].ID, 102);
    tabelle->Version = 150;
    ASSERT_TRUE(tabelle->ProgrammierbareLesen());
    // With version 150 the row that starts at 200 drops out, which leaves the older row of entry
    // 100 and entry 102.
    ASSERT_EQ(tabelle->Programmierbare.size(), 2u);
    EXPECT_EQ(tabelle->Programmierbare[0].MAX_VERSION, 199);
    // A selection after the walk still finds its row.
    EXPECT_TRUE(waehlen(100, 0, 250));
    // Offset 0 belongs to the row from version 200 on; the older row has 2.
    EXPECT_EQ(tabelle->OFFSET, 0);
}

}  // namespace
