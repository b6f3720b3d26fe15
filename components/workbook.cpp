/*
 * Reads .xls, .xlsx and .ods files into a TWorkbook, turns cells into text, converts between
 * addresses and numbers, and fills a grid from one sheet. The first bytes choose the reader: OLE
 * files go through libfreexl in a child process and come back over a pipe, while zip files are
 * parsed here. The XML handlers get Start, Text and End in document order and gather their state
 * in between. Cells count rows and columns from 0, addresses from 1. A failed reader may leave
 * half a workbook, which ReadWorkbookFile and ReadWorkbookBytes clear.
 */
#include "workbook.h"

#include <freexl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ExtEdit.h"
#include "ExtGrid.h"
#include "clock.h"
#include "codepages.h"

namespace components {

namespace {

// The largest sheet the readers accept, and the most cells a workbook may hold in memory.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// Counted over all sheets of a workbook together. The limit matters most for .ods, where a few
// bytes of repeat counts can ask for a huge number of cells.
constexpr std::size_t kMaxCells = 20'000'000;

// ---- Texts --------------------------------------------------------------------------------------

std::string Utf8To1252(std::string_view s) {
    // Goes through UTF-16, which the platform's conversion takes. Each pass decodes one character:
    // the lead byte gives the length n and the first bits of cp, and each continuation byte adds
    // six more. E2 82 AC gives 2, then 0x82, then 0x20AC, the euro sign.
    std::u16string u;
    u.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) cp = b;
        else if ((b >> 5) == 0x6) n = 2, cp = b & 0x1F;
        else if ((b >> 4) == 0xE) n = 3, cp = b & 0x0F;
        else if ((b >> 3) == 0x1E) n = 4, cp = b & 0x07;
        else n = 1;
        if (n > 1) {
            // A sequence cut off by the end of the text becomes one U+FFFD, and n takes in what is
            // left, so nothing past the end is read.
            if (i + n > s.size()) {
                cp = 0xFFFD;
                n = s.size() - i;
            } else {
                for (std::size_t k = 1; k < n; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Stops before the byte that does not fit, which is then read as a
                        // character of its own: E2 82 41 gives U+FFFD and "A".
                        n = k;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += n;
        if (cp >= 0x10000) {
            // Characters beyond 16 bits need a surrogate pair: U+1F600 leaves 0xF600, which gives
            // D83D and DE00.
            cp -= 0x10000;
            u += static_cast<char16_t>(0xD800 + (cp >> 10));
            u += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            u += static_cast<char16_t>(cp);
        }
    }
    return platform::Utf16ToWindows1252(u);
}

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm:ss[.fff]" as a day count.
bool ParseIsoDateTime(std::string_view s, double& value) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    double ss = 0;
    const std::string t(s);
    // The scan set takes one T or space without counting it. So a bare date returns 3, a date with
    // hours and minutes 5 and one with seconds 6; a 4 means hours without minutes and is refused.
    const int n = std::sscanf(t.c_str(), "%d-%d-%d%*1[T ]%d:%d:%lf", &y, &m, &d, &hh, &mm, &ss);
    if (n != 3 && n < 5) return false;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    // Whole days plus the share of the day: 18:00:00 adds 64800 / 86400 = 0.75.
    value = static_cast<double>(platform::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) +
            (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    return true;
}

// "hh:mm:ss" or the duration form "PT13H45M30S" (days "P1DT..." included) as a fraction of a day.
bool ParseTimeText(std::string_view s, double& value) {
    const std::string t(s);
    int hh = 0, mm = 0;
    double ss = 0;
    if (!t.empty() && t[0] == 'P') {
        double days = 0, h = 0, mi = 0, sec = 0;
        bool time = false;
        double num = 0;
        bool haveNum = false;
        for (std::size_t i = 1; i < t.size(); ++i) {
            const char c = t[i];
            if (c == 'T') {
                time = true;
                continue;
            }
            if ((c >= '0' && c <= '9') || c == '.') {
                char* end = nullptr;
                num = std::strtod(t.c_str() + i, &end);
                i = static_cast<std::size_t>(end - t.c_str()) - 1;
                haveNum = true;
                continue;
            }
            if (!haveNum) return false;
            // M counts as minutes after T only. Before it, M would be months, which have no fixed
            // length in days, so the text is refused, as it is for years.
            if (c == 'D' && !time) days = num;
            else if (c == 'H' && time) h = num;
            else if (c == 'M' && time) mi = num;
            else if (c == 'S' && time) sec = num;
            else return false;
            haveNum = false;
        }
        // P1DT12H gives 1 + 43200 / 86400 = 1.5, so a duration may exceed one day.
        value = days + (h * 3600 + mi * 60 + sec) / 86400.0;
        return true;
    }
    // Two fields are enough: 13:45 passes with ss left at 0.
    if (std::sscanf(t.c_str(), "%d:%d:%lf", &hh, &mm, &ss) < 2) return false;
    value = (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
    return true;
}

// What a number format makes of a number: plain, a date, a time, or both.
enum class DateKind { None, Date, Time, DateTime };

// Asked by StylesHandler for ids the file defines no format for. Id 14 is a date, 22 a date with
// time and 46 a time; an id outside the ranges counts as a plain number.
DateKind BuiltinFormatKind(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 50 && id <= 58)) return DateKind::Date;
    if (id == 22) return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return DateKind::Time;
    return DateKind::None;
}

// Walks the code character by character, passes over quoted text, and notes whether date or time
// letters turn up. dd.mm.yyyy gives Date, hh:mm gives Time and dd.mm.yyyy hh:mm gives DateTime.
DateKind FormatCodeKind(std::string_view code) {
    bool date = false;
    bool time = false;
    bool inQuote = false;
    // Only the first section (positive numbers) tells.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        if (c == '"') {
            inQuote = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after a backslash, _ or * is literal text, a width or a filler, so a
            // letter there tells nothing about dates.
            ++i;
        } else if (c == '[') {
            const std::size_t e = code.find(']', i);
            if (e == std::string_view::npos) break;
            const std::string_view inner = code.substr(i + 1, e - i - 1);
            // Elapsed time stands in brackets, as in [h]:mm, while a colour such as [Red] is
            // passed over.
            if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 'M' ||
                                   inner[0] == 's' || inner[0] == 'S'))
                time = true;
            i = e;
        } else if (c == ';') {
            break;
        } else {
            // Setting bit 0x20 folds ASCII capitals, so YYYY and yyyy count alike.
            const char l = static_cast<char>(c | 0x20);
            if (l == 'y' || l == 'd') date = true;
            else if (l == 'h' || l == 's') time = true;
            else if (l == 'm') date = date || !time;
        }
    }
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    if (time) return DateKind::Time;
    return DateKind::None;
}

// The value has a say only for date formats: 45306 becomes wcDate, but 45306.5 carries a time and
// becomes wcDateTime. The other kinds follow from the format alone.
TWorkbookCell::Kind NumberKind(DateKind k, double v) {
    switch (k) {
        case DateKind::Date: return v != std::floor(v) ? TWorkbookCell::Kind::wcDateTime : TWorkbookCell::Kind::wcDate;
        case DateKind::DateTime: return TWorkbookCell::Kind::wcDateTime;
        case DateKind::Time: return TWorkbookCell::Kind::wcTime;
        default: return TWorkbookCell::Kind::wcNumber;
    }
}

// ---- .xls ---------------------------------------------------------------------------------------

