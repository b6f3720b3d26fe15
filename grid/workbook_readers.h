#pragma once
// Inside the workbook readers (workbook.cpp and one file per format: workbook_xls.cpp,
// workbook_xlsx.cpp, workbook_ods.cpp, with the zip archive and XML reader of workbook_xml.cpp):
// the limits, the text and number-format helpers, the archive and the XML reader they share, and
// the format readers workbook.cpp chooses between.

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "workbook.h"

namespace components::workbook_io {

// The largest sheet the readers accept, and the most cells a workbook may hold in memory.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;
inline constexpr std::size_t kMaxCells = 20'000'000;

// ---- Texts and number formats (workbook.cpp) ------------------------------------------------------

// UTF-8 as Windows-1252.
std::string Utf8To1252(std::string_view s);
// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm:ss[.fff]" as a day count.
bool ParseIsoDateTime(std::string_view s, double& value);
// "hh:mm:ss" or the duration form "PT13H45M30S" (days "P1DT..." included) as a fraction of a day.
bool ParseTimeText(std::string_view s, double& value);

// What a number format makes of a number: plain, a date, a time, or both.
enum class DateKind { None, Date, Time, DateTime };
DateKind BuiltinFormatKind(int id);
DateKind FormatCodeKind(std::string_view code);
TWorkbookCell::Kind NumberKind(DateKind k, double v);

// ---- Zip archives and XML (workbook_xml.cpp) --------------------------------------------------------

bool EntrySizesSane(const std::string& zip, std::string_view name);

class Archive {
public:
    explicit Archive(const std::string& bytes)
        : bytes_(bytes), stream_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), zip_(&stream_) {
        zip_.load();
    }
    bool Has(std::string_view name) const {
        for (std::size_t i = 0; i < zip_.get_file_entry_count(); ++i)
            if (zip_.get_file_entry_name(i) == name) return true;
        return false;
    }
    bool Read(std::string_view name, std::string& out) const {
        if (!Has(name) || !EntrySizesSane(bytes_, name)) return false;
        std::vector<unsigned char> buf;
        if (!zip_.read_file_entry(name, buf)) return false;
        out.assign(buf.begin(), buf.end());
        // The archive hands the entry over with a terminating zero of its own.
        if (!out.empty() && out.back() == '\0') out.pop_back();
        return true;
    }

private:
    const std::string& bytes_;
    orcus::zip_archive_stream_blob stream_;
    orcus::zip_archive zip_;
};

// What the XML reader hands on: elements by their local name with their attributes (keyed by the
// name as written, prefix included), and text with its entities resolved (UTF-8).
class XmlHandler {
public:
    using Attributes = std::map<std::string, std::string, std::less<>>;
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const Attributes& attrs) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) { (void)text; }

    static const std::string* Find(const Attributes& a, std::string_view key) {
        auto it = a.find(key);
        return it == a.end() ? nullptr : &it->second;
    }
};

std::string_view LocalName(std::string_view name);
void ParseXml(const std::string& xml, XmlHandler& handler);
// "B12" as column and row from 0; false for anything else.
bool ParseCellRef(std::string_view ref, int& col, int& row);

// ---- The format readers ---------------------------------------------------------------------------

// .xls, read in a child process that holds no descriptor of the program but its standard streams,
// its pipe and a file in memory that holds the bytes (workbook_xls.cpp): no file is opened by name.
bool ReadXlsIsolated(const std::string& bytes, TWorkbook& wb);
// .xlsx and .xlsm (workbook_xlsx.cpp).
bool ReadXlsx(const Archive& zip, TWorkbook& wb);
// .ods (workbook_ods.cpp).
bool ReadOds(const Archive& zip, TWorkbook& wb);

}  // namespace components::workbook_io
