#include "EHook.h"

#include <atomic>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <typeinfo>

namespace crash_reporter {

namespace {

using RealPthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using RealCxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

// The function that the wrapper below hides: in a build with a sanitizer linked into the program,
// the wrapper also hides the sanitizer's own wrapper, which must see every thread and every throw
// (a thread it does not know is not searched for pointers, a throw it does not see leaves the
// stack marked as it was); the C and C++ libraries' functions otherwise.
void* nextDefinition(const char* name, const char* sanitizerName) {
    if (void* sanitizer = dlsym(RTLD_DEFAULT, sanitizerName)) return sanitizer;
    return dlsym(RTLD_NEXT, name);
}

RealPthreadCreate realPthreadCreate() {
    static const RealPthreadCreate real =
        reinterpret_cast<RealPthreadCreate>(nextDefinition("pthread_create", "__interceptor_pthread_create"));
    return real;
}

// Installed together: the enter function is set last and cleared first, so a thread that sees it
// sees the matching leave function.
std::atomic<TThreadEnter> g_threadEnter{nullptr};
std::atomic<TThreadLeave> g_threadLeave{nullptr};

thread_local uintptr_t t_throwReturn __attribute__((tls_model("initial-exec"))) = 0;

struct StartRecord {
    void* (*function)(void*);
    void* parameter;
    TThreadEnter enter;
    TThreadLeave leave;
};

// The first code of every thread made while the hook is installed.
void* threadStart(void* p) {
    const StartRecord record = *static_cast<StartRecord*>(p);
    delete static_cast<StartRecord*>(p);
    struct Registration {
        TThreadLeave leave;
        void* token;
        ~Registration() { leave(token); }
    } registration{record.leave, record.enter()};
    return record.function(record.parameter);
}

}  // namespace

void HookThreadCreation(TThreadEnter enter, TThreadLeave leave) {
    if (!realPthreadCreate()) throw EProcNull("Cannot hook a null procedure (\"pthread_create\").");
    g_threadLeave.store(leave);
    g_threadEnter.store(enter);
}

void UnhookThreadCreation() { g_threadEnter.store(nullptr); }

uintptr_t LastThrowReturnAddress() { return t_throwReturn; }

}  // namespace crash_reporter

// ---------------------------------------------------------------------------------------------
// Wrappers the dynamic loader finds in the program before the C and C++ libraries
// ---------------------------------------------------------------------------------------------

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attr,
                              void* (*function)(void*), void* __restrict parameter) noexcept {
    const auto real = crash_reporter::realPthreadCreate();
    const crash_reporter::TThreadEnter enter = crash_reporter::g_threadEnter.load();
    if (!enter) return real(thread, attr, function, parameter);
    auto* record = new (std::nothrow)
        crash_reporter::StartRecord{function, parameter, enter, crash_reporter::g_threadLeave.load()};
    if (!record) return real(thread, attr, function, parameter);
    const int rc = real(thread, attr, crash_reporter::threadStart, record);
    if (rc != 0) delete record;
    return rc;
}

namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    static const crash_reporter::RealCxaThrow real = reinterpret_cast<crash_reporter::RealCxaThrow>(
        crash_reporter::nextDefinition("__cxa_throw", "__interceptor___cxa_throw"));
    crash_reporter::t_throwReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    real(object, type, destructor);
    __builtin_unreachable();
}
}  // namespace __cxxabiv1
