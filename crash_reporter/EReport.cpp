/*
 * Builds the text of a crash report and collects the machine values that go into it.
 * CollectSystemValues and RegistersFromContext fill their parts of the input; BuildReportText then
 * lays out the general lines, the call stack table, the module table and the processor section and
 * joins them. The input values are tied to their labels by index alone, so the table of general
 * lines, the collector and the builder must agree on the numbering. The tables measure all cells
 * before they write a row. A system query that fails leaves its value as it was or gives a
 * placeholder, and the report is built all the same.
 */
#include "EReport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <iterator>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include "file_gate.h"
#include "ELang.h"
#include "ESockets.h"
#include "ELogManager.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "file_names.h"
#include "program_folder.h"
#include "text_file.h"

namespace crash_reporter {

namespace {

const char* const kCrLf = "\r\n";

// The general lines: the group each starts (text index, or -1) and its label text.
struct GeneralLine {
    int groupText;
    int labelText;
};
// The position in this table is the field number: it indexes the Values of the input and is the
// bit tested in ReportFields(). Fields 14 to 22 are the Computer group, for example, and
// CollectSystemValues writes to those numbers directly. Moving a row therefore means changing the
// collector and the fixed indexes in BuildReportText too.
constexpr GeneralLine kGeneralLines[kReportFieldCount] = {
    {22, 23}, {-1, 24}, {-1, 25}, {-1, 26}, {-1, 27},                                  // Application
    {28, 29}, {-1, 30}, {-1, 31}, {-1, 32}, {-1, 33},                                  // Exception
    {34, 35}, {-1, 36}, {-1, 37}, {-1, 38},                                            // Active Controls
    {39, 40}, {-1, 41}, {-1, 42}, {-1, 43}, {-1, 44}, {-1, 45}, {-1, 46}, {-1, 47}, {-1, 48},  // Computer
    {49, 50}, {-1, 51}, {-1, 52}, {-1, 53},                                            // Operating System
    {54, 55}, {-1, 56}, {-1, 57}, {-1, 58}, {-1, 59}, {-1, 60},                        // Network
};

// Stands in for a section that is switched off: the title and its underline, one dash longer than
// the title to cover the colon.
std::string heading(const std::string& title) {
    return title + ":\r\n" + std::string(title.size() + 1, '-') + "\r\n\r\n";
}

std::string pad(std::string text, std::size_t width) { return PadRight(std::move(text), width); }

// Works in two passes over the same entries: the first finds the widest cell of each column, the
// second writes the rows. Both must apply StackKindShown (the second does so within
// WalkCallStackGroups), or hidden entries would widen the columns.
std::string callStackTable(const TFaultModuleOptions& o, const TFaultStackList& stack) {
    const bool offsets = (o.StackFlags() & skLineOffsets) != 0;
    std::size_t w[6] = {std::max<std::size_t>(o.GetText(62).size(), layout::kMinAddressColumnWidth),
                        o.GetText(63).size(), o.GetText(64).size(), o.GetText(65).size(),
                        o.GetText(66).size(), o.GetText(67).size()};
    for (const TFaultDebugInfo& e : stack) {
        if (!StackKindShown(o, e.Kind)) continue;
        const std::string cells[6] = {layout::FormatAddress(e.Address), e.ModuleName, e.UnitName,
                                      e.ClassName, e.ProcedureName, LineCellText(e, offsets)};
        for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], cells[i].size());
    }
    // Six columns need seven "|" bars, so the total starts at 7.
    std::size_t total = 7;
    for (std::size_t x : w) total += x;
    const std::string separator(total, '-');
    std::string out = o.GetText(7) + ":" + kCrLf + separator + kCrLf + "|";
    for (int i = 0; i < 6; ++i) out += pad(o.GetText(62 + i), w[i]) + "|";
    out += kCrLf + separator;
    // A thread header runs across all columns, so only the two outer bars are taken off.
    const std::size_t cellWidth = total - 2;
    std::string rows;
    WalkCallStackGroups(
        o, stack,
        [&](const TFaultDebugInfo& e, bool first) {
            // The first group directly follows the line under the column titles; later groups need
            // a dividing line of their own, and groups of running threads an additional blank row.
            if (!first) {
                rows += "|" + std::string(cellWidth, '-') + "|\r\n";
                if (e.Running) rows += "|" + std::string(cellWidth, ' ') + "|\r\n";
            }
            rows += "|" + pad(ThreadHeaderText(o, first, e, true), cellWidth) + "|\r\n";
            rows += "|" + std::string(cellWidth, '-') + "|\r\n";
        },
        [&](const TFaultDebugInfo& e) {
            const std::string cells[6] = {layout::FormatAddress(e.Address), e.ModuleName, e.UnitName,
                                          e.ClassName, e.ProcedureName, LineCellText(e, offsets)};
            rows += "|";
            for (int i = 0; i < 6; ++i) rows += pad(cells[i], w[i]) + "|";
            rows += kCrLf;
        });
    out += kCrLf + rows + separator + kCrLf + kCrLf;
    return out;
}

