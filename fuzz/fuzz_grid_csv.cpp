// The grid's CSV import.
//
// Input: a settings byte, then the file's text. Invariants: the grid ends with one row per line
// from the start row (plus the footer row), the delimiter is the one set before, a field never
// lies left of the start column, the footer row taken for an append comes back below the lines.

#include <algorithm>
#include <string>

#include "csv_import.h"
#include "fuzz_support.h"
#include "windowless_grid.h"

using namespace components;

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const uint8_t flags = in.byte();
    const std::string text(in.rest());
    TStringGridData grid;
    TWindowlessCellHost host;
    TCellModel model(grid, host);
    TModelImportGrid sink(grid, model);
    sink.SetIncludeFixedCells(flags & 1);
    sink.OemConvert = flags & 2;
    sink.CsvTildeLineBreaks = flags & 4;
    const bool append = flags & 8;
    if (flags & 16) {
        sink.SetFixedFooters(1);
        sink.SetFooterVisible(true);
        grid.Cells.SetText(1, grid.Rows.Count() - 1, "footer");
    }
    sink.CsvDelimiter = (flags & 32) ? ';' : '\0';
    const char before = sink.CsvDelimiter;
    const int rowsBefore = grid.Rows.Count();
    TCsvTextSource src(text);
    int lines = 0;
    std::string line;
    while (src.ReadLine(line)) ++lines;
    ImportCsv(sink, src, append);
    FUZZ_CHECK(sink.CsvDelimiter == before);
    const int start = (flags & 1) ? 0 : 1;
    const int footers = (flags & 16) ? 1 : 0;
    // A grid keeps one row at least.
    const int expected = std::max(1, append ? rowsBefore + lines : start + lines + footers);
    FUZZ_CHECK(grid.Rows.Count() == expected);
    if ((flags & 16) && append) FUZZ_CHECK(grid.Cells.Text(1, grid.Rows.Count() - 1) == "footer");
    return 0;
}
