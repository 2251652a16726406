// georef's cloud options: the CRS, the LAS time base and version, as the
// command takes them and as they reach the files and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "AppHarness.h"
#include "cloud/CloudReaders.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;

// gtest builds a fresh fixture for each test, so each test has its own temporary folder and its
// own simulated scan of 60 lines of 20 points under run/. A test may therefore delete or overwrite
// input files without affecting the others. Outputs go beside run/, not into it.
class GeorefCloudOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The scan comes from the tool's own simulate command. A fatal failure here makes gtest
        // skip the test body, so no test runs on a scan that was not made.
        const auto r = runTool({"simulate", path("run"), "--lines", "60", "--points", "20"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    std::string scan() const { return path("run/scan.qns"); }
    testsupport::TempDir dir_;
};

// Three runs over one scan: the PLY gives the scan times to compare with, one LAS is asked for
// sensor time and one keeps the default. Only the time may differ between the two LAS files.
TEST_F(GeorefCloudOptions, SensorTimeIsTheScanTimePlusTheSyncOffset) {
    const auto ply = runTool({"georef", scan(), "-o", path("w.ply"), "--no-progress"});
    const auto sensor = runTool({"georef", scan(), "-o", path("s.las"), "--time", "sensor",
                                 "--report", path("r.json"), "--no-progress"});
    const auto scanTime = runTool({"georef", scan(), "-o", path("t.las"), "--no-progress"});
    ASSERT_EQ(ply.exitCode, 0) << ply.err;
    ASSERT_EQ(sensor.exitCode, 0) << sensor.err;
    ASSERT_EQ(scanTime.exitCode, 0) << scanTime.err;
    const nlohmann::json report = nlohmann::json::parse(testsupport::readFile(path("r.json")));
    const double offset = report["scans"][0]["sync"]["offset"];
    // The offset is pinned to a value other than zero, because with zero the comparisons below
    // would pass even if nothing were added.
    ASSERT_EQ(offset, 12.5);
    EXPECT_EQ(report["scans"][0]["lasTime"]["offset"], offset);
    EXPECT_NE(sensor.err.find("  LAS time: sensor time base, scan time + 12.500 s\n"),
              std::string::npos)
        << sensor.err;
    // The summary names the time base only when sensor time was asked for.
    EXPECT_EQ(scanTime.err.find("LAS time"), std::string::npos);

    cloudtest::PlyFile w;
    cloudtest::LasFile s, t;
    std::string error;
    ASSERT_TRUE(cloudtest::readPly(path("w.ply"), w, error)) << error;
    ASSERT_TRUE(cloudtest::readLas(path("s.las"), s, error)) << error;
    ASSERT_TRUE(cloudtest::readLas(path("t.las"), t, error)) << error;
    // The loop indexes all three files by the PLY's count, so unequal sizes must end the test
    // here.
    ASSERT_EQ(s.points.size(), w.points.size());
    ASSERT_EQ(t.points.size(), w.points.size());
    for (std::size_t i = 0; i < w.points.size(); ++i) {
        // Compared exactly, without a tolerance: a point at scan time 0.25 must read 12.75 in
        // s.las and 0.25 in t.las.
        EXPECT_EQ(s.points[i].time, w.points[i].time + offset) << i;
        EXPECT_EQ(t.points[i].time, w.points[i].time) << i;
        EXPECT_EQ(s.points[i].intensity, t.points[i].intensity) << i;
    }
    // Bit 0 of the LAS global encoding declares the kind of GPS time; if it were set, readers
    // would turn these times into wrong dates.
    EXPECT_EQ(s.globalEncoding & 1, 0) << "sensor time is not adjusted standard GPS time";
}

TEST_F(GeorefCloudOptions, SensorTimeWithoutASynchronisedTrackFailsTheScan) {
    // Without this file the scan has no track to synchronise with. --allow-unmoved lets such a
    // scan through, as the PLY run below shows, so the failure comes from the time base alone.
    fs::remove(path("run/scan.user.qnpos"));
    const auto r = runTool({"georef", scan(), "-o", path("s.las"), "--time", "sensor",
                            "--allow-unmoved", "--no-progress"});
    // This is a failure of the scan (1), not a usage error (2): the options are valid and only the
    // scan's data rules them out.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("qnworld georef: " + scan() +
                         ": --time sensor needs a synchronised sensor track, and the scan has "
                         "none\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(path("s.las")));
    // Only LAS has a time base to choose.
    EXPECT_EQ(runTool({"georef", scan(), "-o", path("s.ply"), "--time", "sensor", "--allow-unmoved",
                       "--no-progress"})
                  .exitCode,
              0);
}

TEST_F(GeorefCloudOptions, CrsReachesTheCloudTheSummaryAndTheReport) {
    const auto r = runTool({"georef", scan(), "-o", path("c.las"), "--crs", "EPSG:25832+7837",
                            "--report", path("r.json"), "--no-progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The newline and indent in front and the newline behind make this match a whole summary line,
    // not a part of one.
    EXPECT_NE(r.err.find("\n  crs ETRS89 / UTM zone 32N + DHHN2016 height\n"), std::string::npos)
        << r.err;
    const nlohmann::json report = nlohmann::json::parse(testsupport::readFile(path("r.json")));
    const auto& crs = report["scans"][0]["crs"];
    EXPECT_EQ(crs["definition"], "EPSG:25832+7837");
    EXPECT_EQ(crs["name"], "ETRS89 / UTM zone 32N + DHHN2016 height");
    cloudtest::LasFile las;
    std::string error;
    ASSERT_TRUE(cloudtest::readLas(path("c.las"), las, error)) << error;
    ASSERT_EQ(las.records.size(), 3u);  // the CRS, the extra bytes, the time base
    // The WKT in a LAS record ends with a NUL, so the payload is one byte longer than the report's
    // text.
    EXPECT_EQ(las.records[0].payload, crs["wkt"].get<std::string>() + '\0');

    const auto info = runTool({"info", path("c.las")});
    EXPECT_NE(info.out.find("CRS: ETRS89 / UTM zone 32N + DHHN2016 height (WKT)"),
              std::string::npos)
        << info.out;

    // Without --crs neither the report nor the summary speaks of one.
    ASSERT_EQ(runTool({"georef", scan(), "-o", path("n.las"), "--report", path("n.json"),
                       "--no-progress"})
                  .exitCode,
              0);
    // The raw text is searched rather than one JSON key, so a mention at any depth of the report
    // would be found.
    EXPECT_EQ(testsupport::readFile(path("n.json")).find("crs"), std::string::npos);
}

TEST_F(GeorefCloudOptions, UnusableOptionsAreUsageErrorsBeforeAnyWork) {
    const struct {
        std::vector<std::string> options;
        std::string output;
        // Only the beginning of the line; what follows it is left open.
        std::string message;
    } cases[] = {
        {{"--crs", "foo"}, "c.las", "qnworld georef: --crs foo: no coordinate reference system"},
        {{"--crs", "EPSG:4326"}, "c.ply", "qnworld georef: --crs EPSG:4326: a geographic CRS"},
        {{"--crs", "+proj=utm +zone=32 +type=crs", "--las-version", "1.2"},
         "c.las",
         "qnworld georef: --crs +proj=utm +zone=32 +type=crs: LAS 1.2 holds a CRS only as GeoTIFF"},
        {{"--las-version", "1.3"}, "c.las", "qnworld georef: --las-version: 1.3 not in"},
        {{"--time", "gps"}, "c.las", "qnworld georef: --time: gps not in"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"georef", scan(), "-o", path(c.output), "--no-progress"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // Ends the test unless there is exactly one line, since the next check reads the first.
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_EQ(r.errLines()[0].rfind(c.message, 0), 0u) << r.err;
        // Several cases share c.las, so a file written by one would also fail those after it.
        EXPECT_FALSE(fs::exists(path(c.output))) << c.message;
    }
    // With 1.2 a CRS of an EPSG code is fine, without a LAS output any CRS.
    EXPECT_EQ(runTool({"georef", scan(), "-o", path("c.las"), "--crs", "EPSG:25832",
                       "--las-version", "1.2", "--no-progress"})
                  .exitCode,
              0);
    // The same CRS and LAS version as the third case above; only the output's extension differs,
    // which makes the version irrelevant.
    EXPECT_EQ(runTool({"georef", scan(), "-o", path("c.ply"), "--crs",
                       "+proj=utm +zone=32 +type=crs", "--las-version", "1.2", "--no-progress"})
                  .exitCode,
              0);
}

// The input is a valid cloud the tool has just written, so the refusal must come from recognising
// the format. The whole of stderr is compared, which rules out further lines.
TEST_F(GeorefCloudOptions, ACloudGivenAsTheScanIsNamed) {
    ASSERT_EQ(runTool({"georef", scan(), "-o", path("w.ply"), "--no-progress"}).exitCode, 0);
    const auto r = runTool({"georef", path("w.ply"), "-o", path("again.las"), "--no-progress"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "qnworld georef: " + path("w.ply") + ": not a .qns scan (this is a PLY file)\n");
}

}  // namespace
