#include <gtest/gtest.h>

#include "AppHarness.h"
#include "support/TestSupport.h"

namespace {

// The demo's accuracy check must fail on each injected fault and pass on
// every correct set-up. Scans are kept small (the platform still moves
// several metres, through part of the curve) so the table runs quickly.
TEST(DemoAccuracyCheck, FailsOnEveryFaultAndPassesOnSoundScans) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool pass;
        const char* syncShown;
    } cases[] = {
        {"clock sync", {"--sync", "clock"}, true, "sync clock"},
        {"PPS sync", {"--sync", "pps"}, true, "sync pps"},
        {"encoder distance", {"--encoder"}, true, "sync clock"},
        {"sensor clock 0.1 s off", {"--fault", "clock-offset"}, false, "sync clock"},
        {"heading sign flipped", {"--fault", "heading-sign"}, false, "sync clock"},
        {"PPS edge one line late", {"--fault", "pps-late"}, false, "sync pps"},
        {"encoder factor 1 % wrong", {"--fault", "encoder-factor"}, false, "sync clock"},
    };
    const testsupport::TempDir scratch;
    const std::filesystem::path& root = scratch.path();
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
        EXPECT_NE(r.err.find(c.syncShown), std::string::npos) << r.err;
    }
}

}  // namespace