// Texts 84 to 90 are the column titles. The rows are collected first, since the widths, and with
// them the separator, are known only after the last module.
std::string modulesTable(const TFaultModuleOptions& o, const std::vector<TFaultModuleInfo>& modules) {
    struct Row {
        std::string cells[7];
    };
    std::vector<Row> rows;
    std::size_t w[7];
    for (int i = 0; i < 7; ++i) w[i] = o.GetText(84 + i).size();
    w[0] = std::max<std::size_t>(w[0], layout::kMinAddressColumnWidth);
    for (const TFaultModuleInfo& m : modules) {
        const std::string path = platform::ShownNativeName(m.FileName);
        const auto slash = path.find_last_of('/');
        // "/usr/lib/libx.so" gives the folder "/usr/lib" and the name "libx.so". A file directly
        // under the root would give an empty folder, hence the special case for slash 0; a name
        // without a slash is shown whole, with no folder.
        std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        if (slash == 0) folder = "/";
        Row r{{std::string(), slash == std::string::npos ? path : path.substr(slash + 1), m.Description,
               m.Version, std::to_string(m.FileSize), ModifiedDateText(m.LastWriteTime), folder}};
        // Column 0 is left out because the handles are formatted only in the next loop, where the
        // width reached so far sets the number of digits.
        for (int i = 1; i < 7; ++i) w[i] = std::max(w[i], r.cells[i].size());
        rows.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        char hex[32];
        // The column width is passed as the minimum number of digits, filled with zeros on the
        // left; a longer handle is not cut but widens the column.
        std::snprintf(hex, sizeof hex, "%0*llX", static_cast<int>(w[0]),
                      static_cast<unsigned long long>(modules[i].Handle));
        rows[i].cells[0] = hex;
        w[0] = std::max(w[0], rows[i].cells[0].size());
    }
    // Seven columns have eight bars.
    std::size_t total = 8;
    for (std::size_t x : w) total += x;
    const std::string separator(total, '-');
    std::string out = o.GetText(9) + ":" + kCrLf + separator + kCrLf + "|";
    for (int i = 0; i < 7; ++i) out += pad(o.GetText(84 + i), w[i]) + "|";
    out += kCrLf + separator + kCrLf;
    for (const Row& r : rows) {
        out += "|";
        for (int i = 0; i < 7; ++i) out += pad(r.cells[i], w[i]) + "|";
        out += kCrLf;
    }
    return out + separator + kCrLf + kCrLf;
}

std::string registerValue(const TReportInput& in, int index) {
    return in.RegisterKnown[index] ? layout::FormatAddress(in.Registers[index]) : layout::kUnknownRegister;
}

