/*
 * Gives the crash handling code its helpers for exception classes, modules, threads and texts, and
 * records failures of the reporter itself. Class tests walk the C++ runtime's type information and
 * compare names, so a caller needs no class declaration. A failed step is stored under a lock,
 * then passed to the installed handlers. An internal error takes a longer path: it is filtered by
 * class and visibility, turned into a report text, written to a file and then offered for mailing.
 * Functions that read the current exception's message rethrow it and must run while it is being
 * handled.
 */
#include "ExceptionLog.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <algorithm>
#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sstream>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "file_gate.h"
#include "ECore.h"
#include "ELang.h"
#include "EMail.h"
#include "clock.h"
#include "file_names.h"
#include "process.h"
#include "program_folder.h"
#include "report_layout.h"
#include "safe_file.h"

namespace crash_reporter {

namespace {

// ---- handled-check cache --------------------------------------------------------------------

struct CacheEntry {
    // Not owned; type information lives as long as the module that defines the class.
    const std::type_info* cls;
    uintptr_t key1;
    uintptr_t key2;
    TCacheValues values;
};
// Guards g_cache, which is kept in order of insertion with the oldest entry in front.
std::mutex g_cacheLock;
std::vector<CacheEntry> g_cache;

// ---- step errors ----------------------------------------------------------------------------

std::mutex g_stepLock;
// This code, its message and g_lastHandledClass are read and written under g_stepLock.
TFaultLogErrorCode g_stepError = eeNone;
std::string g_stepMessage;
std::string g_lastHandledClass;
// Atomic because it is read without g_stepLock when a failure is reported.
std::atomic<bool> g_sendDialogOpen{false};

// The folder the program started in, for a restart.
const platform::SystemName g_startFolder = [] {
    const platform::SystemName folder = platform::CurrentFolder();
    return folder.empty() ? platform::NativeName("/") : folder;
}();

// Fixed English names, because the mail date format does not follow the locale.
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string upperTrimmed(std::string_view s) {
    std::string t = Trim(s);
    // toupper is defined for unsigned char values and EOF only, so the cast keeps bytes from 0x80
    // on in range.
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// The class name and its bases, depth first.
bool inheritsFromName(const std::type_info* cls, const std::string& upperName, int depth) {
    // The depth limit ends the walk on an overlong chain of bases; a null class matches nothing.
    if (!cls || depth > 64) return false;
    if (upperTrimmed(ClassNameOf(cls)) == upperName) return true;
    // The runtime describes a class with one plain public base by __si_class_type_info, and one
    // with several or virtual bases by __vmi_class_type_info. A class without bases is neither, so
    // the walk ends there with false.
    if (auto* si = dynamic_cast<const abi::__si_class_type_info*>(cls))
        return inheritsFromName(si->__base_type, upperName, depth + 1);
    if (auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(cls)) {
        for (unsigned i = 0; i < vmi->__base_count; ++i)
            if (inheritsFromName(vmi->__base_info[i].__base_type, upperName, depth + 1)) return true;
    }
    return false;
}

std::string currentExceptionMessage(bool& isStandard) {
    isStandard = false;
    try {
        // Rethrows the exception being handled to reach its type. With none active this statement
        // ends the process through std::terminate, so callers must be inside a handler or check
        // first. A non-standard exception leaves isStandard false and gives an empty text.
        throw;
    } catch (const std::exception& e) {
        isStandard = true;
        return SystemToAnsi(e.what());
    } catch (...) {
    }
    return std::string();
}

std::string hex2(unsigned v) {
    char b[8];
    // Only the low byte is shown: 10 gives "0A" and 0x1A7 gives "A7".
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Handled-check cache
// ---------------------------------------------------------------------------------------------

bool CacheLookup(const std::type_info* cls, uintptr_t key1, uintptr_t key2, TCacheValues& values) {
    if (!cls) return false;
    std::lock_guard<std::mutex> guard(g_cacheLock);
    for (const CacheEntry& e : g_cache)
        if (*e.cls == *cls && e.key1 == key1 && e.key2 == key2) {
            values = e.values;
            return true;
        }
    return false;
}

void CacheStore(const std::type_info* cls, uintptr_t key1, uintptr_t key2, const TCacheValues& values) {
    if (!cls) return;
    std::lock_guard<std::mutex> guard(g_cacheLock);
    try {
        // Makes room before adding: with ten entries held, the eleventh store drops the front one.
        if (g_cache.size() >= static_cast<std::size_t>(kCacheEntries)) g_cache.erase(g_cache.begin());
        g_cache.push_back(CacheEntry{cls, key1, key2, values});
    } catch (...) {
        // A failure to allocate empties the cache instead of reaching the caller. Entries only
        // save repeated work for the lookup, which then reports no match.
        g_cache.clear();
    }
}

void CacheClear() {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    g_cache.clear();
}

// ---------------------------------------------------------------------------------------------
// Exception classes by name
// ---------------------------------------------------------------------------------------------

std::string ClassNameOf(const std::type_info* cls) {
    if (!cls) return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(cls->name(), nullptr, nullptr, &status);
    // A name that cannot be demangled is used in its raw form.
    std::string name = status == 0 && demangled ? demangled : cls->name();
    // The demangler allocates with malloc, so free is its counterpart; a null result is allowed
    // here.
    std::free(demangled);
    // Drop namespaces (but not the "::" inside template arguments).
    int depth = 0;
    std::size_t start = 0;
    // Remembers the position behind the last "::" outside angle brackets. "a::b::List<c::Item>"
    // gives "List<c::Item>", because the "::" before Item is met at depth 1.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        else if (name[i] == '>') --depth;
        else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

bool ClassInheritsFromName(const std::type_info* cls, std::string_view name) {
    // The wanted name is trimmed and upper-cased once here; the walk converts each class name it
    // meets.
    return inheritsFromName(cls, upperTrimmed(name), 0);
}

bool SameClassName(std::string_view className, std::string_view name) {
    return upperTrimmed(className) == upperTrimmed(name);
}

bool InheritsFromAnyName(const std::type_info* cls, const std::vector<std::string>& names) {
    // An empty list matches nothing, and the first matching name ends the search.
    for (const std::string& name : names)
        if (ClassInheritsFromName(cls, name)) return true;
    return false;
}

const std::type_info* CurrentExceptionClass() { return abi::__cxa_current_exception_type(); }

const std::type_info* ExceptionClass(const std::exception_ptr& exception) {
    // __cxa_exception_type is an extension of the GNU C++ library that reads the class without
    // rethrowing.
    return exception ? exception.__cxa_exception_type() : nullptr;
}

bool ObjectInheritsFromName(const std::exception_ptr& exception, std::string_view name) {
    return ClassInheritsFromName(ExceptionClass(exception), name);
}

bool IsReportableException(const std::type_info* cls) {
    return cls != nullptr && !ClassInheritsFromName(cls, "EAbort");
}

// ---------------------------------------------------------------------------------------------
// Modules, stacks, threads
// ---------------------------------------------------------------------------------------------

namespace {

// Carries the wanted address into findModule and the answer back, as dl_iterate_phdr passes on
// only one pointer.
struct ModuleSearch {
    uintptr_t address = 0;
    bool found = false;
    platform::SystemName name;
    uintptr_t base = 0;
};

// Called by dl_iterate_phdr once per loaded module; a result other than 0 stops the iteration.
int findModule(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    uintptr_t lowest = UINTPTR_MAX;
    bool inside = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        // Only PT_LOAD segments are mapped as the module's own memory ranges; other headers
        // describe parts of them or hold notes.
        if (ph.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // The loop runs over all segments even after a hit, since the base needs the lowest start.
        lowest = std::min(lowest, start);
        // The range is half open: the first address after a segment no longer belongs to it.
        if (search->address >= start && search->address < start + ph.p_memsz) inside = true;
    }
    if (!inside) return 0;
    search->found = true;
    search->name = platform::SystemName::Given(info->dlpi_name);
    // Rounded down to a 4096-byte page: a lowest start of 0x401040 gives the base 0x401000.
    search->base = lowest & ~static_cast<uintptr_t>(0xFFF);
    return 1;
}

}  // namespace

platform::SystemName ModuleFileNameLong(const void* address) {
    ModuleSearch search;
    search.address = reinterpret_cast<uintptr_t>(address);
    if (!address || !dl_iterate_phdr(findModule, &search) || !search.found) return {};
    // The program itself is listed without a name.
    return search.name.empty() ? platform::ExecutableName() : search.name;
}

bool HasModuleFileName(const void* address) { return !ModuleFileNameLong(address).empty(); }

const void* ModuleBaseOf(const void* address) {
    ModuleSearch search;
    search.address = reinterpret_cast<uintptr_t>(address);
    if (!address || !dl_iterate_phdr(findModule, &search) || !search.found) return nullptr;
    // The base is the page of the lowest loaded segment, so addresses in different segments of one
    // module give the same result.
    return reinterpret_cast<const void*>(search.base);
}

const void* StackAddress() {
    return __builtin_frame_address(0);
}

const void* ThreadStackTop() {
    pthread_attr_t attr;
    // Asks for the attributes of the running thread, which include its real stack bounds. The
    // attribute object must be destroyed even when reading the bounds fails, so the result is
    // tested after that.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
    void* base = nullptr;
    std::size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0) return nullptr;
    // pthread_attr_getstack gives the lowest address; adding the size gives the end just above the
    // stack.
    return static_cast<const char*>(base) + size;
}

bool DebuggerAttached() {
    std::string text;
    platform::ReadSystemFile("/proc/self/status", text);
    std::istringstream status(text);
    std::string line;
    // "TracerPid:" has 10 characters, and atoi skips the tab after it. A status that cannot be
    // read, or has no such line, counts as no debugger.
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}

bool IsThreadRunning(int threadId) {
    if (threadId <= 0) return false;
    std::string text;
    // The kernel removes a thread's folder under /proc once it is gone, so a failed read means
    // that it no longer runs.
    if (platform::ReadSystemFile(("/proc/self/task/" + std::to_string(threadId) + "/stat").c_str(), text) != 0 ||
        text.empty())
        return false;
    text = text.substr(0, text.find('\n'));
    // The line looks like "123 (name) S ...". The thread name may itself contain blanks and
    // parentheses, so the last ")" is searched and the state letter stands two places after it.
    const auto paren = text.rfind(')');
    // The thread's entry exists, so a line without a readable state still counts as running.
    if (paren == std::string::npos || paren + 2 >= text.size()) return true;
    const char state = text[paren + 2];
    // Z is a zombie and X a dead thread; sleeping or stopped threads count as running.
    return state != 'Z' && state != 'X';
}

// F_GETFD only reads the descriptor's flags, so the test changes nothing.
bool IsValidHandle(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// ---------------------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------------------

std::string SingleLine(std::string_view text) {
    std::string out;
    bool inRun = false;
    for (char c : text) {
        // The cast keeps bytes from 0x80 on out of this branch where char is signed. "a", CR, LF,
        // tab, "b" gives "a b".
        if (static_cast<unsigned char>(c) < 32) {
            if (!inRun) out += ' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

std::string PadRight(std::string text, std::size_t width) {
    // Longer text is returned whole and never cut; the test also keeps the unsigned subtraction
    // from wrapping.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string MailDateText(double dateTime, int utcOffsetMinutes) {
    long days = 0, seconds = 0;
    platform::DateTimeParts(dateTime, days, seconds);
    int year = 0;
    unsigned month = 0, day = 0;
    platform::CivilFromDays(days, year, month, day);
    // Day 0 gives 6, "Sat". The second step lifts the negative remainder of earlier dates: day -8
    // gives -2, then 5, "Fri".
    const long weekday = ((days + 6) % 7 + 7) % 7;   // 30 Dec 1899 was a Saturday
    // The sign is printed on its own, so hours and minutes come from the absolute value: -330
    // gives "-0530".
    const int offset = std::abs(utcOffsetMinutes);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s, %u %s %d %02ld:%02ld:%02ld %c%02d%02d", kDayNames[weekday], day,
                  kMonthNames[month - 1], year, seconds / 3600, seconds / 60 % 60, seconds % 60,
                  utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return buffer;
}

std::string MailDateText(double dateTime) {
    // The zone in force at that local time.
    const long days = static_cast<long>(std::floor(dateTime));
    int year = 0;
    unsigned month = 0, day = 0;
    platform::CivilFromDays(days, year, month, day);
    // Rounding can reach 86400 just before midnight. That becomes hour 24, which mktime carries
    // over into the next day.
    const long seconds = std::lround((dateTime - static_cast<double>(days)) * 86400.0);
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = static_cast<int>(month) - 1;
    local.tm_mday = static_cast<int>(day);
    local.tm_hour = static_cast<int>(seconds / 3600);
    local.tm_min = static_cast<int>(seconds / 60 % 60);
    local.tm_sec = static_cast<int>(seconds % 60);
    // Lets mktime decide whether daylight saving time applied at that time.
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    // When the local time cannot be converted, the offset in force now is used.
    return MailDateText(dateTime, t == static_cast<time_t>(-1) ? UtcOffsetMinutes() : UtcOffsetMinutesAt(t));
}

std::string WindowsName() {
    std::string text;
    platform::ReadSystemFile("/etc/os-release", text);
    std::istringstream release(text);
    std::string line;
    while (std::getline(release, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        // Takes off the first and last character of a quoted value: "\"Name 1\"" becomes "Name 1".
        // Escapes inside the quotes are left as they are.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
        // An empty name does not count: the search goes on and may end at uname below.
        if (!value.empty()) return SystemToAnsi(value);
    }
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return SystemToAnsi(std::string(u.sysname) + " " + u.release);
}

std::string TempFolder() {
    // A name Windows-1252 cannot hold is not taken.
    const std::optional<platform::SystemName> tmp = platform::EnvironmentName("TMPDIR");
    std::string folder = tmp ? platform::NameFromNative(*tmp).value_or(std::string()) : std::string();
    // An unset or unusable TMPDIR, or one naming no existing folder, falls back to /tmp.
    if (folder.empty() || !FolderExists(folder)) folder = "/tmp";
    return WithTrailingSeparator(folder);
}

std::string CreatePrivateFolder() {
    const std::string folder = TempFolder();
    // MakePrivateFolder replaces the six X in the pattern itself, so the result is read from the
    // pattern afterwards.
    platform::SystemName pattern = platform::NativeName(folder + platform::kProgramBaseName + "-XXXXXX");
    if (const int error = platform::MakePrivateFolder(pattern))
        throw std::runtime_error("Cannot create a private folder in " + folder + ": " +
                                 SystemToAnsi(std::strerror(error)));
    // The folder's name and the letters mkdtemp chose: all of it the program can hold.
    return platform::NameFromNative(pattern).value_or(platform::ShownNativeName(pattern));
}

// ---------------------------------------------------------------------------------------------
// Program and user interface
// ---------------------------------------------------------------------------------------------

std::function<void(const std::string&)> ClipboardTextHandler;

void CopyTextToClipboard(const std::string& text) {
    if (ClipboardTextHandler) ClipboardTextHandler(text);
}

void RestartOrTerminate(bool restart) {
    if (restart) {
        // The program's own arguments, as it was started.
        std::string args;
        platform::ReadSystemFile("/proc/self/cmdline", args);
        std::vector<std::string> argv;
        // The arguments are separated by NUL characters, and an empty one between two NULs is
        // kept. "prog", NUL, "-a", NUL gives two entries; the final NUL puts pos at the end, so no
        // extra entry follows.
        for (std::size_t pos = 0; pos < args.size();) {
            const std::size_t end = args.find('\0', pos);
            argv.push_back(args.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        const platform::SystemName exe = platform::ExecutableName();
        if (!exe.empty() && !argv.empty()) {
            // In the folder it started in, in a process group of its own; it gets none of this
            // instance's descriptors (its serial port and connections end with it) and no signal
            // mask of the handling thread.
            platform::SpawnRequest request;
            request.program = exe;
            request.argumentZero = argv.front();
            // The first entry is the name the program was called by and is passed separately, so
            // the list starts at the second.
            request.arguments.assign(argv.begin() + 1, argv.end());
            request.workingFolder = g_startFolder;
            request.ownProcessGroup = true;
            platform::SpawnedChild child;
            // The result is not looked at, because this process ends whether or not the new one
            // started.
            platform::Spawn(request, child);
        }
    }
    EndProcessAtOnce(1);
}

void EndProcessAtOnce(int status) {
    // exit_group ends all threads at once and runs no exit handlers or destructors, so buffered
    // output is not flushed. The loop lets the function keep its promise not to return.
    for (;;) syscall(SYS_exit_group, status);
}

// ---------------------------------------------------------------------------------------------
// Step errors and internal errors
// ---------------------------------------------------------------------------------------------

const char* ErrorCodeName(TFaultLogErrorCode code) {
    // Indexed by the code, so the order must follow TFaultLogErrorCode; a new last code also needs
    // the bound below moved.
    static const char* const names[] = {"eeNone",           "eeShowError",     "eeLogError",
                                        "eeEmailMAPIError", "eeEmailShellError", "eeEmailSMTPError",
                                        "eeWebHTTPError",   "eeWebHTTPSError", "eeWebFTPError"};
    return code <= eeWebFTPError ? names[code] : "eeUnknown";
}

std::function<void(const std::string&)> DebugOutputHandler = [](const std::string& line) {
    // The debugger test runs for each line, so one attached later still receives output.
    if (DebuggerAttached()) std::fprintf(stderr, "%s\n", line.c_str());
};
std::function<void(const std::string&, const std::string&)> StepErrorMessageHandler;
std::function<bool()> InternalErrorsVisible = [] { return IsRunningInIde() || DebuggerAttached(); };
std::function<bool(const std::string&, const std::string&, bool)> InternalErrorBoxHandler;
std::function<std::string()> InternalErrorRecipients;

void SetSendProgressDialogOpen(bool open) { g_sendDialogOpen = open; }

void ClearStepError() {
    std::lock_guard<std::mutex> guard(g_stepLock);
    g_stepError = eeNone;
    g_stepMessage.clear();
}

namespace {
void reportStepErrorAt(TFaultLogErrorCode code, const std::string& message, const void* address) {
    {
        // The lock ends with this block, before any handler runs. A handler may call
        // LastStepError, and std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(g_stepLock);
        g_stepError = code;
        g_stepMessage = message;
    }
    if (DebugOutputHandler)
        DebugOutputHandler(std::string("[WARNING] - Code: ") + ErrorCodeName(code) +
                           " - Address: " + layout::FormatAddress(reinterpret_cast<uintptr_t>(address)) +
                           " - Message: \"" + message + "\"");
    // Only these mail and upload failures reach the user's dialog; the other codes end with the
    // diagnostic line.
    const bool sendFailure = code == eeEmailSMTPError || code == eeWebHTTPError || code == eeWebHTTPSError ||
                             code == eeWebFTPError;
    if (sendFailure && g_sendDialogOpen && StepErrorMessageHandler) StepErrorMessageHandler("Error.", message);
}
}  // namespace

void ReportStepError(TFaultLogErrorCode code, const std::string& message) {
    // The return address is taken here, not in the helper, so the warning shows the place that
    // called this function.
    reportStepErrorAt(code, message, __builtin_return_address(0));
}

void ReportSectionError(TFaultLogErrorCode code, const std::string& section) {
    bool standard = false;
    const std::string message = currentExceptionMessage(standard);
    // A non-standard exception has no message to read, so the section name alone describes the
    // failure.
    reportStepErrorAt(code, standard ? "[" + section + "] " + message : "General '" + section + "' error.",
                      __builtin_return_address(0));
}

TFaultLogErrorCode LastStepError() {
    std::lock_guard<std::mutex> guard(g_stepLock);
    return g_stepError;
}

std::string LastStepErrorMessage() {
    std::lock_guard<std::mutex> guard(g_stepLock);
    return g_stepMessage;
}

void SetLastHandledExceptionClass(const std::string& className) {
    std::lock_guard<std::mutex> guard(g_stepLock);
    g_lastHandledClass = className;
}

std::string InternalErrorFileName() { return platform::ProgramPathWithExtension(".internal.log"); }

std::string InternalCallStackText() {
    void* frames[64];
    // At most 64 frames are recorded; deeper callers are left out.
    const int count = backtrace(frames, 64);
    std::string text;
    // Frame 0 is this function itself. Numbering starts again at 00 with its caller.
    for (int i = 1; i < count; ++i) {   // from the caller on
        std::string line = hex2(static_cast<unsigned>(i - 1)) + " $" +
                           layout::FormatAddress(reinterpret_cast<uintptr_t>(frames[i])) + " - [" +
                           layout::FormatAddress(reinterpret_cast<uintptr_t>(ModuleBaseOf(frames[i]))) + "] " +
                           platform::ShownNativeName(ModuleFileNameLong(frames[i])) + " ";
        // Twelve blanks are the width of "Call Stack: ", which stands before the first line in the
        // report, so later frames line up under it.
        if (i > 1) line.insert(0, 12, ' ');
        text += line + "\r\n";
    }
    return text;
}

std::string InternalErrorReportText(const std::string& section, const std::string& message,
                                    const std::string& className, const void* address) {
    std::string dump;
    // The address may be null or point to memory that is gone, so all 32 bytes are tested before
    // any is read; otherwise the dump stays empty.
    if (address && IsReadableMemory(address, 32)) {
        const auto* bytes = static_cast<const uint8_t*>(address);
        for (int i = 0; i < 32; ++i) dump += "$" + hex2(bytes[i]) + " ";
    }
    std::string lastClass;
    {
        // Copied under the lock, which is released before the slower work of collecting the
        // report's lines.
        std::lock_guard<std::mutex> guard(g_stepLock);
        lastClass = g_lastHandledClass;
    }
    const std::string lines[] = {
        "Version   : 5.1.11",
        "Date      : " + MailDateText(platform::LocalNowDateTime()),
        "OS        : " + WindowsName(),
        "RAD       : GCC " + std::string(__VERSION__),
        "Dump      : " + dump,
        "Section   : " + section,
        "LastExcept: " + lastClass,
        "Address   : $" + layout::FormatAddress(reinterpret_cast<uintptr_t>(address)),
        "Exception : " + className,
        "Message   : " + message,
        "Call Stack: " + InternalCallStackText(),
    };
    std::string text;
    // The separator goes in front of each line but the first, so the text gets none added at its
    // end.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

void ReportInternalError(const std::string& section, const void* address) {
    try {
        const std::type_info* cls = CurrentExceptionClass();
        // Expected ways to leave an operation, not faults, so they end here before anything is
        // written or shown.
        if (ClassInheritsFromName(cls, "EAbort") || ClassInheritsFromName(cls, "EFaultSocketError")) return;
        if (!InternalErrorsVisible || !InternalErrorsVisible()) return;
        bool standard = false;
        // The class is tested first because reading the message rethrows, which without an active
        // exception would end the process.
        std::string message = cls ? currentExceptionMessage(standard) : std::string();
        if (!standard) message = "General internal error.";
        const std::string className = standard ? ClassNameOf(cls) : "General internal error.";
        if (DebugOutputHandler)
            DebugOutputHandler("[ERROR] - Section: " + section + " - Address: " +
                               layout::FormatAddress(reinterpret_cast<uintptr_t>(address)) + " - Message: \"" +
                               message + "\"");
        const std::string text = InternalErrorReportText(section, message, className, address);
        std::string path = InternalErrorFileName();
        // The path is passed as a variable and used again below, so the file, the mail and the
        // closing box all name the same place.
        if (!ResolveAccessiblePath(path, true, false)) return;
        // Without a written file there is nothing to attach, so no question is asked.
        if (platform::WriteFileSafely(path, text) != 0) return;
        // Only a developer gets here: whether the report goes to the support is asked.
        if (!InternalErrorBoxHandler ||
            !InternalErrorBoxHandler("Probably internal bug",
                                     "Error: '" + message +
                                         "'\r\n\r\nThis is an internal error of the crash reporter, not of the "
                                         "program it watches. Should its information be mailed to the support?",
                                     true))
            return;
        const std::string recipients = InternalErrorRecipients ? InternalErrorRecipients() : std::string();
        // The mail carries the report as an attachment, with the subject repeated as its text. The
        // file is not removed afterwards, so it can still be sent by hand when this call fails.
        if (!SendMapiMail(recipients, kInternalErrorMailSubject, kInternalErrorMailSubject, {path}, {}))
            InternalErrorBoxHandler("Information", "The mail client could not be reached. Please send the file \"" +
                                                       path + "\" to the support" +
                                                       (recipients.empty() ? "" : " (" + recipients + ")") +
                                                       " by hand.",
                                    false);
    } catch (...) {
        // The last line of defence raises nothing.
    }
}

}  // namespace crash_reporter
