#include <gtest/gtest.h>

#include "AppHarness.h"

namespace {

// The demo's accuracy check must fail on each injected fault and pass on
// every correct set-up. Scans are kept small (the platform still moves
// several metres, through part of the curve) so the table runs quickly.
TEST(DemoAccuracyCheck, FailsOnEveryFaultAndPassesOnSoundScans) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool pass;
    } cases[] = {
        {"clock sync", {"--sync", "clock"}, true},
        {"PPS sync", {"--sync", "pps"}, true},
        {"encoder distance", {"--encoder"}, true},
        {"sensor clock 0.1 s off", {"--fault", "clock-offset"}, false},
        {"heading sign flipped", {"--fault", "heading-sign"}, false},
        {"PPS edge one line late", {"--fault", "pps-late"}, false},
        {"encoder factor 1 % wrong", {"--fault", "encoder-factor"}, false},
    };
    const auto root = clitest::freshFolder("accuracy");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"demo",         (root / std::to_string(n++)).string(),
                                      "--lines",      "300",
                                      "--points",     "60",
                                      "--no-progress"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = clitest::runTool(args);
        EXPECT_EQ(r.exitCode, c.pass ? 0 : 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.pass ? ": PASS" : ": FAIL"), std::string::npos) << r.out;
    }
    std::filesystem::remove_all(root);
}

}  // namespace
