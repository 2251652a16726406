// A georef run that fails after its cloud was begun leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"

namespace {

namespace fs = std::filesystem;

class GeorefCommandRun : public testsupport::SimulatedScanSuite<GeorefCommandRun> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 120;
        options.pointsPerLine = 50;
        return options;
    }
};

// A scan without sensor file under a gap limit keeps no point: the run
// fails at its end, after the cloud was begun, and leaves neither the cloud
// nor a temporary.
TEST_F(GeorefCommandRun, RunFailingAtItsEndLeavesNoCloud) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const fs::path bare = out / "bare.qns";
    fs::copy_file(scan_, bare);
    for (const char* name : {"w.ply", "w.las", "w.csv"}) {
        const auto r = clitest::runTool({"georef", bare.string(), "-o", (out / name).string(),
                                         "--allow-unmoved", "--max-gap", "0.5", "--no-progress"});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("no usable point"), std::string::npos) << r.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"bare.qns"}) << "a cloud or temporary was left";
}

}  // namespace
