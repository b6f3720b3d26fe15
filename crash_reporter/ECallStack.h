#pragma once
// Call stacks and the list of loaded modules.
//
// The modules are the program and the shared objects the process has loaded (the dynamic
// loader's list). A call stack is walked from a saved processor state (ucontext_t) with the
// DWARF call-frame information of each module, and every address is named from the program's
// debug information: module, source file ("unit"), qualifying scope ("class"), function and line.
// The walk reads the stack through process_vm_readv, so a broken stack ends the walk instead of
// faulting.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <ucontext.h>
#include <vector>

#include "file_names.h"

namespace crash_reporter {

// One loaded module.
struct TFaultModuleInfo {
    uintptr_t Handle = 0;          // load address; serves as the module's handle
    uintptr_t Start = 0, End = 0;  // the range its loaded segments cover
    platform::SystemName FileName;  // full path
    std::string Description;
    std::string Version;           // empty when the module has none
    uint64_t FileSize = 0;
    double LastWriteTime = 0;      // local date-time of the file
    uint8_t Kind = 0;              // 1 program, 3 library
};

// The loaded modules, sorted by handle. Entries are copied out, so a caller never holds a
// pointer into the list.
class TFaultModulesList {
public:
    // Drops modules that are no longer loaded, adds the new ones, sorts by handle.
    void RefreshModules();
    // Removes the entries whose file changed since they were listed.
    void DropChangedModules();
    // The module whose loaded range holds the address; false when none.
    bool FindModuleInfoByAddress(uintptr_t address, TFaultModuleInfo& info);
    std::vector<TFaultModuleInfo> Snapshot();

private:
    std::mutex lock_;
    std::vector<TFaultModuleInfo> modules_;
};

// The description and version the program gives itself (its version resource). Set once at
// start-up by the program, before or after ExceptionLogInit: the program's entry in every module
// list names them from then on. A module without them shows an empty description and the version
// taken from its file name ("libz.so.1.2.13" gives "1.2.13").
void SetProgramVersionInfo(const std::string& description, const std::string& version);
std::string ModuleVersionFromName(const std::string& path);

// One call-stack entry.
struct TFaultDebugInfo {
    // 0 dropped, 1 address in a known module without names, 2 plain symbol name,
    // 3 qualified symbol name without line, 4 from the debug information (with line)
    uint8_t Kind = 0;
    std::string ModuleName;        // file name without folder
    uintptr_t ModuleHandle = 0;
    pid_t ThreadId = 0;
    bool Running = false;          // another thread than the faulting one
    bool MainThread = false;
    int Priority = 0;
    std::string ThreadClass;       // name of the thread's class or role, when known
    uintptr_t Address = 0;
    std::string UnitName;          // source file without folder
    std::string ClassName;         // qualifying scope of the function
    std::string ProcedureName;
    int Line = 0;
    int LineOffset = 0;            // lines from the function's first line
};
using TFaultStackList = std::vector<TFaultDebugInfo>;

// A thread whose stack is to be walked.
struct TStackRequest {
    pid_t ThreadId = 0;
    bool Running = false;
    bool MainThread = false;
    int Priority = 0;
    std::string ThreadClass;
    const ucontext_t* Context = nullptr;
    // When the walk meets this address (a return address), the frames above it are left out
    // (they belong to the crash reporter's own code); when it never meets it, an entry for it
    // is put first instead. 0: keep every frame.
    uintptr_t SkipUntil = 0;
};

// The longest walk, in frames.
inline constexpr int kMaxStackFrames = 128;

// Walks every requested thread from its saved context and appends its entries, thread by thread,
// in request order. The first frame of a context is the address it was stopped at. Never throws
// for a broken stack.
void BuildCallStacks(const std::vector<TStackRequest>& requests, TFaultStackList& list);

// Makes the calling thread keep one session over the process's modules from now on, and reads
// the modules on its own stack at once, so that later walks from this thread find the program's
// and the libraries' debug information loaded. Called by the handling thread at start-up.
void KeepCallStackSession();

// Names one address (kinds as above). returnAddress: the address follows a call, so it is looked
// up one byte earlier.
TFaultDebugInfo LookUpAddress(uintptr_t address, bool returnAddress);

// Splits a demangled function name into scope and procedure: the parameter list is dropped and
// the name is cut at its last "::" outside template arguments.
void SplitFunctionName(const std::string& demangled, std::string& scope, std::string& procedure);

}  // namespace crash_reporter
