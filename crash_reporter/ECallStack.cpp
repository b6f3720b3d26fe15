#include "ECallStack.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwelf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "safe_file.h"
#include "file_gate.h"
#include "ECore.h"
#include "ELang.h"
#include "ExceptionLog.h"

namespace crash_reporter {

namespace {

std::mutex g_versionLock;
std::string g_programDescription;
std::string g_programVersion;

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int collectModule(dl_phdr_info* info, std::size_t, void* data) {
    auto* out = static_cast<std::vector<TFaultModuleInfo>*>(data);
    TFaultModuleInfo m;
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        lo = std::min<uintptr_t>(lo, info->dlpi_addr + ph.p_vaddr);
        hi = std::max<uintptr_t>(hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
    if (lo >= hi) return 0;
    const bool program = out->empty();   // the loader lists the program first
    m.FileName = info->dlpi_name && *info->dlpi_name ? platform::SystemName::Given(info->dlpi_name)
                 : program                          ? platform::ExecutableName()
                                                    : platform::SystemName();
    if (m.FileName.empty() || m.FileName.str()[0] != '/') return 0;   // the kernel's vDSO has no file
    m.Handle = lo & ~static_cast<uintptr_t>(0xFFF);
    m.Start = lo;
    m.End = hi;
    m.Kind = program ? 1 : 3;
    out->push_back(std::move(m));
    return 0;
}

void fillFileData(TFaultModuleInfo& m) {
    // The real file behind a link ("libc.so.6" -> "libc.so.6"), for size, date and version.
    const platform::SystemName path = platform::RealName(m.FileName);
    struct stat st {};
    if (platform::FileStatus(path, st)) m.FileSize = static_cast<uint64_t>(st.st_size);
    m.LastWriteTime = FileModifiedTime(path);
    if (m.Kind != 1) m.Version = ModuleVersionFromName(path.str());
}

// The program's entry names the description and version the program gives itself now: the
// program sets them after the crash reporter has listed the modules.
TFaultModuleInfo withProgramVersion(TFaultModuleInfo m) {
    if (m.Kind == 1) {
        std::lock_guard<std::mutex> guard(g_versionLock);
        m.Description = g_programDescription;
        m.Version = g_programVersion;
    }
    return m;
}

// ---- the stack walk -------------------------------------------------------------------------

// The readable mappings of the process, read once per walk: the threads whose stacks are walked
// are held, so the mappings of their stacks do not change meanwhile.
struct Mapping {
    uintptr_t lo, hi;
};

std::vector<Mapping> readableMappings() {
    std::vector<Mapping> out;
    const int fd = platform::OpenSystemFile("/proc/self/maps");
    if (fd < 0) return out;
    std::string text;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        char* p = nullptr;
        const uintptr_t lo = std::strtoull(line.c_str(), &p, 16);
        if (!p || *p != '-') continue;
        const uintptr_t hi = std::strtoull(p + 1, &p, 16);
        while (p && *p == ' ') ++p;
        if (p && *p == 'r' && !(line.find("[vvar]") != std::string::npos)) out.push_back({lo, hi});
    }
    return out;
}

struct WalkState {
    const std::vector<TStackRequest>* requests = nullptr;
    std::vector<Mapping> mappings;
    std::size_t current = 0;
    std::vector<std::pair<Dwarf_Addr, bool>> frames;   // pc, is activation
};

bool readable(const WalkState& s, uintptr_t address, std::size_t size) {
    for (const Mapping& m : s.mappings)
        if (address >= m.lo && address < m.hi) return address + size <= m.hi;
    return false;
}

// The thread argument of the walk is the request itself.
pid_t nextThread(Dwfl*, void* arg, void** threadArg) {
    auto* s = static_cast<WalkState*>(arg);
    const auto& requests = *s->requests;
    std::size_t index = 0;
    if (*threadArg) index = static_cast<std::size_t>(static_cast<const TStackRequest*>(*threadArg) - requests.data()) + 1;
    if (index >= requests.size()) return 0;
    *threadArg = const_cast<TStackRequest*>(&requests[index]);
    return requests[index].ThreadId;
}

bool getThread(Dwfl*, pid_t tid, void* arg, void** threadArg) {
    auto* s = static_cast<WalkState*>(arg);
    const TStackRequest& request = (*s->requests)[s->current];
    if (request.ThreadId != tid) return false;
    *threadArg = const_cast<TStackRequest*>(&request);
    return true;
}

bool memoryRead(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* arg) {
    auto* s = static_cast<WalkState*>(arg);
    if (!readable(*s, address, sizeof(Dwarf_Word))) return false;
    std::memcpy(result, reinterpret_cast<const void*>(address), sizeof(Dwarf_Word));
    return true;
}

bool setInitialRegisters(Dwfl_Thread* thread, void* threadArg) {
    const auto* request = static_cast<const TStackRequest*>(threadArg);
    const greg_t* g = request->Context->uc_mcontext.gregs;
    // DWARF register numbers of x86-64: rax rdx rcx rbx rsi rdi rbp rsp r8..r15, then the
    // return address column (rip).
    const int order[17] = {REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,
                           REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    Dwarf_Word regs[17];
    for (int i = 0; i < 17; ++i) regs[i] = static_cast<Dwarf_Word>(g[order[i]]);
    return dwfl_thread_state_registers(thread, 0, 17, regs);
}

const Dwfl_Thread_Callbacks kThreadCallbacks = {nextThread, getThread, memoryRead, setInitialRegisters,
                                                nullptr, nullptr};

int frameCallback(Dwfl_Frame* frame, void* arg) {
    auto* s = static_cast<WalkState*>(arg);
    Dwarf_Addr pc = 0;
    bool activation = false;
    if (!dwfl_frame_pc(frame, &pc, &activation) || pc == 0) return DWARF_CB_ABORT;
    s->frames.emplace_back(pc, activation);
    return s->frames.size() >= static_cast<std::size_t>(kMaxStackFrames) ? DWARF_CB_ABORT : DWARF_CB_OK;
}

// ---- debug information from local files only ----------------------------------------------------
// libdw's standard finder asks a debuginfod server over the network whenever DEBUGINFOD_URLS is
// set, and the start of every run waits for the preparation that reads the libraries' debug
// information. The crash reporter looks on this machine only: the build-id tree of the system's
// debug folder, then the file the module's debug link names, beside the module, in its ".debug"
// folder and under the debug folder.

constexpr const char* kDebugFolder = "/usr/lib/debug";

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The GNU debug link's checksum of a whole file (the CRC-32 of zlib).
bool fileCrcIs(int fd, GElf_Word expected) {
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        crc = crc32(crc, buffer, static_cast<uInt>(n));
        at += n;
    }
    return static_cast<GElf_Word>(crc) == expected;
}

// A candidate belongs to the module: the same build id where the module has one, else the debug
// link's checksum.
bool debugFileMatches(Dwfl_Module* mod, int fd, GElf_Word crc) {
    const unsigned char* moduleId = nullptr;
    GElf_Addr vaddr = 0;
    const int moduleIdLength = dwfl_module_build_id(mod, &moduleId, &vaddr);
    if (moduleIdLength <= 0) return crc == 0 || fileCrcIs(fd, crc);
    Elf* elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    if (!elf) return false;
    const void* fileId = nullptr;
    const ssize_t fileIdLength = dwelf_elf_gnu_build_id(elf, &fileId);
    const bool same = fileIdLength == moduleIdLength && std::memcmp(fileId, moduleId, static_cast<std::size_t>(fileIdLength)) == 0;
    elf_end(elf);
    return same;
}

int findLocalDebugInfo(Dwfl_Module* mod, void** userdata, const char* modname, Dwarf_Addr base, const char* fileName,
                       const char* debugLink, GElf_Word crc, char** debugFileName) {
    const int byId = dwfl_build_id_find_debuginfo(mod, userdata, modname, base, fileName, debugLink, crc, debugFileName);
    if (byId >= 0 || !debugLink || !*debugLink) return byId;
    std::vector<std::string> candidates;
    if (debugLink[0] == '/') {
        candidates.push_back(debugLink);
    } else if (fileName && *fileName) {
        std::vector<std::string> folders{folderOf(fileName)};
        char real[PATH_MAX];
        if (realpath(fileName, real) && folderOf(real) != folders[0]) folders.push_back(folderOf(real));
        for (const std::string& folder : folders) {
            candidates.push_back(folder + "/" + debugLink);
            candidates.push_back(folder + "/.debug/" + debugLink);
            candidates.push_back(std::string(kDebugFolder) + (folder == "/" ? std::string() : folder) + "/" + debugLink);
        }
    }
    for (const std::string& candidate : candidates) {
        if (fileName && candidate == fileName) continue;   // the module itself has no debug information
        // Walked as every file the program reads (no link of another user followed), a regular file only.
        int fd = -1;
        if (platform::OpenToRead(platform::SystemName::Given(candidate.c_str()), fd) != 0) continue;
        if (debugFileMatches(mod, fd, crc)) {
            if (debugFileName) *debugFileName = strdup(candidate.c_str());
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// The program's own ELF file, opened once and kept for the process's life: the walk's machine
// description (the registers it unwinds) is taken from it. Without it libdw borrows the description
// of the first module it can open, which a later re-report may drop (a library unloaded meanwhile),
// leaving the walk with a description that is gone. Null when the file cannot be read.
Elf* programElf() {
    static Elf* elf = [] {
        elf_version(EV_CURRENT);
        const int fd = platform::OpenSystemFile("/proc/self/exe");
        if (fd < 0) return static_cast<Elf*>(nullptr);
        Elf* e = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
        if (!e) ::close(fd);
        return e;
    }();
    return elf;
}

// The build-id tree is looked for in libdw's own default folders (the system's debug folder).
char* g_debugInfoPath = nullptr;
const Dwfl_Callbacks kProcCallbacks = {dwfl_linux_proc_find_elf, findLocalDebugInfo, nullptr, &g_debugInfoPath};

// One Dwfl over the running process, its modules reported.
struct DwflSession {
    Dwfl* dwfl = dwfl_begin(&kProcCallbacks);
    DwflSession() {
        if (!dwfl) return;
        dwfl_report_begin(dwfl);
        if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
            dwfl_end(dwfl);
            dwfl = nullptr;
        }
    }
    ~DwflSession() {
        if (dwfl) dwfl_end(dwfl);
    }
    DwflSession(const DwflSession&) = delete;
    DwflSession& operator=(const DwflSession&) = delete;
};

// The session the handling thread keeps from start-up on: the modules' symbol tables and debug
// information it has read stay loaded, so a report need not read them again. Only the handling
// thread uses it. Its walk state is never destroyed: the handling thread runs on while the program's
// static objects go at exit.
Dwfl* g_kept = nullptr;
WalkState& g_keptState = *new WalkState;
bool g_keptAttached = false;
pid_t g_keptOwner = 0;

bool rereport(Dwfl* dwfl) {
    dwfl_report_begin(dwfl);
    return dwfl_linux_proc_report(dwfl, getpid()) == 0 && dwfl_report_end(dwfl, nullptr, nullptr) == 0;
}

std::string demangle(const char* name) {
    if (!name) return std::string();
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    std::free(d);
    return out;
}

TFaultDebugInfo lookUp(Dwfl* dwfl, uintptr_t address, bool returnAddress) {
    TFaultDebugInfo e;
    e.Address = returnAddress ? address - 1 : address;
    const Dwarf_Addr at = e.Address;
    Dwfl_Module* mod = dwfl ? dwfl_addrmodule(dwfl, at) : nullptr;
    if (!mod) {
        const platform::SystemName path = ModuleFileNameLong(reinterpret_cast<const void*>(at));
        if (path.empty()) return e;   // kind 0
        e.Kind = 1;
        e.ModuleName = platform::ShownNativeName(path.LastPart());
        e.ModuleHandle = reinterpret_cast<uintptr_t>(ModuleBaseOf(reinterpret_cast<const void*>(at)));
        return e;
    }
    Dwarf_Addr start = 0;
    const char* mainFile = nullptr;
    const char* name = dwfl_module_info(mod, nullptr, &start, nullptr, nullptr, nullptr, &mainFile, nullptr);
    platform::SystemName path = platform::SystemName::Given(mainFile ? mainFile : name);
    if (path.empty() || path.str()[0] == '[') path = ModuleFileNameLong(reinterpret_cast<const void*>(at));
    e.ModuleName = platform::ShownNativeName(path.LastPart());
    e.ModuleHandle = static_cast<uintptr_t>(start);
    e.Kind = 1;
    GElf_Off offset = 0;
    GElf_Sym sym;
    const char* symbol = dwfl_module_addrinfo(mod, at, &offset, &sym, nullptr, nullptr, nullptr);
    if (!symbol) return e;
    std::string plain = symbol;
    const auto version = plain.find('@');   // "__libc_start_main@@GLIBC_2.34"
    if (version != std::string::npos && version > 0) plain.resize(version);
    std::string scope, procedure;
    SplitFunctionName(demangle(plain.c_str()), scope, procedure);
    e.ClassName = SystemToAnsi(scope);
    e.ProcedureName = SystemToAnsi(procedure);
    e.Kind = scope.empty() ? 2 : 3;
    Dwfl_Line* line = dwfl_module_getsrc(mod, at);
    int lineNo = 0;
    const char* source = line ? dwfl_lineinfo(line, nullptr, &lineNo, nullptr, nullptr, nullptr) : nullptr;
    if (!source || lineNo <= 0) return e;
    e.Kind = 4;
    e.UnitName = SystemToAnsi(baseName(source));
    e.Line = lineNo;
    // Lines from the function's first line.
    Dwarf_Addr bias = 0;
    if (Dwarf_Die* cu = dwfl_module_addrdie(mod, at, &bias)) {
        Dwarf_Die* scopes = nullptr;
        const int n = dwarf_getscopes(cu, at - bias, &scopes);
        for (int i = 0; i < n; ++i) {
            if (dwarf_tag(&scopes[i]) != DW_TAG_subprogram) continue;
            int first = 0;
            if (dwarf_decl_line(&scopes[i], &first) == 0 && first > 0) e.LineOffset = std::max(0, lineNo - first);
            break;
        }
        std::free(scopes);
    }
    return e;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------------------------

void SetProgramVersionInfo(const std::string& description, const std::string& version) {
    std::lock_guard<std::mutex> guard(g_versionLock);
    g_programDescription = description;
    g_programVersion = version;
}

std::string ModuleVersionFromName(const std::string& path) {
    const std::string name = baseName(path);
    const auto so = name.find(".so.");
    if (so == std::string::npos) return std::string();
    const std::string version = name.substr(so + 4);
    if (version.empty() || version.find_first_not_of("0123456789.") != std::string::npos) return std::string();
    return version;
}

void TFaultModulesList::RefreshModules() {
    std::vector<TFaultModuleInfo> loaded;
    dl_iterate_phdr(collectModule, &loaded);
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<TFaultModuleInfo> next;
    for (TFaultModuleInfo& m : loaded) {
        auto known = std::find_if(modules_.begin(), modules_.end(), [&](const TFaultModuleInfo& k) {
            return k.Handle == m.Handle && k.FileName == m.FileName;
        });
        if (known != modules_.end()) {
            next.push_back(*known);
            continue;
        }
        fillFileData(m);
        next.push_back(std::move(m));
    }
    std::sort(next.begin(), next.end(),
              [](const TFaultModuleInfo& a, const TFaultModuleInfo& b) { return a.Handle < b.Handle; });
    modules_ = std::move(next);
}

void TFaultModulesList::DropChangedModules() {
    std::lock_guard<std::mutex> guard(lock_);
    modules_.erase(std::remove_if(modules_.begin(), modules_.end(),
                                  [](const TFaultModuleInfo& m) {
                                      return FileModifiedTime(platform::RealName(m.FileName)) != m.LastWriteTime;
                                  }),
                   modules_.end());
}

bool TFaultModulesList::FindModuleInfoByAddress(uintptr_t address, TFaultModuleInfo& info) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const TFaultModuleInfo& m : modules_)
            if (address >= m.Start && address < m.End) {
                info = withProgramVersion(m);
                return true;
            }
    }
    // Loaded since the last refresh?
    RefreshModules();
    std::lock_guard<std::mutex> guard(lock_);
    for (const TFaultModuleInfo& m : modules_)
        if (address >= m.Start && address < m.End) {
            info = withProgramVersion(m);
            return true;
        }
    return false;
}

std::vector<TFaultModuleInfo> TFaultModulesList::Snapshot() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<TFaultModuleInfo> modules;
    modules.reserve(modules_.size());
    for (const TFaultModuleInfo& m : modules_) modules.push_back(withProgramVersion(m));
    return modules;
}

// ---------------------------------------------------------------------------------------------
// Call stacks
// ---------------------------------------------------------------------------------------------

void SplitFunctionName(const std::string& demangled, std::string& scope, std::string& procedure) {
    std::string name = demangled;
    // Drop the parameter list (and what follows it, such as "const"): the last "(" at depth 0
    // whose ")" ends the name's top level.
    int depth = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == ')' || c == '>' || c == ']') ++depth;
        else if (c == '(' || c == '<' || c == '[') {
            --depth;
            if (depth == 0 && c == '(' && i > 0 && name.compare(0, 9, "(anonymous") != 0) {
                // "operator()" keeps its own parentheses.
                if (i >= 8 && name.compare(i - 8, 8, "operator") == 0) continue;
                name.resize(i);
                break;
            }
        }
    }
    depth = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && name[i + 1] == ':') cut = i;
    }
    if (cut == std::string::npos) {
        scope.clear();
        procedure = name;
    } else {
        scope = name.substr(0, cut);
        procedure = name.substr(cut + 2);
    }
}

