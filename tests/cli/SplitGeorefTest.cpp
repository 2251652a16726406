// Through the tool, a scan's lines split among worker threads give what one
// thread gives: the same cloud, log, report, messages and exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/SpoiledRanges.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Through the tool: every file it writes and everything it says. 1400 lines
// of 50 points, three chunks of the default size; the suite's scan_ is the
// clock scan.
class SplitGeoref : public testsupport::SimulatedScanSuite<SplitGeoref> {
public:
    // 1400 lines of 50 points make 70000 points a scan. SetUpTestSuite starts from the same
    // options, so its further scans have this size too.
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 1400;
        options.pointsPerLine = 50;
        return options;
    }
    static fs::path scanFolder() { return dir_ / "clock"; }
    // One options object is changed from scan to scan, so the order of the assignments counts. The
    // PPS scan has no fault; the fault scan goes back to the clock; the encoder scan needs the
    // fault reset to eNone first, or it would carry the flipped heading as well.
    static void SetUpTestSuite() {
        SimulatedScanSuite::SetUpTestSuite();
        qnworld::sim::SimulationOptions options = SplitGeoref::options();
        options.sync = qnworld::SyncKind::ePps;
        pps_ = testsupport::simulateScan(dir_ / "pps", options).scan;
        options.sync = qnworld::SyncKind::eClock;
        options.fault = qnworld::sim::Fault::eHeadingSignFlipped;
        fault_ = testsupport::simulateScan(dir_ / "fault", options).scan;
        options.fault = qnworld::sim::Fault::eNone;
        options.encoder = true;
        encoder_ = testsupport::simulateScan(dir_ / "encoder", options).scan;
        // Simulated again with the encoder scan's options into a folder of its own, so spoiling
        // its ranges leaves encoder_ as it was.
        spoiled_ = testsupport::simulateScan(dir_ / "spoiled", options).scan;
        testsupport::spoilRanges(spoiled_);
    }

protected:
    // Holds the contents of the files, not their paths: the next run on the same scan removes and
    // rewrites the same files.
    struct Output {
        clitest::RunResult run;
        std::string cloud, log, report;
    };
    // The scan georeferenced into `cloud` beside it, with the log and a
    // report.
    static Output georef(const std::string& scan, const std::string& cloud, int threads,
                         std::vector<std::string> args) {
        const fs::path dir = fs::path(scan).parent_path();
        const fs::path log = fs::path(scan).replace_extension(".log");
        // Without this, a run that fails to write a file would be compared through the one left by
        // the run before. Removing a file that is not there is no error.
        for (const fs::path& old : {dir / cloud, log, dir / "report.json"}) fs::remove(old);
        // The fixed arguments go in front of the case's own. The paths do not depend on the thread
        // count, so messages that name them can be compared as they are.
        args.insert(args.begin(), {"georef", scan, "-o", (dir / cloud).string(), "--log",
                                   "--report", (dir / "report.json").string(), "--no-progress",
                                   "--threads", std::to_string(threads)});
        Output o;
        o.run = clitest::runTool(args);
        o.cloud = testsupport::readFile(dir / cloud);
        o.log = testsupport::readFile(log);
        o.report = testsupport::readFile(dir / "report.json");
        return o;
    }

    // Filled once for the suite and shared by its tests, which must not change the scans behind
    // these paths.
    static inline std::string pps_, fault_, encoder_, spoiled_;
};

TEST_F(SplitGeoref, FilesAndMessagesAreThoseOfOneThread) {
    const struct {
        const char* name;
        std::string scan;
        std::string cloud;
        std::vector<std::string> args;
    } cases[] = {
        {"clock to PLY", scan_, "w.ply", {}},
        {"clock to LAS", scan_, "w.las", {"--time", "sensor"}},
        {"clock to CSV", scan_, "w.csv", {}},
        {"clock to XYZ", scan_, "w.xyz", {}},
        {"pps", pps_, "w.las", {}},
        {"heading fault", fault_, "w.ply", {}},
        {"encoder", encoder_, "w.ply", {}},
        {"unusable ranges", spoiled_, "w.csv", {}},
        {"gap limit", scan_, "w.ply", {"--max-gap", "0.002"}},
        {"gap limit leaving nothing", scan_, "w.ply", {"--max-gap", "0", "--fail-outside"}},
        {"sensor file named",
         pps_,
         "w.ply",
         {"--sensors", fs::path(scan_).replace_extension(".user.qnpos").string()}},
    };
    // The run with one thread is the reference for its case. Against three chunks, 3 threads can
    // take one each, and 4 are more than there are chunks.
    for (const auto& c : cases) {
        const Output one = georef(c.scan, c.cloud, 1, c.args);
        for (const int threads : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            const Output split = georef(c.scan, c.cloud, threads, c.args);
            EXPECT_EQ(split.run.exitCode, one.run.exitCode);
            EXPECT_EQ(split.run.out, one.run.out);
            EXPECT_EQ(split.run.err, one.run.err);
            // Compared with == inside EXPECT_TRUE, so that a difference does not print two whole
            // clouds, which may be binary.
            EXPECT_TRUE(split.cloud == one.cloud) << "the clouds differ";
            EXPECT_EQ(split.log, one.log);
            EXPECT_EQ(split.report, one.report);
        }
    }
}

TEST_F(SplitGeoref, ThreadsOptionTakesACountOrAuto) {
    const fs::path out = dir_ / "auto.ply";
    EXPECT_EQ(clitest::runTool(
                  {"georef", scan_, "-o", out.string(), "--no-progress", "--threads", "auto"})
                  .exitCode,
              0);
    // 0 and 257 lie just outside the range of 1 to 256. A sign is refused even where the number
    // would fit, as in +3.
    for (const std::string bad : {"0", "-2", "+3", "1.5", "two", "257", ""}) {
        const auto r = clitest::runTool(
            {"georef", scan_, "-o", out.string(), "--no-progress", "--threads", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        // The whole of standard error is compared, so a further line or a changed wording fails
        // too.
        EXPECT_EQ(r.err, "qnworld georef: --threads: expected auto or a count from 1 to 256, not " +
                             bad + " (see qnworld georef --help)\n");
    }
}

}  // namespace
