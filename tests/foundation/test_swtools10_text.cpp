// Text, path and number helpers, Format and password scrambling.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "swtools10.h"
#include "test_support.h"

namespace {

// Checks the helpers for text, paths, numbers, patterns and scrambling, mostly by running tables
// of inputs against expected results. The field splitters shorten the text they are given, so a
// small loop calls them until nothing is left and compares the collected fields. Positions in
// texts count from 1, and 0 stands for not found. Letters outside ASCII are single bytes written
// as hex escapes. The file tests work on real files in a temporary folder, and the number tests
// use the decimal comma in both directions, reading back one text that was written before.
struct SplitCase {
    std::string text;
    char delimiter;
    bool quoteAware;
    std::vector<std::string> fields;  // fields cut one after the other until the text is empty
};

// Takes the text by value because the splitters cut each field off its front. The guard ends the
// loop after 100 fields, should a splitter stop shortening the text. Since the loop ends on an
// empty text, a delimiter at the very end adds no further field: "  a  ; b ;" gives just "a" and
// "b".
std::vector<std::string> SplitAll(std::string text, char delimiter, bool quoteAware, bool withBlank) {
    std::vector<std::string> fields;
    for (int guard = 0; !text.empty() && guard < 100; ++guard) {
        fields.push_back(withBlank ? FeldAbtrennenMitLeerzeichen(text, delimiter, quoteAware)
                                   : FeldAbtrennen(text, delimiter, quoteAware));
    }
    return fields;
}

TEST(FeldAbtrennen, CasesTable) {
    // With quoteAware a delimiter between quotes does not cut, so "b;c" stays one field. Without
    // it the cut happens there, and the single quote left on each half is still removed.
    // Surrounding blanks go too.
    const SplitCase cases[] = {
        {"a;\"b;c\";d", ';', true, {"a", "b;c", "d"}},
        {"a;\"b;c\";d", ';', false, {"a", "b", "c", "d"}},
        {";x", ';', false, {"", "x"}},
        {"  a  ; b ;", ';', false, {"a", "b"}},
        {"a;;b", ';', false, {"a", "", "b"}},
        {"\"x\"", ';', true, {"x"}},
        {"1,2", ',', false, {"1", "2"}},
        {"\"Tor 1\";5", ';', true, {"Tor 1", "5"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitAll(c.text, c.delimiter, c.quoteAware, false), c.fields) << c.text;
    }
}

TEST(FeldAbtrennen, EmptyTextGivesEmptyField) {
    std::string text;
    // An empty text is valid input and yields an empty field, so callers need their own test for
    // the end, as SplitAll has.
    EXPECT_EQ(FeldAbtrennen(text, ';', true), "");
    EXPECT_EQ(text, "");
}

TEST(FeldAbtrennen, SemicolonFirstLeavesRest) {
    std::string text = ";x";
    EXPECT_EQ(FeldAbtrennen(text, ';', false), "");
    EXPECT_EQ(text, "x");
}

TEST(FeldAbtrennenMitLeerzeichen, CasesTable) {
    // Unlike FeldAbtrennen, this variant keeps quotes in the field. A field of exactly one blank
    // survives as " ", but two blanks become an empty field.
    const SplitCase cases[] = {
        {" ;", ';', false, {" "}},
        {" ;a", ';', false, {" ", "a"}},
        {"  ;a", ';', false, {"", "a"}},
        {"\"a;b\";c", ';', true, {"\"a;b\"", "c"}},
        {"a;\"b;c\"", ';', false, {"a", "\"b", "c\""}},
        {"10.0.0.1", '.', false, {"10", "0", "0", "1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitAll(c.text, c.delimiter, c.quoteAware, true), c.fields) << c.text;
    }
}

TEST(FeldAbtrennenMitLeerzeichen, LongTextsAreWhole) {
    // 300 characters would not fit a length held in one byte, so a cut at 255 would show here.
    std::string text = std::string(300, 'x') + ";y";
    EXPECT_EQ(FeldAbtrennenMitLeerzeichen(text, ';', false), std::string(300, 'x'));
    EXPECT_EQ(text, "y");
}

TEST(WertNachSchluessel, CasesTable) {
    // EndKeySeparator joins several end marks in one argument; the table uses it to name both
    // comma and blank.
    const std::string bar(1, EndKeySeparator);
    // start counts from 1: in "A=1;A=2" a search from 4 skips the first "A=" and finds "2". A key
    // that is missing gives "KEY NOT FOUND", but a start at or behind the last character gives an
    // empty text instead. An empty key takes the text from start on, trimmed. quoteAware also
    // hides keys between quotes, so BUS= in X="BUS=1" is passed over.
    struct Case {
        std::string text;
        int start;
        std::string key;
        bool strip, quoteAware;
        std::string endKeys, value;
    } cases[] = {
        {"NAME= Tor 1 ;BUS=5", 1, "NAME=", false, false, ";", "Tor 1"},
        {"NAME= Tor 1 ;BUS=5", 1, "BUS=", false, false, ";", "5"},
        {"NAME= Tor 1 ;BUS=5", 1, "ADR=", false, false, ";", "KEY NOT FOUND"},
        {"NAME=\"a;b\";BUS=5", 1, "NAME=", true, true, ";", "a;b"},
        {"NAME=\"a;b\";BUS=5", 1, "NAME=", true, false, ";", "a"},
        {"X=\"BUS=1\" BUS=2", 1, "BUS=", false, true, " ", "2"},
        {"A=1,B=2 C=3", 1, "A=", false, false, "," + bar + " ", "1"},
        {"A=1 B=2,C=3", 1, "B=", false, false, "," + bar + " ", "2"},
        {"A=1;A=2", 4, "A=", false, false, ";", "2"},
        {"A=1", 3, "A=", false, false, "", ""},
        {"A=1", 4, "A=", false, false, "", ""},
        {"  rest  ", 1, "", false, false, "", "rest"},
        {"FILEFORMAT; 1 ;x", 1, "FILEFORMAT;", true, false, ";", "1"},
        {"%s:8:2 %x", 1, "%s:", false, false, " ", "8:2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WertNachSchluessel(c.text, c.start, c.key, c.strip, c.quoteAware, c.endKeys), c.value)
            << c.text << " / " << c.key;
    }
}

TEST(Search, PositionsAndCounts) {
    EXPECT_EQ(PositionAb(1, "b", "abcabc"), 2);
    EXPECT_EQ(PositionAb(3, "b", "abcabc"), 5);
    EXPECT_EQ(PositionAb(6, "b", "abcabc"), 0);
    EXPECT_EQ(PositionAb(7, "b", "abcabc"), 0);
    // A start of 0 finds nothing here, whereas for LetztePosition 0 means searching from the end
    // of the text.
    EXPECT_EQ(PositionAb(0, "b", "abcabc"), 0);
    EXPECT_EQ(LetztePosition(0, "b", "abcabc"), 5);
    EXPECT_EQ(LetztePosition(4, "b", "abcabc"), 2);
    // The limit applies to the whole match. "bc" also stands at 5, but it would reach to 6, so the
    // one at 2 is returned.
    EXPECT_EQ(LetztePosition(5, "bc", "abcabc"), 2);
    EXPECT_EQ(LetztePosition(0, "x", "abcabc"), 0);
    // Matches do not overlap: in "aaaaa" the pairs at 1 and 3 count, which leaves one letter over.
    EXPECT_EQ(VorkommenZaehlen("aa", "aaaaa"), 2);
    EXPECT_EQ(VorkommenZaehlen(";", "a;b;c"), 2);
    EXPECT_EQ(VorkommenZaehlen("", "abc"), 0);
}

TEST(Search, InAnfuehrung) {
    const std::string text = "a\"b;c\";d";
    // The opening quote at position 2 already counts as inside, the closing one at 6 as outside.
    // Positions outside the text, such as 0 and 99, are never inside.
    EXPECT_FALSE(InAnfuehrung(text, 1, '"'));
    EXPECT_TRUE(InAnfuehrung(text, 2, '"'));
    EXPECT_TRUE(InAnfuehrung(text, 4, '"'));
    EXPECT_FALSE(InAnfuehrung(text, 6, '"'));
    EXPECT_FALSE(InAnfuehrung(text, 0, '"'));
    EXPECT_FALSE(InAnfuehrung(text, 99, '"'));
}

TEST(Search, ZahlAusText) {
    // Only the first number is read, and a minus counts only directly before a digit, so "- 5"
    // gives 5. A number beyond 32 bits gives 0 rather than a wrapped value, so 0 can mean zero, no
    // number or overflow.
    const std::pair<std::string, int32_t> cases[] = {
        {"abc12def34", 12}, {"x-5y", -5}, {"- 5", 5}, {"", 0}, {"keine", 0}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"2147483648", 0}, {"99999999999999999999", 0}, {"007", 7}, {"KRQ10", 10},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ZahlAusText(text), value) << text;
    EXPECT_TRUE(IstZiffer('0'));
    EXPECT_TRUE(IstZiffer('9'));
    EXPECT_FALSE(IstZiffer('a'));
    // B2 is a superscript two in the Windows character set and must not pass as a digit.
    EXPECT_FALSE(IstZiffer('\xB2'));
}

TEST(TextShaping, QuotesPaddingCase) {
    // Blanks are trimmed and the outer quotes removed; a quote inside the text stays, and a lone
    // quote leaves nothing.
    EXPECT_EQ(AnfuehrungEntfernen("  \"Tor\"  ", '"'), "Tor");
    EXPECT_EQ(AnfuehrungEntfernen("\"", '"'), "");
    EXPECT_EQ(AnfuehrungEntfernen("", '"'), "");
    EXPECT_EQ(AnfuehrungEntfernen("a\"b", '"'), "a\"b");
    EXPECT_EQ(TextRechtsAuffuellen("ab", '.', 5), "ab...");
    // Padding also cuts to the given length. Both functions keep the beginning, so filling "12345"
    // on the left to 3 gives "123", not "345".
    EXPECT_EQ(TextRechtsAuffuellen("abcdef", '.', 3), "abc");
    EXPECT_EQ(TextLinksAuffuellen("7", '0', 3), "007");
    EXPECT_EQ(TextLinksAuffuellen("12345", '0', 3), "123");
    EXPECT_EQ(TextRechtsAuffuellen("ab", ' ', 0), "");
    // Only the German umlauts are raised. Sharp s and the accented e keep their bytes.
    EXPECT_EQ(Grossbuchstaben("abz \xE4\xF6\xFC\xDF \xE9 1"), "ABZ \xC4\xD6\xDC\xDF \xE9 1");
    EXPECT_EQ(Trimmen("\t a b \r\n"), "a b");
}

TEST(TextShaping, TextUmbrechen) {
    // The width counts from the previous line feed, so the carriage return takes one place.
    EXPECT_EQ(TextUmbrechen("eins zwei drei vier", 9), "eins zwei\n\rdrei\n\rvier");
    // The carriage return and "zwei" need 5 places but only 4 are allowed. When a line cannot hold
    // even its first word, the rest stays in one piece.
    EXPECT_EQ(TextUmbrechen("eins zwei drei", 4), "eins\n\rzwei drei");
    EXPECT_EQ(TextUmbrechen("eins zwei drei", 5), "eins\n\rzwei\n\rdrei");
    EXPECT_EQ(TextUmbrechen("kurz", 10), "kurz");
    EXPECT_EQ(TextUmbrechen("Donaudampfschiff fahrt", 5), "Donaudampfschiff fahrt");
    EXPECT_EQ(TextUmbrechen("a bbbbbbbbbb c", 3), "a\n\rbbbbbbbbbb c");
}

TEST(TextShaping, OemConversion) {
    // The same letter has different bytes in the two character sets: the small u umlaut is FC in
    // ANSI and 81 in OEM.
    EXPECT_EQ(AnsiNachOem("T\xFC" "r \xC4"), "T\x81r \x8E");
    EXPECT_EQ(OemNachAnsi("T\x81r \x8E"), "T\xFC" "r \xC4");
}

TEST(FileNames, NamesAndSuffixes) {
    // Only the last suffix is dropped, and a dot in a folder name does not count as one.
    EXPECT_EQ(DateinameOhneEndung("C:\\Prog\\Tool.v2.exe"), "Tool.v2");
    EXPECT_EQ(DateinameOhneEndung("C:\\a.b\\tool"), "tool");
    EXPECT_EQ(DateinameOhneEndung("/home/x.y/KRB.CSV"), "KRB");
    EXPECT_EQ(DateinameOhneEndung("name"), "name");
    EXPECT_EQ(DateinameOhneSuffix("/a/b/ANLAGE.CON", ".CON"), "ANLAGE");
    // The suffix has to match in upper and lower case, otherwise the name stays complete.
    EXPECT_EQ(DateinameOhneSuffix("c:\\b\\ANLAGE.CON", ".con"), "ANLAGE.CON");
    EXPECT_EQ(PfadMitTrenner("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(PfadMitTrenner("/tmp/x/"), "/tmp/x/");
    EXPECT_EQ(PfadMitTrenner("daten\\x\\"), "daten/x/");
    // An empty path stays empty, because a bare "/" would turn the current folder into the root.
    // For the same reason the root keeps its separator when trailing ones are removed.
    EXPECT_EQ(PfadMitTrenner(""), "");
    EXPECT_EQ(PfadOhneTrenner("/tmp/x/"), "/tmp/x");
    EXPECT_EQ(PfadOhneTrenner("a\\b\\"), "a/b");
    EXPECT_EQ(PfadOhneTrenner("/tmp"), "/tmp");
    EXPECT_EQ(PfadOhneTrenner("/"), "/");
    // Both folders end with a separator, so a file name can be appended directly.
    EXPECT_EQ(TempverzeichnisLesen().back(), '/');
    EXPECT_EQ(SystemverzeichnisLesen().back(), '/');
}

TEST(FileNames, PfadKuerzen) {
    EXPECT_EQ(PfadKuerzen("/a/b/c.txt", 40), "/a/b/c.txt");
    // Without a separator there is no folder to leave out, so the text stays longer than the
    // limit.
    EXPECT_EQ(PfadKuerzen("ohnetrenner_und_sehr_lang", 5), "ohnetrenner_und_sehr_lang");
    // Folders are dropped from the front until the rest fits with its "..":
    // "../projekte/anlage/datei.krb" has 28 characters and is too long for 25,
    // "../anlage/datei.krb" has 19.
    EXPECT_EQ(PfadKuerzen("/home/benutzer/projekte/anlage/datei.krb", 25), "../anlage/datei.krb");
    EXPECT_EQ(PfadKuerzen("home\\benutzer\\datei.krb", 20), "../datei.krb");
    // Nothing left: the last removed part, cut, with ".." when it was longer.
    EXPECT_EQ(PfadKuerzen("/x/eine_sehr_lange_datei.krb", 10), "eine_sehr_..");
    // Even "../abcdefg" needs 10 places, one more than allowed, so the bare name remains.
    EXPECT_EQ(PfadKuerzen("/x/abcdefg", 9), "abcdefg");
    // A colon is no drive on Linux.
    EXPECT_EQ(PfadKuerzen("/daten/a:b/c/datei.krb", 18), "../c/datei.krb");
}

TEST(FileNames, ValidityAndCleaning) {
    EXPECT_TRUE(DateinameGueltig(""));
    EXPECT_TRUE(DateinameGueltig("Anlage 1_(neu).krb"));
    EXPECT_TRUE(DateinameGueltig("\xC4\xD6\xDC\xDF\xE4\xF6\xFC" "{}~@[]"));
    // 80 characters is the longest valid name, and cleaning a name cuts it to the same length.
    EXPECT_TRUE(DateinameGueltig(std::string(80, 'a')));
    EXPECT_FALSE(DateinameGueltig(std::string(81, 'a')));
    // The last entry, an accented e, shows that not every letter above ASCII is accepted; the
    // umlauts and sharp s tested before it are.
    for (const char bad : {':', '"', '*', '/', '<', '>', '?', '\\', '^', '`', '|', '\x7F', '\x01', '\xE9'}) {
        EXPECT_FALSE(DateinameGueltig(std::string("a") + bad)) << int(static_cast<unsigned char>(bad));
    }
    // Each invalid character is replaced by one underscore, so the length stays the same; the u
    // umlaut is valid and remains.
    EXPECT_EQ(DateinameBereinigen("a:b/c?\xE9" "\xFC"), "a_b_c__\xFC");
    EXPECT_EQ(DateinameBereinigen(std::string(90, 'x')).size(), 80u);
}

TEST(FileNames, DateienSuchenAndKopieren) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("A.CON"), "1");
    krbsw_test::writeFile(dir.file("b.con"), "22");
    krbsw_test::writeFile(dir.file("c.txt"), "3");
    std::filesystem::create_directory(dir.path() / "D.CON");
    Tstringarray names{"alt"};
    // The pattern ignores case, so b.con is found as well; the folder D.CON is left out. The list
    // is replaced, not extended.
    EXPECT_EQ(DateienSuchen(dir.path().string(), "*.CON", names), 2);
    // Folder entries come in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Tstringarray{"A.CON", "b.con"}));
    EXPECT_EQ(DateienSuchen(dir.path().string(), "?.txt", names), 1);
    // A missing folder counts as no matches and still empties the list.
    EXPECT_EQ(DateienSuchen(dir.path().string() + "/fehlt", "*", names), 0);
    EXPECT_TRUE(names.empty());

    // An existing target is overwritten. A missing source or a missing target folder gives false;
    // no folder is created.
    EXPECT_TRUE(DateiKopieren(dir.file("b.con"), dir.file("c.txt")));
    EXPECT_EQ(krbsw_test::readFile(dir.file("c.txt")), (std::vector<uint8_t>{'2', '2'}));
    EXPECT_FALSE(DateiKopieren(dir.file("fehlt"), dir.file("x")));
    EXPECT_FALSE(DateiKopieren(dir.file("b.con"), dir.file("fehlt/x")));
}

// A copy onto the source itself, under any of its names, copies nothing and leaves the file whole.
TEST(FileNames, CopyOntoItselfKeepsTheFile) {
    krbsw_test::TempDir dir;
    const std::string datei = dir.file("PLAN.KRB");
    krbsw_test::writeFile(datei, "Inhalt");
    std::filesystem::create_directory(dir.path() / "unter");
    // A relative link target is resolved from the link's own folder, hence the "..".
    std::filesystem::create_symlink("../PLAN.KRB", dir.path() / "unter" / "Verweis.KRB");
    std::filesystem::create_hard_link(datei, dir.path() / "Zweitname.KRB");
    // The names reach one file by the same path, a backslash, a detour, a symbolic link and a hard
    // link. Comparing path texts would miss some of them, and opening the target for writing would
    // empty the source before it is read.
    for (const std::string& ziel : {datei, dir.path().string() + "\\PLAN.KRB", dir.file("unter/../PLAN.KRB"),
                                    dir.file("unter/Verweis.KRB"), dir.file("Zweitname.KRB")}) {
        SCOPED_TRACE(ziel);
        EXPECT_TRUE(DateiKopieren(datei, ziel));
        EXPECT_EQ(krbsw_test::readFile(datei), (std::vector<uint8_t>{'I', 'n', 'h', 'a', 'l', 't'}));
    }
    // The reverse direction: here the source is the link and the target the real file.
    EXPECT_TRUE(DateiKopieren(dir.file("unter/Verweis.KRB"), datei));
    EXPECT_EQ(krbsw_test::readFile(datei).size(), 6u);
}

TEST(Numbers, VersionText) {
    // The number holds hundredths, so 1234 becomes 12.34; the separator here is a point, not the
    // decimal comma.
    const std::pair<int, const char*> cases[] = {{0, "0.00"}, {5, "0.05"}, {10, "0.10"}, {99, "0.99"},
                                                 {105, "1.05"}, {1234, "12.34"}, {211, "2.11"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(VersionText(n), text) << n;
}

TEST(Numbers, GleitkommaText) {
    // Values are rounded to the step 0.000001: 0.0000004 falls to 0 and 0.0000015 rises to
    // 0,000002. Zeros at the end and a comma without decimals are dropped.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12,5"}, {12.0, "12"}, {0.0000004, "0"}, {0, "0"}, {-3.25, "-3,25"}, {0.05, "0,05"},
        {0.5, "0,5"}, {1.0 / 3.0, "0,333333"}, {12345678, "12345678"}, {-1.5, "-1,5"}, {100, "100"},
        {0.0000015, "0,000002"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(GleitkommaText(value, 8, 0.000001), text) << value;
    // Nine digits exceed the limit of 8, so the text switches to an exponent. The later tolerance
    // of 10 allows for digits lost that way.
    const std::string big = GleitkommaText(123456789, 8, 0.000001);
    EXPECT_NE(big.find('E'), std::string::npos) << big;
    double back = 0;
    ASSERT_TRUE(ZahlLesen(big, back)) << big;
    EXPECT_NEAR(back, 123456789, 10);
}

TEST(Numbers, ZahlLesen) {
    const std::pair<const char*, double> good[] = {{"12,5", 12.5}, {"12.5", 12.5}, {" -3 ", -3}, {"+4", 4},
                                                   {"12,", 12}, {"1,5E+03", 1500}, {".5", 0.5}};
    for (const auto& [text, value] : good) {
        double v = 0;
        EXPECT_TRUE(ZahlLesen(text, v)) << text;
        EXPECT_DOUBLE_EQ(v, value) << text;
    }
    for (const char* bad : {"", "abc", "1x", "+-1", "nan", "inf", "1,2,3", "-"}) {
        // The preset 7 proves that a failed read leaves the caller's value alone.
        double v = 7;
        EXPECT_FALSE(ZahlLesen(bad, v)) << bad;
        EXPECT_EQ(v, 7) << bad;
    }
}

TEST(Numbers, Int40Lesen) {
    // Five bytes, highest first, in two's complement. The top bit of the first byte is the sign
    // and has to be extended to 64 bits; the range runs from -2^39 to 2^39 - 1.
    const uint8_t minusTwo[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    const uint8_t twoFiftySix[5] = {0, 0, 0, 1, 0};
    const uint8_t largest[5] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t smallest[5] = {0x80, 0, 0, 0, 0};
    EXPECT_EQ(Int40Lesen(minusTwo), -2);
    EXPECT_EQ(Int40Lesen(twoFiftySix), 256);
    EXPECT_EQ(Int40Lesen(largest), 549755813887LL);
    EXPECT_EQ(Int40Lesen(smallest), -549755813888LL);
}

TEST(Format, Patterns) {
    EXPECT_EQ(Format("[%.3d:%s] %s", 7, "Kanal", std::string("Licht")), "[007:Kanal] Licht");
    EXPECT_EQ(Format("%u/%02u", 5u, 3u), "5/03");
    EXPECT_EQ(Format("%2d|%-4s|%4s", 5, "ab", "cd"), " 5|ab  |  cd");
    EXPECT_EQ(Format("%x %X %o", 255, 255, 8), "ff FF 10");
    EXPECT_EQ(Format("100%% %c", 'x'), "100% x");
    EXPECT_EQ(Format("%.2f", 1.5), "1,50");
    // Each star takes its number from the arguments before the value: width 8, then 3 decimals.
    // "-2,250" has 6 characters, so two blanks go in front.
    EXPECT_EQ(Format("%*.*f", 8, 3, -2.25), "  -2,250");
    EXPECT_EQ(Format("%ld %lld %hd", 1L, 2LL, 3), "1 2 3");
    // The text contains a zero byte and must not end there, so both strings are built with an
    // explicit length.
    EXPECT_EQ(Format("%s", std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(Format("%.2s", "abc"), "ab");
    // %d prints a 64-bit argument in full, without needing a length prefix.
    EXPECT_EQ(Format("%d", static_cast<int64_t>(-9000000000LL)), "-9000000000");
    EXPECT_EQ(Format("Timer %d not available!", 501), "Timer 501 not available!");
}

TEST(Format, WrongPatternsAreHarmless) {
    // A placeholder without a fitting argument stays in the result as written.
    EXPECT_EQ(Format("%d und %d", 1), "1 und %d");
    EXPECT_EQ(Format("%s", 5), "%s");
    // The unsuitable "x" is still used up by %d, so %s receives "y". Otherwise all later values
    // would shift.
    EXPECT_EQ(Format("%d %s", "x", "y"), "%d y");
    EXPECT_EQ(Format("%n %p", 1, 2), "%n %p");
    EXPECT_EQ(Format("Ende %"), "Ende %");
    EXPECT_EQ(Format("%.2f", 3), "3,00");
}

TEST(TextXor, ScramblesAndUnscrambles) {
    const std::string key = "Schluessel-1234";
    std::string scrambled;
    // Exclusive-or undoes itself, so the same call with the same key scrambles and unscrambles.
    ASSERT_TRUE(TextXor("geheim", scrambled, key));
    EXPECT_EQ(scrambled.size(), 6u);
    EXPECT_NE(scrambled, "geheim");
    std::string plain;
    ASSERT_TRUE(TextXor(scrambled, plain, key));
    EXPECT_EQ(plain, "geheim");

    std::string empty;
    EXPECT_TRUE(TextXor("", empty, key));
    EXPECT_TRUE(empty.empty());

    std::string zero;
    // Equal bytes give 0 and x with y gives 1. The result may therefore contain zero bytes and has
    // to be handled by its length.
    ASSERT_TRUE(TextXor("Sx", zero, "Sy"));
    EXPECT_EQ(zero, std::string("\0\x01", 2));

    std::string untouched = "alt";
    // The key must be at least as long as the text. With a shorter one the call fails and leaves
    // the target unchanged.
    EXPECT_FALSE(TextXor("abc", untouched, "ab"));
    EXPECT_EQ(untouched, "alt");
}

}  // namespace