// CpuSectionRtf colours this text by line number and column. The line order, the name widths and
// the three blanks between the columns must therefore stay in step with it and with the layout
// constants.
std::string processorSection(const TFaultModuleOptions& o, const TReportInput& in) {
    if (!(o.LogFlags() & lgCpuSection)) return heading(o.GetText(txRegisters));
    std::string out = o.GetText(txRegisters) + ":" + kCrLf + std::string(layout::kRegisterLineWidth, '-') + kCrLf;
    // Values 2i and 2i+1 are the left and the right register of line i, the order in which
    // RegistersFromContext stores them.
    for (int i = 0; i < layout::kRegisterLineCount; ++i) {
        out += pad(layout::kRegisterLines[i].left, layout::kRegisterNameWidth) + ": " + registerValue(in, 2 * i) +
               "   " + pad(layout::kRegisterLines[i].right, layout::kRegisterNameWidth) + ": " +
               registerValue(in, 2 * i + 1) + kCrLf;
    }
    out += kCrLf;
    out += pad(o.GetText(txStack) + ":", layout::kStackColumnWidth) + o.GetText(txMemoryDump) + ":" + kCrLf;
    out += std::string(layout::kStackDashes, '-') + "   " + std::string(layout::kDumpDashes, '-') + kCrLf;
    // A row shows one stack slot and one line of code bytes, so the scarcer of the two limits the
    // table. Integer division drops an incomplete last slot or line, which keeps the reads below
    // within both buffers; empty input gives no rows.
    const std::size_t lines =
        std::min<std::size_t>({static_cast<std::size_t>(layout::kDumpLineCount),
                               in.StackBytes.size() / layout::kStackSlotBytes,
                               in.CodeBytes.size() / layout::kDumpBytesPerLine});
    for (std::size_t n = 0; n < lines; ++n) {
        uint64_t slot = 0;
        // Copied instead of read through a pointer, since the byte buffer need not be aligned for
        // a 64-bit value.
        std::memcpy(&slot, in.StackBytes.data() + n * layout::kStackSlotBytes, sizeof slot);
        std::string line = layout::FormatAddress(in.StackPosition + n * layout::kStackSlotBytes) + ": " +
                           layout::FormatAddress(slot) + "   " +
                           layout::FormatAddress(in.CodeAddress + n * layout::kDumpBytesPerLine) + ": ";
        std::string chars;
        for (int b = 0; b < layout::kDumpBytesPerLine; ++b) {
            const auto byte = static_cast<unsigned char>(in.CodeBytes[n * layout::kDumpBytesPerLine + b]);
            // Room for two digits, the blank and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", byte);
            line += hex;
            // Only printable ASCII is shown as itself; control characters and bytes above 126
            // become dots, so a byte can neither break the line nor depend on a character set.
            chars += byte < 32 || byte > 126 ? '.' : static_cast<char>(byte);
        }
        out += line + " " + chars + kCrLf;
    }
    return out;
}