bool ReadXls(const std::string& fileName, TWorkbook& wb) {
    // Asks the library for every cell within each sheet's dimensions. A sheet that cannot be
    // selected or measured refuses the whole workbook, while a cell that cannot be read is passed
    // over. ActiveSheet keeps the value a new TWorkbook has.
    const void* handle = nullptr;
    if (freexl_open(fileName.c_str(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return false;
    }
    // Closes the handle on every way out below, exceptions included.
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int info = 0;
    // The library reports scrambled contents here, so the file is refused before any cell is read.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) return false;
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) return false;
    std::size_t total = 0;
    for (unsigned short s = 0; s < sheets; ++s) {
        TWorkbookSheet sheet;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, s, &name) == FREEXL_OK && name) sheet.Name = Utf8To1252(name);
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK) return false;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) return false;
        // The dimensions come from the file, so they are cut to the sheet limits before they drive
        // the loops.
        rows = std::min<unsigned>(rows, kMaxRows);
        cols = static_cast<unsigned short>(std::min<unsigned>(cols, kMaxCols));
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
                TWorkbookCell cell;
                cell.Row = static_cast<int>(r);
                cell.Col = c;
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        cell.Type = TWorkbookCell::Kind::wcNumber;
                        cell.Number = v.value.int_value;
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell.Type = TWorkbookCell::Kind::wcNumber;
                        cell.Number = v.value.double_value;
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        cell.Type = TWorkbookCell::Kind::wcText;
                        cell.Text = Utf8To1252(v.value.text_value ? v.value.text_value : "");
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                        // The library hands dates over as text. If it does not parse, continue
                        // leaves the switch and goes on to the next column, so the cell is dropped
                        // rather than stored with a wrong number.
                        if (!v.value.text_value || !ParseIsoDateTime(v.value.text_value, cell.Number)) continue;
                        cell.Type = v.type == FREEXL_CELL_DATE ? TWorkbookCell::Kind::wcDate : TWorkbookCell::Kind::wcDateTime;
                        break;
                    case FREEXL_CELL_TIME:
                        if (!v.value.text_value || !ParseTimeText(v.value.text_value, cell.Number)) continue;
                        cell.Type = TWorkbookCell::Kind::wcTime;
                        break;
                    // Empty cells end up here and are not stored, which keeps the sheet down to
                    // cells with content.
                    default: continue;
                }
                if (++total > kMaxCells) return false;
                sheet.Cells.push_back(std::move(cell));
            }
        wb.Sheets.push_back(std::move(sheet));
    }
    return true;
}

// libfreexl trusts the records of a file: a damaged .xls can make it read beyond its buffers. So
// it reads in a child process, which hands the cells over through a pipe; a fault there ends only
// the child, and the file counts as one no reader can open.
void PutU32(std::string& out, uint64_t v) {
    // Least significant byte first: 258 is written as 02 01 00 00. The u32 lambda in
    // DeserializeWorkbook reads the same order back.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The length goes first, so the text may hold any byte, zero included.
void PutText(std::string& out, const std::string& t) {
    PutU32(out, t.size());
    out += t;
}

// Writes the mark WB1, the active sheet and the sheet count, then for each sheet its name, cell
// count and cells. A cell is row, column, one type byte, the number and the text.
// DeserializeWorkbook reads the fields in this very order, so both must change together.
std::string SerializeWorkbook(const TWorkbook& wb) {
    std::string out = "WB1";
    PutU32(out, static_cast<uint32_t>(wb.ActiveSheet));
    PutU32(out, wb.Sheets.size());
    for (const TWorkbookSheet& s : wb.Sheets) {
        PutText(out, s.Name);
        PutU32(out, s.Cells.size());
        for (const TWorkbookCell& c : s.Cells) {
            PutU32(out, static_cast<uint32_t>(c.Row));
            PutU32(out, static_cast<uint32_t>(c.Col));
            out += static_cast<char>(c.Type);
            char number[sizeof(double)];
            // The raw bytes keep the number exact. Writer and reader are the same program on the
            // same machine, so byte order and format agree.
            std::memcpy(number, &c.Number, sizeof number);
            out.append(number, sizeof number);
            PutText(out, c.Text);
        }
    }
    return out;
}

// Mirrors SerializeWorkbook. The first read that runs short clears ok, after which u32 and text
// return empty values and the loops stop, so the fields need no tests of their own. On false, wb
// may hold part of the data.
bool DeserializeWorkbook(const std::string& in, TWorkbook& wb) {
    std::size_t pos = 3;
    bool ok = in.compare(0, 3, "WB1") == 0;
    auto u32 = [&]() -> uint32_t {
        // While ok holds, pos never passes the end, so the subtraction cannot wrap. Input shorter
        // than three bytes has already failed the WB1 test.
        if (!ok || in.size() - pos < 4) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(in[pos + static_cast<std::size_t>(i)]);
        pos += 4;
        return v;
    };
    auto text = [&]() {
        const uint32_t n = u32();
        if (!ok || in.size() - pos < n) {
            ok = false;
            return std::string();
        }
        std::string t = in.substr(pos, n);
        pos += n;
        return t;
    };
    wb = TWorkbook();
    wb.ActiveSheet = static_cast<int32_t>(u32());
    const uint32_t sheets = u32();
    for (uint32_t i = 0; ok && i < sheets; ++i) {
        TWorkbookSheet sheet;
        sheet.Name = text();
        const uint32_t cells = u32();
        for (uint32_t k = 0; ok && k < cells; ++k) {
            TWorkbookCell c;
            c.Row = static_cast<int>(u32());
            c.Col = static_cast<int>(u32());
            // One test covers the type byte and the eight bytes of the number, which are then read
            // without further checks.
            if (!ok || in.size() - pos < 1 + sizeof(double)) {
                ok = false;
                break;
            }
            c.Type = static_cast<TWorkbookCell::Kind>(in[pos++]);
            std::memcpy(&c.Number, in.data() + pos, sizeof(double));
            pos += sizeof(double);
            c.Text = text();
            sheet.Cells.push_back(std::move(c));
        }
        wb.Sheets.push_back(std::move(sheet));
    }
    // Bytes left over mean that writer and reader disagree, which counts as damage just like input
    // that ends early.
    return ok && pos == in.size();
}

// The memory the child holds for its data when it starts (VmData of /proc/self/status, in bytes),
// or 0 when it cannot be read. Only system calls: the child of a program with threads must not
// take a lock another thread might have held at the fork.
std::size_t DataSizeOfThisProcess() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    std::size_t used = 0;
    for (;;) {
        // One byte stays free for the terminating zero that strstr needs. The kernel may deliver
        // the file in pieces, so reading goes on until the end, an error or a full buffer.
        const ssize_t n = ::read(fd, text + used, sizeof text - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
        if (used == sizeof text - 1) break;
    }
    ::close(fd);
    text[used] = '\0';
    // The newline in front ties the match to the start of a line. The loop then keeps the digits
    // alone, so an entry of 180 kB gives 180 * 1024 = 184320.
    const char* line = std::strstr(text, "\nVmData:");
    if (line == nullptr) return 0;
    std::size_t kb = 0;
    for (const char* p = line + 8; *p != '\n' && *p != '\0'; ++p)
        if (*p >= '0' && *p <= '9') kb = kb * 10 + static_cast<std::size_t>(*p - '0');
    return kb * 1024;
}

// The child may take this much more memory for its data than it holds at its start: beyond it, an
// allocation fails, and the child ends without a workbook.
void LimitDataOfThisProcess() {
    // RLIMIT_DATA also counts what the process already holds, and the child starts with the
    // program's data, so the limit has to be the sum: 100 MiB held plus the default allowance
    // makes 356 MiB. With an unknown size no limit is set, since one below the present use would
    // make the next allocation fail.
    const std::size_t now = DataSizeOfThisProcess();
    if (now == 0) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(now + XlsReadMemoryLimitBytes);
    // The soft limit cannot go above the hard one, and a hard limit lower than the sum already
    // binds the child.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_DATA, &limit);
}

}  // namespace

