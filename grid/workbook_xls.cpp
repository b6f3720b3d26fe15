#include "workbook_readers.h"

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "file_gate.h"
#include "file_names.h"

namespace components::workbook_io {

// ---- .xls ---------------------------------------------------------------------------------------

namespace {

// nativeName: the file's name as the file system holds it.
bool ReadXls(const platform::SystemName& nativeName, TWorkbook& wb) {
    const void* handle = nullptr;
    if (freexl_open(nativeName.c_str(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return false;
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int info = 0;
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
                        if (!v.value.text_value || !ParseIsoDateTime(v.value.text_value, cell.Number)) continue;
                        cell.Type = v.type == FREEXL_CELL_DATE ? TWorkbookCell::Kind::wcDate : TWorkbookCell::Kind::wcDateTime;
                        break;
                    case FREEXL_CELL_TIME:
                        if (!v.value.text_value || !ParseTimeText(v.value.text_value, cell.Number)) continue;
                        cell.Type = TWorkbookCell::Kind::wcTime;
                        break;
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
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& t) {
    PutU32(out, t.size());
    out += t;
}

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
            std::memcpy(number, &c.Number, sizeof number);
            out.append(number, sizeof number);
            PutText(out, c.Text);
        }
    }
    return out;
}

bool DeserializeWorkbook(const std::string& in, TWorkbook& wb) {
    std::size_t pos = 3;
    bool ok = in.compare(0, 3, "WB1") == 0;
    auto u32 = [&]() -> uint32_t {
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
    return ok && pos == in.size();
}

// The memory the child holds for its data when it starts (VmData of /proc/self/status, in bytes),
// or 0 when it cannot be read. Only system calls: the child of a program with threads must not
// take a lock another thread might have held at the fork.
std::size_t DataSizeOfThisProcess() {
    const int fd = platform::OpenSystemFile("/proc/self/status");
    if (fd < 0) return 0;
    char text[4096];
    std::size_t used = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + used, sizeof text - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
        if (used == sizeof text - 1) break;
    }
    ::close(fd);
    text[used] = '\0';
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
    const std::size_t now = DataSizeOfThisProcess();
    if (now == 0) return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(now + XlsReadMemoryLimitBytes);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_DATA, &limit);
}

// Right after the fork, the child closes every descriptor of the program but standard input,
// output and error and the pipe it writes to (which becomes descriptor 3): a controller's socket or
// a serial port must not stay open, unseen, for as long as the reading lasts. Only system calls.
// The pipe's write end becomes descriptor 3, the file in memory descriptor 4; every other one
// above the standard streams is closed.
void KeepOnlyStandardStreamsAnd(int& writeEnd, int& file) {
    const int w = ::fcntl(writeEnd, F_DUPFD, 10);
    const int f = ::fcntl(file, F_DUPFD, 10);
    if (w < 0 || f < 0 || ::dup2(w, 3) < 0 || ::dup2(f, 4) < 0) ::_exit(1);
    writeEnd = 3;
    file = 4;
    if (::close_range(5, ~0U, 0) == 0) return;
    // A kernel without close_range: each one.
    rlimit limits{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limits) == 0 && limits.rlim_cur != RLIM_INFINITY
                            ? std::min<rlim_t>(limits.rlim_cur, 1 << 20)
                            : 65536;
    for (rlim_t fd = 5; fd < last; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

bool ReadXlsIsolated(const std::string& bytes, TWorkbook& wb) {
    // The bytes in a file of memory that the child reads through its descriptor: the library takes
    // only names.
    int datei = ::memfd_create("krbsw-workbook", MFD_CLOEXEC);
    if (datei < 0) return false;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(datei, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(datei);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(datei);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(datei);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        KeepOnlyStandardStreamsAnd(fds[1], datei);
        const platform::SystemName nativeName = platform::SystemName::Given("/proc/self/fd/4");
        if (XlsChildStopsBeforeReading) ::raise(SIGSTOP);
        // A damaged file can make the library claim memory without end (gigabytes from a file of
        // two kilobytes): the child fails instead of taking the machine's memory until its time is up.
        LimitDataOfThisProcess();
        // Nor does it outlive the program when the program is ended before it could end the child.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        int code = 1;
        try {
            TWorkbook read;
            if (ReadXls(nativeName, read)) {
                const std::string out = SerializeWorkbook(read);
                std::size_t done = 0;
                while (done < out.size()) {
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
    ::close(datei);
    std::string in;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(XlsReadTimeoutMs);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) in.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return DeserializeWorkbook(in, wb);
}

}  // namespace components::workbook_io

namespace components {

int XlsReadTimeoutMs = 30000;
std::size_t XlsReadMemoryLimitBytes = std::size_t{256} << 20;
bool XlsChildStopsBeforeReading = false;

}  // namespace components