std::string dotted(uint32_t networkOrder) {
    const uint32_t v = ntohl(networkOrder);
    char b[20];
    std::snprintf(b, sizeof b, "%03u.%03u.%03u.%03u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return b;
}

// Whether each IPv4 address of the machine is permanent (configured) or has a lifetime (leased by
// a DHCP client), from the kernel's address list; keyed by the address (network order). Empty when
// the kernel cannot be asked.
std::map<uint32_t, bool> permanentAddresses() {
    std::map<uint32_t, bool> result;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return result;
    // The wait for an answer is limited to one second per receive, so a silent kernel socket
    // cannot hang the report.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
        nlmsghdr header;
        ifaddrmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETADDR;
    // NLM_F_DUMP asks for the whole address list instead of a single entry; the answer may come in
    // several messages and datagrams.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ifa_family = AF_INET;
    if (::send(fd, &request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) {
        ::close(fd);
        return result;
    }
    alignas(nlmsghdr) char buffer[16384];
    // Reads until the kernel marks the end or reports an error. A timeout or a failed receive ends
    // the loop as well, and the addresses gathered by then are returned.
    for (bool done = false; !done;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        int left = static_cast<int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            if (h->nlmsg_type != RTM_NEWADDR) continue;
            const auto* address = static_cast<const ifaddrmsg*>(NLMSG_DATA(h));
            // The header field has only 8 bits; where the message carries an IFA_FLAGS attribute,
            // its 32-bit value replaces this one further down.
            uint32_t flags = address->ifa_flags;
            // The interface's own address, as getifaddrs gives it: IFA_LOCAL where there is one
            // (a point-to-point link puts the peer in IFA_ADDRESS).
            uint32_t values[2] = {0, 0};
            bool present[2] = {false, false};
            int length = static_cast<int>(IFA_PAYLOAD(h));
            for (auto* a = IFA_RTA(address); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
                // Every value used here is 4 bytes long, so shorter attributes are passed over
                // before the copies.
                if (RTA_PAYLOAD(a) < 4) continue;
                const int slot = a->rta_type == IFA_LOCAL ? 0 : a->rta_type == IFA_ADDRESS ? 1 : -1;
                if (slot >= 0) {
                    std::memcpy(&values[slot], RTA_DATA(a), 4);
                    present[slot] = true;
                } else if (a->rta_type == IFA_FLAGS) {
                    std::memcpy(&flags, RTA_DATA(a), 4);
                }
            }
            if (present[0] || present[1]) result[present[0] ? values[0] : values[1]] = (flags & IFA_F_PERMANENT) != 0;
        }
    }
    ::close(fd);
    return result;
}

// Divides by 2^30. 1.5 times that gives "1.50" and then "1.5 Gb"; 2 times gives "2.00", "2." and
// finally "2 Gb". The point stops the removal of zeros, so 100 does not shrink to 1.
std::string gigabytes(double bytes) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", bytes / 1073741824.0);
    std::string s = b;   // "0.##": no trailing zeros, no lone point
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + " Gb";
}

}  // namespace

std::string LineCellText(const TFaultDebugInfo& e, bool offsets) {
    if (e.Line == 0) return std::string();
    std::string cell = std::to_string(e.Line);
    if (offsets) cell += "[" + std::to_string(e.LineOffset) + "]";
    return cell;
}

// Zero or a negative time counts as unknown and gives an empty text. The seconds of the day are
// split up here: 3725 becomes 01:02:05.
std::string ModifiedDateText(double dateTime) {
    if (dateTime <= 0) return std::string();
    long days = 0, seconds = 0;
    platform::DateTimeParts(dateTime, days, seconds);
    int year = 0;
    unsigned month = 0, day = 0;
    platform::CivilFromDays(days, year, month, day);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02ld:%02ld:%02ld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return buffer;
}

// Calls group before the first shown entry of each run with the same thread and running state,
// then entry for every shown entry. Only neighbours are compared: threads 7, 7, 9, 7 make three
// groups, so the list must already be ordered by thread. Hidden entries neither start nor end a
// group.
void WalkCallStackGroups(const TFaultModuleOptions& o, const TFaultStackList& stack,
                         const std::function<void(const TFaultDebugInfo&, bool first)>& group,
                         const std::function<void(const TFaultDebugInfo&)>& entry) {
    bool first = true;
    pid_t lastThread = 0;
    bool lastRunning = false;
    for (const TFaultDebugInfo& e : stack) {
        if (!StackKindShown(o, e.Kind)) continue;
        if (first || e.ThreadId != lastThread || e.Running != lastRunning) {
            group(e, first);
            first = false;
            lastThread = e.ThreadId;
            lastRunning = e.Running;
        }
        entry(e);
    }
}

// Kind 4 is shown under all options, kinds 2 and 3 only with their flag; any other kind stays
// hidden.
bool StackKindShown(const TFaultModuleOptions& o, uint8_t kind) {
    return kind == 4 || (kind == 2 && (o.StackFlags() & skPlainExportNames)) ||
           (kind == 3 && (o.StackFlags() & skUnitExportNames));
}