TFaultDebugInfo LookUpAddress(uintptr_t address, bool returnAddress) {
    DwflSession session;
    return lookUp(session.dwfl, address, returnAddress);
}

namespace {

void walk(Dwfl* dwfl, bool attached, WalkState& state, const std::vector<TStackRequest>& requests,
          TFaultStackList& list) {
    state.requests = &requests;
    state.mappings = readableMappings();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const TStackRequest& request = requests[i];
        if (!request.Context) continue;
        state.current = i;
        state.frames.clear();
        if (attached) dwfl_getthread_frames(dwfl, request.ThreadId, frameCallback, &state);
        if (state.frames.empty())   // no unwinder: at least the address the thread stopped at
            state.frames.emplace_back(static_cast<Dwarf_Addr>(request.Context->uc_mcontext.gregs[REG_RIP]), true);
        std::size_t first = 0;
        if (request.SkipUntil) {
            auto at = std::find_if(state.frames.begin(), state.frames.end(),
                                   [&](const auto& f) { return f.first == request.SkipUntil; });
            if (at != state.frames.end()) first = static_cast<std::size_t>(at - state.frames.begin());
            else state.frames.insert(state.frames.begin(), {request.SkipUntil, false});
        }
        for (std::size_t f = first; f < state.frames.size(); ++f) {
            TFaultDebugInfo e = lookUp(dwfl, state.frames[f].first, !state.frames[f].second);
            e.ThreadId = request.ThreadId;
            e.Running = request.Running;
            e.MainThread = request.MainThread;
            e.Priority = request.Priority;
            e.ThreadClass = request.ThreadClass;
            list.push_back(std::move(e));
        }
    }
    state.requests = nullptr;
}

}  // namespace

