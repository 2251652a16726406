/*
 * Runs the command-line tool with lists of arguments and checks its exit code, its two output
 * streams and the files it writes. The ToolOnScan tests share one simulated scan and its folder,
 * so those that damage, cut or rename input do it on copies. The other tests build tiny scans,
 * simulate their own or need none. The exit codes follow one scheme: 0 for done, 1 for work that
 * failed, 2 for arguments that were refused. A refusal or failure is usually held to a single line
 * on the error stream, and tables of cases run through one loop.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "AppHarness.h"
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

// One small simulated scan shared by the suite: 400 lines of 60 points.
class ToolOnScan : public testsupport::SimulatedScanSuite<ToolOnScan> {
public:
    // Sets the sizes that later checks count on: 400 lines of 60 points give at most 24000 points,
    // and the 4 s that the summaries report for this scan work out at 10 ms a line.
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = 400;
        options.pointsPerLine = 60;
        return options;
    }

protected:
    // Names a file in the folder the shared scan lies in. A run without -o puts its output there
    // too, so path("scan.las") is also the default LAS output for scan_.
    static std::string path(const std::string& name) { return (dir_ / name).string(); }
    // Malformed JSON makes parse throw, so a report that was cut short fails the calling test
    // without a check of its own.
    static nlohmann::json readJson(const std::string& file) {
        return nlohmann::json::parse(testsupport::readFile(file));
    }
};

// Reads both formats back with independent readers and holds the points against the JSON report,
// so the writer and the summary have to agree on count, bounds and times.
TEST_F(ToolOnScan, PlyAndLasHoldWhatTheSummarySays) {
    for (const char* name : {"cloud.ply", "cloud.las"}) {
        SCOPED_TRACE(name);
        const std::string cloud = path(name);
        // The full cloud name stays in the report name, giving cloud.ply.json and cloud.las.json,
        // so the second run does not overwrite the report of the first.
        const std::string report = path(std::string(name) + ".json");
        const auto r = runTool({"georef", scan_, "-o", cloud, "--report", report, "--no-progress"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Copied out by value because the parsed document is a temporary; a reference into it
        // would dangle after this statement.
        const nlohmann::json summary = readJson(report)["scans"].at(0);
        const auto points = summary["points"].get<std::uint64_t>();
        // 400 lines of 60 points are 24000 shots, so this bound of 12000 asks that more than half
        // of them reach the cloud.
        EXPECT_GT(points, 400u * 30u);
        EXPECT_EQ(summary["output"], cloud);
        EXPECT_EQ(summary["samples"].get<std::uint64_t>() > 0, true);
        EXPECT_EQ(summary["sync"]["kind"], "clock");
        // The offset leads from scan time to sensor time: scan second 1 is sensor second 13.5,
        // which SummaryCountsPointsOutsideTheSamples relies on when it cuts the sensor file.
        EXPECT_NEAR(summary["sync"]["offset"].get<double>(), 12.5, 1e-9);

        std::vector<cloudtest::ReadPoint> read;
        std::string error;
        // Stays 0 for PLY, where the bounds must then match the summary exactly. LAS stores
        // coordinates as scaled integers, so that branch allows half a millimetre for rounding.
        double tolerance = 0.0;
        if (cloud.size() > 4 && cloud.substr(cloud.size() - 4) == ".ply") {
            cloudtest::PlyFile ply;
            ASSERT_TRUE(cloudtest::readPly(cloud, ply, error)) << error;
            read = ply.points;
        } else {
            cloudtest::LasFile las;
            ASSERT_TRUE(cloudtest::readLas(cloud, las, error)) << error;
            read = las.points;
            tolerance = 0.0005;
            const auto& min = summary["bounds"]["min"];
            const auto& max = summary["bounds"]["max"];
            // Samples the bounds stated in the LAS header at two of their six values; the bounds
            // worked out from the points themselves are compared in full further down.
            EXPECT_NEAR(las.bounds.minX, min[0].get<double>(), tolerance);
            EXPECT_NEAR(las.bounds.maxZ, max[2].get<double>(), tolerance);
        }
        // A fatal check, since with no points read the bounds below would keep their starting
        // values of 1e300 and say nothing useful.
        ASSERT_EQ(read.size(), points);
        // Starts inside out, minima huge and maxima hugely negative, so that the first point
        // replaces all six values.
        cloudtest::ReadBounds b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const auto& p : read) {
            b.minX = std::min(b.minX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.minZ = std::min(b.minZ, p.z);
            b.maxX = std::max(b.maxX, p.x);
            b.maxY = std::max(b.maxY, p.y);
            b.maxZ = std::max(b.maxZ, p.z);
        }
        const auto& min = summary["bounds"]["min"];
        const auto& max = summary["bounds"]["max"];
        EXPECT_NEAR(b.minX, min[0].get<double>(), tolerance);
        EXPECT_NEAR(b.minY, min[1].get<double>(), tolerance);
        EXPECT_NEAR(b.minZ, min[2].get<double>(), tolerance);
        EXPECT_NEAR(b.maxX, max[0].get<double>(), tolerance);
        EXPECT_NEAR(b.maxY, max[1].get<double>(), tolerance);
        EXPECT_NEAR(b.maxZ, max[2].get<double>(), tolerance);
        // The platform moves metres during the scan: a cloud that stayed in
        // scanner coordinates would span well under that along the track.
        EXPECT_GT(std::max(b.maxX - b.minX, b.maxY - b.minY), 8.0);
        // One line takes 4 s / 400 = 0.01 s, so the last line starts at 3.99 s. The tolerance of
        // 0.011 covers that one step whether the end is taken at the last line's start or its
        // finish.
        const auto& scanTime = summary["scanTime"];
        EXPECT_NEAR(scanTime[0].get<double>(), 0.0, 0.011);
        EXPECT_NEAR(scanTime[1].get<double>(), 4.0, 0.011);
    }
}

// Converts two scans in one run with two jobs, then each in a run of its own, and compares the
// results. The second scan differs in size and in sync kind, so points or settings that leaked
// from one job into the other would show.
TEST_F(ToolOnScan, ParallelScansGiveTheSameFilesAsOneAtATime) {
    const fs::path second = dir_ / "second";
    fs::create_directories(second);
    qnworld::sim::SimulationOptions options;
    // At 10 ms a line, 150 lines last 1.5 s. PPS sync needs a scan that reaches the first pulse;
    // the simulate tests below have 50 lines refused for ending before it.
    options.lines = 150;
    options.pointsPerLine = 40;
    options.sync = qnworld::SyncKind::ePps;
    std::string error;
    qnworld::sim::SimulatedFiles files;
    ASSERT_TRUE(qnworld::sim::simulate(options, second.string(), files, error)) << error;

    // No -o is given, so each cloud goes beside its own scan as scan.las. The two scans share a
    // file name and are kept apart only by their folders.
    auto r = runTool({"georef", scan_, files.scan, "--format", "las", "-j", "2", "--no-progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both results are read into memory before the single runs, because those write to the same
    // two paths and replace the files.
    const std::string parallelA = testsupport::readFile(path("scan.las"));
    const std::string parallelB = testsupport::readFile((second / "scan.las").string());
    for (const std::string& scan : {scan_, files.scan}) {
        r = runTool({"georef", scan, "--format", "las", "--no-progress"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // The LAS header carries the creation day; compare the point records.
    EXPECT_EQ(parallelA.substr(375), testsupport::readFile(path("scan.las")).substr(375));
    // Calling substr with a start beyond the end throws, so an output of fewer than 375 bytes
    // fails the test here instead of being compared as an empty tail.
    EXPECT_EQ(parallelB.substr(375),
              testsupport::readFile((second / "scan.las").string()).substr(375));
    EXPECT_FALSE(parallelA.empty());
    EXPECT_FALSE(parallelB.empty());
}

// Prepares the broken inputs in a folder of their own, then runs georef on each. A row passes when
// the exit code fits, the error is one line and the named output does not exist.
TEST_F(ToolOnScan, BadInputGivesOneLineTheExitCodeAndNoOutput) {
    const fs::path bad = dir_ / "bad";
    fs::create_directories(bad);
    const std::string truncated = (bad / "truncated.qns").string();
    {
        // The first half of a sound scan: the beginning of the file is intact and the data stops
        // early.
        const std::string bytes = testsupport::readFile(scan_);
        testsupport::writeFile(truncated, bytes.substr(0, bytes.size() / 2));
    }
    const std::string empty = (bad / "empty.qns").string();
    {
        std::string error;
        // Writing a scan of no lines has to succeed here, so that the refusal checked in the table
        // comes from georef and not from the preparation.
        ASSERT_TRUE(
            qnworld::standin::writeScan(empty, testsupport::ScanBuilder(0, 10).build(), error))
            << error;
    }
    const std::string wrongType = (bad / "static.qns").string();
    {
        const qnworld::standin::ScanData data =
            testsupport::ScanBuilder(2, 4)
                .typeWord(14)  // not a moving-platform profiler scan
                .range(2.0f)
                .build();
        std::string error;
        ASSERT_TRUE(qnworld::standin::writeScan(wrongType, data, error)) << error;
    }
    // A damaged byte turns the model name's "r" into a line break.
    const std::string brokenName = (bad / "broken-name.qns").string();
    {
        std::string bytes = testsupport::readFile(scan_);
        // The match starts at the "P", so at + 1 is the "r" of the name. If the tool printed the
        // damaged name as it stands, the message would spread over two lines and miss the one-line
        // check below.
        const std::size_t at = bytes.find("Profiler");
        ASSERT_NE(at, std::string::npos);
        bytes[at + 1] = '\n';
        testsupport::writeFile(brokenName, bytes);
    }
    // An ordinary file that one row uses as if it were a folder: nothing can be created at
    // plain-file/c.ply.
    const std::string aFile = (bad / "plain-file").string();
    testsupport::writeFile(aFile, "x");

    // The output column holds the path that must be absent afterwards; in the last row that is the
    // report, not the cloud. Only the unknown extension exits with 2, as it can be told from the
    // arguments alone.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string output;
    } cases[] = {
        {"missing scan",
         {"georef", (bad / "nothere.qns").string()},
         1,
         (bad / "nothere.ply").string()},
        {"truncated scan", {"georef", truncated}, 1, (bad / "truncated.ply").string()},
        {"empty scan", {"georef", empty}, 1, (bad / "empty.ply").string()},
        {"line break in a name from the file",
         {"georef", brokenName},
         1,
         (bad / "broken-name.ply").string()},
        {"scanner type the plug-in does not take",
         {"georef", wrongType},
         1,
         (bad / "static.ply").string()},
        {"output folder missing",
         {"georef", scan_, "-o", (bad / "none" / "c.ply").string()},
         1,
         (bad / "none" / "c.ply").string()},
        {"output folder is a file", {"georef", scan_, "-o", aFile + "/c.ply"}, 1, aFile + "/c.ply"},
        {"unknown extension",
         {"georef", scan_, "-o", (bad / "c.e57").string()},
         2,
         (bad / "c.e57").string()},
        {"report folder missing",
         {"georef", scan_, "-o", (bad / "r.ply").string(), "--report",
          (bad / "none" / "r.json").string()},
         1,
         (bad / "none" / "r.json").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("--no-progress");
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const auto lines = r.errLines();
        ASSERT_EQ(lines.size(), 1u) << r.err;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the line begins with the prefix.
        EXPECT_EQ(lines[0].rfind("qnworld georef: ", 0), 0u) << lines[0];
        EXPECT_FALSE(fs::exists(c.output));
    }
    // Looks for leftovers once all the failed runs are over: no name in the folder may contain the
    // .qnw- mark.
    for (const auto& entry : fs::directory_iterator(bad)) {
        EXPECT_EQ(entry.path().string().find(".qnw-"), std::string::npos) << entry.path();
    }
}

// A scan whose own name ends in .ply is also its default output, as georef swaps the extension for
// .ply when neither -o nor --format is given. The first run reaches that clash through the default
// name, the second by naming the scan with -o.
TEST_F(ToolOnScan, OutputNamedLikeTheScanLeavesTheScanAlone) {
    const std::string scan = (dir_ / "named.ply").string();
    fs::copy_file(scan_, scan);
    // The whole content is kept, not just the size, so that a scan rewritten at the same length
    // would be noticed too.
    const std::string before = testsupport::readFile(scan);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"georef", scan, "--no-progress"},
          std::vector<std::string>{"georef", scan, "-o", scan, "--no-progress"}}) {
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find("would replace the scan"), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::readFile(scan), before);
    }
}

// The scans named here do not exist, and a missing scan exits with 1. Getting 2 therefore shows
// that the arguments are judged before a scan is opened. The rows with LAS and HEADING-SIGN show
// that option values are matched with their case.
TEST(ToolUsage, UsageErrorsExitTwoHelpAndVersionZero) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"georef"}, 2},
        {{"georef", "a.qns", "--bogus"}, 2},
        {{"georef", "a.qns", "b.qns", "-o", "c.ply"}, 2},
        {{"georef", "a.qns", "-j", "0"}, 2},
        {{"georef", "a.qns", "--format", "e57"}, 2},
        {{"level", "a.qns", "--mode", "3"}, 2},
        {{"simulate", "out", "--lines", "-5"}, 2},
        {{"simulate", "out", "--sync", "gps"}, 2},
        {{"demo", "out", "--fault", "HEADING-SIGN"}, 2},
        {{"georef", "a.qns", "--format", "LAS"}, 2},
        {{"--help"}, 0},
        {{"georef", "--help"}, 0},
        {{"--version"}, 0},
    };
    for (const auto& c : cases) {
        // Serves only the failure messages, since the rows have no name to trace by.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << joined << "\n" << r.err;
        if (c.exitCode == 2) {
            // One line, in the tool's own form, naming the command when there is one.
            const auto lines = r.errLines();
            ASSERT_EQ(lines.size(), 1u) << joined << "\n" << r.err;
            // Decides the expected prefix: "qnworld georef: " for a command the tool knows, plain
            // "qnworld: " for an empty command line or for frobnicate.
            const bool known = !c.args.empty() && c.args[0] != "frobnicate";
            const std::string prefix = known ? "qnworld " + c.args[0] + ": " : "qnworld: ";
            EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        }
    }
    const auto version = runTool({"--version"});
    EXPECT_NE(version.out.find(QNWORLD_VERSION_TEXT), std::string::npos) << version.out;
    EXPECT_NE(runTool({"frobnicate"}).err.find("unknown command frobnicate"), std::string::npos);
}

// Starts the built program as a process of its own, so what is measured is the value that main
// hands back to the shell.
TEST(ToolExecutable, MainReturnsTheExitCodes) {
    const std::string exe = QNWORLD_CLI_EXECUTABLE;
    const auto status = [&](const std::string& args) {
        const int raw = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        // std::system returns a wait status, not the exit code; on Linux an exit with 2 arrives as
        // 512. A process ended by a signal gives -1, which equals none of the expected codes.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("--version"), 0);
    EXPECT_EQ(status("no-such-command"), 2);
    EXPECT_EQ(status("info /no/such/scan.qns"), 1);
}

// Results lost on the way to standard output (a full disk, say) are an I/O
// error, not a success.
TEST_F(ToolOnScan, UnwritableStandardOutputIsAnError) {
    // With no buffer set up, characters written to the stream end in overflow, and its end-of-file
    // result makes the stream go bad, as a full disk would.
    struct FullDisk : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    } full;
    std::ostream out(&full);
    std::ostringstream err;
    const std::vector<std::string> args{"qnworld", "info", scan_};
    std::vector<const char*> argv;
    // The pointers refer to the strings in args, which has to stay alive and unchanged until
    // runApp returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    const int code =
        qnworld::app::runApp(static_cast<int>(argv.size()), argv.data(), out, err, false);
    // The info run itself has nothing wrong with it, as the scan is sound; only the lost output
    // can turn its exit code into 1.
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.str().find("standard output"), std::string::npos) << err.str();
}

// A sensor id read from a damaged file and a scan path in another encoding
// are not UTF-8: the JSON outputs still come out whole and parse.
TEST_F(ToolOnScan, JsonOutputsSurviveBytesThatAreNotUtf8) {
    // Works in a folder of its own, because the changed sensor file must lie beside a scan and the
    // shared one has to stay as it is.
    const fs::path dir = dir_ / "not-utf8";
    fs::create_directories(dir);
    const std::string scan = (dir / "scan.qns").string();
    fs::copy_file(scan_, scan, fs::copy_options::overwrite_existing);
    {
        std::string xml = testsupport::readFile(path("scan.user.qnpos"));
        const std::size_t at = xml.find("AngleZ</sensor_id>");
        ASSERT_NE(at, std::string::npos);
        // A lone continuation byte: not UTF-8, yet no sequence cut short.
        xml.insert(at + 5, "\x85");
        testsupport::writeFile(dir / "scan.user.qnpos", xml);
    }
    auto r = runTool({"info", scan, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // accept reports bad JSON as false instead of throwing, so the output can be printed with the
    // failure.
    EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;

    const std::string report = (dir / "r.json").string();
    // No file of this name is created, so georef fails with 1. The report still has to be written,
    // with the odd path's scan listed under "failed".
    const std::string latin1 = (dir / "caf\xe9.qns").string();
    r = runTool({"georef", latin1, "--report", report, "--no-progress"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errLines().size(), 1u) << r.err;
    const auto failed = readJson(report)["failed"];
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0]["error"].get<std::string>().empty());
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".qnw-"), std::string::npos) << entry.path();
}

// Checks the JSON form of info against the simulated sizes and the sensor file, then looks for the
// combined track in the text form.
TEST_F(ToolOnScan, InfoDescribesScanAndSensorFile) {
    auto r = runTool({"info", scan_, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["description"]["lines"], 400);
    EXPECT_EQ(j["description"]["pointsPerLine"], 60);
    EXPECT_EQ(j["parts"].size(), 1u);
    const auto& sensors = j["sensorFile"];
    ASSERT_TRUE(sensors["present"].get<bool>());
    std::set<std::string> ids;
    for (const auto& s : sensors["sensors"]) {
        ids.insert(s["id"].get<std::string>());
        // Only a sensor marked as used must have samples; one that is merely listed may have none.
        if (s["use"].get<bool>()) {
            EXPECT_GT(s["samples"].get<int>(), 0) << s.dump();
        }
    }
    EXPECT_TRUE(ids.count("AngleZ") && ids.count("PosXYZ")) << sensors.dump();
    EXPECT_GT(sensors["combined"]["samples"].get<int>(), 0);
    EXPECT_EQ(sensors["combined"]["sync"], "clock");

    r = runTool({"info", scan_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("combined track"), std::string::npos) << r.out;
}

// A scan of three lines with a header and, optionally, the encoder model.
std::string writeSmallScan(const fs::path& file, bool encoderModel,
                           const std::vector<std::pair<int, double>>& realItems,
                           const std::vector<std::pair<int, long>>& intItems) {
    // Three lines of two points, which is why the stamps and both encoder fields below take three
    // values each, one a line.
    testsupport::ScanBuilder builder(3, 2);
    if (encoderModel) builder.modelName(qnworld::standin::kProfilerEncModelName);
    qnworld::standin::ScanData data = builder.stamps({1000, 1010, 1020})
                                          .field(qnworld::standin::record::kEnc2, {0, 5, 10})
                                          .field(qnworld::standin::record::kEnc3, {0, 7, 14})
                                          .build();
    // Header items are set after build, directly on the finished data, so a test can give whatever
    // item numbers it needs.
    for (const auto& [id, v] : realItems) data.header.SetDouble(id, v);
    for (const auto& [id, v] : intItems) data.header.SetLong(id, v);
    std::string error;
    // A fatal assertion works only in a function that returns void, so a failed write is recorded
    // here and the path is returned all the same.
    EXPECT_TRUE(qnworld::standin::writeScan(file.string(), data, error)) << error;
    return file.string();
}

// Covers three situations for enc: a file it writes and then leaves alone, a scan of several
// parts, and a scan without the encoder model.
TEST(ToolEnc, WritesOnceThenLeavesTheFile) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::string scan = writeSmallScan(dir / "run1.qns", true, {}, {});
    // The suffix goes between the scan's base name and the extension: run1.qns with _e becomes
    // run1_e.enc.
    const std::string enc = (dir / "run1_e.enc").string();
    auto r = runTool({"enc", scan, "--suffix", "_e"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + enc + "\n");
    const std::string first = testsupport::readFile(enc);
    EXPECT_EQ(first.rfind("1 0 0 ", 0), 0u) << first;
    // Running the same command again is no error: it exits with 0, says that the file was left and
    // does not change its content.
    r = runTool({"enc", scan, "--suffix", "_e"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "left " + enc + " (exists)\n");
    EXPECT_EQ(testsupport::readFile(enc), first);

    // Three parts, the second with its file already there: only the first
    // and third are written, and the output says which is which.
    {
        qnworld::standin::ScanData data = testsupport::ScanBuilder(3, 2)
                                              .modelName(qnworld::standin::kProfilerEncModelName)
                                              .build();
        // The outputs take their names from the parts, p1.enc to p3.enc in the scan's folder, and
        // not from multi.qns.
        data.parts = {{"p1.qns", 1}, {"p2.qns", 1}, {"p3.qns", 1}};
        std::string error;
        ASSERT_TRUE(qnworld::standin::writeScan((dir / "multi.qns").string(), data, error))
            << error;
    }
    // The text is nothing enc would write, so finding it again afterwards proves that the file was
    // not replaced.
    testsupport::writeFile(dir / "p2.enc", "kept\n");
    r = runTool({"enc", (dir / "multi.qns").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + (dir / "p1.enc").string() + "\nleft " + (dir / "p2.enc").string() +
                         " (exists)\nwrote " + (dir / "p3.enc").string() + "\n");
    EXPECT_EQ(testsupport::readFile((dir / "p2.enc").string()), "kept\n");

    // This scan has the same encoder fields as run1.qns and lacks only the model name, so the name
    // alone leads to the refusal.
    const std::string plain = writeSmallScan(dir / "plain.qns", false, {}, {});
    r = runTool({"enc", plain});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errLines().size(), 1u) << r.err;
    EXPECT_FALSE(fs::exists(dir / "plain.enc"));
}

// Runs level on small scans that differ in inclination items, in header item 1 and in options, and
// expects the result by name in the JSON output, for failures as well.
TEST(ToolLevel, ResultCodesByNameAndExitCodes) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    // Sets 0 and 2 at the start position, set 1 half a turn on; a small tilt.
    const std::vector<std::pair<int, double>> inclination{
        {22020, 0.2}, {22021, -0.1}, {22022, 10.0}, {22120, -0.2}, {22121, 0.1}, {22122, 190.0}};
    // Header item 1 steers the outcome: the same inclination gives eLevelOk at 201, a warning at
    // 200 and a refusal at 150, which --force turns into a warning.
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> real;
        std::vector<std::pair<int, long>> ints;
        std::vector<std::string> extra;
        std::string result;
        int exitCode;
    } cases[] = {
        {"modern device", inclination, {{1, 201}}, {}, "eLevelOk", 0},
        {"older device", inclination, {{1, 200}}, {"--mode", "1"}, "eLevelWarning", 0},
        {"unsupported device", inclination, {{1, 150}}, {}, "eUnsupportedDevice", 1},
        {"unsupported device forced", inclination, {{1, 150}}, {"--force"}, "eLevelWarning", 0},
        {"no inclination", {}, {{1, 201}}, {}, "eNoInclination", 1},
        {"tilt out of range", {{22020, 3.0}, {22022, 10.0}}, {{1, 201}}, {}, "eTiltOutOfRange", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a scan file of its own: s0.qns, s1.qns and so on.
        const std::string scan =
            writeSmallScan(dir / ("s" + std::to_string(n++) + ".qns"), false, c.real, c.ints);
        std::vector<std::string> args{"level", scan, "--json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Parsed before the exit code is considered, since a levelling that fails must still print
        // complete JSON with its result.
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["result"], c.result);
        if (c.exitCode == 0) {
            // The readings tilt by 0.2 deg at most, so an angle of a degree or more would mean
            // mixed-up units or items.
            EXPECT_LT(std::fabs(j["rollDeg"].get<double>()), 1.0);
            EXPECT_LT(std::fabs(j["pitchDeg"].get<double>()), 1.0);
            // Looks for the value "1" among the extra options, which here occurs only after
            // --mode. A new row that passes "1" to some other option would be taken for mode 1 as
            // well.
            const bool angleMean = std::find(c.extra.begin(), c.extra.end(), "1") != c.extra.end();
            EXPECT_EQ(j.contains("meanAxis"), !angleMean) << "mean axis only in modes 0 and 2";
        } else {
            EXPECT_EQ(r.errLines().size(), 1u) << r.err;
            EXPECT_FALSE(j.contains("rollDeg"));
        }
    }
}

}  // namespace

namespace {

// registerLevel holds only set 0 to the tilt limit and levels without the
// pitch correction when the axis angle is not a number; the tool refuses
// what no levelling should come from, naming the item.
TEST(ToolLevel, EveryReadingIsCheckedLikeSetZero) {
    // Starts from readings that level well and spoils one at a time. Items are numbered by set:
    // roll, pitch and yaw are 22020 to 22022 for set 0 and 100 more for each further set, so 22121
    // is the pitch of set 1.
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::vector<std::pair<int, double>> level{{22020, 0.2},  {22021, -0.1}, {22022, 10.0},
                                                    {22120, -0.2}, {22121, 0.1},  {22122, 190.0}};
    // Fills up the given items with those of the level sets whose numbers are missing, so given
    // values win. with({{22121, -1.0}}) yields that pitch and the other five level items, while a
    // number outside the six, such as 22961, comes on top of them.
    const auto with = [&](std::vector<std::pair<int, double>> items) {
        for (const auto& item : level) {
            bool given = false;
            for (const auto& i : items) given = given || i.first == item.first;
            if (!given) items.push_back(item);
        }
        return items;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limit depends on item 1. A pitch of -1 deg in set 1 exceeds the 0.9 deg that hold at 201
    // and is refused, but lies within the 2.4 deg that hold at 200 and passes with a warning.
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> real;
        long itemOne;
        std::string result;
        std::string meaning;
    } cases[] = {
        {"level sets", with({}), 201, "eLevelOk", "levelled"},
        {"set 1 roll at 1e300 deg", with({{22120, 1e300}}), 201, "eTiltOutOfRange",
         "roll of set 1 (item 22120) is 1e+300 deg, beyond the tilt limit of 0.9 deg for item 1 = "
         "201"},
        {"set 1 pitch beyond 0.9 deg", with({{22121, -1.0}}), 201, "eTiltOutOfRange",
         "pitch of set 1 (item 22121) is -1 deg, beyond the tilt limit"},
        {"set 1 pitch within 2.4 deg, older device", with({{22121, -1.0}}), 200, "eLevelWarning",
         "levelled, with a warning"},
        {"set 2 pitch beyond the limit", with({{22220, 0.2}, {22221, 5.0}, {22222, 10.0}}), 201,
         "eTiltOutOfRange", "pitch of set 2 (item 22221) is 5 deg"},
        {"set 2 items without 22220 are not read", with({{22221, 5.0}}), 201, "eLevelOk",
         "levelled"},
        {"set 0 beyond the limit, named", with({{22020, 3.0}}), 201, "eTiltOutOfRange",
         "roll of set 0 (item 22020) is 3 deg"},
        {"set 1 yaw not a number", with({{22122, nan}}), 201, "eTiltOutOfRange",
         "yaw of set 1 (item 22122) is not a finite number"},
        {"yaw offset infinite", with({{22961, inf}}), 201, "eTiltOutOfRange",
         "the yaw offset (item 22961) is not a finite number"},
        {"axis angle not a number", with({{22960, nan}}), 201, "eTiltOutOfRange",
         "the angle between the sensor's axes (item 22960) is not a finite number"},
        {"axis angle 0 deg", with({{22960, 0.0}}), 201, "eLevelOk", "levelled"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scan = writeSmallScan(dir / ("s" + std::to_string(n++) + ".qns"), false,
                                                c.real, {{1, c.itemOne}});
        const auto r = runTool({"level", scan, "--json"});
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["result"], c.result);
        // Only the beginning has to match, so rows can leave out the rest of a long sentence.
        EXPECT_EQ(j["meaning"].get<std::string>().rfind(c.meaning, 0), 0u) << j["meaning"];
        if (c.result == "eTiltOutOfRange") {
            EXPECT_EQ(r.exitCode, 1);
            // Compares the whole error stream: it must be exactly one line, carrying the same
            // sentence as the JSON, so the two cannot drift apart.
            EXPECT_EQ(r.err,
                      "qnworld level: " + scan + ": " + j["meaning"].get<std::string>() + "\n");
            EXPECT_FALSE(j.contains("matrix"));
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
    }
}

// Option values the tool cannot use are refused before the scan is read.
TEST(ToolLevel, UnusableZShiftIsAUsageError) {
    // The scan does not exist, so exit code 2 shows that the value was refused first. 1e308 is a
    // finite number and fails on the range alone; -1001 lies just outside it.
    for (const char* value : {"nan", "inf", "1e308", "-1001"}) {
        SCOPED_TRACE(value);
        const auto r = runTool({"level", "no-such.qns", "--zshift", value});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, std::string("qnworld level: --zshift: ") + value +
                             " is not a number from -1000 to 1000 (see qnworld level --help)\n");
    }
    // The limit itself is allowed: 1000 passes the option check, and the run gets as far as the
    // missing scan.
    const auto r = runTool({"level", "no-such.qns", "--zshift", "1000"});
    EXPECT_EQ(r.exitCode, 1) << "the scan is missing, not the option wrong";
}

// Goes through the files that may accompany a scan: no sensor file, the log on request, a log that
// cannot be opened, and sensor files that cannot be read.
TEST_F(ToolOnScan, SensorFileAbsentOrBrokenAndThePluginLog) {
    const fs::path bare = dir_ / "bare";
    fs::create_directories(bare);
    const std::string scan = (bare / "scan.qns").string();
    // Copies the scan alone; without its sensor file beside it, the tool has no samples to move
    // points by.
    fs::copy_file(scan_, scan, fs::copy_options::overwrite_existing);

    // No sensor file, accepted: the cloud is written, with a warning, and
    // the summary shows that no sample moved any point.
    const std::string report = (bare / "r.json").string();
    auto r = runTool({"georef", scan, "--report", report, "--no-progress", "--allow-unmoved"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("no sensor position file"), std::string::npos) << r.err;
    const auto summary = readJson(report)["scans"].at(0);
    EXPECT_EQ(summary["sync"]["kind"], "none");
    EXPECT_EQ(summary["samples"], 0);
    // With no samples there is no gap to measure, which the summary states as null; a 0 would read
    // as a perfect match.
    EXPECT_TRUE(summary["largestSampleGap"].is_null());
    EXPECT_NEAR(summary["scanTime"][1].get<double>(), 4.0, 0.011) << "time from the line stamps";
    // The run above did not ask for a log, so none may appear. This has to be checked before the
    // run with --log creates one.
    EXPECT_FALSE(fs::exists(bare / "scan.log"));

    r = runTool({"info", scan, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(nlohmann::json::parse(r.out)["sensorFile"]["present"].get<bool>());

    // --log: the plug-in's log appears beside the scan.
    r = runTool({"georef", scan, "--log", "--no-progress", "--allow-unmoved"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(bare / "scan.log"));

    // A log that cannot be opened (a folder holds its name) is not passed
    // over in silence; the cloud is still written.
    const fs::path noLog = dir_ / "no-log";
    // Creates a folder under the very name the log would take, so that opening the log must fail.
    fs::create_directories(noLog / "scan.log");
    fs::copy_file(scan_, noLog / "scan.qns", fs::copy_options::overwrite_existing);
    r = runTool(
        {"georef", (noLog / "scan.qns").string(), "--log", "--no-progress", "--allow-unmoved"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("qnworld georef: " + (noLog / "scan.qns").string() +
                         ": cannot write the plug-in's log " + (noLog / "scan.log").string() +
                         ": it is a folder; going on without it"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(noLog / "scan.ply"));

    // A sensor file that cannot be read: info says so and exits 1.
    for (const std::string& content :
         {std::string("<qn><datas/></qn>"), std::string("<qn>\0</qn>", 10)}) {
        // The first content is well-formed XML without a sensor. The second has a null byte in the
        // middle and is built with its length of 10 (4 + 1 + 5 characters), as the string would
        // otherwise end after "<qn>".
        testsupport::writeFile(bare / "scan.user.qnpos", content);
        r = runTool({"info", scan});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errLines().size(), 1u) << r.err;
        // The finding belongs to the description on standard output too, besides the one line on
        // the error stream.
        EXPECT_NE(r.out.find("unreadable"), std::string::npos) << r.out;
    }
}

// Values the option parser takes but the simulation cannot use are usage
// errors like any other bad argument, found before anything is created.
// Sensor samples covering only scan seconds 1 to 3 of the 4 s scan: the
// first and last quarter of the points lie outside them, and the first
// point is a second away from the sample that moved it.
TEST_F(ToolOnScan, SummaryCountsPointsOutsideTheSamples) {
    const fs::path cut = dir_ / "cut";
    fs::create_directories(cut);
    const std::string scan = (cut / "scan.qns").string();
    fs::copy_file(scan_, scan, fs::copy_options::overwrite_existing);
    {
        // Copies the sensor file line by line and leaves out the samples outside the window. This
        // relies on a sample taking up one line. The block closes the output file, so its content
        // is complete before georef reads it.
        std::ifstream in(path("scan.user.qnpos"));
        std::ofstream out(cut / "scan.user.qnpos");
        const std::string sample = "<sample><data_sync value=\"";
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(sample);
            if (at != std::string::npos) {
                // stod reads the number and stops at the closing quote of the attribute.
                const double time = std::stod(line.substr(at + sample.size()));
                // Scan seconds 1 and 3 are 13.5 and 15.5 on the sensor clock, which runs 12.5 s
                // ahead. The slack of 1e-9 keeps the two samples at the edges despite rounding.
                if (time < 13.5 - 1e-9 || time > 15.5 + 1e-9) continue;
            }
            out << line << '\n';
        }
    }
    const std::string report = (cut / "r.json").string();
    const auto r = runTool({"georef", scan, "--report", report, "--no-progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("before the first"), std::string::npos) << r.err;
    const auto summary = readJson(report)["scans"].at(0);
    // Two seconds at 10 ms a sample make 200 steps, and with both ends kept 201 samples.
    EXPECT_EQ(summary["samples"], 201);
    EXPECT_NEAR(summary["sampleTime"][0].get<double>(), 13.5, 1e-9);
    EXPECT_NEAR(summary["sampleTime"][1].get<double>(), 15.5, 1e-9);
    // One second is 100 lines of 60 points, so 6000 points lie before the samples and as many
    // after. The tolerance of 60 is one line, which may fall on either side of the edge.
    const double quarter = 100.0 * 60.0;
    EXPECT_NEAR(summary["pointsBeforeFirstSample"].get<double>(), quarter, 60.0);
    EXPECT_NEAR(summary["pointsAfterLastSample"].get<double>(), quarter, 60.0);
    // The first line, at second 0, is 1 s from the first sample; the last, at 3.99 s, is only 0.99
    // s from the last sample, so the start decides.
    EXPECT_NEAR(summary["largestSampleGap"].get<double>(), 1.0, 0.011);
}

// Runs each bad option through both simulate and demo, as both must refuse it the same way and
// before the output folder is made.
TEST(ToolSimulate, UnusableOptionsAreUsageErrorsAndCreateNothing) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::vector<std::string> cases[] = {
        {"--lines", "1"},
        {"--speed", "1000"},
        {"--speed", "inf"},
        {"--range-noise", "nan"},
        {"--sync", "pps", "--lines", "50"},  // ends before the first pulse
        {"--fault", "pps-late", "--lines", "50"},
        {"--seed", "-1"},
        {"--seed", "99999999999999999999"},
        {"--line-rate", "1e-300"},  // a line stamp step beyond the 32-bit counter
        {"--line-rate", "nan"},
    };
    for (const char* command : {"simulate", "demo"}) {
        for (const auto& options : cases) {
            std::vector<std::string> args{command, (dir / "run").string(), "--no-progress"};
            // Only demo is given --no-progress. It has to come off while it is still the last
            // argument, before the options are appended.
            if (std::string(command) == "simulate") args.pop_back();
            args.insert(args.end(), options.begin(), options.end());
            SCOPED_TRACE(std::string(command) + " " + options[0] + " " + options[1]);
            const auto r = runTool(args);
            EXPECT_EQ(r.exitCode, 2);
            const auto lines = r.errLines();
            ASSERT_EQ(lines.size(), 1u) << r.err;
            EXPECT_EQ(lines[0].rfind("qnworld " + std::string(command) + ": ", 0), 0u) << lines[0];
            // All cases name the same folder, so once one of them created it, the later ones would
            // fail here too; the first failure is the one to look at.
            EXPECT_FALSE(fs::exists(dir / "run"));
        }
    }
}

// Simulates into a folder that does not exist yet, so the tool has to create it, and expects each
// of the three files on disk and named in the output.
TEST(ToolSimulate, WritesTheThreeFilesOrFailsCleanly) {
    const testsupport::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    auto r = runTool({"simulate", (dir / "run").string(), "--lines", "20", "--points", "12"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"scan.qns", "scan.user.qnpos", "scan.truth.json"}) {
        EXPECT_TRUE(fs::exists(dir / "run" / name)) << name;
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
    }
    // With an ordinary file in place of the parent folder, the output folder cannot be made. The
    // arguments are valid, so this is a failure with 1 and not a usage error.
    testsupport::writeFile(dir / "file", "x");
    r = runTool({"simulate", (dir / "file" / "run").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errLines().size(), 1u) << r.err;
}

}  // namespace
