#include <gtest/gtest.h>

#include <chrono>

#include "spin_wait.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A long spell, so that a spin and a single look are told apart under any load.
struct LongSpell : ::testing::Test {
    long before = platform::SpinMicroseconds;
    LongSpell() { platform::SpinMicroseconds = 100000; }
    ~LongSpell() override { platform::SpinMicroseconds = before; }

    // Whether an empty wait at the place spun (took most of the spell) or only looked.
    static bool Spun(platform::SpinPlace& place) {
        const auto start = Clock::now();
        EXPECT_FALSE(place.Until([] { return false; }));
        return Clock::now() - start >= 50ms;
    }
};

}  // namespace

// Two empty spins in a row, and the place only looks; a sleep that ends within the spell makes it
// spin again.
TEST_F(LongSpell, PlaceStopsSpinningWhereNothingComesInTime) {
    platform::SpinPlace place;
    EXPECT_TRUE(Spun(place));
    EXPECT_TRUE(Spun(place));
    EXPECT_FALSE(Spun(place));
    EXPECT_FALSE(place.Spinning());
    place.Until([] { return false; });
    place.Woken();  // at once: within the spell
    EXPECT_TRUE(place.Spinning());
    EXPECT_TRUE(place.Until([] { return true; }));
}

// A place that follows another spins only while that one does, whatever its own events do.
TEST_F(LongSpell, FollowerSpinsOnlyWhileItsLeaderDoes) {
    platform::SpinPlace antwort;
    platform::SpinPlace folgend(&antwort);
    int blicke = 0;
    EXPECT_TRUE(folgend.Until([&] { return ++blicke > 3; }));
    EXPECT_GT(blicke, 3);  // spun until its event came
    EXPECT_TRUE(Spun(antwort));
    EXPECT_TRUE(Spun(antwort));
    ASSERT_FALSE(antwort.Spinning());
    blicke = 0;
    EXPECT_FALSE(folgend.Until([&] { return ++blicke > 3; }));
    EXPECT_EQ(blicke, 1);  // looked once
    EXPECT_TRUE(folgend.Spinning());  // its own record is untouched
    antwort.Until([] { return false; });
    antwort.Woken();
    EXPECT_TRUE(folgend.Until([&] { return ++blicke > 3; }));
}
