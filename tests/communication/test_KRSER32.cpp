// The serial component's blocking P-NET reads and writes against the simulator.

#include <gtest/gtest.h>

#include "KRSER32_Komp.h"
#include "sim_connection.h"

using namespace sim_connection;

// The second write is shorter than the first and goes to a separate range, so a length or data
// left over from the first request would show in the second.
TEST(KRSER32Wire, WriteSendsExactlyItsBytesAndReadsThemBack) {
    SimConnection s({});
    ASSERT_TRUE(s.ready());
    TKRSER32& k = *s.connection;
    const uint8_t lang[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(k.PnetSchreiben(2, 5, 0, 10, lang, 2, 0), 0);
    const uint8_t kurz[3] = {0xA, 0xB, 0xC};
    ASSERT_EQ(k.PnetSchreiben(2, 5, 20, 3, kurz, 2, 0), 0);
    const auto r = s.Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].data, (std::vector<uint8_t>{0xA, 0xB, 0xC}));
    EXPECT_EQ(k.Auftrag().Anzahl, 0);  // a write leaves the count alone

    uint8_t puffer[4] = {0};
    // The read starts one byte before the second write: offset 19 lies outside both writes (0 to 9
    // and 20 to 22) and reads 0, while 20 to 22 land in puffer[1] to puffer[3]. A shift by one
    // would show.
    ASSERT_EQ(k.PnetLesen(2, 5, 19, 4, puffer, 2, 0), 0);
    EXPECT_EQ(puffer[0], 0);
    EXPECT_EQ(puffer[1], 0xA);
    EXPECT_EQ(puffer[3], 0xC);
}

TEST(KRSER32Wire, FailedReadLeavesTheBufferAlone) {
    SimConnection s({"--error", "2", "--empty-error", "0"});
    ASSERT_TRUE(s.ready());
    // Distinct nonzero values, so that even a clearing of the buffer on failure is noticed.
    uint8_t puffer[4] = {9, 8, 7, 6};
    EXPECT_EQ(s.connection->PnetLesen(2, 5, 0, 4, puffer, 2, 0), -512);
    EXPECT_EQ(puffer[0], 9);
    EXPECT_EQ(puffer[3], 6);
    // No device at that address: no answer, the retries run out.
    EXPECT_EQ(s.connection->PnetLesen(9, 5, 0, 4, puffer, 0, 0), -1);
    EXPECT_EQ(puffer[0], 9);
    // Zero bytes are refused without traffic.
    const size_t before = s.Requests().size();
    EXPECT_EQ(s.connection->PnetLesen(2, 5, 0, 0, puffer, 0, 0), -33);
    EXPECT_EQ(s.connection->PnetSchreiben(2, 5, 0, 0, puffer, 0, 0), -33);
    EXPECT_EQ(s.Requests().size(), before);
}

TEST(KRSER32Wire, PauseFollowsEvenAFailure) {
    SimConnection s({"--error", "2"});
    ASSERT_TRUE(s.ready());
    uint8_t puffer[1];
    const auto start = std::chrono::steady_clock::now();
    // The last argument is the pause in milliseconds, which has to pass although the call returns
    // an error.
    EXPECT_EQ(s.connection->PnetLesen(2, 5, 0, 1, puffer, 0, 50), -512);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(KRSER32, WithoutConnectionNothingIsSent) {
    TKRSER32 k("OFFLINE", [](TVerbindung&, int32_t) {}, nullptr, nullptr);
    uint8_t puffer[2] = {1, 2};
    EXPECT_EQ(k.PnetLesen(2, 1, 0, 2, puffer, 0, 0), kAuftragVerbindungZu);
    EXPECT_EQ(puffer[0], 1);
    // With no callback at all, the write must still report the closed connection.
    TKRSER32 ohne("OFFLINE", nullptr, nullptr, nullptr);
    EXPECT_EQ(ohne.PnetSchreiben(2, 1, 0, 2, puffer, 0, 0), kAuftragVerbindungZu);
}
