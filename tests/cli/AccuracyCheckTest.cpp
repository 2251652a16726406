#include <gtest/gtest.h>

#include "AppHarness.h"
#include "support/TestSupport.h"

namespace {

// The demo's accuracy check must fail on each injected fault and pass on
// every correct set-up. Tunnel scans are kept small (the platform still
// moves several metres, through part of the curve) so the table runs
// quickly; road runs cover the whole scenario with few points a line.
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
        // The road run (its defaults: 20 m/s, the lines of the scenario).
        {"road run", {"--road"}, true, "sync clock"},
        {"road run, 30 m/s at 10 Hz",
         {"--road", "--speed", "30", "--sample-rate", "10"},
         true,
         "sync clock"},
        {"road run with timing jitter", {"--road", "--jitter", "0.001"}, true, "sync clock"},
        {"road run, PPS sync", {"--road", "--sync", "pps"}, true, "sync pps"},
        {"road run, roll sign flipped", {"--road", "--fault", "roll-sign"}, false, "sync clock"},
        {"road run, pitch sign flipped", {"--road", "--fault", "pitch-sign"}, false, "sync clock"},
        {"road run, wrong lever arm", {"--road", "--fault", "lever-arm"}, false, "sync clock"},
        {"road run, interpolated across a gap",
         {"--road", "--fault", "sample-gap"},
         false,
         "sync clock"},
        {"road run, sensor clock 0.1 s off",
         {"--road", "--fault", "clock-offset"},
         false,
         "sync clock"},
    };
    const testsupport::TempDir scratch;
    const std::filesystem::path& root = scratch.path();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool road = c.options.front() == "--road";
        std::vector<std::string> args{"demo", (root / std::to_string(n++)).string(), "--points",
                                      "60", "--no-progress"};
        if (!road) args.insert(args.end(), {"--lines", "300"});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = clitest::runTool(args);
        EXPECT_EQ(r.exitCode, c.pass ? 0 : 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.pass ? ": PASS" : ": FAIL"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.syncShown), std::string::npos) << r.err;
        // The three rows of the same scan, the interpolated one judged.
        for (const char* row :
             {"poses nearest, heading only: RMS ", "poses nearest, full pose: RMS ",
              "poses interpolated, full pose: RMS "})
            EXPECT_NE(r.out.find(row), std::string::npos) << r.out;
    }
}

TEST(DemoAccuracyCheck, RoadFaultsNeedTheRoadRun) {
    const testsupport::TempDir scratch;
    for (const char* fault : {"roll-sign", "pitch-sign", "lever-arm", "sample-gap"}) {
        SCOPED_TRACE(fault);
        const auto r = clitest::runTool(
            {"demo", scratch.path().string(), "--lines", "300", "--fault", fault, "--no-progress"});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("needs the road run"), std::string::npos) << r.err;
    }
}

}  // namespace
