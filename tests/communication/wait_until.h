#pragma once
// Polling for conditions that other threads bring about.

#include <chrono>
#include <thread>

namespace krbsw_test {

// Polls the condition every millisecond; true as soon as it holds, false after the limit.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace krbsw_test
