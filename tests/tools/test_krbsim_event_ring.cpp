/*
 * Starts the simulator process with event options and checks that well-formed values bring it to
 * ready and a zero exit status, while malformed ones keep it from becoming ready.
 */
#include <gtest/gtest.h>

#include "krbsim_process.h"

namespace {

TEST(KrbsimEventRing, OptionsAreTakenAndBadOnesRefused) {
    krbsw_test::KrbsimProcess gut(
        {"--framing", "gateway", "--tcp", "0", "--event-ring", "16,4000,4001,1023", "--events", "20,3",
         "--event-numbers", "1020,1001"});
    EXPECT_TRUE(gut.ready()) << gut.readyLine();
    EXPECT_EQ(gut.stop(), 0);
    for (const std::vector<std::string>& falsch :
         {std::vector<std::string>{"--events", "x"}, {"--event-ring", "16,4001,4000,0"}, {"--event-numbers", "1,a"}}) {
        // The base arguments match the accepted start above, so a refusal comes from the one
        // option pair appended to them.
        std::vector<std::string> args = {"--framing", "gateway", "--tcp", "0"};
        args.insert(args.end(), falsch.begin(), falsch.end());
        krbsw_test::KrbsimProcess p(args);
        EXPECT_FALSE(p.ready()) << falsch[0];
    }
}

}  // namespace
