// A failure says what went wrong: the state of the points of a scan that
// yields none, and the system's reason when a write fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "ChildProcess.h"
#include "cloud/CloudReaders.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "simulator/Simulator.h"
#include "support/ScanBuilder.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;

std::string writeScan(const fs::path& file, std::int32_t lines, std::int32_t points,
                      const std::vector<float>& ranges) {
    qnworld::standin::ScanData data = testsupport::ScanBuilder(lines, points).build();
    data.range = ranges;
    std::string error;
    EXPECT_TRUE(qnworld::standin::writeScan(file.string(), data, error)) << error;
    return file.string();
}

TEST(FailureReasons, AScanWithoutUsablePointsSaysWhy) {
    const testsupport::TempDir scratch;
    const fs::path& dir = scratch.path();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The message for ranges that are not finite applies only when all 12 are so. In the last case
    // eleven zeros and one NaN give the message for points without a range instead.
    const struct {
        const char* name;
        std::string scan;
        std::string message;
    } cases[] = {
        {"every range not finite",
         writeScan(dir / "nan.qns", 3, 4,
                   {nan, inf, -inf, nan, nan, nan, nan, nan, nan, nan, nan, inf}),
         "scan has no usable point: every range of its 12 points is not a finite number"},
        {"no returns", writeScan(dir / "zero.qns", 3, 4, std::vector<float>(12, 0.0f)),
         "scan has no point with a range (it claims 3 lines of 4 points)"},
        // Claims 2^20 points a line: what the file holds decides, not what
        // the header claims, so no cloud is reserved for them.
        {"no ranges held for many claimed points", writeScan(dir / "claims.qns", 3, 1 << 20, {}),
         "scan holds no ranges (it claims 3 lines of 1048576 points)"},
        {"some without range, some not finite",
         writeScan(dir / "mixed.qns", 3, 4, {0, 0, nan, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "scan has no point with a range (it claims 3 lines of 4 points)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // --allow-unmoved keeps a lacking sensor track from being the reason of the failure, so
        // the message is about the ranges.
        const auto r = runTool({"georef", c.scan, "--no-progress", "--allow-unmoved"});
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_FALSE(r.errLines().empty());
        // Only the last line is compared, as georef may print other lines before the reason.
        EXPECT_EQ(r.errLines().back(), "qnworld georef: " + c.scan + ": " + c.message);
        // Without -o the cloud's name is the scan's with the extension .ply, and a failed scan
        // must not leave one.
        EXPECT_FALSE(fs::exists(fs::path(c.scan).replace_extension(".ply")));
    }
}

// A command that runs out of memory names itself and the files it was
// given. `level` holds a static scan's points whole: 3 million of them do not
// fit in 70 MiB of address space.
TEST(FailureReasons, RunningOutOfMemoryNamesTheCommandAndItsFiles) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address limit";
#endif
    const testsupport::TempDir scratch;
    const fs::path& dir = scratch.path();
    ASSERT_EQ(runTool({"simulate", dir.string(), "--static", "--lines", "3000", "--points", "1000"})
                  .exitCode,
              0);
    const std::string scan = (dir / "scan.qns").string();
    const std::string err = (dir / "err.txt").string();
    const clitest::ChildRun child = clitest::waitTool(
        clitest::startTool({"level", scan, "-o", (dir / "level.ply").string()},
                           (dir / "out.txt").string(), err, {{RLIMIT_AS, rlim_t{70} << 20}}),
        60.0);
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(testsupport::readFile(err), "qnworld level: not enough memory for " + scan + "\n");
}

class WriteFailures : public testsupport::SimulatedScanSuite<WriteFailures> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 400;
        options.pointsPerLine = 60;
        options.encoder = true;
        return options;
    }

protected:
    // The tool's exit code and its one line on stderr.
    static std::pair<int, std::string> run(const std::vector<std::string>& args,
                                           const std::string& out, rlim_t fileSizeLimit) {
        const std::string err = (dir_ / "err.txt").string();
        const clitest::ChildRun child =
            clitest::waitTool(clitest::startTool(args, out, err, fileSizeLimit), 60.0);
        std::string text = testsupport::readFile(err);
        // Exactly one line break means one message. It is cut off below so that the expected texts
        // can be written without it.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return {child.exitCode, text};
    }
};