std::string ThreadHeaderText(const TFaultModuleOptions& o, bool firstGroup, const TFaultDebugInfo& e,
                             bool leadingBlank) {
    std::string text = leadingBlank ? " " : "";
    // The first group has its own title even if its thread is marked as running; later ones are
    // told apart by that mark.
    text += o.GetText(firstGroup ? 69 : e.Running ? 70 : 71) + ": ";
    text += o.GetText(72) + "=" + std::to_string(e.ThreadId) + "; " + o.GetText(73) + "=" + std::to_string(e.Priority);
    // With leadingBlank, as the call stack table asks for it, the class label appears even without
    // a class.
    if (!e.ThreadClass.empty() || leadingBlank) text += "; " + o.GetText(74) + "=" + e.ThreadClass;
    if (e.MainThread) text += "; [" + o.GetText(68) + "]";
    return text;
}

// An empty message becomes ".". Tabs and other control characters turn into blanks, while CR and
// LF stay, so a message may still span several lines.
std::string NormalizeMessage(std::string message) {
    if (message.empty() || message.back() != '.') message += '.';
    for (char& c : message) {
        // Without the cast, bytes from 128 up would be negative where char is signed, and would be
        // blanked as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u != '\n' && u != '\r' && u < 32) c = ' ';
    }
    return message;
}

// Days and hours are left out when zero, minutes and seconds never: 93784 gives "1 day, 2 hours, 3
// minutes, 4 seconds", and 59 gives "0 minute, 59 seconds".
std::string UpTimeText(uint64_t seconds) {
    const uint64_t days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60,
                   secs = seconds % 60;
    auto part = [](uint64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n > 1 ? "s" : "");
    };
    std::string text;
    if (days) text += part(days, "day") + ", ";
    if (hours) text += part(hours, "hour") + ", ";
    return text + part(minutes, "minute") + ", " + part(secs, "second");
}

// Besides the full text, the result keeps its sections and the key exception values separately, so
// that callers need not cut them out of the report again.
TReportText BuildReportText(const TFaultModuleOptions& o, const TReportInput& in) {
    TReportText r;
    r.ConsolePrefix = o.GetText(txErrorMessage) + "\r\n\r\n";
    TLogItem item(0);
    for (int i = 0; i < kReportFieldCount; ++i) {
        if (kGeneralLines[i].groupText >= 0) item.AddGroup(o.GetText(kGeneralLines[i].groupText));
        // Every field is handed over with its value, and its bit in ReportFields() says whether it
        // is wanted. Field numbers go up to 32, so the mask needs more than 32 bits.
        item.AddLine(o.GetText(kGeneralLines[i].labelText), in.Values[i], (o.ReportFields() >> i) & 1);
    }
    r.GeneralSection = std::string(kReportBanner) + "\r\n\r\n" + item.LayoutText();
    r.ProcessorSection = processorSection(o, in);
    r.Module = in.Values[7];
    r.Address = in.Values[6];
    r.Type = in.Values[8];
    r.Message = in.Values[9];
    r.StackAndModules = callStackTable(o, in.Stack) +
                        ((o.LogFlags() & lgModulesSection) ? modulesTable(o, in.Modules) : heading(o.GetText(9)));
    r.ReportText = r.GeneralSection + kCrLf + r.StackAndModules + r.ProcessorSection;
    return r;
}

void RegistersFromContext(const void* context, TReportInput& in) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    // Pairs of left and right register, matching the lines that processorSection writes; this
    // order and layout::kRegisterLines have to change together.
    const int order[2 * layout::kRegisterLineCount] = {REG_RAX, REG_R8,  REG_RBX, REG_R9,  REG_RCX, REG_R10,
                                                       REG_RDX, REG_R11, REG_RSI, REG_R12, REG_RDI, REG_R13,
                                                       REG_RBP, REG_R14, REG_RSP, REG_R15, REG_RIP, REG_EFL};
    for (int i = 0; i < 2 * layout::kRegisterLineCount; ++i) {
        // Without a context, each register is set to 0 and marked unknown, so the report shows the
        // placeholder instead of a misleading zero.
        in.Registers[i] = uc ? static_cast<uint64_t>(uc->uc_mcontext.gregs[order[i]]) : 0;
        in.RegisterKnown[i] = uc != nullptr;
    }
}