// Time for the whole read in milliseconds, not for each piece. It is looked up on every .xls read,
// so a change applies from the next one on.
int XlsReadTimeoutMs = 30000;
// 256 MiB on top of what the child holds at its start.
std::size_t XlsReadMemoryLimitBytes = std::size_t{256} << 20;

namespace {

// Forks, lets the child run ReadXls and SerializeWorkbook, and collects the bytes until the pipe
// ends. The result counts only if the child exits with 0 in time and the bytes parse; a crash, a
// failed allocation and a timeout all give false.
bool ReadXlsIsolated(const std::string& fileName, TWorkbook& wb) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    // Taken before the fork, so that the child can tell later whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A damaged file can make the library claim memory without end (gigabytes from a file of
        // two kilobytes): the child fails instead of taking the machine's memory until its time is up.
        LimitDataOfThisProcess();
        // Nor does it outlive the program when the program is ended before it could end the child.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the program ended between fork and prctl, the death signal will not come any more;
        // the changed parent id shows that case.
        if (::getppid() != parent) ::_exit(1);
        // Stays 1 until the last byte is written, so the parent cannot take part of a workbook for
        // all of it.
        int code = 1;
        // No exception may leave this block, or the child would unwind into its copy of the
        // program; a bad_alloc from the memory limit ends here too. _exit then skips the exit
        // handlers and buffered output that belong to the parent.
        try {
            TWorkbook read;
            if (ReadXls(fileName, read)) {
                const std::string out = SerializeWorkbook(read);
                std::size_t done = 0;
                while (done < out.size()) {
                    // A pipe may take less than it is offered, so the loop carries on from done.
                    const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
                    if (n <= 0) break;
                    done += static_cast<std::size_t>(n);
                }
                code = done == out.size() ? 0 : 1;
            }
        } catch (...) {
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now. Without that, read would never return 0
    // when the child ends, and each import would last until the deadline.
    std::string in;
    char buf[65536];
    // The steady clock does not follow changes of the system time, which would otherwise move the
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(XlsReadTimeoutMs);
    bool timedOut = false;
    for (;;) {
        // Worked out anew on each pass, so signals and many small reads cannot stretch the limit:
        // after 12 of 30 seconds, poll waits 18 at most.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // poll returns 0 when the time is up and a negative value on an error; only the first
        // counts as a timeout.
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) in.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(fds[0]);
    // A child over time is killed, and the child is waited for in either case, so it leaves no
    // zombie. The read end is closed first, so a child still writing does not hang on a full pipe
    // while the parent waits for it.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // WIFEXITED is false for a child ended by a signal, as after a crash in the library.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return DeserializeWorkbook(in, wb);
}

// ---- Zip archives and XML -------------------------------------------------------------------------

// The sizes an archive declares for an entry, from its central directory and its local header:
// false where they are not there or ask for more than an entry of a workbook may hold, so that
// the archive reader never allocates what a damaged or hostile header claims.
bool EntrySizesSane(const std::string& zip, std::string_view name) {
    constexpr uint64_t kMaxEntry = 256u << 20;
    // Little-endian fields, as zip stores them. Beyond the end they read as 0, which matches no
    // signature, so an offset taken from the file cannot lead outside the bytes.
    auto u16 = [&](std::size_t at) -> uint32_t {
        return at + 2 <= zip.size() ? static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8 : 0;
    };
    auto u32 = [&](std::size_t at) -> uint64_t { return at + 4 <= zip.size() ? u16(at) | static_cast<uint64_t>(u16(at + 2)) << 16 : 0; };
    // The unpacked size is held against the packed one too: 1000 packed bytes may claim 1000 *
    // 1100 + 4096 = 1104096 bytes at most, and no entry more than 256 MiB.
    auto sane = [&](uint64_t packed, uint64_t size) {
        return packed <= zip.size() && size <= kMaxEntry && size <= packed * 1100 + 4096;
    };
    // The end record alone, without a comment, takes 22 bytes.
    if (zip.size() < 22) return false;
    std::size_t eocd = std::string::npos;
    // Searches backwards for the end record, because an archive comment of up to 65535 bytes may
    // follow it. The condition lowers i before the body uses it, so the first place tried is size
    // - 22.
    for (std::size_t i = zip.size() - 22 + 1; i-- > 0 && zip.size() - i <= 22 + 65535;)
        if (u32(i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos) return false;
    // The end record holds the start of the central directory at offset 16 and its number of
    // entries at 10. Each entry has 46 fixed bytes, followed by name, extra field and comment,
    // whose lengths lead to the next one.
    std::size_t at = u32(eocd + 16);
    for (uint32_t n = u16(eocd + 10); n > 0 && at + 46 <= zip.size() && u32(at) == 0x02014b50; --n) {
        const std::size_t nameLen = u16(at + 28);
        if (at + 46 + nameLen > zip.size()) return false;
        // The first entry with this name settles the answer; a name the directory lacks gives
        // false.
        if (std::string_view(zip).substr(at + 46, nameLen) == name) {
            if (!sane(u32(at + 20), u32(at + 24))) return false;
            const std::size_t local = u32(at + 42);
            if (local + 30 > zip.size() || u32(local) != 0x04034b50) return false;
            return sane(u32(local + 18), u32(local + 22)) || (u16(local + 6) & 8) != 0;
        }
        at += 46 + nameLen + u16(at + 30) + u16(at + 32);
    }
    return false;
}

// Keeps a reference to the bytes, not a copy, so the caller's string must outlive the archive.
// Loading the directory can throw on a damaged archive, which is why ReadZipWorkbook builds the
// object inside its try block.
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
    // Looks up the name and checks the declared sizes before the library unpacks anything. The
    // output changes on success only, so callers can pass one string for part after part.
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
    // Must stay declared before zip_, which takes its address: members are built in the order of
    // their declaration.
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
    // May come several times within one element, since comments, CDATA and child tags split the
    // text. Handlers therefore append instead of assigning.
    virtual void Text(std::string_view text) { (void)text; }

    // Returns null for a missing attribute. The pointer leads into the map ParseXml reuses for the
    // next tag, so a handler copies what it keeps beyond Start.
    static const std::string* Find(const Attributes& a, std::string_view key) {
        auto it = a.find(key);
        return it == a.end() ? nullptr : &it->second;
    }
};

// Files choose their own prefixes, so x:sheet and sheet must reach the same handler branch.
std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // Zero, surrogate halves and values above 0x10FFFF are not characters XML allows, so they
    // become U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text with the five named entities and character references resolved; others stay as written.
std::string DecodeEntities(std::string_view t) {
    // A single pass that does not look again at what it wrote, so text that was escaped twice is
    // unescaped once.
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '&') {
            out += t[i];
            continue;
        }
        const std::size_t semi = t.find(';', i);
        // Without a semicolon within 12 characters the ampersand is plain text. It alone is
        // copied, and the loop goes on with the character after it.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        const std::string_view e = t.substr(i + 1, semi - i - 1);
        if (e == "amp") out += '&';
        else if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (e.size() >= 2 && e[0] == '#') {
            const bool hex = e[1] == 'x' || e[1] == 'X';
            const std::string digits(e.substr(hex ? 2 : 1));
            char* endp = nullptr;
            const unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &endp, hex ? 16 : 10);
            if (digits.empty() || *endp != '\0') {
                out += '&';
                continue;
            }
            // The cap keeps large numbers from wrapping in the 32-bit cast, where 0x100000041
            // would turn into 0x41, the letter A. 0x110000 lies above the last code point, so
            // AppendUtf8 writes U+FFFD.
            AppendUtf8(out, static_cast<uint32_t>(std::min<unsigned long>(cp, 0x110000)));
        } else {
            out += '&';
            continue;
        }
        // Lands on the semicolon, which the loop's own step then passes.
        i = semi;
    }
    return out;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Wider than the XML rules for names: whatever cannot end a name inside a tag counts as part of
