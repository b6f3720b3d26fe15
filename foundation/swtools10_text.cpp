// Texts, file names, paths and numbers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "clipboard.h"
#include "codepages.h"
#include "file_gate.h"
#include "file_names.h"
#include "safe_file.h"
#include "text_file.h"
#include "regional.h"
#include "swtools10.h"

namespace {

// Both slashes count, so a name written with backslashes is taken apart before PfadNormieren has
// seen it.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// 0-based index of the first occurrence of sub in text at or after from, outside double quotes when
// quoteAware; npos when there is none.
std::size_t FindOutsideQuotes(const std::string& text, const std::string& sub, std::size_t from, bool quoteAware) {
    std::size_t pos = text.find(sub, from);
    // InAnfuehrung wants a 1-based position, hence pos + 1, and counts quotes from the start of
    // text, not from "from". In "a;b";c with the quotes as written, the ";" at index 2 has one
    // quote before it and is skipped; the one at index 5 has two and is returned.
    while (quoteAware && pos != std::string::npos && InAnfuehrung(text, static_cast<int>(pos) + 1, '"')) {
        pos = text.find(sub, pos + 1);
    }
    return pos;
}

// Steps 1 to 3 of both splitters: the field with its delimiter taken from the front of text, or
// nothing (with one character dropped) when the field is empty.
bool CutField(std::string& text, char delimiter, bool quoteAware, std::string& field) {
    const std::size_t end = FindOutsideQuotes(text, std::string(1, delimiter), 0, quoteAware);
    // The delimiter stays on the field, so the erase below removes both from text at once. Without
    // a delimiter the whole rest is the last field.
    field = end == std::string::npos ? text : text.substr(0, end + 1);
    // Dropping the lone delimiter is what lets a caller's loop get past an empty field: ";b" gives
    // nothing and leaves "b". An empty text stays empty.
    if (field.empty() || (field.size() == 1 && field[0] == delimiter)) {
        if (!text.empty()) text.erase(0, 1);
        field.clear();
        return false;
    }
    text.erase(0, field.size());
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Field splitters

std::string FeldAbtrennen(std::string& text, char delimiter, bool quoteAware) {
    std::string field;
    if (!CutField(text, delimiter, quoteAware, field)) return {};
    // The order matters: the closing quote is the last character only once the delimiter behind it
    // is gone. With quoteAware and ";", the field "a;b"; loses its opening quote, then the ";",
    // then the closing quote, and gives a;b. Trimming comes last, so a quote behind a leading
    // blank is kept, while blanks just inside the quotes go.
    if (!field.empty() && field.front() == '"') field.erase(0, 1);
    if (field.find(delimiter) != std::string::npos) field.pop_back();
    if (!field.empty() && field.back() == '"') field.pop_back();
    return Trimmen(field);
}

// Unlike FeldAbtrennen this keeps the quotes of a field, and a field of exactly one blank
// survives.
std::string FeldAbtrennenMitLeerzeichen(std::string& text, char delimiter, bool quoteAware) {
    std::string field;
    if (!CutField(text, delimiter, quoteAware, field)) return {};
    if (field.find(delimiter) != std::string::npos) field.pop_back();
    // Trimmen would turn the single blank into an empty text, and the caller could not tell it
    // from an empty field. Two or more blanks still become empty.
    if (field == " ") return field;
    return Trimmen(field);
}

// start is 1-based, and values below 1 count as 1. The value runs from behind the key to the
// nearest end key, or to the end of text when none follows.
std::string WertNachSchluessel(const std::string& text, int start, const std::string& key, bool stripQuotes,
                               bool quoteAware, const std::string& endKeys) {
    if (start < 1) start = 1;
    if (static_cast<std::size_t>(start) >= text.size()) return {};
    std::string rest = text.substr(static_cast<std::size_t>(start) - 1);

    if (!key.empty()) {
        // Quotes are counted from start, not from the beginning of text, so with quoteAware start
        // must not lie inside a quoted part.
        const std::size_t keyPos = FindOutsideQuotes(rest, key, 0, quoteAware);
        if (keyPos == std::string::npos) return KeyNotFoundText;
        rest.erase(0, keyPos + key.size());
    }

    // npos is the largest size_t, so std::min takes the first end key found and ignores those that
    // are missing. The nearest end key in the text wins, whatever its place in endKeys.
    std::size_t end = std::string::npos;
    std::size_t from = 0;
    // The "<=" lets the last part through as well; from then becomes endKeys.size() + 1 and ends
    // the loop. Empty parts are skipped because an empty text would be found at once and cut the
    // value to nothing.
    while (from <= endKeys.size()) {
        std::size_t sep = endKeys.find(EndKeySeparator, from);
        if (sep == std::string::npos) sep = endKeys.size();
        const std::string endKey = endKeys.substr(from, sep - from);
        if (!endKey.empty()) end = std::min(end, FindOutsideQuotes(rest, endKey, 0, quoteAware));
        from = sep + 1;
    }
    if (end != std::string::npos) rest.erase(end);

    rest = Trimmen(rest);
    // Blanks outside the quotes are gone by now, those inside stay: the quoted text " a " keeps
    // its two blanks.
    if (stripQuotes) rest = AnfuehrungEntfernen(rest, '"');
    return rest;
}

// ---------------------------------------------------------------------------------------------------
// Search

int PositionAb(int start, const std::string& sub, const std::string& text) {
    // Positions are 1-based and 0 means not found: searching "ab" in "abab" from 2 gives 3.
    if (start < 1 || sub.empty() || static_cast<std::size_t>(start) > text.size()) return 0;
    const std::size_t pos = text.find(sub, static_cast<std::size_t>(start) - 1);
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

// Only the first n characters are searched, 0 meaning all of them, and a match must lie wholly
// within them. For "ab" in "abab", n = 3 searches "aba" and gives 1, while n = 0 gives 3.
int LetztePosition(int n, const std::string& sub, const std::string& text) {
    if (sub.empty() || n < 0) return 0;
    const std::string head = (n == 0 || static_cast<std::size_t>(n) >= text.size()) ? text : text.substr(0, n);
    const std::size_t pos = head.rfind(sub);
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

// The character at position is counted too, so an opening quote is inside and its closing quote is
// outside. A position beyond the text is outside.
bool InAnfuehrung(const std::string& text, int position, char quote) {
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) return false;
    const auto count = std::count(text.begin(), text.begin() + position, quote);
    return count % 2 == 1;
}

// The search goes on behind each match, so matches do not overlap: "aa" occurs twice in "aaaa". An
// empty sub would never move on, hence the early return.
int VorkommenZaehlen(const std::string& sub, const std::string& text) {
    if (sub.empty()) return 0;
    int count = 0;
    for (std::size_t pos = text.find(sub); pos != std::string::npos; pos = text.find(sub, pos + sub.size())) ++count;
    return count;
}

// Takes the first run of digits, negative when a "-" stands directly before it: "Ab-12x3" gives
// -12. No digits and a number out of range both give 0, so a caller cannot tell them from a
// written zero.
int32_t ZahlAusText(const std::string& text) {
    const auto first = std::find_if(text.begin(), text.end(), IstZiffer);
    if (first == text.end()) return 0;
    const auto last = std::find_if_not(first, text.end(), IstZiffer);
    const bool negative = first != text.begin() && *(first - 1) == '-';
    int64_t value = 0;
    for (auto it = first; it != last; ++it) {
        value = value * 10 + (*it - '0');
        // Stopping here keeps value from overflowing on long digit runs. 2147483648 itself must
        // pass, because with a minus it is INT32_MIN; without one the range check below turns it
        // into 0.
        if (value > 2147483648LL) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------------------------------
// Text shaping

std::string Trimmen(const std::string& text) {
    // Without the cast, characters from 0x80 up would be negative where char is signed and be
    // trimmed like blanks, umlauts among them. Control characters such as line breaks and tabs are
    // trimmed as well.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // In a text of blanks only, first is the end and last the beginning, so the comparison also
    // catches that case.
    return first < last ? std::string(first, last) : std::string();
}

// Takes at most one quote from each side, and each side on its own, so an unpaired quote goes too.
// Blanks inside the quotes are not trimmed.
std::string AnfuehrungEntfernen(const std::string& text, char quote) {
    std::string result = Trimmen(text);
    if (!result.empty() && result.front() == quote) result.erase(0, 1);
    if (!result.empty() && result.back() == quote) result.pop_back();
    return result;
}

// The result has exactly length characters, a longer text losing its end. The cut comes first, so
// n - result.size() cannot wrap below zero.
std::string TextRechtsAuffuellen(const std::string& text, char fill, int length) {
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::string result = text.substr(0, n);
    result.append(n - result.size(), fill);
    return result;
}

// A text that is too long keeps its front here as well: "12" with '0' and 4 gives "0012", but
// "12345" with 3 gives "123".
std::string TextLinksAuffuellen(const std::string& text, char fill, int length) {
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::string result = text;
    if (result.size() < n) result.insert(0, n - result.size(), fill);
    return result.substr(0, n);
}

// Each pass replaces the last blank that still fits on the current line. With width 4, "aaa bbb
// ccc" breaks at index 3, then at index 8 of the lengthened text, and then the remaining 13
// characters are fewer than 4 + 9 + 1. A negative width leaves the text as it is.
std::string TextUmbrechen(const std::string& text, int width) {
    std::string result = text;
    if (width < 0) return result;
    std::size_t previous = 0;  // position (1-based) of the previous break, 0 at the start
    const std::size_t n = static_cast<std::size_t>(width);
    for (;;) {
        if (result.size() < n + previous + 1) break;
        const std::size_t blank = result.rfind(' ', n + previous);  // among the first n + p + 1
        // A word longer than the line has no blank after the previous break. Wrapping then ends
        // for the whole text, even if blanks follow later.
        if (blank == std::string::npos || blank + 1 < previous) break;
        result.replace(blank, 1, "\n\r");
        previous = blank + 1;
    }
    return result;
}

std::string Grossbuchstaben(const std::string& text) {
    std::string result = text;
    GrossbuchstabenSetzen(result);
    return result;
}

void GrossbuchstabenSetzen(std::string& text) {
    for (char& c : text) c = Grossbuchstabe(c);
}

// Works on single Windows-1252 bytes: besides a to z only the three umlauts change, other accented
// letters and the sharp s stay. One byte always gives one byte, so a text keeps its length.
char Grossbuchstabe(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (c == '\xE4') return '\xC4';
    if (c == '\xF6') return '\xD6';
    if (c == '\xFC') return '\xDC';
    return c;
}

std::string OemNachAnsi(const std::string& text) { return platform::Cp850ToWindows1252(text); }

std::string AnsiNachOem(const std::string& text) { return platform::Windows1252ToCp850(text); }

bool TextInZwischenablage(const std::string& text) { return platform::SetClipboardText(text); }

// ---------------------------------------------------------------------------------------------------
// File names and paths

namespace {

// base() of the reverse iterator points just behind the separator found. Without a separator it is
// the beginning, so the whole path is the name; a path that ends in a separator gives an empty
// name.
std::string FileNamePart(const std::string& path) {
    const auto sep = std::find_if(path.rbegin(), path.rend(), IsSeparator);
    return std::string(sep.base(), path.end());
}

// Among the characters left out are both slashes, the colon, the quote and the wild cards "*" and
// "?", so a path or a search mask does not pass. Callers must cast to unsigned char, or the umlaut
// codes would not match.
bool InFileNameSet(unsigned char c) {
    switch (c) {
    case 8: case ' ': case '!': case ';': case '=': case ']': case '_': case '}': case '~':
    case 0xC4: case 0xD6: case 0xDC: case 0xDF: case 0xE4: case 0xF6: case 0xFC:
        return true;
    default:
        return (c >= '#' && c <= ')') || (c >= '+' && c <= '.') || (c >= '0' && c <= '9') ||
               (c >= '@' && c <= '[') || (c >= 'a' && c <= '{');
    }
}

constexpr std::size_t MaxFileNameLength = 80;

bool MatchesMask(const char* mask, const char* name) {
    // Only A to Z are folded, so umlauts in a mask must match in case.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    // Iterative wild-card match with one back-tracking point for the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (*mask == '?' || (*mask && lower(*mask) == lower(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            // On a mismatch the last "*" takes in one more character and the match restarts behind
            // it. For "*.txt" and "a.b.txt" the first dot fails at "b", and the "*" grows until it
            // covers "a.b". Earlier stars need no second try, as their shortest match leaves the
            // most text for the rest.
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    // The name is used up, so what remains of the mask may only have been stars. A dot in the mask
    // is an ordinary character: "*.*" does not match a name without one.
    return *mask == '\0';
}

}  // namespace

std::string PfadNormieren(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// Only the last ending goes: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name. Dots in
// folder names do no harm, since the folder is cut off first.
std::string DateinameOhneEndung(const std::string& path) {
    std::string name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Upper and lower case must match here, unlike in FileNameWithoutSuffixIgnoringCase. A name that
// is nothing but the suffix becomes empty.
std::string DateinameOhneSuffix(const std::string& path, const std::string& suffix) {
    std::string name = FileNamePart(path);
    if (!suffix.empty() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
    return name;
}

std::string FileNameWithoutSuffixIgnoringCase(const std::string& path, const std::string& suffix) {
    std::string name = FileNamePart(path);
    if (!suffix.empty() && name.size() >= suffix.size() &&
        Grossbuchstaben(name.substr(name.size() - suffix.size())) == Grossbuchstaben(suffix)) {
        name.erase(name.size() - suffix.size());
    }
    return name;
}

std::string PfadMitTrenner(const std::string& path) {
    // An empty path must stay empty, since a lone "/" would turn it into the root folder.
    if (path.empty()) return path;
    if (IsSeparator(path.back())) return PfadNormieren(path.substr(0, path.size() - 1)) + "/";
    return PfadNormieren(path) + "/";
}

std::string PfadOhneTrenner(const std::string& path) {
    // The size check protects the root: taking the separator from "/" would leave an empty path.
    if (path.size() > 1 && IsSeparator(path.back())) return PfadNormieren(path.substr(0, path.size() - 1));
    return PfadNormieren(path) == "/" ? "/" : PfadNormieren(path);
}

std::string SystemverzeichnisLesen() { return "/usr/bin/"; }

std::string TempverzeichnisLesen() {
    // A folder the program cannot name is of no use to it.
    const std::optional<platform::SystemName> tmp = platform::EnvironmentName("TMPDIR");
    // An unset TMPDIR and one the program cannot name both end up at /tmp.
    const std::optional<std::string> ordner = tmp ? platform::NameFromNative(*tmp) : std::nullopt;
    return PfadMitTrenner(ordner.value_or("/tmp"));
}

// Folders are dropped from the front until the rest is shorter than maximum - 5, which leaves room
// for the "../". With maximum 15, "/home/user/a.txt" loses "/", "home/" and "user/" and becomes
// "../a.txt". A path that needs no shortening comes back as given, backslashes included.
std::string PfadKuerzen(const std::string& path, int maximum) {
    const std::string normal = PfadNormieren(path);
    if (maximum < 0 || normal.size() <= static_cast<std::size_t>(maximum) ||
        normal.find('/') == std::string::npos) {
        return path;
    }
    // ":" names no drive in a Linux path, so there is no drive part to keep in front.
    std::string rest = normal;
    std::string removed;
    // The comparison is signed because maximum - 5 can be negative; the loop then runs until rest
    // is empty.
    while (!rest.empty() && static_cast<long>(rest.size()) >= static_cast<long>(maximum) - 5) {
        const std::size_t sep = rest.find('/');
        if (sep == std::string::npos) {
            removed = rest;
            rest.clear();
        } else {
            removed = rest.substr(0, sep + 1);
            rest.erase(0, sep + 1);
        }
    }
    if (!rest.empty()) return "../" + rest;
    // Nothing short enough was left, so removed holds the last part of the path, normally the file
    // name. It is shown from its start, with ".." marking a cut.
    const std::size_t m = static_cast<std::size_t>(maximum);
    if (removed.size() > m) return removed.substr(0, m) + "..";
    return removed;
}

// Expects a bare name without a folder. An empty name passes, so a caller that needs a name must
// check for that itself.
bool DateinameGueltig(const std::string& name) {
    if (name.size() > MaxFileNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return InFileNameSet(static_cast<unsigned char>(c)); });
}

// "_" belongs to the permitted set and the length is cut to the limit, so the result passes
// DateinameGueltig. Different names can become the same one: "a:b" and "a?b" both give "a_b".
std::string DateinameBereinigen(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (!InFileNameSet(static_cast<unsigned char>(c))) c = '_';
    }
    if (result.size() > MaxFileNameLength) result.resize(MaxFileNameLength);
    return result;
}

// Returns the number of usable names only. A folder that cannot be listed gives 0 and empty lists,
// just like one without a match.
int DateienSuchen(const std::string& folder, const std::string& mask, Tstringarray& names,
                  Tstringarray* unbrauchbar) {
    names.clear();
    if (unbrauchbar) unbrauchbar->clear();
    const std::string dirPath = folder.empty() ? "." : PfadNormieren(folder);
    const platform::SystemName nativeFolder = platform::NativeName(dirPath);
    std::vector<platform::SystemName> eintraege;
    if (platform::ListFolder(dirPath, eintraege) != 0) return 0;
    const std::string normalMask = mask.empty() ? "*" : mask;
    for (const platform::SystemName& native : eintraege) {
        const std::optional<std::string> held = platform::NameFromNative(native);
        // A name the program cannot hold is matched by its display form, so that the mask also
        // applies to the entries of unbrauchbar.
        const std::string name = held ? *held : platform::ShownNativeName(native);
        if (!MatchesMask(normalMask.c_str(), name.c_str())) continue;
        struct stat st {};
        // The status is asked for with the system's own name, since the display form need not name
        // the file. Folders and entries without a readable status are left out of both lists.
        if (!platform::FileStatus(nativeFolder / native, st) || S_ISDIR(st.st_mode))
            continue;
        if (!held) {
            if (unbrauchbar) unbrauchbar->push_back(name);
            continue;
        }
        names.push_back(name);
    }
    return static_cast<int>(names.size());
}

bool DateiKopieren(const std::string& source, const std::string& target) {
    const std::string from = PfadNormieren(source);
    const std::string to = PfadNormieren(target);
    int in = -1;
    if (platform::OpenToRead(from, in) != 0) return false;
    struct stat st {};
    const bool gelesen = ::fstat(in, &st) == 0;
    ::close(in);
    if (!gelesen) return false;
    // The target is the source itself (the same name, a link to it, or another name of it): there is
    // nothing to copy.
    struct stat ziel {};
    // Inode numbers are unique only within one device, so both must agree. A target that does not
    // exist yet has no status, and the copy goes on.
    if (platform::StatusOf(to, ziel) == 0 && ziel.st_dev == st.st_dev && ziel.st_ino == st.st_ino) return true;
    // Files the program copies are configurations: read within their bound, saved as every file is.
    std::string inhalt;
    // The whole content is in memory before the target is touched, so a failed read leaves the
    // target as it was.
    if (platform::ReadFileBytes(from, inhalt, platform::kConfigurationFileLimit) != 0) return false;
    return platform::WriteFileSafely(to, inhalt) == 0;
}

// ---------------------------------------------------------------------------------------------------
// Numbers

std::string VersionText(int n) {
    std::string digits = std::to_string(n);
    // Padding to three digits guarantees one before the point: 5 becomes "005" and "0.05", 42
    // becomes "0.42", and 123 needs no padding for "1.23".
    if (n >= 0 && n < 10) digits.insert(0, 2, '0');
    else if (n >= 10 && n < 100) digits.insert(0, 1, '0');
    if (digits.size() < 2) return digits;
    const std::size_t split = digits.size() - 2;
    return digits.substr(0, split) + '.' + digits.substr(split);
}

// value is written only on success, so a caller's preset survives a text that is no number. Comma
// and point both serve as decimal separator and there is no grouping: "1.234,5" is refused.
bool ZahlLesen(std::string_view text, double& value) {
    std::string t = Trimmen(std::string(text));
    if (t.empty()) return false;
    std::replace(t.begin(), t.end(), ',', '.');
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // from_chars does not accept a leading "+", so it is skipped here. The next line then refuses
    // a "+" alone and a second sign, as in "+-5".
    if (*begin == '+') ++begin;
    if (begin == end || (*begin == '-' && begin != t.data())) return false;
    // A number may end in its separator ("12."), as written texts are shortened.
    double result = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, result, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return false;
    // from_chars also reads words such as "inf" and "nan", which do not count as numbers here.
    if (!std::isfinite(result)) return false;
    value = result;
    return true;
}

// digits is the width aimed for, separator included, and tolerance is how far the text may lie
// from the rounded value. tolerance must not be negative: only then does the "0" case catch a zero
// before its logarithm is taken.
std::string GleitkommaText(double value, int digits, double tolerance) {
    if (!std::isfinite(value)) return Format("%g", value);
    int allowed = 0;
    // The tolerance limits the decimals: 0.001 allows 3, while 1 or more, and also 0, allow none.
    if (tolerance > 0) allowed = std::max(0, static_cast<int>(std::lround(-std::log10(tolerance))));
    if (std::fabs(value) <= tolerance) return "0";

    int integerDigits = static_cast<int>(std::trunc(std::log10(std::fabs(value)))) + 1;
    int decimals = 0;
    int width = digits;
    if (integerDigits > 0) {
        // One place goes to the separator: 123.456 with 8 digits has 3 before it, which leaves 4
        // decimals, and a tolerance of 0.001 then cuts these to 3.
        decimals = digits - integerDigits - 1;
    } else {
        // Leading zeros behind the separator are made up for with more decimals: 0.005 gives
        // integerDigits -1 and so digits + 1 decimals, before the tolerance limits them.
        decimals = -integerDigits + digits;
        integerDigits = 1;
    }
    if (decimals < 0) {
        width = integerDigits + 1;
        decimals = 0;
    }
    decimals = std::min(decimals, allowed);

    std::string text;
    // The integer part alone is wider than digits, so the exponent form is used: 123456 with 4
    // digits gives "1.235E+05".
    if (digits < integerDigits) {
        text = Format("%.*E", std::max(digits - 1, 0), value);
    } else {
        text = Format("%*.*f", width, decimals, value);
    }

    double reference = 0;
    if (!ZahlLesen(text, reference)) reference = 0;
    std::string exponent;
    const std::size_t e = text.find('E');
    if (e != std::string::npos) {
        // The exponent is set aside and put back at the end, so the shortening cannot cut into it.
        exponent = text.substr(e);
        text.erase(e);
    }
    // Characters are dropped from the end while the number stays within tolerance of reference.
    // With 0.001, "12.000" shrinks through "12." to "12" and stops because "1" is too far off.
    // That needs ZahlLesen to accept "12.", or the loop would end at "12.0".
    while (!text.empty()) {
        const std::string shorter = text.substr(0, text.size() - 1);
        double number = 0;
        if (!ZahlLesen(shorter, number) || std::fabs(number - reference) > tolerance) break;
        text = shorter;
    }
    return Trimmen(text + exponent);
}

int64_t Int40Lesen(const uint8_t bytes[5]) {
    uint64_t value = 0;
    for (int i = 0; i < 5; ++i) value = (value << 8) | bytes[i];
    // The first byte is the highest, so bit 39 is the sign. Setting bits 40 to 63 extends it: FF
    // FF FF FF FE becomes -2.
    if (value & (uint64_t{1} << 39)) value |= ~((uint64_t{1} << 40) - 1);
    return static_cast<int64_t>(value);
}

// ---------------------------------------------------------------------------------------------------
// Password scrambling

bool TextXor(const std::string& text, std::string& result, const std::string& key) {
    // The key is not repeated, so it must be at least as long as the text; otherwise result stays
    // untouched. The characters are appended to result without clearing it, and result must not be
    // the same string as text, which would grow as it is read. A second pass with the same key
    // gives the text back.
    if (key.size() < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) result.push_back(static_cast<char>(text[i] ^ key[i]));
    return true;
}
