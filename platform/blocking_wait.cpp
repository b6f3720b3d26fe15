/*
 * Times a wait and, once it has lasted a slice, calls process-wide hooks on the waiting thread.
 * The first Idle after that calls begin and then paint, later ones only paint, and the destructor
 * calls end.
 */
#include "blocking_wait.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace platform {

namespace {
std::atomic<void (*)()> g_begin{nullptr};
std::atomic<void (*)()> g_paint{nullptr};
std::atomic<void (*)()> g_end{nullptr};
}  // namespace

void SetBlockingWaitHooks(const BlockingWaitHooks& hooks) {
    g_begin = hooks.begin;
    g_paint = hooks.paint;
    g_end = hooks.end;
}

BlockingWait::BlockingWait() : start_(std::chrono::steady_clock::now()) {}

BlockingWait::~BlockingWait() {
    // A wait that stayed under one slice never called begin, so it must not call end either.
    if (begun_ && end_) end_();
}

void BlockingWait::Idle() {
    if (!begun_) {
        if (std::chrono::steady_clock::now() - start_ < kBlockingWaitSlice) return;
        begun_ = true;
        // The end that belongs to this begin, even should the hooks change meanwhile.
        end_ = g_end;
        if (auto begin = g_begin.load()) begin();
    }
    if (auto paint = g_paint.load()) paint();
}

std::chrono::steady_clock::time_point BlockingWait::SliceEnd(std::chrono::steady_clock::time_point deadline) {
    const auto now = std::chrono::steady_clock::now();
    // With 50 ms left this gives now plus 20 ms, with 5 ms left the deadline itself; a past
    // deadline comes back unchanged.
    return deadline - now < kBlockingWaitSlice ? deadline : now + kBlockingWaitSlice;
}

void BlockingWait::SleepUntil(std::chrono::steady_clock::time_point deadline) {
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_until(SliceEnd(deadline));
        Idle();
    }
}

}  // namespace platform
