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

// Whether spinning pays at one place of waiting. It pays while the events waited for there come
// within the spin window (loopback, a fast link); over a slow line, or while a device is silent,
// every spin would run its whole budget for nothing. After kSpinMisses spins in a row that ended
// empty the place sleeps at once, until a wait that slept ends within the window again.
//
// A place that waits for the program's own next step (the next job after an answer, the request
// after the job) sees its event soon on any line, but spinning there pays only while the answers
// come as fast: on a slow line the spin saves nothing worth its processor, and on a busy machine it
// takes the processor from the very thread or kernel worker it waits for. Such a place follows the
// place that waits for the answers, and spins only while that one does.
class SpinPlace {
public:
    static constexpr int kSpinMisses = 2;

    SpinPlace() = default;
    // A place that spins only while `folgt` does.
    explicit SpinPlace(const SpinPlace* folgt) : folgt_(folgt) {}
    SpinPlace(const SpinPlace&) = delete;
    SpinPlace& operator=(const SpinPlace&) = delete;

    // Spins like SpinUntil while it pays here; otherwise only looks once. Its last value.
    template <class Done>
    bool Until(Done done, std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) {
        start_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        if (misses_.load(std::memory_order_relaxed) >= kSpinMisses || (folgt_ && !folgt_->Spinning())) return done();
        const bool ok = SpinUntil(done, deadline);
        if (ok) misses_.store(0, std::memory_order_relaxed);
        else misses_.fetch_add(1, std::memory_order_relaxed);
        return ok;
    }
    // Called when the sleep that followed Until ended with the event: an event within the window
    // makes spinning pay again.
    void Woken() {
        const auto start = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(start_.load(std::memory_order_relaxed)));
        if (std::chrono::steady_clock::now() - start <= SpinBudget()) misses_.store(0, std::memory_order_relaxed);
    }
    bool Spinning() const { return misses_.load(std::memory_order_relaxed) < kSpinMisses; }

private:
    const SpinPlace* folgt_ = nullptr;
    std::atomic<int> misses_{0};
    std::atomic<std::chrono::steady_clock::rep> start_{0};
};

}  // namespace platform
