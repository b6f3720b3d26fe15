#pragma once
// The texts of the program's sources as the dictionary sees them: every string literal of the
// program's own folders (adjacent literals joined, escapes decoded as Windows-1252 bytes), with the
// function whose argument list holds it, and the dictionary file as a key/value map.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace krbsw_test {

struct SourceText {
    std::string text;
    std::string function;  // the innermost call whose parentheses hold the literal; empty when none
    std::string file;      // relative to the source folder
    int line = 0;
};

// Every literal of the .cpp and .h files of the program's folders under root (tests, tools and
// benchmarks left out).
std::vector<SourceText> ProgramSourceTexts(const std::filesystem::path& root);

// The texts handed to the translator as written: the literals inside a call of a translating
// function (the translator's own operation, the sources' short forms of it, and the conversion to
// Qt text of window texts that the base window translates), as far as the translator would look
// them up (letters, not a "//" comment).
std::set<std::string> TranslatedSourceTexts(const std::filesystem::path& root);

// Every literal the translator would look up, whatever the call: the German texts of the sources.
std::set<std::string> AllSourceTextKeys(const std::filesystem::path& root);

// The dictionary key of a text: line breaks as ":CRLF:", "=" as ":_EQUAL_:".
std::string DictionaryKey(const std::string& text);

// The lines key=value of a dictionary file (the first of a key wins).
std::map<std::string, std::string> ReadDictionary(const std::string& file);

}  // namespace krbsw_test
