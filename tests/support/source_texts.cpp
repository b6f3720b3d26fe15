/*
 * Scans C++ sources character by character, without a parser, for their string literals and turns
 * these into texts and keys to compare with a dictionary file. ProgramSourceTexts runs one Scanner
 * per .cpp or .h file and gathers the literals in one list; the two set functions filter that
 * list, by the calling function or by looksUp alone. AllSourceTextKeys returns dictionary keys but
 * TranslatedSourceTexts the texts themselves, which need DictionaryKey before a lookup in
 * ReadDictionary's map.
 */
#include "source_texts.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace krbsw_test {

namespace {

const char* const kProgramFolders[] = {"application", "communication", "components", "config_file_library",
                                       "crash_reporter", "foundation", "platform"};

// The functions whose literal arguments the translator receives as written.
const char* const kTranslating[] = {"Uebersetzen", "Tx", "tr", "tr2", "KRKOM_tr", "Tr", "ToQString"};

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Decodes the escapes of one literal's body.
std::string decode(const std::string& body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        if (e == 'x') {
            // Two hex digits at most make one byte: \xE4 gives 14 * 16 + 4 = 228, stored as the
            // byte 0xE4.
            std::size_t n = 0;
            int v = 0;
            while (n < 2 && i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1]))) {
                v = v * 16 + std::stoi(std::string(1, body[++i]), nullptr, 16);
                ++n;
            }
            out += static_cast<char>(v);
        } else if (e >= '0' && e <= '7') {
            // Up to three octal digits: \344 gives (3 * 8 + 4) * 8 + 4 = 228. The & 255 below
            // keeps larger values within one byte.
            int v = e - '0';
            for (int n = 0; n < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++n)
                v = v * 8 + (body[++i] - '0');
            out += static_cast<char>(v & 255);
        } else {
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: out += e;
            }
        }
    }
    return out;
}

class Scanner {
public:
    Scanner(const std::string& src, std::string file) : s_(src), file_(std::move(file)) {}

    void run(std::vector<SourceText>& out) {
        // One entry per open parenthesis, empty when no identifier precedes it, so that a ')'
        // removes the entry of its own '('. In Tx(("a")) the literal therefore gets an empty
        // function.
        std::vector<std::string> calls;
        std::string lastIdent;
        // Blanks and comments leave this flag alone, so Tx ("a") still counts as a call of Tx.
        bool identJustBefore = false;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (skipSpaceAndComments()) continue;
            if (c == '#' && atLineStart()) {  // preprocessor lines hold no user text
                while (pos_ < s_.size() && s_[pos_] != '\n') pos_ += s_[pos_] == '\\' ? 2 : 1;
                continue;
            }
            if (c == '"') {
                SourceText t;
                t.file = file_;
                t.line = line_;
                t.function = calls.empty() ? std::string() : calls.back();
                while (pos_ < s_.size() && s_[pos_] == '"') {
                    t.text += decode(literalBody());
                    while (skipSpaceAndComments()) {
                    }
                }
                out.push_back(std::move(t));
                identJustBefore = false;
                continue;
            }
            // Skipping character constants keeps '"' from opening a string and '(' from counting
            // as a parenthesis.
            if (c == '\'') {
                ++pos_;
                while (pos_ < s_.size() && s_[pos_] != '\'') pos_ += s_[pos_] == '\\' ? 2 : 1;
                ++pos_;
                identJustBefore = false;
                continue;
            }
            if (identChar(c)) {
                const std::size_t start = pos_;
                while (pos_ < s_.size() && identChar(s_[pos_])) ++pos_;
                lastIdent = s_.substr(start, pos_ - start);
                // Keywords pass as names: in while (x == "a") the literal's function is while.
                identJustBefore = !std::isdigit(static_cast<unsigned char>(lastIdent[0]));
                continue;
            }
            if (c == '(') calls.push_back(identJustBefore ? lastIdent : std::string());
            if (c == ')' && !calls.empty()) calls.pop_back();
            identJustBefore = false;
            ++pos_;
        }
    }