// it.
bool IsNameChar(char c) {
    return !IsXmlSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// A small XML reader of its own: every step checks the bytes left, so a damaged part ends with a
// runtime_error instead of reading beyond its text. Declarations, comments, DOCTYPE are skipped;
// CDATA is text.
void ParseXml(const std::string& xml, XmlHandler& handler) {
    const std::string_view x(xml);
    const std::size_t n = x.size();
    auto fail = [] { throw std::runtime_error("malformed XML part"); };
    auto skipTo = [&](std::size_t from, std::string_view what) {
        const std::size_t at = x.find(what, from);
        if (at == std::string_view::npos) fail();
        return at + what.size();
    };
    // Names of the elements still open, prefix included. An end tag must match the last one, and
    // text is handed on only while there is one, so line breaks around the root element never
    // reach a handler.
    std::vector<std::string> open;
    XmlHandler::Attributes attrs;
    std::size_t pos = 0;
    while (pos < n) {
        if (x[pos] != '<') {
            const std::size_t lt = x.find('<', pos);
            const std::size_t stop = lt == std::string_view::npos ? n : lt;
            if (!open.empty()) handler.Text(DecodeEntities(x.substr(pos, stop - pos)));
            pos = stop;
            continue;
        }
        if (x.compare(pos, 4, "<!--") == 0) {
            pos = skipTo(pos + 4, "-->");
        } else if (x.compare(pos, 9, "<![CDATA[") == 0) {
            const std::size_t end = x.find("]]>", pos + 9);
            if (end == std::string_view::npos) fail();
            // Handed on as written, because CDATA holds no entities to resolve.
            if (!open.empty()) handler.Text(x.substr(pos + 9, end - pos - 9));
            pos = end + 3;
        } else if (x.compare(pos, 2, "<?") == 0) {
            pos = skipTo(pos + 2, "?>");
        } else if (x.compare(pos, 2, "<!") == 0) {
            // A DOCTYPE with an internal subset contains > characters of its own. So when a [
            // comes before the first >, the declaration ends at ]> instead.
            const std::size_t gt = x.find('>', pos);
            const std::size_t bracket = x.find('[', pos);
            pos = bracket != std::string_view::npos && bracket < gt ? skipTo(bracket, "]>") : skipTo(pos, ">");
        } else if (x.compare(pos, 2, "</") == 0) {
            const std::size_t gt = x.find('>', pos);
            if (gt == std::string_view::npos) fail();
            std::string_view name = x.substr(pos + 2, gt - pos - 2);
            while (!name.empty() && IsXmlSpace(name.back())) name.remove_suffix(1);
            if (open.empty() || open.back() != name) fail();
            open.pop_back();
            handler.End(LocalName(name));
            pos = gt + 1;
        } else {
            std::size_t i = pos + 1;
            while (i < n && IsNameChar(x[i])) ++i;
            const std::string name(x.substr(pos + 1, i - pos - 1));
            if (name.empty()) fail();
            attrs.clear();
            bool selfClosing = false;
            for (;;) {
                while (i < n && IsXmlSpace(x[i])) ++i;
                if (i >= n) fail();
                if (x[i] == '>') {
                    ++i;
                    break;
                }
                if (x[i] == '/') {
                    if (i + 1 >= n || x[i + 1] != '>') fail();
                    i += 2;
                    selfClosing = true;
                    break;
                }
                const std::size_t a = i;
                while (i < n && IsNameChar(x[i])) ++i;
                const std::string key(x.substr(a, i - a));
                while (i < n && IsXmlSpace(x[i])) ++i;
                if (key.empty() || i >= n || x[i] != '=') fail();
                ++i;
                while (i < n && IsXmlSpace(x[i])) ++i;
                if (i >= n || (x[i] != '"' && x[i] != '\'')) fail();
                const char quote = x[i];
                const std::size_t close = x.find(quote, i + 1);
                if (close == std::string_view::npos) fail();
                attrs[key] = DecodeEntities(x.substr(i + 1, close - i - 1));
                i = close + 1;
            }
            // Bounds the nesting, and with it the stack of names a damaged part can build up.
            if (open.size() > 10000) fail();
            handler.Start(LocalName(name), attrs);
            // A self-closing element gets its End at once and never enters the stack, so handlers
            // need no case for it.
            if (selfClosing) handler.End(LocalName(name));
            else open.push_back(name);
            pos = i;
        }
    }
    // Elements left open mean a truncated part. The exception refuses it even though the handler
    // has already received its beginning.
    if (!open.empty()) fail();
}

// "B12" as column and row from 0; false for anything else.
bool ParseCellRef(std::string_view ref, int& col, int& row) {
    // Letters first, then digits: in B12 the loop stops at i = 1, the letters give 2 and the
    // digits 12, so col is 1 and row 11. On false both keep their values, which XlsxSheetHandler
    // needs for its defaults.
    std::size_t i = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) ++i;
    if (i == 0 || i == ref.size()) return false;
    const int c = ColumnFromLetters(std::string(ref.substr(0, i)));
    long r = 0;
    for (std::size_t k = i; k < ref.size(); ++k) {
        if (ref[k] < '0' || ref[k] > '9') return false;
        r = r * 10 + (ref[k] - '0');
        // Tested after each digit, so a long run of digits ends here before r can overflow.
        if (r > kMaxRows) return false;
    }
    if (c < 1 || c > kMaxCols || r < 1) return false;
    col = c - 1;
    row = static_cast<int>(r - 1);
    return true;
}

// ---- .xlsx --------------------------------------------------------------------------------------