void KeepCallStackSession() {
    if (g_kept) return;
    g_kept = dwfl_begin(&kProcCallbacks);
    if (!g_kept) return;
    g_keptOwner = static_cast<pid_t>(gettid());
    if (!rereport(g_kept)) {
        dwfl_end(g_kept);
        g_kept = nullptr;
        return;
    }
    g_keptAttached = dwfl_attach_state(g_kept, programElf(), getpid(), &kThreadCallbacks, &g_keptState);
    // Read what a report will need: the calling thread's own stack runs through the program and
    // the C and C++ libraries.
    ucontext_t context;
    if (getcontext(&context) != 0) return;
    std::vector<TStackRequest> requests(1);
    requests[0].ThreadId = static_cast<pid_t>(gettid());
    requests[0].Context = &context;
    TFaultStackList ignored;
    walk(g_kept, g_keptAttached, g_keptState, requests, ignored);
}

void BuildCallStacks(const std::vector<TStackRequest>& requests, TFaultStackList& list) {
    if (requests.empty()) return;
    if (g_kept && gettid() == g_keptOwner) {
        if (!rereport(g_kept)) return walk(nullptr, false, g_keptState, requests, list);
        return walk(g_kept, g_keptAttached, g_keptState, requests, list);
    }
    DwflSession session;
    WalkState state;
    const bool attached =
        session.dwfl && dwfl_attach_state(session.dwfl, programElf(), getpid(), &kThreadCallbacks, &state);
    walk(session.dwfl, attached, state, requests, list);
}

}  // namespace crash_reporter
