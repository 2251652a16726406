// georef refuses, before it writes anything, a run one of whose outputs
// (cloud, log, report) is one of its inputs (scan, sensor position file) or
// another output, however the two are spelled; the files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(GeorefRunFiles, OutputsThatReplaceInputsOrEachOtherAreRefused) {
    testsupport::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    ASSERT_EQ(clitest::runTool({"simulate", "in", "--lines", "20", "--points", "10"}).exitCode, 0);
    fs::copy_file("in/scan.qns", "in/a.qns");
    fs::copy_file("in/scan.user.qnpos", "in/a.user.qnpos");
    fs::copy_file("in/scan.qns", "in/a.scan");
    fs::copy_file("in/scan.user.qnpos", "in/a.scan.user.qnpos");
    fs::copy_file("in/scan.qns", "in/run.log");
    fs::copy_file("in/scan.user.qnpos", "in/s.ply");
    fs::create_symlink("scan.qns", "in/scan.log");
    fs::create_hard_link("in/scan.qns", "in/hard.qns");
    const std::string absolute = (dir.path() / "in/scan.qns").string();
    struct Case {
        std::vector<std::string> args;
        std::string error;  // after "qnworld georef: "
    };
    const std::vector<Case> cases = {
        {{"in/scan.qns", "--report", "./in/scan.qns"},
         "./in/scan.qns: the report would replace the scan in/scan.qns"},
        {{"in/scan.qns", "--report", "in//scan.user.qnpos"},
         "in//scan.user.qnpos: the report would replace the sensor position file "
         "in/scan.user.qnpos"},
        {{"in/scan.qns", "-o", "in/x.ply", "--report", "in/./x.ply"},
         "in/./x.ply: the report would replace the output in/x.ply"},
        {{"in/scan.qns", "--sensors", "in/s.ply", "-o", "in/./s.ply"},
         "in/./s.ply: the output would replace the sensor position file in/s.ply"},
        {{"in/scan.qns", "--log"}, "in/scan.log: the log would replace the scan in/scan.qns"},
        {{"in/run.log", "--log", "-o", "in/r.ply", "--sensors", "in/scan.user.qnpos"},
         "in/run.log: the log would replace the scan"},
        {{"in/a.qns", "in/a.scan"},
         "in/a.ply: the output of in/a.scan would replace the output of in/a.qns"},
        {{"in/hard.qns", "--report", absolute},
         absolute + ": the report would replace the scan in/hard.qns"},
    };
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator("in"))
        before[entry.path().string()] = testsupport::readFile(entry.path());
    for (const Case& c : cases) {
        std::vector<std::string> args = {"georef", "--no-progress"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const clitest::RunResult r = clitest::runTool(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.errLines(), std::vector<std::string>{"qnworld georef: " + c.error});
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator("in"))
            after[entry.path().string()] = testsupport::readFile(entry.path());
        EXPECT_EQ(after, before) << args[2];
    }
    fs::current_path(previous);
}

}  // namespace