std::string ResolvePart(const std::string& base, const std::string& target) {
    // A leading slash counts from the root of the archive, whose entry names carry no slash in
    // front. Other targets count from base.
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string path = base + target;
    // Fold "x/../" steps.
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string p;
    while (std::getline(ss, p, '/')) {
        if (p == "..") {
            // With base xl/ and target ../data/s.xml this step takes xl away again and leaves
            // data/s.xml. At the root there is nothing to take away, and the step is dropped.
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
    }
    std::string out;
    for (const std::string& q : parts) out += (out.empty() ? "" : "/") + q;
    return out;
}

// Collects the sheets in document order, each with the relationship id that leads to its part, and
// the index of the active tab.
struct XlsxWorkbookHandler : XmlHandler {
    struct Sheet {
        std::string name, rid;
    };
    std::vector<Sheet> sheets;
    int activeTab = -1;
    void Start(std::string_view n, const Attributes& a) override {
        if (n == "sheet") {
            Sheet s;
            if (auto* v = Find(a, "name")) s.name = *v;
            // The prefix of this attribute is the file's own choice, so it is found by its ending.
            // sheetId has no colon and does not match.
            for (const auto& [k, v] : a)
                if (k.size() >= 3 && k.compare(k.size() - 3, 3, ":id") == 0) s.rid = v;
            sheets.push_back(s);
        } else if (n == "workbookView" && activeTab < 0) {
            // A view without the attribute means the first tab. A value from 0 up keeps later
            // views from changing the choice.
            activeTab = 0;
            if (auto* v = Find(a, "activeTab")) activeTab = std::atoi(v->c_str());
        }
    }
    void End(std::string_view) override {}
};

// Maps relationship ids to part names, which ReadXlsx joins with the ids from workbook.xml.
struct RelsHandler : XmlHandler {
    std::map<std::string, std::string> targets;
    void Start(std::string_view n, const Attributes& a) override {
        if (n != "Relationship") return;
        auto* id = Find(a, "Id");
        auto* t = Find(a, "Target");
        if (id && t) targets[*id] = *t;
    }
    void End(std::string_view) override {}
};

// Cells refer to these strings by position, so each si adds an entry, even an empty one. Rich text
// spreads a string over several t elements, which are joined; phonetic guides (rPh) have t
// elements of their own, which the counter keeps out.
struct SharedStringsHandler : XmlHandler {
    std::vector<std::string> strings;
    std::string current;
    bool inT = false;
    int phonetic = 0;
    void Start(std::string_view n, const Attributes&) override {
        if (n == "si") current.clear();
        else if (n == "t") inT = true;
        else if (n == "rPh") ++phonetic;
    }
    void End(std::string_view n) override {
        if (n == "si") strings.push_back(Utf8To1252(current));
        else if (n == "t") inT = false;
        else if (n == "rPh") --phonetic;
    }
    void Text(std::string_view t) override {
        if (inT && phonetic == 0) current += t;
    }
};

// Builds one DateKind for each xf in cellXfs, in order, because a cell's s attribute is an index
// into that list. Each xf is resolved at once, so the numFmt elements must come before it, as they
// do in a styles part.
struct StylesHandler : XmlHandler {
    std::map<int, DateKind> customFormats;
    std::vector<DateKind> xfKinds;
    bool inCellXfs = false;
    void Start(std::string_view n, const Attributes& a) override {
        if (n == "numFmt") {
            auto* id = Find(a, "numFmtId");
            auto* code = Find(a, "formatCode");
            if (id && code) customFormats[std::atoi(id->c_str())] = FormatCodeKind(*code);
        } else if (n == "cellXfs") {
            // cellStyleXfs has xf elements too; counting those would shift every index.
            inCellXfs = true;
        } else if (n == "xf" && inCellXfs) {
            int id = 0;
            if (auto* v = Find(a, "numFmtId")) id = std::atoi(v->c_str());
            // The file's own format goes before the built-in meaning of the same id.
            auto it = customFormats.find(id);
            xfKinds.push_back(it != customFormats.end() ? it->second : BuiltinFormatKind(id));
        }
    }
    void End(std::string_view n) override {
        if (n == "cellXfs") inCellXfs = false;
    }
};

struct XlsxSheetHandler : XmlHandler {
    // The four references belong to ReadXlsx and must outlive the handler. total runs on from
    // sheet to sheet, so the cell limit holds for the workbook.
    const std::vector<std::string>& shared;
    const std::vector<DateKind>& xfKinds;
    TWorkbookSheet& sheet;
    std::size_t& total;
    int row = -1;
    int col = -1;
    std::string type;
    int style = 0;
    std::string value;
    std::string inlineText;
    bool inV = false;
    bool inT = false;
    bool inCell = false;
    bool haveV = false;
    bool haveInline = false;
    bool tooBig = false;

    XlsxSheetHandler(const std::vector<std::string>& s, const std::vector<DateKind>& x, TWorkbookSheet& sh, std::size_t& t)
        : shared(s), xfKinds(x), sheet(sh), total(t) {}

    void Start(std::string_view n, const Attributes& a) override {
        if (n == "row") {
            // Row numbers are optional in the file; a row without one follows the row before it.
            if (auto* r = Find(a, "r")) row = std::atoi(r->c_str()) - 1;
            else ++row;
            col = -1;
        } else if (n == "c") {
            inCell = true;
            // Defaults for a cell without a usable reference: the next column of the current row,
            // so the cell after C5 is taken as D5.
            int c = col + 1, r = row;
            if (auto* ref = Find(a, "r")) ParseCellRef(*ref, c, r);
            col = c;
            row = r;
            type.clear();
            if (auto* t = Find(a, "t")) type = *t;
            style = 0;
            if (auto* s = Find(a, "s")) style = std::atoi(s->c_str());
            value.clear();
            inlineText.clear();
            haveV = haveInline = false;
        } else if (n == "v" && inCell) {
            inV = true;
            haveV = true;
        } else if (n == "t" && inCell) {
            inT = true;
            haveInline = true;
        }
    }
    void Text(std::string_view t) override {
        if (inV) value += t;
        else if (inT) inlineText += t;
    }
    void End(std::string_view n) override {
        if (n == "v") inV = false;
        else if (n == "t") inT = false;
        else if (n == "c") {
            inCell = false;
            Commit();
        }
    }
    // Runs at the end of each c element, when its texts are complete. A cell with no value, an
    // index outside the shared strings or a number that does not parse adds nothing to the sheet.
    void Commit() {
        if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols) return;
        TWorkbookCell cell;
        cell.Row = row;
        cell.Col = col;
        if (type == "inlineStr") {
            if (!haveInline) return;
            cell.Type = TWorkbookCell::Kind::wcText;
            cell.Text = Utf8To1252(inlineText);
        } else if (!haveV) {
            return;
        } else if (type == "s") {
            // The value is an index here, not a text: 4 fetches the fifth shared string.
            const long i = std::strtol(value.c_str(), nullptr, 10);
            if (i < 0 || static_cast<std::size_t>(i) >= shared.size()) return;
            cell.Type = TWorkbookCell::Kind::wcText;
            cell.Text = shared[static_cast<std::size_t>(i)];
        } else if (type == "str") {
            cell.Type = TWorkbookCell::Kind::wcText;
            cell.Text = Utf8To1252(value);
        } else if (type == "b") {
            cell.Type = TWorkbookCell::Kind::wcBoolean;
            cell.Number = value == "1" ? 1 : 0;
        } else if (type == "e") {
            // Stored without a text. Such a cell still widens the used range, but WorkbookCellText
            // refuses it, so an import writes nothing for it.
            cell.Type = TWorkbookCell::Kind::wcError;
        } else if (type == "d") {
            if (!ParseIsoDateTime(value, cell.Number)) return;
            cell.Type = cell.Number == std::floor(cell.Number) ? TWorkbookCell::Kind::wcDate : TWorkbookCell::Kind::wcDateTime;
        } else {
            char* end = nullptr;
            cell.Number = std::strtod(value.c_str(), &end);
            // strtod leaves end at the start when it finds no number. Infinity and NaN are refused
            // as well.
            if (end == value.c_str() || !std::isfinite(cell.Number)) return;
            // A date is stored as a plain number, and only its style tells the difference. A style
            // outside the table counts as no date.
            const DateKind k = style >= 0 && static_cast<std::size_t>(style) < xfKinds.size()
                                   ? xfKinds[static_cast<std::size_t>(style)]
                                   : DateKind::None;
            cell.Type = NumberKind(k, cell.Number);
        }
        // The rest of the sheet is still parsed but adds nothing, and ReadXlsx then refuses the
        // workbook.
        if (++total > kMaxCells) {
            tooBig = true;
            return;
        }
        sheet.Cells.push_back(std::move(cell));
    }
};

