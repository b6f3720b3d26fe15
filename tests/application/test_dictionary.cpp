// The English dictionary against the sources: every text that the sources hand to the translator as
// written has an English entry, so texts on paths that no test walks are translated too.

#include <gtest/gtest.h>

#include <string>

#include "source_texts.h"
#include "test_support.h"

namespace {

// Keeps data/krbsw.ENG in step with the program sources. The first test scans the source tree for
// translated literals and looks each up by its dictionary key; the second feeds that scan a small
// made-up source file, since the first proves nothing if the scan overlooks calls.
TEST(Woerterbuch, EveryTextTheSourcesTranslateHasAnEnglishEntry) {
    const auto woerterbuch = krbsw_test::ReadDictionary(std::string(KRBSW_SOURCE_DIR) + "/data/krbsw.ENG");
    const auto texte = krbsw_test::TranslatedSourceTexts(KRBSW_SOURCE_DIR);
    // A scan that finds nothing, say because of a wrong source path, would let the loop below pass
    // without a single check.
    ASSERT_GT(texte.size(), 100u);
    int fehlend = 0;
    for (const std::string& t : texte) {
        const auto e = woerterbuch.find(krbsw_test::DictionaryKey(t));
        // An entry with an empty translation counts as missing too.
        if (e == woerterbuch.end() || e->second.empty()) {
            ADD_FAILURE() << "no English entry: " << krbsw_test::DictionaryKey(t);
            ++fehlend;
        }
    }
    EXPECT_EQ(fehlend, 0) << "of " << texte.size() << " texts";
}

TEST(Woerterbuch, TheScanFindsTheTextsOfEveryKindOfCall) {
    krbsw_test::TempDir ordner;
    std::filesystem::create_directories(ordner.path() / "application");
    krbsw_test::writeFile(ordner.file("application/a.cpp"),
                          std::string("#include \"x.h\"\n"
                                      "// Tx(\"im Kommentar\")\n"
                                      "auto a = Format(Tx(\"Zeile \\xFC" "ber \" \"zwei\\n\" /* x */ \"Teile\"), n);\n"
                                      "auto b = Sprache.Uebersetzen(ok ? \"Gut\" : \"Schlecht\");\n"
                                      "auto c = ToQString(\"&Datei\"); char q = '\"'; auto d = Name(\"Objekt\");\n"
                                      "auto e = tr(\"12:30\"); auto f = KRKOM_tr(\"a=b\");\n"));
    const auto texte = krbsw_test::TranslatedSourceTexts(ordner.path());
    // Adjacent literals join across the comment between them, both branches of ?: count, and the
    // quote in '"' opens no string. The commented-out call, Name("Objekt") and "12:30" must stay
    // out.
    EXPECT_EQ(texte, (std::set<std::string>{"Zeile \xFC" "ber zwei\nTeile", "Gut", "Schlecht", "&Datei", "a=b"}));
    EXPECT_EQ(krbsw_test::DictionaryKey("Zeile\r\nmit a=b\n"), "Zeile:CRLF:mit a:_EQUAL_:b:CRLF:");
}

}  // namespace
