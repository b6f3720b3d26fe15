// The spreadsheet readers (.xls, .xlsx, .ods) chosen by the content.
//
// Input: the file. Invariants: a workbook that reads has cells inside the sheet limits, an active
// sheet that exists or none, and every cell's text is found without error; one that does not read
// leaves an empty workbook.
//
// Speed: well below 2,000 inputs a second. Every input is a whole import: a zipped workbook is
// unpacked and its XML parts parsed, and an .xls file is read in a child process forked from this
// (large, sanitized) one; the outside library's faults that end such a child are reported there
// before the child ends.

#include <pthread.h>

#include <string>

#include "fuzz_support.h"
#include "workbook.h"

using namespace components;

// Present only in sanitizer builds.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// The .xls reader runs in a forked child, so that a fault of the outside library ends that child
// alone and the file counts as unreadable. The child inherits the fuzzer's death callback, which
// would save the input as a finding of this process; a child reports its own end to the parent only.
void ForgetDeathCallback() {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
}

const bool kChildQuiet = (pthread_atfork(nullptr, nullptr, &ForgetDeathCallback), true);

// The child may claim 64 MB more than it holds at its start, a quarter of what the program allows
// for large workbooks: no input of a few kilobytes needs more, and a damaged file that claims
// memory without end reaches the limit four times sooner.
const bool kSmallerXlsLimit = (XlsReadMemoryLimitBytes = std::size_t{64} << 20, true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TWorkbook wb;
    if (!ReadWorkbookBytes(bytes, wb)) {
        FUZZ_CHECK(wb.Sheets.empty());
        return 0;
    }
    FUZZ_CHECK(wb.ActiveSheet >= -1 && wb.ActiveSheet < static_cast<int>(wb.Sheets.size()));
    std::string text;
    for (const TWorkbookSheet& s : wb.Sheets) {
        for (const TWorkbookCell& c : s.Cells) {
            FUZZ_CHECK(c.Row >= 0 && c.Row < 1048576 && c.Col >= 0 && c.Col < 16384);
            (void)WorkbookCellText(c, text);
        }
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        ParseRangeAddress(UsedRangeAddress(s), c1, r1, c2, r2);
        FUZZ_CHECK(c1 >= 1 && r1 >= 1 && c2 >= c1 && r2 >= r1);
    }
    return 0;
}