// Relationships, strings and styles are read before the first sheet, since its cells refer to
// them. Only workbook.xml is required; without one of the others its table stays empty, so numbers
// without styles, for instance, are read as plain numbers.
bool ReadXlsx(const Archive& zip, TWorkbook& wb) {
    std::string xml;
    if (!zip.Read("xl/workbook.xml", xml)) return false;
    XlsxWorkbookHandler book;
    ParseXml(xml, book);
    RelsHandler rels;
    if (zip.Read("xl/_rels/workbook.xml.rels", xml)) ParseXml(xml, rels);
    SharedStringsHandler strings;
    if (zip.Read("xl/sharedStrings.xml", xml)) ParseXml(xml, strings);
    StylesHandler styles;
    if (zip.Read("xl/styles.xml", xml)) ParseXml(xml, styles);
    std::size_t total = 0;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        TWorkbookSheet sheet;
        sheet.Name = Utf8To1252(book.sheets[i].name);
        // The usual part name, used when the sheet's relationship is not found.
        std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        auto it = rels.targets.find(book.sheets[i].rid);
        if (it != rels.targets.end()) part = ResolvePart("xl/", it->second);
        // A sheet whose part cannot be read is still added, empty, so that the indexes keep
        // matching activeTab.
        if (zip.Read(part, xml)) {
            XlsxSheetHandler handler(strings.strings, styles.xfKinds, sheet, total);
            ParseXml(xml, handler);
            if (handler.tooBig) return false;
        }
        wb.Sheets.push_back(std::move(sheet));
    }
    if (book.activeTab >= 0 && book.activeTab < static_cast<int>(wb.Sheets.size())) wb.ActiveSheet = book.activeTab;
    return true;
}

// ---- .ods ---------------------------------------------------------------------------------------

struct OdsContentHandler : XmlHandler {
    // Filled while the parse runs, so after a failure it holds the sheets read so far.
    TWorkbook& wb;
    std::size_t total = 0;
    bool tooBig = false;
    int row = 0;
    int col = 0;
    int rowRepeat = 1;
    int colRepeat = 1;
    bool inCell = false;
    // Counts the p elements now open, while paragraphs counts those the cell has had. Text matters
    // only inside a paragraph, and each further paragraph starts on a new line.
    int pDepth = 0;
    int paragraphs = 0;
    std::string text;
    TWorkbookCell pending;
    bool hasValue = false;
    // Cells of the current row, still without their final row number, because a repeated row is
    // written out several times when it ends.
    std::vector<TWorkbookCell> rowCells;

    explicit OdsContentHandler(TWorkbook& w) : wb(w) {}

    // A missing, zero or unreadable count means one, and the upper bound keeps the result within
    // an int.
    static int Repeat(const Attributes& a, const char* key) {
        if (auto* v = Find(a, key)) {
            const long n = std::strtol(v->c_str(), nullptr, 10);
            return static_cast<int>(std::clamp<long>(n, 1, kMaxRows));
        }
        return 1;
    }

    void Start(std::string_view n, const Attributes& a) override {
        if (n == "table") {
            TWorkbookSheet s;
            if (auto* v = Find(a, "table:name")) s.Name = Utf8To1252(*v);
            wb.Sheets.push_back(std::move(s));
            row = 0;
        } else if (n == "table-row") {
            rowRepeat = Repeat(a, "table:number-rows-repeated");
            col = 0;
            rowCells.clear();
        } else if (n == "table-cell" || n == "covered-table-cell") {
            inCell = true;
            // Covered cells lie under a merged one. They are handled like the others because they
            // take up columns too.
            colRepeat = std::min(Repeat(a, "table:number-columns-repeated"), kMaxCols);
            text.clear();
            paragraphs = 0;
            hasValue = false;
            pending = TWorkbookCell();
            const std::string* type = Find(a, "office:value-type");
            // An empty cell has no type. Its End still moves col on, so the cells after it keep
            // their place.
            if (!type) return;
            hasValue = true;
            if (*type == "float" || *type == "percentage" || *type == "currency") {
                const std::string* v = Find(a, "office:value");
                if (!v) {
                    hasValue = false;
                    return;
                }
                pending.Type = TWorkbookCell::Kind::wcNumber;
                pending.Number = std::strtod(v->c_str(), nullptr);
            } else if (*type == "date") {
                const std::string* v = Find(a, "office:date-value");
                if (!v || !ParseIsoDateTime(*v, pending.Number)) {
                    hasValue = false;
                    return;
                }
                // Midnight gives a whole number as well, so the T has to be looked for: 2024-01-15
                // is wcDate, 2024-01-15T00:00:00 is wcDateTime.
                pending.Type = pending.Number == std::floor(pending.Number) && v->find('T') == std::string::npos
                                   ? TWorkbookCell::Kind::wcDate
                                   : TWorkbookCell::Kind::wcDateTime;
            } else if (*type == "time") {
                const std::string* v = Find(a, "office:time-value");
                if (!v || !ParseTimeText(*v, pending.Number)) {
                    hasValue = false;
                    return;
                }
                pending.Type = TWorkbookCell::Kind::wcTime;
            } else if (*type == "boolean") {
                const std::string* v = Find(a, "office:boolean-value");
                pending.Type = TWorkbookCell::Kind::wcBoolean;
                pending.Number = v && *v == "true" ? 1 : 0;
            } else {
                pending.Type = TWorkbookCell::Kind::wcText;
                if (const std::string* v = Find(a, "office:string-value")) {
                    pending.Text = *v;
                    pending.Number = 1;  // the attribute holds the text
                }
            }
        } else if (inCell && n == "p") {
            if (paragraphs++ > 0 && pDepth == 0) text += "\r\n";
            ++pDepth;
        } else if (inCell && pDepth > 0 && n == "s") {
            // Runs of spaces are written as an element with a count, and one without a count is a
            // single space. The bounds keep a wrong count from swelling the text.
            int c = 1;
            if (auto* v = Find(a, "text:c")) c = std::clamp(std::atoi(v->c_str()), 1, 1000);
            text.append(static_cast<std::size_t>(c), ' ');
        } else if (inCell && pDepth > 0 && n == "tab") {
            text += '\t';
        } else if (inCell && pDepth > 0 && n == "line-break") {
            text += "\r\n";
        }
    }
    void Text(std::string_view t) override {
        if (inCell && pDepth > 0) text += t;
    }
    void End(std::string_view n) override {
        if (n == "p" && pDepth > 0) {
            --pDepth;
        } else if (n == "table-cell" || n == "covered-table-cell") {
            inCell = false;
            if (hasValue && pending.Type == TWorkbookCell::Kind::wcText) {
                // Texts have no use for Number, so it says which source counts: 1 the attribute, 0
                // the paragraphs. It returns to 0 before the cell is stored. The conversion
                // happens here for both, as they are UTF-8 until now.
                pending.Text = Utf8To1252(pending.Number == 1 ? pending.Text : text);
                pending.Number = 0;
            }
            // A cell at column 4 repeated three times is stored at 4, 5 and 6, and col moves on to
            // 7. Copies beyond the last column are dropped.
            if (hasValue)
                for (int k = 0; k < colRepeat && col + k < kMaxCols; ++k) {
                    TWorkbookCell c = pending;
                    c.Col = col + k;
                    rowCells.push_back(std::move(c));
                }
            col += colRepeat;
        } else if (n == "table-row") {
            // A row without values stores nothing, however often it repeats, so a long empty tail
            // costs no more than the step at the end.
            if (!rowCells.empty() && !wb.Sheets.empty()) {
                for (int k = 0; k < rowRepeat && row + k < kMaxRows; ++k)
                    for (const TWorkbookCell& c : rowCells) {
                        if (++total > kMaxCells) {
                            tooBig = true;
                            return;
                        }
                        TWorkbookCell x = c;
                        // Row 5 repeated twice is stored as rows 5 and 6.
                        x.Row = row + k;
                        wb.Sheets.back().Cells.push_back(std::move(x));
                    }
            }
            row += rowRepeat;
        }
    }
};

