#pragma once
// Blocking waits of the main thread. Some waits of the program do not process window messages: the
// wait for a job's answer, the pause of a blocking wait, the wait for a connection's queue to drain.
// What they wait for, and how long, is theirs; but a window that does not paint for seconds looks
// hung. So such a wait marks itself with a BlockingWait and calls Idle between its looks; the
// windowed program installs hooks that keep its windows painted meanwhile, without taking input
// (what the user does meanwhile is kept and comes after the wait, in its order) and without running
// its timers.
// Without hooks (a program without windows) nothing happens.

#include <chrono>

namespace platform {

// What the windowed program does during a blocking wait; each hook is called on the thread that
// waits, and decides itself whether that is the thread of its windows.
struct BlockingWaitHooks {
    // The wait has lasted one slice: input stops being taken, the hour glass shows.
    void (*begin)() = nullptr;
    // Paint what needs painting (called about once a slice while the wait lasts).
    void (*paint)() = nullptr;
    // The wait is over (only after begin): input that came meanwhile follows, the cursor returns.
    void (*end)() = nullptr;
};

// Installs the hooks (all null removes them).
void SetBlockingWaitHooks(const BlockingWaitHooks& hooks);

// The longest time a blocking wait sleeps between two calls of Idle.
inline constexpr std::chrono::milliseconds kBlockingWaitSlice{20};

// One blocking wait, for its lifetime. A wait shorter than one slice costs nothing.
class BlockingWait {
public:
    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

    // Called between the looks of the waiting loop, at least once a slice: once the wait has lasted a
    // slice, the windows are painted.
    void Idle();
    // Sleeps until the deadline, in slices, calling Idle between them.
    void SleepUntil(std::chrono::steady_clock::time_point deadline);
    // The end of the next slice, at most the deadline.
    static std::chrono::steady_clock::time_point SliceEnd(std::chrono::steady_clock::time_point deadline);

private:
    std::chrono::steady_clock::time_point start_;
    void (*end_)() = nullptr;
    bool begun_ = false;
};

}  // namespace platform