private:
    bool atLineStart() const {
        std::size_t i = pos_;
        while (i > 0 && (s_[i - 1] == ' ' || s_[i - 1] == '\t')) --i;
        return i == 0 || s_[i - 1] == '\n';
    }

    // Consumes one newline, one blank or one comment and tells whether it did, so callers repeat
    // it. A line comment stops before its newline, which the next call counts in line_.
    bool skipSpaceAndComments() {
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
            return true;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos_;
            return true;
        }
        if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
            while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            return true;
        }
        if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
            const std::size_t end = s_.find("*/", pos_ + 2);
            const std::size_t stop = end == std::string::npos ? s_.size() : end + 2;
            for (std::size_t i = pos_; i < stop; ++i) line_ += s_[i] == '\n';
            pos_ = stop;
            return true;
        }
        return false;
    }

    // Expects pos_ on the opening quote and leaves it behind the closing one. Escapes stay
    // undecoded here; stepping over two characters at a backslash keeps \" from ending the
    // literal.
    std::string literalBody() {
        ++pos_;
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') pos_ += s_[pos_] == '\\' ? 2 : 1;
        const std::string body = s_.substr(start, pos_ - start);
        ++pos_;
        return body;
    }

    // Held by reference: the source text must outlive the Scanner.
    const std::string& s_;
    std::string file_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

bool hasLetter(const std::string& s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // The listed bytes are Ä, Ö, Ü, ä, ö and ü in Windows-1252, which isalpha does not accept
        // in the C locale.
        if (std::isalpha(u) || u == 0xC4 || u == 0xD6 || u == 0xDC || u == 0xE4 || u == 0xF6 || u == 0xFC) return true;
    }
    return false;
}

// Whether the translator looks the text up at all.
bool looksUp(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text.compare(first, 2, "//") == 0) return false;
    return hasLetter(text);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement is not searched again. from
    // must not be empty, or the loop would not end.
    for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
    return text;
}

}  // namespace

std::vector<SourceText> ProgramSourceTexts(const fs::path& root) {
    std::vector<SourceText> out;
    for (const char* folder : kProgramFolders) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            const std::string src = buffer.str();
            Scanner(src, fs::relative(e.path(), root).string()).run(out);
        }
    }
    return out;
}

std::set<std::string> TranslatedSourceTexts(const fs::path& root) {
    std::set<std::string> texts;
    for (const SourceText& t : ProgramSourceTexts(root)) {
        bool translating = false;
        // The innermost call decides: in Tx(name("a")) the literal belongs to name and is left
        // out.
        for (const char* f : kTranslating) translating = translating || t.function == f;
        if (translating && looksUp(t.text)) texts.insert(t.text);
    }
    return texts;
}

std::set<std::string> AllSourceTextKeys(const fs::path& root) {
    std::set<std::string> keys;
    for (const SourceText& t : ProgramSourceTexts(root))
        if (looksUp(t.text)) keys.insert(DictionaryKey(t.text));
    return keys;
}

std::string DictionaryKey(const std::string& text) {
    // "a\n\rb" becomes a:CRLF:b; without this first step the loop would make two breaks of the
    // pair.
    std::string s = replaceAll(text, "\n\r", "\r\n");
    std::string crlf;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            crlf += "\r\n";
            ++i;
        } else if (s[i] == '\r' || s[i] == '\n') {
            crlf += "\r\n";
        } else {
            crlf += s[i];
        }
    }
    return replaceAll(replaceAll(crlf, "\r\n", ":CRLF:"), "=", ":_EQUAL_:");
}

std::map<std::string, std::string> ReadDictionary(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::map<std::string, std::string> d;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        // Splitting at the first '=' works because keys write theirs as :_EQUAL_:, while a value
        // may hold more of them.
        if (eq != std::string::npos) d.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return d;
}

}  // namespace krbsw_test