// Writes fields 14 to 32 except 22, which is not touched here. The indexes are the row numbers of
// kGeneralLines.
void CollectSystemValues(std::array<std::string, kReportFieldCount>& v) {
    v[14] = ComputerName();
    {
        char buffer[1024];
        passwd pw{};
        passwd* found = nullptr;
        // getpwuid_r also returns 0 when the user has no entry, so the result pointer must be
        // tested too. The name points into buffer and has to be copied before the block ends.
        if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) v[15] = SystemToAnsi(pw.pw_name);
    }
    struct sysinfo si {};
    if (sysinfo(&si) == 0) {
        // The memory sizes are counted in units of mem_unit bytes; a unit of 0 is taken as 1.
        const double unit = si.mem_unit ? si.mem_unit : 1;
        v[16] = std::to_string(std::llround(static_cast<double>(si.totalram) * unit / 1048576.0)) + " Mb";
        v[17] = std::to_string(std::llround(static_cast<double>(si.freeram) * unit / 1048576.0)) + " Mb";
        v[20] = UpTimeText(static_cast<uint64_t>(si.uptime));
    }
    struct statvfs fs {};
    if (statvfs(platform::NativeName(platform::ProgramFolder()).c_str(), &fs) == 0) {
        v[18] = gigabytes(static_cast<double>(fs.f_blocks) * static_cast<double>(fs.f_frsize));
        // f_bavail counts the blocks open to ordinary users, which can be fewer than all free
        // blocks.
        v[19] = gigabytes(static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize));
    }
    {
        std::string text;
        platform::ReadSystemFile("/proc/cpuinfo", text);
        std::istringstream cpu(text);
        std::string line, vendor;
        while (std::getline(cpu, line)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string key = Trim(line.substr(0, colon));
            // /proc/cpuinfo repeats its block for each logical processor, so only the first value
            // found is kept. The vendor serves as a fallback where there is no model name.
            if (key == "model name" && v[21].empty()) v[21] = SystemToAnsi(Trim(line.substr(colon + 1)));
            if (key == "vendor_id" && vendor.empty()) vendor = SystemToAnsi(Trim(line.substr(colon + 1)));
        }
        if (v[21].empty()) v[21] = vendor.empty() ? "Unknown processor" : vendor;
    }
    v[23] = WindowsName();
    utsname u{};
    if (uname(&u) == 0) {
        v[24] = SystemToAnsi(u.release);
        v[25] = SystemToAnsi(Trim(u.version));
    }
    v[26] = LanguageNameOfLocale(SystemLocale());

    // Network: every IPv4 interface except the loopback, joined with " - ".
    std::string ip, mask, gateway, dns1, dns2, dhcp;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        const std::map<uint32_t, bool> permanent = permanentAddresses();
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            // An interface without an address has a null ifa_addr, so that test must come before
            // the family is read.
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
            const uint32_t address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            // Address, mask and DHCP state each gain one part per turn, even when the mask or the
            // state is unknown, so the parts at the same place in the three lines belong together.
            ip += dotted(address) + " - ";
            mask += (a->ifa_netmask ? dotted(reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr)
                                    : std::string("000.000.000.000")) + " - ";
            const auto known = permanent.find(address);
            // The state is -1 when the kernel's list lacks the address, 0 when it is permanent and
            // 1 when it has a lifetime.
            dhcp += DhcpReportPart(known == permanent.end() ? -1 : known->second ? 0 : 1);
        }
        freeifaddrs(list);
    }
    {
        std::string text;
        platform::ReadSystemFile("/proc/net/route", text);
        std::istringstream route(text);
        std::string line;
        std::getline(route, line);   // header
        while (std::getline(route, line)) {
            char iface[64];
            unsigned dest = 0, gw = 0;
            if (std::sscanf(line.c_str(), "%63s %x %x", iface, &dest, &gw) == 3 && dest == 0 && gw != 0) {
                gateway += dotted(gw) + " - ";
                break;
            }
        }
    }
    {
        std::string resolv;
        platform::ReadFileBytes("/etc/resolv.conf", resolv);
        DnsReportValues(resolv, dns1, dns2);
    }
    // Each part was added with a trailing " - "; this removes the last one and leaves an empty
    // list unchanged.
    auto cut = [](std::string s) {
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, " - ") == 0) s.resize(s.size() - 3);
        return s;
    };
    v[27] = cut(ip);
    v[28] = cut(mask);
    v[29] = cut(gateway);
    v[30] = dns1;
    v[31] = dns2;
    v[32] = cut(dhcp);
}

