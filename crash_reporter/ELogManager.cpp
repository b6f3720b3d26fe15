/*
 * Builds the numbered sections of a report as text, and keeps a file of such reports that can be
 * searched, cut into parts and exported as XML. TLogItem collects groups and lines, which
 * LayoutText aligns at the end. TLogFile reads the file once, in its constructor and under a lock,
 * then works on Reports in memory until WriteBack. The text getters find their part by borders,
 * titles and blank lines, so the layout written and the layout searched for must change together.
 * ReportXml rebuilds the structure from those parts.
 */
#include "ELogManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "EBase64.h"
#include "ECore.h"
#include "EEncrypt.h"
#include "ELang.h"
#include "EXMLBuilder.h"
#include "file_names.h"
#include "report_layout.h"
#include "safe_file.h"
#include "text_file.h"

namespace crash_reporter {

// The deadline is tested after a failed attempt, so with 0 the constructor still tries once before
// it throws.
int TLogFile::LockTimeoutMilliseconds = 5000;

namespace {

const std::string kCrLf = "\r\n";
const std::string kReportEnd = "\r\n\r\n\r\n";
// The three breaks of kReportEnd and the one that WriteBack puts between two reports make these
// four, by which load tells where a report stops. All three places must agree.
const std::string kReportGap = "\r\n\r\n\r\n\r\n";

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (;;) {
        const auto at = text.find(kCrLf, pos);
        if (at == std::string::npos) {
            lines.push_back(text.substr(pos));
            return lines;
        }
        lines.push_back(text.substr(pos, at - pos));
        pos = at + 2;
    }
}

// Breaks of any kind (CR LF, LF, CR) as separate lines.
std::vector<std::string> splitAnyBreaks(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// Takes the lines from "from" up to but not including "to". A "to" beyond the end is cut to the
// number of lines, so callers may pass an index plus one unchecked.
std::string joinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < lines.size(); ++i) {
        if (i > from) text += kCrLf;
        text += lines[i];
    }
    return text;
}

std::string rightTrim(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return text;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The escaped lines of a field value (without the indentation of the later lines). Only values
// with line breaks are escaped.
std::vector<std::string> escapedValueLines(const std::string& value) {
    std::vector<std::string> lines = splitAnyBreaks(value);
    if (lines.size() == 1) return lines;
    for (std::string& line : lines) {
        // LayoutText takes ": " as the mark of a field's first line and an empty line as the end
        // of a block, so neither may stand in a value of several lines. The lines "a: b", "" and
        // "c" become "a:_b", "." and "c".
        line = ReplaceAll(line, ": ", ":_");
        if (Trim(line).empty()) line = ".";
    }
    return lines;
}

// The index of the first border marker at or after from: a line ending in "-" directly followed
// by a line beginning with "|"; lines.size() when none.
std::size_t findBorder(const std::vector<std::string>& lines, std::size_t from) {
    for (std::size_t i = from; i + 1 < lines.size(); ++i)
        if (!lines[i].empty() && lines[i].back() == '-' && startsWith(lines[i + 1], "|")) return i;
    return lines.size();
}

// The bottom border of the table that starts at border: the first "-" line after it followed by
// a blank line (or the end).
std::size_t findTableEnd(const std::vector<std::string>& lines, std::size_t border) {
    for (std::size_t i = border + 1; i < lines.size(); ++i)
        if (startsWith(lines[i], "-") && (i + 1 >= lines.size() || lines[i + 1].empty())) return i;
    // Without such a border the table is taken to reach the last line. splitLines gives at least
    // one line, so the index does not drop below 0.
    return lines.size() - 1;
}

// Position of the value of a field in a report, npos when absent.
std::size_t valueStart(const std::string& report, const std::string& id) {
    // The blank at the end keeps id "1.1" from matching "1.10"; the break and two blanks in front
    // tie the match to the start of a line.
    const std::string key = "\r\n  " + id + " ";
    const auto at = report.find(key);
    if (at == std::string::npos) return std::string::npos;
    // Searching from at + 2 steps over the break that the key itself begins with. A ": " beyond
    // this line end belongs to some later line, so the field then counts as absent.
    const auto lineEnd = report.find(kCrLf, at + 2);
    const auto colon = report.find(": ", at + key.size());
    if (colon == std::string::npos || (lineEnd != std::string::npos && colon > lineEnd)) return std::string::npos;
    return colon + 2;
}

// The end of the value that starts at start: its first line and the continuation lines after it.
// A continuation line does not begin with two blanks, or has a blank as its fourth character.
std::size_t valueEnd(const std::string& report, std::size_t start) {
    std::size_t end = report.find(kCrLf, start);
    while (end != std::string::npos) {
        const std::size_t next = end + 2;
        const auto nextEnd = report.find(kCrLf, next);
        const std::string line = report.substr(next, (nextEnd == std::string::npos ? report.size() : nextEnd) - next);
        if (line.empty()) break;
        // A field line such as "  1.1 Label" has a dot as its fourth character, or a digit from
        // group 10 on. A later value line was moved by LayoutText to the value column, so it has a
        // blank there.
        const bool continuation = !startsWith(line, "  ") || (line.size() > 3 && line[3] == ' ');
        if (!continuation) break;
        end = nextEnd;
    }
    return end == std::string::npos ? report.size() : end;
}

// Takes off the indentation first and the marks of escapedValueLines after it, since a "." is
// recognised only when it stands alone on its line. The first line needs no stripping because
// callers cut it right behind the colon.
std::string unescapeValue(const std::string& raw) {
    std::vector<std::string> lines = splitLines(raw);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) lines[i].erase(0, lines[i].find_first_not_of(' ') == std::string::npos ? lines[i].size()
                                                                                        : lines[i].find_first_not_of(' '));
        if (lines.size() > 1 && lines[i] == ".") lines[i].clear();
    }
    return Trim(ReplaceAll(joinLines(lines, 0, lines.size()), ":_", ": "));
}