// Takes the text of the first config-item named ActiveTable; done keeps later ones from adding to
// it.
struct OdsSettingsHandler : XmlHandler {
    std::string active;
    bool inActive = false;
    bool done = false;
    void Start(std::string_view n, const Attributes& a) override {
        if (n == "config-item" && !done) {
            auto* v = Find(a, "config:name");
            inActive = v && *v == "ActiveTable";
        }
    }
    void Text(std::string_view t) override {
        if (inActive) active += t;
    }
    void End(std::string_view n) override {
        if (n == "config-item" && inActive) {
            inActive = false;
            done = true;
        }
    }
};

bool ReadOds(const Archive& zip, TWorkbook& wb) {
    std::string xml;
    if (!zip.Read("content.xml", xml)) return false;
    OdsContentHandler content(wb);
    ParseXml(xml, content);
    if (content.tooBig) return false;
    if (zip.Read("settings.xml", xml)) {
        OdsSettingsHandler settings;
        ParseXml(xml, settings);
        // Sheet names were converted when they were stored, so the setting must be converted too
        // before the two can match. Without a match ActiveSheet stays as it is.
        const std::string name = Utf8To1252(settings.active);
        for (std::size_t i = 0; i < wb.Sheets.size(); ++i)
            if (!name.empty() && wb.Sheets[i].Name == name) wb.ActiveSheet = static_cast<int>(i);
    }
    return true;
}

// Chooses by content, not by the file's ending: workbook.xml means .xlsx, then the mimetype entry
// is asked, and content.xml alone also passes as .ods. Malformed XML and archive errors arrive as
// exceptions and turn into false here.
bool ReadZipWorkbook(const std::string& bytes, TWorkbook& wb) {
    try {
        Archive zip(bytes);
        if (zip.Has("xl/workbook.xml")) return ReadXlsx(zip, wb);
        std::string mime;
        // Compared as a prefix, so the type of spreadsheet templates, which adds an ending, passes
        // as well.
        if (zip.Read("mimetype", mime) && mime.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0)
            return ReadOds(zip, wb);
        if (zip.Has("content.xml")) return ReadOds(zip, wb);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsOle(const std::string& bytes) {
    static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // The length is tested first, as memcmp reads eight bytes whatever the input holds.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

bool IsZip(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0; }

}  // namespace

// Chooses the reader by the first eight bytes. The .xls branch passes the name on, because the
// library opens the file itself. A file that cannot be opened leaves workbook as it was; any later
// failure leaves it empty.
bool ReadWorkbookFile(const std::string& fileName, TWorkbook& workbook) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    char head[8] = {};
    in.read(head, 8);
    // gcount is what was really read, so a shorter file gives a shorter text instead of one padded
    // with zeros.
    const std::string magic(head, static_cast<std::size_t>(in.gcount()));
    workbook = TWorkbook();
    if (IsOle(magic)) return ReadXlsIsolated(fileName, workbook) || (workbook = TWorkbook(), false);
    if (!IsZip(magic)) return false;
    in.seekg(0);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ReadZipWorkbook(bytes, workbook)) {
        workbook = TWorkbook();
        return false;
    }
    return true;
}

// Parses zip bytes where they are. For .xls bytes it writes a temporary file, since the library
// opens files by name, and removes it whatever the result. A failure leaves workbook empty.
bool ReadWorkbookBytes(const std::string& bytes, TWorkbook& workbook) {
    workbook = TWorkbook();
    if (IsZip(bytes)) {
        if (ReadZipWorkbook(bytes, workbook)) return true;
        workbook = TWorkbook();
        return false;
    }
    if (!IsOle(bytes)) return false;
    char path[] = "/tmp/krbsw-workbook-XXXXXX";
    // mkstemp writes the name it has chosen over the X characters, so path must be an array it can
    // change.
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    ok = ok && ReadXlsIsolated(path, workbook);
    ::unlink(path);
    if (!ok) workbook = TWorkbook();
    return ok;
}

// Gives the text an import writes into the grid. It returns false for an error cell and leaves
// text alone, so the caller must test the result before using text.
bool WorkbookCellText(const TWorkbookCell& cell, std::string& text) {
    using K = TWorkbookCell::Kind;
    char buf[64];
    auto date = [&](double v) {
        long days = 0, secs = 0;
        platform::DateTimeParts(v, days, secs);
        int y = 0;
        unsigned m = 0, d = 0;
        platform::CivilFromDays(days, y, m, d);
        std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", d, m, y);
        return std::string(buf);
    };
    auto time = [&](double v) {
        long days = 0, secs = 0;
        platform::DateTimeParts(v, days, secs);
        // secs counts from midnight: 49530 gives 13:45:30.
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
        return std::string(buf);
    };
    switch (cell.Type) {
        case K::wcNumber:
            // Whole numbers below 1e15 are written in full, without an exponent. Fractions and
            // larger values go through FormatGeneral with 15 digits.
            if (std::fabs(cell.Number) < 1e15 && cell.Number == std::floor(cell.Number)) {
                // Negative zero equals 0 and is replaced, or the text would be "-0".
                std::snprintf(buf, sizeof buf, "%.0f", cell.Number == 0 ? 0.0 : cell.Number);
                text = buf;
            } else {
                text = FormatGeneral(cell.Number, 15);
            }
            return true;
        case K::wcText: text = cell.Text; return true;
        case K::wcBoolean: text = cell.Number != 0 ? "True" : "False"; return true;
        case K::wcDate: text = date(cell.Number); return true;
        case K::wcDateTime: text = date(cell.Number) + " " + time(cell.Number); return true;
        case K::wcTime: text = time(cell.Number); return true;
        default: return false;
    }
}

// ---- Addresses ----------------------------------------------------------------------------------

