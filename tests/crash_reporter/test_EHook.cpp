// The hooks in front of thread creation and throwing (this test program never starts the crash
// reporter, so the thread-creation hook is free for the test).

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <thread>

#include "EHook.h"

// Present when the leak checker is part of the program.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

std::atomic<int> g_betreten{0}, g_verlassen{0}, g_falschesZeichen{0};
int g_zeichen = 0;

void* Betreten() {
    ++g_betreten;
    return &g_zeichen;
}
void Verlassen(void* zeichen) {
    if (zeichen != &g_zeichen) ++g_falschesZeichen;
    ++g_verlassen;
}

void* Nichts(void*) { return nullptr; }

void RohenThreadLaufenLassen() {
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, Nichts, nullptr), 0);
    ASSERT_EQ(pthread_join(t, nullptr), 0);
}

TEST(EHook, EveryNewThreadPassesTheHookWhileItIsInstalled) {
    g_betreten = g_verlassen = g_falschesZeichen = 0;
    crash_reporter::HookThreadCreation(Betreten, Verlassen);
    std::thread([] {}).join();
    RohenThreadLaufenLassen();
    // A thread that ends by an exception it catches itself still leaves through the hook.
    std::thread([] {
        try {
            throw std::runtime_error("x");
        } catch (const std::exception&) {
        }
    }).join();
    crash_reporter::UnhookThreadCreation();
    EXPECT_EQ(g_betreten.load(), 3);
    EXPECT_EQ(g_verlassen.load(), 3);
    EXPECT_EQ(g_falschesZeichen.load(), 0);
    std::thread([] {}).join();
    RohenThreadLaufenLassen();
    EXPECT_EQ(g_betreten.load(), 3);
    EXPECT_EQ(g_verlassen.load(), 3);
}

TEST(EHook, EachThrowNotesItsPlacePerThread) {
    uintptr_t innen = 1;
    std::thread([&] { innen = crash_reporter::LastThrowReturnAddress(); }).join();
    EXPECT_EQ(innen, 0u);
    uintptr_t erste = 0, zweite = 0;
    try {
        throw std::runtime_error("eins");
    } catch (const std::exception&) {
        erste = crash_reporter::LastThrowReturnAddress();
    }
    try {
        throw std::logic_error("zwei");
    } catch (const std::exception&) {
        zweite = crash_reporter::LastThrowReturnAddress();
    }
    EXPECT_NE(erste, 0u);
    EXPECT_NE(zweite, 0u);
    EXPECT_NE(erste, zweite);
}

// The wrapper in front of thread creation hands over to the sanitizer's own when one is linked into
// the program: a thread the sanitizer does not know is not searched for pointers, so a block that
// only such a thread still holds counts as leaked.
TEST(EHook, ThreadsAreKnownToALeakCheckerInTheProgram) {
    if (!__lsan_do_recoverable_leak_check) GTEST_SKIP() << "no leak checker in this build";
    std::mutex m;
    std::condition_variable cv;
    bool gehalten = false, fertig = false;
    std::thread t([&] {
        // The only pointer to the block lives in this thread.
        volatile int* volatile block = new int[64];
        block[0] = 1;
        std::unique_lock<std::mutex> lock(m);
        gehalten = true;
        cv.notify_all();
        cv.wait(lock, [&] { return fertig; });
        delete[] block;
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return gehalten; });
    }
    const int leaks = __lsan_do_recoverable_leak_check();
    {
        std::lock_guard<std::mutex> lock(m);
        fertig = true;
    }
    cv.notify_all();
    t.join();
    EXPECT_EQ(leaks, 0);
}

}  // namespace