// Cells of a table row "|a|b|c|", trimmed.
std::vector<std::string> rowCells(const std::string& row) {
    std::vector<std::string> cells;
    // The row must begin with "|", which both callers in ReportXml test first. The closing bar is
    // dropped before the split, so "|a|b|" gives two cells and not a third, empty one. At least
    // one cell comes back, which makes cells[0] readable.
    std::string body = row.substr(1);
    if (!body.empty() && body.back() == '|') body.pop_back();
    std::size_t pos = 0;
    for (;;) {
        const auto at = body.find('|', pos);
        cells.push_back(Trim(body.substr(pos, at == std::string::npos ? std::string::npos : at - pos)));
        if (at == std::string::npos) break;
        pos = at + 1;
    }
    return cells;
}

std::string field(const std::string& line, int column, int width) {
    // substr throws for a start beyond the end, so a line too short for the column gives an empty
    // field. A line that ends within the width gives what is there.
    if (column >= static_cast<int>(line.size())) return std::string();
    return line.substr(static_cast<std::size_t>(column), static_cast<std::size_t>(width));
}

// Indents every line of xml but the first and the last by two blanks.
std::string indentInner(const std::string& xml) {
    std::vector<std::string> lines = splitLines(xml);
    // Left in place, an empty last line would count as the last one, and the closing tag would be
    // indented like the content.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && i + 1 < lines.size()) out += "  ";
        out += lines[i];
        if (i + 1 < lines.size()) out += kCrLf;
    }
    return out;
}

// An empty string passes too, so a decoded row with an empty class name can still be accepted.
bool plainName(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '.';
    });
}

