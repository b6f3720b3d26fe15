#pragma once
// A short busy wait before a thread goes to sleep. Over a fast link an answer follows a request
// within some tens of microseconds, and on many machines waking a sleeping thread costs as much
// again, several times per exchange. A thread that expects the next event soon therefore keeps
// looking for a moment and only then sleeps. On machines with few processors the spinning thread
// would take the time from the thread it waits for, so there is no spinning there.

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

// How long a waiting thread keeps looking before it sleeps.
inline constexpr std::chrono::microseconds kSpinBeforeSleep{250};
// Fewer hardware threads than this: no spinning.
inline constexpr unsigned kSpinMinimumThreads = 4;

// The processors this process may run on.
inline unsigned UsableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// The spinning time of this machine; tests may change it (0: never spin).
inline std::atomic<long> SpinMicroseconds{
    UsableProcessors() >= kSpinMinimumThreads ? static_cast<long>(kSpinBeforeSleep.count()) : 0};

inline std::chrono::microseconds SpinBudget() {
    return std::chrono::microseconds(SpinMicroseconds.load(std::memory_order_relaxed));
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Looks at done() until it holds or the budget (at most until the deadline) has passed; its last value.
template <class Done>
bool SpinUntil(Done done, std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) {
    const auto budget = SpinBudget();
    if (budget.count() <= 0) return done();
    const auto now = std::chrono::steady_clock::now();
    const auto end = deadline - now < budget ? deadline : now + budget;
    for (unsigned i = 1;; ++i) {
        if (done()) return true;
        if ((i & 63) == 0) {
            if (std::chrono::steady_clock::now() >= end) return done();
            std::this_thread::yield();
        } else {
            CpuRelax();
        }
    }
}

}  // namespace platform