TEST_F(WriteFailures, CarryTheSystemsReason) {
    const std::string devNull = "/dev/null";
    const std::string cloud = (dir_ / "cloud.ply").string();
    const std::string enc = (fs::path(scan_).parent_path() / "scan.enc").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        // 0 stands for no limit: the first case still expects its message in err.txt, which a
        // limit of zero bytes would keep out. With a real limit, a write past it sends SIGXFSZ,
        // which by default ends the process, so exit code 1 with a message also shows that the
        // signal did not kill the tool.
        rlim_t limit;
        std::string message;
        std::string leftOut;  // the output that must not exist afterwards
    } cases[] = {
        {"results to a full disk",
         {"info", scan_, "--json"},
         "/dev/full",
         0,
         "qnworld: cannot write the results to standard output: No space left on device",
         ""},
        {"cloud past the size limit",
         {"georef", scan_, "-o", cloud, "--no-progress"},
         devNull,
         64 * 1024,
         "qnworld georef: " + cloud + ": cannot write: File too large",
         cloud},
        {"encoder file past the size limit",
         {"enc", scan_},
         devNull,
         1024,
         "qnworld enc: could not write " + enc + ": File too large",
         enc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [code, line] = run(c.args, c.out, c.limit);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(line, c.message);
        // Empty where the output is standard output, which leaves no file to look for.
        if (!c.leftOut.empty()) {
            EXPECT_FALSE(fs::exists(c.leftOut));
        }
    }
}

// Names relative to the scan's folder keep the message shorter than the
// log, so that the limit that cuts the log leaves the message whole. The text
// cloud is held in its writer's buffer until it closes, after the log is
// finished.
TEST_F(WriteFailures, ALogThatCannotBeWrittenFailsTheRun) {
    const fs::path folder = fs::path(scan_).parent_path();
    const std::string scan = fs::path(scan_).filename().string();
    fs::remove(folder / "scan.log");
    const std::string err = (dir_ / "err.txt").string();
    const clitest::ChildRun child = clitest::waitTool(
        clitest::startTool({"georef", scan, "--log", "-o", "cloud.xyz", "--no-progress"},
                           "/dev/null", err, {{RLIMIT_FSIZE, 100}}, folder.string()),
        60.0);
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_EQ(
        testsupport::readFile(err),
        "qnworld georef: " + scan + ": cannot write the plug-in's log scan.log: File too large\n");
    EXPECT_FALSE(fs::exists(folder / "cloud.xyz"));
}

// The plug-in empties its log when it opens it; the tool puts the last good
// one back when the run fails, whatever failed.
TEST_F(WriteFailures, AFailedRunKeepsThePreviousLog) {
    const std::string log = fs::path(scan_).replace_extension(".log").string();
    const std::string cloud = (dir_ / "kept.ply").string();
    const std::vector<std::string> args = {"georef", scan_, "--log", "-o", cloud, "--no-progress"};
    const struct {
        const char* name;
        rlim_t limit;
    } cases[] = {
        {"the log cannot be written", 100},
        {"the cloud cannot be written", 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log);
        ASSERT_EQ(clitest::runTool(args).exitCode, 0);
        const std::string good = testsupport::readFile(log);
        ASSERT_FALSE(good.empty());
        const auto [code, line] = run(args, "/dev/null", c.limit);
        EXPECT_EQ(code, 1) << line;
        EXPECT_EQ(testsupport::readFile(log), good);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(fs::path(log).parent_path()))
            if (entry.path().filename().string().rfind(".scan.log", 0) == 0)
                left.push_back(entry.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

}  // namespace