// Decrypts in place with the key that SetTeaKey set, so the caller has to set it first; ReportXml
// does so before its loop over the rows.
std::string decodeProtected(const std::string& text) {
    std::string data = Base64Decode(text);
    TeaDecrypt(reinterpret_cast<const uint8_t*>(data.data()), reinterpret_cast<uint8_t*>(data.data()), data.size());
    return data;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TLogItem
// ---------------------------------------------------------------------------------------------

TLogItem::TLogItem(int firstGroupNumber) : GroupNumber(firstGroupNumber), FirstGroupNumber(firstGroupNumber) {}

// The number rises before use, so a log item made with 0 starts at group 1. The single "-" only
// holds the place of the underline, whose length LayoutText knows after aligning the lines.
void TLogItem::AddGroup(const std::string& title) {
    ++GroupNumber;
    LineNumber = 0;
    if (!SectionText.empty()) SectionText += "\r\n\r\n";
    SectionText += title + ":\r\n-";
}

void TLogItem::AddLine(const std::string& label, const std::string& value, bool shown) {
    // Counted before the test, so a hidden line still uses up its number and the others keep
    // theirs: with the second line hidden, group 1 shows 1.1 and 1.3.
    ++LineNumber;
    if (!shown) return;
    std::string text;
    const std::vector<std::string> lines = escapedValueLines(value);
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n " : "") + lines[i];
    SectionText += "\r\n  " + std::to_string(GroupNumber) + "." + std::to_string(LineNumber) + " " + label + ": " + text;
}

std::string TLogItem::LayoutText() const {
    std::vector<std::string> lines = splitLines(SectionText);
    std::vector<std::vector<std::string>> blocks;
    std::vector<std::string> block;
    // This extra empty line closes the last block; without it the loop would end with that block
    // still uncollected.
    lines.emplace_back();
    for (const std::string& line : lines) {
        if (!line.empty()) {
            block.push_back(line);
            continue;
        }
        if (block.size() > 2) blocks.push_back(block);   // title, underline and at least one line
        block.clear();
    }
    std::string out;
    for (std::vector<std::string>& b : blocks) {
        // The rightmost first ": " sets the column for the block. With "  1.1 A: x" and "  1.2
        // Long: y" the colons stand at 7 and 10, so the first line gets 3 blanks and both values
        // start at 12. A later value line gets 11 blanks besides the one from AddLine, which also
        // puts it at 12.
        std::size_t column = 0;
        for (std::size_t i = 2; i < b.size(); ++i) {
            const auto at = b[i].find(": ");
            if (at != std::string::npos) column = std::max(column, at);
        }
        for (std::size_t i = 2; i < b.size(); ++i) {
            const auto at = b[i].find(": ");
            if (at != std::string::npos) b[i].insert(at, column - at, ' ');
            else b[i].insert(0, column + 1, ' ');
        }
        // Measured after the padding, which changes the lengths. The line at index 1 is left out
        // because it is the underline about to be replaced.
        std::size_t longest = 0;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (i != 1) longest = std::max(longest, b[i].size());
        b[1] = std::string(longest, '-');
        if (!out.empty()) out += kCrLf;
        for (const std::string& line : b) out += line + kCrLf;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TLogFile
// ---------------------------------------------------------------------------------------------

TLogFile::TLogFile(const std::string& fileName, bool readOnly) : FileName(ToSlashes(fileName)) {
    ResolveAccessiblePath(FileName, true, readOnly);
    const std::string lockName = FileName + ".lock";
    // Its folder reached and the lock opened (or made) as a save reaches and makes a file: no link of
    // another user followed, no link put there meanwhile.
    const int opened = readOnly ? platform::OpenToRead(lockName, lockFd_) : platform::OpenToCreate(lockName, O_RDWR, 0666, lockFd_);
    // Only a writer is stopped when the lock file cannot be opened; a reader goes on to load
    // without the lock. The two special platform codes get their own wording, and any other code
    // is passed to strerror as an errno value.
    if (opened != 0 && !readOnly) {
        const std::string why = opened == platform::kForeignLink
                                    ? "the link \"" + SystemToAnsi(platform::LastForeignLink().link) +
                                          "\" belongs to another user (" + std::to_string(platform::LastForeignLink().owner) + ")"
                                    : opened == platform::kNotRegularFile ? std::string("it is no regular file")
                                                                           : SystemToAnsi(std::strerror(opened));
        throw ELogFileError("Cannot open the lock of the log file \"" + lockName + "\": " + why);
    }
    if (lockFd_ >= 0) {
        // A reader asks for a shared lock and a writer for an exclusive one, without blocking,
        // every 10 ms until the deadline. A lock held elsewhere and an interrupted call lead to
        // another attempt; any other error ends the wait at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockTimeoutMilliseconds);
        while (::flock(lockFd_, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(lockFd_);
                lockFd_ = -1;
                throw ELogFileError("The log file \"" + FileName + "\" is locked by another process");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A destructor does not run for an object whose constructor throws, so the descriptor, and the
    // lock with it, has to be given back here.
    try {
        load();
    } catch (...) {
        if (lockFd_ >= 0) ::close(lockFd_);
        throw;
    }
    // A reader needs the file no longer once Reports is filled. A writer holds the lock until its
    // destructor, so another TLogFile cannot take it between load and WriteBack. The -1 keeps the
    // destructor from closing a number that may be in use again by then.
    if (readOnly && lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

TLogFile::~TLogFile() {
    if (lockFd_ >= 0) ::close(lockFd_);   // releases the lock
}

void TLogFile::load() {
    Reports.clear();
    std::string raw;
    if (const int err = platform::ReadFileBytes(FileName, raw, kReportFileLimit); err != 0) {
        // A missing file is an empty log and no error, so the first report can be added before the
        // file exists.
        if (err == ENOENT) return;
        throw ELogFileError("Cannot read the log file \"" + FileName + "\": " +
                            SystemToAnsi(std::strerror(err)));
    }
    if (raw.size() <= 5) return;

    // Every line break as CR LF.
    std::string text;
    text.reserve(raw.size() + raw.size() / 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' || raw[i] == '\n') {
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            text += kCrLf;
        } else {
            text += raw[i];
        }
    }
    if (text.size() < kReportEnd.size() || text.compare(text.size() - kReportEnd.size(), kReportEnd.size(), kReportEnd) != 0)
        text += kReportEnd;

    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto gap = text.find(kReportGap, pos);
        const std::size_t end = gap == std::string::npos ? text.size() : gap;
        // A report ends with exactly its three line breaks, however many the file had behind it.
        std::string report = text.substr(pos, end - pos);
        while (report.size() >= 2 && report.compare(report.size() - 2, 2, kCrLf) == 0) report.resize(report.size() - 2);
        report += kReportEnd;
        pos = gap == std::string::npos ? text.size() : gap + kReportGap.size();
        // Skip further empty lines between reports.
        while (text.compare(pos, 2, kCrLf) == 0) pos += 2;
        // A part without a table border is not taken as a report. It is missing from Reports, and
        // so also from what a later WriteBack writes.
        if (report.find("-\r\n|") != std::string::npos) Reports.push_back(std::move(report));
    }
}

void TLogFile::AddReport(const std::string& text, int most) {
    // Leaves room for the new report and drops the oldest, which stand at the front. With most = 3
    // and five reports, keep is 2, three are erased and the new one makes three. A most of 0 or
    // less counts as 1.
    const std::size_t keep = static_cast<std::size_t>(std::max(most, 1)) - 1;
    if (Reports.size() > keep) Reports.erase(Reports.begin(), Reports.begin() + static_cast<long>(Reports.size() - keep));
    Reports.push_back(text + kReportEnd);
}

// Writes the whole file anew from Reports; AddReport alone changes nothing on disk. The break goes
// between reports only, as each one already ends with its own three.
void TLogFile::WriteBack() {
    std::string content;
    for (std::size_t i = 0; i < Reports.size(); ++i) {
        if (i) content += kCrLf;
        content += Reports[i];
    }
    if (const int err = platform::WriteFileSafely(FileName, content))
        throw ELogFileError("Cannot write the log file \"" + FileName + "\": " +
                            SystemToAnsi(std::strerror(err)));
}

std::string TLogFile::AllReportsText() const {
    std::string text;
    for (const std::string& r : Reports) text += r + kCrLf;
    return text;
}

// Gives null for an index out of range, which the getters below turn into an empty string. The
// pointer leads into Reports and holds only until that vector changes.
const std::string* TLogFile::report(int index) const {
    if (index < 0 || index >= ReportCount()) return nullptr;
    return &Reports[static_cast<std::size_t>(index)];
}

// All ids have to match within the same report, and the first such report ends the search. An id
// with no counterpart in values is compared with an empty value. With no ids, any report at all
// gives true.
bool TLogFile::FindReport(const std::vector<std::string>& ids, const std::vector<std::string>& values) const {
    for (const std::string& r : Reports) {
        bool all = true;
        for (std::size_t k = 0; k < ids.size() && all; ++k) {
            const std::size_t start = valueStart(r, ids[k]);
            if (start == std::string::npos) {
                all = false;
                break;
            }
            const std::size_t column = start - (r.rfind(kCrLf, start) + 2);
            const std::vector<std::string> lines = escapedValueLines(k < values.size() ? values[k] : std::string());
            std::string expected;
            for (std::size_t i = 0; i < lines.size(); ++i)
                expected += (i ? kCrLf + std::string(column, ' ') : std::string()) + lines[i];
            all = r.compare(start, valueEnd(r, start) - start, expected) == 0;
        }
        if (all) return true;
    }
    return false;
}

// An unknown index, an absent field and an empty value all give an empty string, so callers cannot
// tell them apart by the result.
std::string TLogFile::FieldValue(const std::string& id, int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::size_t start = valueStart(*r, id);
    if (start == std::string::npos) return std::string();
    return unescapeValue(r->substr(start, valueEnd(*r, start) - start));
}

// The version is whatever follows the first blank of the report's first line; a first line without
// a blank gives an empty string.
std::string TLogFile::ReportVersion(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::string banner = r->substr(0, r->find(kCrLf));
    const auto blank = banner.find(' ');
    return blank == std::string::npos ? std::string() : Trim(banner.substr(blank + 1));
}

// Compares part by part as numbers, so "5.10" is above "5.9". A part that is missing counts as 0,
// which makes "5" equal to "5.0.0", and text after the digits of a part is ignored.
int TLogFile::CompareVersions(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    auto nextPart = [](const std::string& s, std::size_t& p) {
        unsigned long long v = 0;
        // The bound stops the number before it can overflow. Digits beyond it are skipped by the
        // next loop, like any other text up to the dot.
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])) && v < 1000000000ull)
            v = v * 10 + static_cast<unsigned>(s[p++] - '0');
        while (p < s.size() && s[p] != '.') ++p;   // anything after the digits of a part
        if (p < s.size()) ++p;
        return v;
    };
    while (i < a.size() || j < b.size()) {
        const auto x = nextPart(a, i), y = nextPart(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The line right before the first border is the title of the call-stack table, so the text stops
// ahead of it and loses the blank lines at its end.
std::string TLogFile::GeneralText(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::vector<std::string> lines = splitLines(*r);
    const std::size_t border = findBorder(lines, 0);
    if (border == lines.size() || border == 0) return std::string();
    return rightTrim(joinLines(lines, 0, border - 1));
}

// Runs from the top border to the bottom border, both included, without the title above them.
std::string TLogFile::CallStackText(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::vector<std::string> lines = splitLines(*r);
    const std::size_t border = findBorder(lines, 0);
    if (border == lines.size()) return std::string();
    return joinLines(lines, border, findTableEnd(lines, border) + 1);
}

// Looks below the first table's top border for the next line that ends in ":" and expects a border
// and a "|" row after it. When something else follows that title, the result is empty and the
// search does not go on.
std::string TLogFile::ModulesText(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::vector<std::string> lines = splitLines(*r);
    const std::size_t border = findBorder(lines, 0);
    for (std::size_t t = border + 1; t + 2 < lines.size(); ++t) {
        if (lines[t].empty() || lines[t].back() != ':') continue;
        if (!startsWith(lines[t + 2], "|")) return std::string();
        return joinLines(lines, t + 1, findTableEnd(lines, t + 1) + 1);
    }
    return std::string();
}

// The first blank line after the call-stack border ends that table and the second ends the
// modules, so the section starts behind the second. It contains one blank line itself and
// therefore stops at its own second one. The marker test rejects another section found in that
// place.
std::string TLogFile::CpuText(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::vector<std::string> lines = splitLines(*r);
    std::size_t i = findBorder(lines, 0);
    int blanks = 0;
    for (; i < lines.size() && blanks < 2; ++i)
        if (lines[i].empty()) ++blanks;
    if (blanks < 2) return std::string();
    const std::size_t start = i;
    for (blanks = 0; i < lines.size(); ++i)
        if (lines[i].empty() && ++blanks == 2) break;
    const std::string text = joinLines(lines, start, i);
    return text.find(layout::kCpuSectionMarker) == std::string::npos ? std::string() : text;
}

// Moves past three table borders, then past three title lines, and takes the text below the next
// underline up to the first empty line. Running out of lines at any step gives an empty string.
std::string TLogFile::ReproduceText(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::vector<std::string> lines = splitLines(*r);
    std::size_t i = findBorder(lines, 0);
    for (int k = 1; k < 3 && i < lines.size(); ++k) i = findBorder(lines, i + 1);
    for (int titles = 0; i < lines.size() && titles < 3; ++i)
        if (!lines[i].empty() && lines[i].back() == ':') ++titles;
    while (i < lines.size() && !startsWith(lines[i], "-")) ++i;
    if (i >= lines.size()) return std::string();
    std::size_t end = ++i;
    while (end < lines.size() && !lines[end].empty()) ++end;
    return joinLines(lines, i, end);
}

// Reads the sections back from the text getters and writes them in a fixed order. A version below
// 5.0.0 changes how threads are read and adds the reproduce text; an empty version compares as 0
// and so counts as old.
std::string TLogFile::ReportXml(int index) const {
    const std::string* r = report(index);
    if (!r) return std::string();
    const std::string version = ReportVersion(index);
    const bool old = CompareVersions(version, "5.0.0") < 0;
    std::string body;

    // General sections.
    {
        TXMLItem general("General");
        const std::vector<std::string> lines = splitLines(GeneralText(index));
        TXMLItem* group = nullptr;
        std::string groupTitle;
        TXMLItem* line = nullptr;
        std::vector<std::string> valueLines;
        // A value may run over several lines, so it is written only when the next field or title
        // begins. That is why the call after the loop is needed: without it the last field would
        // have no Value.
        auto finishLine = [&]() {
            if (!line) return;
            std::vector<std::string> v = valueLines;
            for (std::string& s : v)
                if (s == ".") s.clear();
            line->AddAttribute("Value", ReplaceAll(joinLines(v, 0, v.size()), ":_", ": "));
            line = nullptr;
            valueLines.clear();
        };
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const std::string& text = lines[i];
            if (text.empty() || startsWith(text, "-")) continue;
            const bool item = startsWith(text, "  ") && text.size() > 2 &&
                              std::isdigit(static_cast<unsigned char>(text[2]));
            if (!startsWith(text, " ")) {   // a group title
                finishLine();
                group = nullptr;
                groupTitle = text.substr(0, text.rfind(':'));
            } else if (item) {
                finishLine();
                const std::string rest = text.substr(2);
                const std::string id = rest.substr(0, rest.find(' '));
                // The group element is made at its first field, because its ID comes from there:
                // "2.1" gives "2". A title without fields leaves no element.
                if (!group) {
                    group = general.AddChild("Group");
                    group->AddAttribute("ID", id.substr(0, id.find('.')));
                    group->AddAttribute("Label", groupTitle);
                }
                const auto colon = rest.find(": ");
                line = group->AddChild("Line");
                line->AddAttribute("ID", id);
                line->AddAttribute("Label", Trim(rest.substr(id.size(), colon == std::string::npos ? std::string::npos
                                                                                                  : colon - id.size())));
                valueLines.push_back(colon == std::string::npos ? std::string() : rest.substr(colon + 2));
            } else if (line) {
                valueLines.push_back(Trim(text));
            }
        }
        finishLine();
        body += general.GetXml();
    }

    // Call stack.
    {
        TXMLItem stack("CallStack");
        const std::vector<std::string> lines = splitLines(CallStackText(index));
        TXMLItem* thread = nullptr;   // the current thread element
        TXMLItem* top = nullptr;      // the exception or running thread element
        bool seenThread = false, afterEmpty = false;
        // In an old report the first rows can come without a thread row before them, so the
        // exception thread exists from the start and the loop makes no other one by that name.
        if (old) thread = top = stack.AddChild("ExceptionThread");
        const bool protectedNames = !NamesPassword.empty();
        if (protectedNames) SetTeaKey(NamesPassword);
        for (std::size_t i = 3; i < lines.size(); ++i) {
            if (!startsWith(lines[i], "|") || startsWith(lines[i], "|-")) continue;
            std::vector<std::string> cells = rowCells(lines[i]);
            // Call entries have at least six cells. A shorter row is either empty, which announces
            // a running thread, or names the thread that the following entries belong to.
            if (cells.size() < 6) {
                if (cells[0].empty()) {
                    afterEmpty = true;
                    continue;
                }
                const auto colon = cells[0].find(": ");
                std::vector<std::string> items;
                SplitToList(";", colon == std::string::npos ? std::string() : cells[0].substr(colon + 2), items);
                // Values are taken by position, not by name: the item "ID=12" gives "12". An
                // absent item or one without "=" gives an empty string.
                auto valueOf = [&items](std::size_t k) {
                    if (k >= items.size()) return std::string();
                    const auto eq = items[k].find('=');
                    return eq == std::string::npos ? std::string() : Trim(items[k].substr(eq + 1));
                };
                const char* name = "CallingThread";
                // The first thread row is the exception thread, unless the report is old. After
                // that, a row behind an empty one is a running thread and any other a calling
                // thread.
                if (!seenThread && !old) name = "ExceptionThread";
                else if (afterEmpty) name = "RunningThread";
                TXMLItem* element = (std::strcmp(name, "CallingThread") == 0 && top) ? top->AddChild(name)
                                                                                    : stack.AddChild(name);
                // top stays put for a calling thread, so several in a row become siblings under
                // the thread they belong to and are not nested in each other.
                if (std::strcmp(name, "CallingThread") != 0) top = element;
                element->AddAttribute("ID", valueOf(0));
                element->AddAttribute("Priority", valueOf(1));
                element->AddAttribute("Class", valueOf(2));
                element->AddAttribute("MainThread", items.size() > 3 ? "True" : "False");
                thread = element;
                seenThread = true;
                afterEmpty = false;
                continue;
            }
            if (!thread) thread = top = stack.AddChild("ExceptionThread");
            // A protected row has "?" and a letter before the encoded unit name; the letter "p"
            // selects ".pas" when the decoded name has no extension.
            if (protectedNames && startsWith(cells[2], "?") && cells[2].size() > 2) {
                std::string unit = decodeProtected(cells[2].substr(2));
                if (unit.find('.') == std::string::npos) unit += cells[2][1] == 'p' ? ".pas" : ".cpp";
                // substr(1) would throw on an empty cell, so the start is limited to the size of
                // the cell. The same holds for the class cell below.
                std::string procedure = decodeProtected(cells[4].substr(std::min<std::size_t>(1, cells[4].size())));
                std::string cls;
                if (const auto dot = procedure.find('.'); dot != std::string::npos) {
                    cls = procedure.substr(0, dot);
                    procedure = procedure.substr(dot + 1);
                } else {
                    cls = decodeProtected(cells[3].substr(std::min<std::size_t>(1, cells[3].size())));
                }
                // A wrong password generally yields bytes that are no name characters. The cells
                // are replaced only when all three names are plain; otherwise the row is exported
                // in its protected form.
                if (plainName(unit) && plainName(cls) && plainName(procedure)) {
                    cells[2] = unit;
                    cells[3] = cls;
                    cells[4] = procedure;
                }
            }
            if (startsWith(cells[4], "@")) cells[4][0] = '_';
            TXMLItem* entry = thread->AddChild("Line");
            entry->AddAttribute("Address", cells[0]);
            entry->AddAttribute("Module", cells[1]);
            entry->AddAttribute("Unit", cells[2]);
            entry->AddAttribute("Class", cells[3]);
            entry->AddAttribute("Procedure", cells[4]);
            const std::string& number = cells[5];
            // "120[5]" is split into Number "120" and Offset "5". Without a bracket the whole cell
            // is the number and the offset stays empty.
            const auto bracket = number.find('[');
            entry->AddAttribute("Number", number.substr(0, bracket));
            std::string offset = bracket == std::string::npos ? std::string() : number.substr(bracket + 1);
            if (!offset.empty() && offset.back() == ']') offset.pop_back();
            entry->AddAttribute("Offset", offset);
        }
        body += stack.GetXml();
    }

    // Modules.
    {
        TXMLItem modules("Modules");
        const std::vector<std::string> lines = splitLines(ModulesText(index));
        for (std::size_t i = 3; i < lines.size(); ++i) {
            if (!startsWith(lines[i], "|") || startsWith(lines[i], "|-")) continue;
            const std::vector<std::string> cells = rowCells(lines[i]);
            if (cells.size() < 6) continue;
            TXMLItem* module = modules.AddChild("Module");
            const char* names[] = {"Handle", "Name", "Description", "Version", "Size"};
            for (int k = 0; k < 5; ++k) module->AddAttribute(names[k], cells[static_cast<std::size_t>(k)]);
            // A row of six cells has no Modified column, so its sixth cell is the path; with
            // seven, the path moves to the last place.
            if (cells.size() < 7) {
                module->AddAttribute("Path", cells[5]);
            } else {
                module->AddAttribute("Modified", cells[5]);
                module->AddAttribute("Path", cells[6]);
            }
        }
        body += modules.GetXml();
    }

    // Processor.
    {
        TXMLItem cpu("CPU");
        const std::string text = CpuText(index);
        if (!Trim(text).empty()) {
            const std::vector<std::string> lines = splitLines(text);
            TXMLItem* registers = cpu.AddChild("Registers");
            for (int k = 0; k < layout::kRegisterLineCount; ++k) {
                // kFirstRegisterLine counts lines from 1 while the vector counts from 0, hence the
                // -1; kFirstDumpLine below is treated the same way.
                const std::size_t n = static_cast<std::size_t>(layout::kFirstRegisterLine - 1 + k);
                if (n >= lines.size()) break;
                const std::string& line = lines[n];
                const std::pair<const char*, int> pairs[2] = {
                    {layout::kRegisterLines[k].left, layout::kLeftValueColumn},
                    {layout::kRegisterLines[k].right, layout::kRightValueColumn}};
                for (const auto& [name, column] : pairs) {
                    const std::string value = field(line, column, layout::kAddressDigits);
                    // A register with no value on the line or with the mark for an unknown one
                    // gets no attribute, so a reader of the XML has to expect missing names.
                    if (value.empty() || value == layout::kUnknownRegister) continue;
                    registers->AddAttribute(name, value);
                }
            }
            TXMLItem* stack = cpu.AddChild("Stack");
            TXMLItem* dump = cpu.AddChild("MemoryDump");
            // Each line holds a stack slot and a line of the memory dump side by side, so it feeds
            // one child to both elements, cut out at fixed columns.
            for (std::size_t n = layout::kFirstDumpLine - 1; n < lines.size(); ++n) {
                const std::string& line = lines[n];
                if (line.empty()) continue;
                TXMLItem* slot = stack->AddChild("Line");
                slot->AddAttribute("Address", field(line, layout::kStackAddressColumn, layout::kAddressDigits));
                slot->AddAttribute("Value", field(line, layout::kStackValueColumn, layout::kAddressDigits));
                TXMLItem* bytes = dump->AddChild("Line");
                bytes->AddAttribute("Address", field(line, layout::kDumpAddressColumn, layout::kAddressDigits));
                bytes->AddAttribute("Bytes", field(line, layout::kDumpBytesColumn, layout::kDumpBytesWidth));
                bytes->AddAttribute("Chars", field(line, layout::kDumpCharsColumn, layout::kDumpBytesPerLine));
            }
        }
        body += cpu.GetXml();
    }

    if (old) {
        TXMLItem reproduce("HoToReproduce");
        reproduce.AddAttribute("Text", ReproduceText(index));
        body += reproduce.GetXml();
    }

    return indentInner("<Log Version=\"" + EscapeXml(version) + "\">\r\n" + body + "</Log>");
}

// Reports appear in the order of Reports, oldest first. Each one is already indented within itself
// and moves two more blanks to the right here as content of the outer element.
std::string TLogFile::DocumentXml() const {
    std::string body;
    for (int i = 0; i < ReportCount(); ++i) body += ReportXml(i) + kCrLf;
    return indentInner("<Doc>\r\n" + body + "</Doc>");
}

// indentInner leaves no break at the end, so the file's last one is added here. A failed write
// throws ELogFileError.
void TLogFile::SaveXml(const std::string& fileName) const {
    const std::string path = ToSlashes(fileName);
    if (const int err = platform::WriteFileSafely(path, DocumentXml() + kCrLf))
        throw ELogFileError("Cannot write \"" + path + "\": " + SystemToAnsi(std::strerror(err)));
}

}  // namespace crash_reporter
