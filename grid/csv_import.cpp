/*
 * Reads delimited text line by line from a source, splits each line into fields and puts them into
 * a grid sink. ImportCsv drives this and may read the source up to three times (delimiter
 * detection, counting for the progress, the import itself), rewinding between the passes. An
 * append can first take the footer row out of the sink, which holds it until it is put back below
 * the new rows. The same closing step runs after success and after failure.
 */
#include "csv_import.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "ExtGrid.h"
#include "ExtUtil.h"
#include "codepages.h"
#include "file_names.h"
#include "safe_file.h"

namespace components {

// ---- The model sink -----------------------------------------------------------------------------

void TModelImportGrid::TakeRow(int row) {
    taken_.clear();
    // With 5 columns and 2 hidden ones, columns 0 to 6 are taken.
    const int cols = data_.Cols.Count() + hiddenCols_;
    for (int c = 0; c < cols; ++c) {
        taken_.push_back({data_.Cells.Text(c, row), data_.Cells.Object(c, row)});
        if (data_.Cells.Exists(c, row)) {
            data_.Cells.SetText(c, row, "");
            // The cell gives up the pointer that taken_ now holds, so the object does not sit in
            // two rows after PutRow.
            data_.Cells.SetObject(c, row, nullptr);
        }
    }
}

void TModelImportGrid::PutRow(int row) {
    for (std::size_t c = 0; c < taken_.size(); ++c) {
        const int col = static_cast<int>(c);
        // An empty taken cell is still written where the target row has a cell, which would
        // otherwise keep its old content.
        if (taken_[c].text.empty() && !taken_[c].object && !data_.Cells.Exists(col, row)) continue;
        data_.Cells.SetText(col, row, taken_[c].text);
        data_.Cells.SetObject(col, row, taken_[c].object);
        // Cell properties record their own position and have to learn the new one.
        if (auto* p = dynamic_cast<TCellProperties*>(taken_[c].object)) {
            p->OwnerCol = col;
            p->OwnerRow = row;
        }
    }
    taken_.clear();
}

// ---- Line sources -------------------------------------------------------------------------------

TCsvFileSource::TCsvFileSource(const std::string& fileName) : name_(fileName), buffer_(1 << 16) {
    // Opened as every file of the program is: no link of another user followed, a regular file only
    // (a folder, a FIFO or a device is no file to read).
    int fd = -1;
    if (platform::OpenToRead(fileName, fd) == 0) {
        file_ = ::fdopen(fd, "rb");
        // fdopen takes over the descriptor only when it succeeds; after a failure it has to be
        // closed here.
        if (!file_) ::close(fd);
    }
    if (!file_) throw EExtGridError("Cannot open file " + fileName);
}

TCsvFileSource::~TCsvFileSource() {
    if (file_) std::fclose(file_);
}

bool TCsvFileSource::ReadLine(std::string& line) {
    line.clear();
    // Records that bytes were seen, so a last line holding nothing but a CR still counts although
    // it ends up empty.
    bool any = false;
    for (;;) {
        if (pos_ == end_) {
            if (eof_) break;
            end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            pos_ = 0;
            // fread gives fewer bytes than asked for only at the end of the file or on an error;
            // ferror tells the two apart.
            if (end_ < buffer_.size()) {
                if (std::ferror(file_)) throw EInOutError("Read error on file " + name_);
                eof_ = true;
            }
            // A file of exactly 65536 bytes fills the buffer once and shows its end only with this
            // empty read.
            if (end_ == 0) break;
        }
        any = true;
        const char* start = buffer_.data() + pos_;
        const void* nl = std::memchr(start, '\n', end_ - pos_);
        if (!nl) {
            line.append(start, end_ - pos_);
            pos_ = end_;
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
        line.append(start, n);
        pos_ += n + 1;
        // Tested on the gathered line, not in the buffer, so a CR that ended the previous block is
        // removed too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

void TCsvFileSource::Rewind() {
    std::clearerr(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0) throw EInOutError("Read error on file " + name_);
    // The buffered bytes belong to the old position; if they stayed, the next ReadLine would go on
    // from there.
    pos_ = end_ = 0;
    eof_ = false;
}

bool TCsvTextSource::ReadLine(std::string& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t nl = text_.find('\n', pos_);
    // A last line without LF runs to the end of the text. For "a\nb" pos_ goes to 2 and then to 4,
    // past the size of 3, which the test above takes as the end.
    if (nl == std::string::npos) nl = text_.size();
    line = text_.substr(pos_, nl - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = nl + 1;
    return true;
}

// ---- Splitting ----------------------------------------------------------------------------------

namespace {

// The order is a priority: detection changes its choice only for a higher count, so on a tie the
// earlier candidate stays.
constexpr char kCandidates[] = {',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};

std::string LineBreaks(std::string field, bool tilde) {
    if (tilde) TildeToLineBreaks(field);
    else VTabToLineBreaks(field);
    return field;
}

}  // namespace

int CsvQuoteAwareCount(char c, const std::string& line) { return CountQuoteEnds(c, line); }

char DetectCsvDelimiter(const std::string& line1, const std::string& line2) {
    char delimiter = '\0';
    int best = 0;
    // Passes 1 and 2: equal counts in both lines, quote-aware first, then plain.
    for (int (*count)(char, const std::string&) : {&CsvQuoteAwareCount, &CharCount}) {
        for (char c : kCandidates) {
            const int c1 = count(c, line1);
            const int c2 = count(c, line2);
            // For "a;b,c" and "d;e" the comma counts 1 and 0 and is passed over, while the
            // semicolon counts 1 in both lines and is taken.
            if (c1 == c2 && c1 > best) {
                delimiter = c;
                best = c1;
            }
        }
        if (best > 0) return delimiter;
    }
    // Pass 3: the most in either line.
    for (char c : kCandidates) {
        // best is still 0 here. "a,b,c" followed by an empty line gets this far, as no candidate
        // has equal counts above 0, and the comma wins with 2.
        const int c1 = CharCount(c, line1);
        const int c2 = CharCount(c, line2);
        if (c1 > best || c2 > best) {
            delimiter = c;
            best = std::max(c1, c2);
        }
    }
    return delimiter;
}

// Cuts fields off the front of its own copy of the line, p being the next delimiter. From
// a,"b,c",d the loop takes a, then the quoted b,c whole, and leaves d for the part after the loop.
std::vector<std::string> SplitCsvLine(std::string line, char delimiter, bool tilde) {
    std::vector<std::string> fields;
    std::size_t p = delimiter ? line.find(delimiter) : std::string::npos;
    while (delimiter && p != std::string::npos) {
        std::string field;
        if (!line.empty() && line[0] == '"') {
            line.erase(0, 1);
            int k = 0;
            // k becomes the 1-based position of the closing quote, so the field is the k - 1
            // characters before it; in b,c",d that is k = 4.
            NextQuoteEnd('"', line, k);
            if (k > 0) {
                field = UndoubleChar('"', line.substr(0, static_cast<std::size_t>(k - 1)));
                line.erase(0, static_cast<std::size_t>(k));
            }
            // The p found earlier may be a delimiter inside the quotes, so it is searched again
            // behind them. If none follows, the quoted field was the last; p keeps its place and
            // the erase below is cut to what is left.
            const std::size_t q = line.find(delimiter);
            if (q != std::string::npos) p = q;
        } else {
            field = UndoubleChar('"', line.substr(0, p));
        }
        fields.push_back(LineBreaks(field, tilde));
        line.erase(0, std::min(line.size(), p + 1));
        p = line.find(delimiter);
    }
    // A delimiter at the end of the line opens no further field: "a,b," gives two fields, an empty
    // line none.
    if (!line.empty()) {
        if (line.front() == '"') line.erase(0, 1);
        if (!line.empty() && line.back() == '"') line.pop_back();
        fields.push_back(LineBreaks(UndoubleChar('"', line), tilde));
    }
    return fields;
}

// ---- Import -------------------------------------------------------------------------------------

void ImportCsv(TImportGrid& grid, TCsvLineSource& source, bool append) {
    const int startCol = grid.IncludeFixedCells() ? 0 : grid.FixedCols();
    const int startRow = grid.IncludeFixedCells() ? 0 : grid.FixedRows();
    int row = startRow;
    bool footerTaken = false;
    if (append) {
        row = grid.RowCount();
        // With 10 rows, row 9 is taken out as the footer and the import begins at row 9.
        if (grid.FooterVisible() && grid.FixedFooters() > 0 && row > 0) {
            grid.TakeRow(row - 1);
            footerTaken = true;
            --row;
        }
    }
    const char savedDelimiter = grid.CsvDelimiter;
    // The end of every import, also one that fails part-way: the grid trimmed to the rows read,
    // the footer row below them, the delimiter as it was, the change reported.
    auto finish = [&] {
        // The row count has to be set before PutRow, as the footer goes into the last row. row
        // moves on only after a whole line is stored, so it counts complete lines even after a
        // failure.
        grid.SetRowCount(row + grid.FixedFooters());
        if (footerTaken) grid.PutRow(grid.RowCount() - 1);
        grid.CsvDelimiter = savedDelimiter;
        grid.CellsChanged({0, 0, grid.ColCount(), grid.RowCount()});
        grid.UpdateFooter();
    };
    try {
        std::string line;
        char delimiter = grid.CsvDelimiter;
        if (delimiter == '\0') {
            std::string l1, l2;
            source.ReadLine(l1);
            source.ReadLine(l2);
            source.Rewind();
            delimiter = DetectCsvDelimiter(l1, l2);
            grid.CsvDelimiter = delimiter;
        }
        long long total = 0;
        const bool progress = grid.HasFileProgress();
        if (progress) {
            source.Rewind();
            while (source.ReadLine(line)) ++total;
            // The grid gets its size at once: a start at row 1, 100 lines and 1 footer ask for 102
            // rows. The sum is made in 64 bits and capped before the cast to int.
            const long long want = append ? grid.RowCount() + total : startRow + total + grid.FixedFooters();
            grid.SetRowCount(static_cast<int>(std::min<long long>(want, 0x7FFFFFFF)));
        }
        source.Rewind();
        long long done = 0;
        int last = -1;
        while (source.ReadLine(line)) {
            if (grid.OemConvert) line = platform::Cp850ToWindows1252(line);
            // Growing by 1000 rows spares a long file a resize on every line; the closing step
            // trims the surplus.
            if (row >= grid.RowCount() - grid.FixedFooters()) grid.SetRowCount(row + 1000);
            int col = startCol;
            for (const std::string& field : SplitCsvLine(line, delimiter, grid.CsvTildeLineBreaks)) {
                grid.SetRawCell(col, row, field);
                ++col;
                if (col > grid.ColCount()) grid.SetColCount(col);
            }
            ++row;
            if (progress && total > 0) {
                ++done;
                const int p = static_cast<int>(std::lround(100.0 * static_cast<double>(done) / static_cast<double>(total)));
                // Only a changed percentage is reported: 1000 lines lead to 101 calls, for 0 to
                // 100.
                if (p != last) {
                    last = p;
                    grid.FileProgress(p);
                }
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ImportCsvFile(TImportGrid& grid, const std::string& fileName, bool append) {
    TCsvFileSource source(fileName);
    ImportCsv(grid, source, append);
}

}  // namespace components
