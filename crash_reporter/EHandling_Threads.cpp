// The thread list: every thread of the program while the crash reporter is active, each with its
// alternate signal stack, and the stopping of the other threads for their call stacks.

#include <new>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>

#include "EHandling_Internal.h"

namespace crash_reporter::handling {

// Registration and removal take this lock for writing. A handling that stops threads keeps it for
// reading until HeldThreads::release, so no entry in its list is deleted meanwhile.
pthread_rwlock_t g_threadsLock = PTHREAD_RWLOCK_INITIALIZER;
std::vector<TFaultThread*>* g_threads = nullptr;

namespace {

constexpr std::size_t kAltStackSize = 64 * 1024;

}  // namespace

// Must run on the thread that entry describes, since sigaltstack affects only its caller. A stack
// already installed is kept and AltStack is not set, so releaseAltStack later unmaps only memory
// mapped here.
void ensureAltStack(TFaultThread& entry) {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(stack, kAltStackSize);
        return;
    }
    entry.AltStack = stack;
    entry.AltStackSize = kAltStackSize;
}

namespace {

void releaseAltStack(TFaultThread& entry) {
    if (!entry.AltStack) return;
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    // Switched off before the unmapping, or a signal could still be delivered onto memory that is
    // gone.
    sigaltstack(&ss, nullptr);
    munmap(entry.AltStack, entry.AltStackSize);
    entry.AltStack = nullptr;
}

bool lockThreadsForWrite() {
    timespec deadline{};
    // The timed lock calls measure their absolute deadline against CLOCK_REALTIME, so a monotonic
    // time would not fit here.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 5;
    return pthread_rwlock_timedwrlock(&g_threadsLock, &deadline) == 0;
}

}  // namespace

bool lockThreadsForRead(int milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    // The carry is taken before the modulo below drops it. With 1500 ms and tv_nsec at 700000000,
    // the sum is 1200000000: tv_sec grows by 1 + 1 and tv_nsec ends as 200000000.
    deadline.tv_sec += milliseconds / 1000 + deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    return pthread_rwlock_timedrdlock(&g_threadsLock, &deadline) == 0;
}

TFaultThread* registerCurrentThread(bool main) {
    auto* entry = new (std::nothrow) TFaultThread;
    if (!entry) return nullptr;
    entry->ThreadId = currentTid();
    entry->Handle = pthread_self();
    entry->Main = main;
    ensureAltStack(*entry);
    if (!lockThreadsForWrite()) {
        releaseAltStack(*entry);
        delete entry;
        return nullptr;
    }
    try {
        // Growing the vector can throw; the lock must then be given back, or later registrations
        // would time out.
        g_threads->push_back(entry);
    } catch (...) {
        pthread_rwlock_unlock(&g_threadsLock);
        releaseAltStack(*entry);
        delete entry;
        return nullptr;
    }
    pthread_rwlock_unlock(&g_threadsLock);
    return entry;
}

namespace {

void unregisterThread(TFaultThread* entry) {
    if (!entry) return;
    const bool locked = lockThreadsForWrite();
    if (locked) {
        auto& list = *g_threads;
        // Runs backwards so that an erase shifts only entries already checked.
        for (std::size_t i = list.size(); i-- > 0;)
            if (list[i] == entry) list.erase(list.begin() + static_cast<long>(i));
        pthread_rwlock_unlock(&g_threadsLock);
    }
    releaseAltStack(*entry);
    if (locked) delete entry;   // else leave it: a handling may still read it
}

}  // namespace

void* enterThread() { return registerCurrentThread(false); }
void leaveThread(void* entry) { unregisterThread(static_cast<TFaultThread*>(entry)); }

// ---------------------------------------------------------------------------------------------
// The other threads, held for their call stacks
// ---------------------------------------------------------------------------------------------

void HeldThreads::release() {
    // The states are reset while the lock is still held: once it is dropped, a thread that ends
    // may delete its entry.
    for (TFaultThread* e : held) e->CaptureState.store(0);
    held.clear();
    if (locked) pthread_rwlock_unlock(&g_threadsLock);
    // Makes a second call harmless, as when step 17 follows a release at step 5.
    locked = false;
}

bool HeldThreads::holds(pid_t tid) const {
    for (const TFaultThread* e : held)
        if (e->ThreadId == tid) return true;
    return false;
}

// On success the read lock stays held on return, even if no thread was stopped; h.release() gives
// it back.
void holdOtherThreads(const TFaultModuleOptions& o, pid_t faulting, pid_t excluded, HeldThreads& h) {
    const bool plain = o.StackFlags() & skWindowsThreads, runtime = o.StackFlags() & skRuntimeThreads;
    if (!plain && !runtime) return;
    h.locked = lockThreadsForRead(ThreadListLockMilliseconds);
    if (!h.locked) return;
    for (TFaultThread* e : *g_threads) {
        if (e->ThreadId == faulting || e->ThreadId == excluded || e->ThreadId == g_handlingTid.load()) continue;
        // The main thread follows the runtime flag, all others the plain one.
        if (e->Main ? !runtime : !plain) continue;
        // Set before the signal is queued; set afterwards, it could overwrite the answer of a
        // thread that has already stopped.
        e->CaptureState.store(1);
        sigval value{};
        value.sival_ptr = e;
        if (pthread_sigqueue(e->Handle, g_captureSignal, value) == 0) h.held.push_back(e);
        else e->CaptureState.store(0);
    }
    // One deadline for all threads together, so the wait does not grow with their number.
    const long long until = monotonicMilliseconds() + ThreadCaptureMilliseconds;
    for (TFaultThread* e : h.held)
        while (e->CaptureState.load() == 1 && monotonicMilliseconds() < until) sleepMilliseconds(1);
    // A thread that did not stop in time is left out.
    for (auto it = h.held.begin(); it != h.held.end();) {
        int expected = 1;
        // The exchange fails if the thread stopped just after the wait ended; it then stays in the
        // list and is released like the others.
        if ((*it)->CaptureState.compare_exchange_strong(expected, 0)) it = h.held.erase(it);
        else ++it;
    }
}

}  // namespace crash_reporter::handling