std::string ColumnLetters(int col) {
    // Letters have no zero: A is 1 and Z is 26, hence the col - 1 in both steps. For 28, 27 % 26 =
    // 1 gives B and 27 / 26 = 1 leaves A, so the result is AB. Zero and below give an empty text.
    std::string s;
    while (col > 0) {
        const int r = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

int ColumnFromLetters(const std::string& letters) {
    // 0 stands for invalid letters, as columns start at 1. Six letters give 321272406 at most,
    // which fits an int; a seventh could overflow it.
    if (letters.empty() || letters.size() > 6) return 0;
    int v = 0;
    for (char ch : letters) {
        // Clearing bit 0x20 folds lower case, so ab and AB both give 1 * 26 + 2 = 28.
        const char c = static_cast<char>(ch & ~0x20);
        if (c < 'A' || c > 'Z') return 0;
        v = v * 26 + (c - 'A' + 1);
    }
    return v;
}

// All four numbers count from 1: columns 2 to 4 and rows 3 to 7 give $B$3:$D$7. A single cell is
// written without the colon.
std::string RangeAddress(int col1, int row1, int col2, int row2) {
    std::string a = "$" + ColumnLetters(col1) + "$" + std::to_string(row1);
    if (col1 == col2 && row1 == row2) return a;
    return a + ":$" + ColumnLetters(col2) + "$" + std::to_string(row2);
}

namespace {

// Takes the digits after the $ of a part such as B$3, or the whole part when it has none. Nine
// digits at most keep atoi within an int, and -1 marks a part without a readable row.
int RowOf(const std::string& part) {
    const std::size_t d = part.find('$');
    const std::string digits = d == std::string::npos ? part : part.substr(d + 1);
    if (digits.empty() || digits.size() > 9) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return std::atoi(digits.c_str());
}

int ColOf(const std::string& part) {
    const std::size_t d = part.find('$');
    return ColumnFromLetters(d == std::string::npos ? part : part.substr(0, d));
}

// With the first $ gone, the one left in B$3 divides column from row, which is what RowOf and
// ColOf look for.
std::string StripDollar(std::string s) {
    if (!s.empty() && s[0] == '$') s.erase(0, 1);
    return s;
}

}  // namespace

// Reverses RangeAddress: $B$3:$D$7 gives columns 2 to 4 and rows 3 to 7, counted from 1.
void ParseRangeAddress(const std::string& address, int& col1, int& row1, int& col2, int& row2) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos) {
        const std::string part = StripDollar(address);
        row1 = row2 = RowOf(part);
        if (part.find('$') == std::string::npos) {
            // A whole row or a cell written without "$".
            int c = 0, r = 0;
            if (ParseCellRef(part, c, r)) {
                // ParseCellRef counts from 0, hence the + 1. For B12 RowOf has returned -1, which
                // is overwritten here.
                col1 = col2 = c + 1;
                row1 = row2 = r + 1;
            } else {
                // Not a cell, so a row number such as 5; columns 1 to 256 stand for the whole row.
                col1 = 1;
                col2 = 256;
            }
            return;
        }
        col1 = col2 = ColOf(part);
        return;
    }
    const std::string a = StripDollar(address.substr(0, colon));
    const std::string b = StripDollar(address.substr(colon + 1));
    row1 = RowOf(a);
    row2 = RowOf(b);
    if (a.find('$') == std::string::npos) {
        col1 = 1;
        col2 = 256;
        return;
    }
    col1 = ColOf(a);
    col2 = ColOf(b);
}

// Finds the smallest rectangle around the stored cells: cells at row 2, column 1 and row 6, column
// 3, counted from 0, give $B$3:$D$7. An empty sheet counts as one cell, so an import still has a
// size to work with.
std::string UsedRangeAddress(const TWorkbookSheet& sheet) {
    if (sheet.Cells.empty()) return "$A$1";
    int c1 = INT_MAX, r1 = INT_MAX, c2 = -1, r2 = -1;
    for (const TWorkbookCell& c : sheet.Cells) {
        c1 = std::min(c1, c.Col);
        r1 = std::min(r1, c.Row);
        c2 = std::max(c2, c.Col);
        r2 = std::max(r2, c.Row);
    }
    return RangeAddress(c1 + 1, r1 + 1, c2 + 1, r2 + 1);
}

// ---- Import -------------------------------------------------------------------------------------

void ImportExcelSheet(TImportGrid& grid, const std::string& fileName, const std::string& sheetName) {
    // The file is read and the sheet found before the grid is resized, so a file that cannot be
    // read or an unknown sheet name leaves its size and cells alone. The wait cursor is ended on
    // both ways out.
    grid.BeginWaitCursor();
    try {
        TWorkbook wb;
        if (!ReadWorkbookFile(fileName, wb)) throw EExtGridError("Cannot open file " + fileName);
        int index = -1;
        if (!sheetName.empty()) {
            for (std::size_t i = 0; i < wb.Sheets.size(); ++i)
                if (wb.Sheets[i].Name == sheetName) index = static_cast<int>(i);
            if (index < 0) throw EExtGridError("Excel worksheet " + sheetName + " not found");
        } else {
            // A negative ActiveSheet means that no sheet is known to be active, and the first one
            // is taken.
            index = wb.ActiveSheet >= 0 ? wb.ActiveSheet : 0;
            if (wb.Sheets.empty()) throw EExtGridError("Cannot open file " + fileName);
        }
        const TWorkbookSheet& sheet = wb.Sheets[static_cast<std::size_t>(index)];
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        ParseRangeAddress(UsedRangeAddress(sheet), c1, r1, c2, r2);
        // Read before the grid is resized, so the steps below work with the counts it had at the
        // start.
        const int fixedCols = grid.FixedCols();
        const int fixedRows = grid.FixedRows();
        if (c1 != -1 && r1 != -1 && c2 != -1 && r2 != -1) {
            grid.SetColCount(c2 - c1 + 1);
            grid.SetRowCount(r2 - r1 + 1);
        }
        // Without IncludeFixedCells the fixed cells come on top of the data: a range of 3 columns
        // and 5 rows with one fixed column and row makes a grid of 4 by 6, and the data starts at
        // column 1, row 1. Otherwise the offsets stay 0 and the data covers the fixed cells too.
        int offC = 0, offR = 0;
        if (!grid.IncludeFixedCells()) {
            offC = fixedCols;
            offR = fixedRows;
            grid.SetColCount(grid.ColCount() + offC);
            grid.SetRowCount(grid.RowCount() + offR);
            if (fixedCols < grid.ColCount()) grid.SetFixedCols(fixedCols);
            if (fixedRows < grid.RowCount()) grid.SetFixedRows(fixedRows);
        }
        // Taken from the grid rather than from the range, so cells outside the size it really has
        // are skipped below.
        const int rows = grid.RowCount() - offR;
        const int cols = grid.ColCount() - offC;
        std::string text;
        for (const TWorkbookCell& cell : sheet.Cells) {
            // The first used row becomes 1: with r1 = 3, a cell in Row 2 gives 2 + 1 - 3 + 1 = 1.
            const int i = cell.Row + 1 - r1 + 1;  // from 1
            const int j = cell.Col + 1 - c1 + 1;
            if (i < 1 || j < 1 || i > rows || j > cols) continue;
            if (!WorkbookCellText(cell, text)) continue;
            // Takes the column first, both from 0. Positions the sheet has no cell for are not
            // written.
            grid.SetRawCell(j - 1 + offC, i - 1 + offR, text);
        }
    } catch (...) {
        // The same closing steps as after a success, since the grid may already be resized and
        // partly filled. The exception then goes on to the caller.
        grid.EndWaitCursor();
        grid.CellsChanged({0, 0, grid.ColCount(), grid.RowCount()});
        grid.UpdateFooter();
        throw;
    }
    grid.EndWaitCursor();
    grid.CellsChanged({0, 0, grid.ColCount(), grid.RowCount()});
    grid.UpdateFooter();
}

}  // namespace components