std::string ReportAddress(std::string_view text) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) parsed.s_addr = 0;
    return dotted(parsed.s_addr);
}

// Only the first two servers are reported; a missing one is passed on as empty text and so appears
// as zeros.
void DnsReportValues(std::string_view resolvConfText, std::string& dns1, std::string& dns2) {
    const std::vector<std::string> servers = ResolvConfNameServers(resolvConfText);
    dns1 = ReportAddress(servers.size() > 0 ? servers[0] : std::string());
    dns2 = ReportAddress(servers.size() > 1 ? servers[1] : std::string());
}

// 16 characters and "- " make 18, as many as a 15-digit address with its " - ", so the states
// stand below their addresses. The padding also supplies the blank that the final cut looks for.
std::string DhcpReportPart(int state) {
    return PadRight(state > 0 ? "ON" : state == 0 ? "OFF" : "????", 16) + "- ";
}

// The order is the precedence POSIX gives these variables for messages; one that is set but empty
// counts as unset.
std::string SystemLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return std::string();
}

std::string LanguageNameOfLocale(std::string_view locale) {
    // The keys must be in lower case, because the code is lowered before it is compared.
    static const std::pair<const char*, const char*> kLanguages[] = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},  {"bs", "Bosnian"},
        {"ca", "Catalan"},   {"cs", "Czech"},      {"cy", "Welsh"},      {"da", "Danish"},     {"de", "German"},
        {"el", "Greek"},     {"en", "English"},    {"eo", "Esperanto"},  {"es", "Spanish"},    {"et", "Estonian"},
        {"eu", "Basque"},    {"fa", "Persian"},    {"fi", "Finnish"},    {"fo", "Faroese"},    {"fr", "French"},
        {"ga", "Irish"},     {"gl", "Galician"},   {"he", "Hebrew"},     {"hi", "Hindi"},      {"hr", "Croatian"},
        {"hu", "Hungarian"}, {"hy", "Armenian"},   {"id", "Indonesian"}, {"is", "Icelandic"},  {"it", "Italian"},
        {"ja", "Japanese"},  {"ka", "Georgian"},   {"kk", "Kazakh"},     {"ko", "Korean"},     {"lb", "Luxembourgish"},
        {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"mk", "Macedonian"}, {"ms", "Malay"},      {"mt", "Maltese"},
        {"nb", "Norwegian"}, {"nl", "Dutch"},      {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},
        {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},
        {"sq", "Albanian"},  {"sr", "Serbian"},    {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
        {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"zh", "Chinese"},
    };
    // Territory, character set and modifier are cut off: "de_DE.UTF-8" becomes "de" and gives
    // "German". "C.UTF-8" becomes "c", which names no language and gives an empty text; a code
    // that the table lacks is returned itself.
    std::string code(locale.substr(0, locale.find_first_of("_.@")));
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (code.empty() || code == "c" || code == "posix") return std::string();
    for (const auto& [key, name] : kLanguages)
        if (code == key) return name;
    return code;
}

}  // namespace crash_reporter
