#pragma once
// The crash reporter's hooks in front of code it does not own: the creation of threads and the
// throwing of C++ exceptions.
//
// Both hooks work by interposition. The program exports its own pthread_create and __cxa_throw
// (every program that links the crash reporter is linked with -rdynamic), so the dynamic loader
// finds them before the C and C++ libraries; each calls the real function, found once with
// dlsym(RTLD_NEXT).
//
// - Thread creation: while the hook is installed, every new thread (std::thread and raw
//   pthread_create alike) runs the installed enter function first and the leave function when it
//   ends, also when it ends by an exception or pthread_exit unwinding it. Without the hook the
//   real function runs unchanged.
// - Throwing: every throw notes, per thread, the return address of the throwing call, so a report
//   can name the place an exception came from. This hook is always in place.

#include <cstdint>
#include <stdexcept>

namespace crash_reporter {

// A hook that cannot be put in place.
class EHookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The procedure to hook is not there (the real function is not found): "Cannot hook a null
// procedure ("%s")."
class EProcNull : public EHookError {
public:
    using EHookError::EHookError;
};

// Runs on the new thread before its own code; the result is handed to the leave function.
using TThreadEnter = void* (*)();
// Runs on the thread when its own code has ended.
using TThreadLeave = void (*)(void* token);

// Installs the thread-creation hook; throws EProcNull when the real pthread_create is not found. Threads made before keep running without it.
void HookThreadCreation(TThreadEnter enter, TThreadLeave leave);
// Removes the hook: threads made from now on run their code directly. Threads made while it was
// installed still run the leave function they were made with.
void UnhookThreadCreation();

// The return address of the calling thread's last throwing call (0 before its first throw).
uintptr_t LastThrowReturnAddress();

}  // namespace crash_reporter
