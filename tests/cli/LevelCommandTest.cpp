/*
 * Runs the tool's level command, and the static variants of simulate and demo, and judges what
 * they print and write against the simulator's truth. The LevelOnStaticScan tests share one scan
 * and its truth, made once before the first of them; they add files to its folder but must leave
 * the scan as it is. Matrices from the screen, from JSON and from files are all brought to 16
 * numbers, row after row, and compared with the one that --json prints. The StaticDemo tests work
 * in a new folder for each case, since they simulate their own scans.
 */
#include <gtest/gtest.h>

#include <Eigen/LU>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AppHarness.h"
#include "cloud/CloudReaders.h"
#include "simulator/LevelAccuracy.h"
#include "simulator/StaticTruth.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;

// getline drops the line break and yields no extra line after a final one, so the size is the
// number of printed lines. Empty text gives an empty vector, on which back() must not be called.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// Reads up to the first word that is not a number and stops there without an error, so callers
// check the count. Line breaks count as blanks: the same function takes one row or a whole matrix
// file.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream s(text);
    for (double v; s >> v;) out.push_back(v);
    return out;
}

// Element (row, col) of a 4 by 4 matrix lands at 4 * row + col, the index the tests use; the
// translation is at 3, 7 and 11.
std::vector<double> flat(const nlohmann::json& rows) {
    std::vector<double> out;
    for (const auto& row : rows)
        for (const auto& v : row) out.push_back(v.get<double>());
    return out;
}

// One small static scan for every test of the suite.
class LevelOnStaticScan : public ::testing::Test {
protected:
    // 240 lines of 180 points make the 43200 points the cloud test expects. A failed ASSERT
    // returns from here at once and leaves truth_ unloaded.
    static void SetUpTestSuite() {
        temp_ = new testsupport::TempDir;
        dir_ = &temp_->path();
        const auto r =
            runTool({"simulate", dir_->string(), "--static", "--lines", "240", "--points", "180"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string error;
        ASSERT_TRUE(
            qnworld::sim::StaticTruth::load((*dir_ / "scan.truth.json").string(), truth_, error))
            << error;
    }
    // dir_ points into the object temp_ owns, so both are cleared together.
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
        dir_ = nullptr;
    }
    static std::string scan() { return (*dir_ / "scan.qns").string(); }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }
    // Runs the tool anew at each call. The check is an EXPECT because the ASSERT macros return
    // without a value and so cannot be used in a function that returns one.
    static std::vector<double> jsonMatrix() {
        const auto r = runTool({"level", scan(), "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return flat(nlohmann::json::parse(r.out)["matrix"]);
    }
    static testsupport::TempDir* temp_;
    // Borrowed from temp_, valid only between the suite's set-up and tear-down.
    static const fs::path* dir_;
    static qnworld::sim::StaticTruth truth_;
};
testsupport::TempDir* LevelOnStaticScan::temp_ = nullptr;
const fs::path* LevelOnStaticScan::dir_ = nullptr;
qnworld::sim::StaticTruth LevelOnStaticScan::truth_;

// Today's lines first, then the transform's four rows: a rotation that
// takes the scan's true vertical to +z within the noise's bound.
TEST_F(LevelOnStaticScan, PrintsTheAnglesThenTheTransform) {
    const auto r = runTool({"level", scan()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    // Four lines of text, then the four matrix rows at indices 4 to 7.
    ASSERT_EQ(out.size(), 8u) << r.out;
    EXPECT_EQ(out[0], "result eLevelOk (0): levelled");
    EXPECT_EQ(out[1].rfind("roll ", 0), 0u);
    EXPECT_EQ(out[2].rfind("mean axis ", 0), 0u);
    EXPECT_EQ(out[3], "transform, scanner to level (p' = M p):");
    std::vector<double> printed;
    for (int i = 4; i < 8; ++i) {
        const std::vector<double> row = numbers(out[static_cast<std::size_t>(i)]);
        ASSERT_EQ(row.size(), 4u) << out[static_cast<std::size_t>(i)];
        printed.insert(printed.end(), row.begin(), row.end());
    }
    const std::vector<double> m = jsonMatrix();
    ASSERT_EQ(m.size(), 16u);
    // The printed rows may be rounded, hence 1e-9; matrix files are held to 1e-15 in a later test.
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(printed[i], m[i], 1e-9) << i;

    Eigen::Matrix3d rotation;
    // The comma list fills the matrix row by row; indices 3, 7 and 11 are left out because they
    // hold the translation.
    rotation << m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10];
    EXPECT_NEAR((rotation * rotation.transpose() - Eigen::Matrix3d::Identity()).norm(), 0.0, 1e-12);
    // A mirror image also passes the orthogonality check above, with determinant -1; only +1 is a
    // rotation.
    EXPECT_NEAR(rotation.determinant(), 1.0, 1e-12);
    EXPECT_EQ(std::vector<double>(m.begin() + 12, m.end()), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_LE(qnworld::sim::levellingError(truth_, rotation),
              qnworld::sim::levellingErrorBound(truth_));
    // Keeps the bound meaningful: if the true tilt were about as small as the bound, a matrix that
    // levels nothing could pass.
    EXPECT_GT(truth_.tiltAngle, 10.0 * qnworld::sim::levellingErrorBound(truth_));
}

// --zshift keeps the rotation and moves its centre to (0, 0, -zShift): the
// translation is zShift (R ez - ez).
TEST_F(LevelOnStaticScan, ZShiftPutsTheTranslationInTheLastColumn) {
    const std::vector<double> plain = jsonMatrix();
    const auto r = runTool({"level", scan(), "--json", "--zshift", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<double> m = flat(nlohmann::json::parse(r.out)["matrix"]);
    ASSERT_EQ(m.size(), 16u);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(m[4 * row + col], plain[4 * row + col], 1e-15) << row << col;
        // R ez is the third column of R, so only the z row subtracts 1. For a tilt of 0.5 degrees
        // and a shift of 2, the z entry is 2 * (cos 0.5° - 1), about -0.000076, still far above
        // the tolerance.
        EXPECT_NEAR(m[4 * row + 3], 2.0 * (plain[4 * row + 2] - (row == 2 ? 1.0 : 0.0)), 1e-12)
            << row;
    }
}

// The extension decides in either letter case, and --matrix-format overrides it: m.dat becomes
// JSON and m2.json becomes text.
TEST_F(LevelOnStaticScan, MatrixFileAsTextOrJsonByExtensionOrFlag) {
    const std::vector<double> expected = jsonMatrix();
    const struct {
        const char* file;
        const char* format;
        bool json;
    } cases[] = {{"m.txt", nullptr, false},
                 {"m.json", nullptr, true},
                 {"M.JSON", nullptr, true},
                 {"m.dat", "json", true},
                 {"m2.json", "text", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args{"level", scan(), "--matrix", path(c.file)};
        // Without a format the option is left out altogether, so that the extension alone decides.
        if (c.format) args.insert(args.end(), {"--matrix-format", c.format});
        const auto r = runTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lines(r.out).back(), "matrix " + path(c.file));
        const std::string text = testsupport::readFile(path(c.file));
        std::vector<double> m;
        if (c.json) {
            const auto j = nlohmann::json::parse(text);
            EXPECT_EQ(j["from"], "scanner");
            EXPECT_EQ(j["to"], "level");
            m = flat(j["matrix"]);
        } else {
            // The count of 16 below would also accept all numbers on one line; this holds the text
            // form to one row a line.
            EXPECT_EQ(lines(text).size(), 4u) << text;
            m = numbers(text);
        }
        ASSERT_EQ(m.size(), 16u) << text;
        // So tight a tolerance needs nearly all the digits of a double in the file, in both
        // formats.
        for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-15) << i;
    }
}

// The levelled cloud: every point through horizPnt, the floor at its true
// level within the tolerance the noise allows.
TEST_F(LevelOnStaticScan, LevelledCloudHasAFlatFloor) {
    const auto r = runTool({"level", scan(), "-o", path("levelled.ply")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out).back(), "cloud " + path("levelled.ply") + " (43200 points)");
    cloudtest::PlyFile ply;
    std::string error;
    ASSERT_TRUE(cloudtest::readPly(path("levelled.ply"), ply, error)) << error;
    ASSERT_EQ(ply.points.size(), 43200u);
    const double tolerance = qnworld::sim::floorTolerance(truth_);
    std::size_t floor = 0;
    // Floor points are known by their colour alone, which has to match the truth in all three
    // channels.
    for (const cloudtest::ReadPoint& p : ply.points) {
        if (p.r != truth_.floorColour[0] || p.g != truth_.floorColour[1] ||
            p.b != truth_.floorColour[2])
            continue;
        ++floor;
        // ASSERT stops at the first bad point instead of reporting thousands.
        ASSERT_NEAR(p.z, truth_.scene.floorLevel(), tolerance) << p.line << " " << p.point;
    }
    // Without a minimum count the loop would pass on a cloud in which no point has the floor's
    // colour.
    EXPECT_GT(floor, 5000u);
    // For LAS only the report is checked, not the points in the file.
    const auto las = runTool({"level", scan(), "-o", path("levelled.las"), "--json"});
    ASSERT_EQ(las.exitCode, 0) << las.err;
    const auto j = nlohmann::json::parse(las.out);
    EXPECT_EQ(j["points"], 43200);
    EXPECT_EQ(j["cloud"], path("levelled.las"));
}

TEST_F(LevelOnStaticScan, BadOutputsAreRefusedAndLeaveNothing) {
    // A scan made without --static, for the last case: there levelling fails even with --force,
    // after both outputs were asked for.
    const fs::path tunnel = *dir_ / "tunnel";
    ASSERT_EQ(runTool({"simulate", tunnel.string(), "--lines", "20", "--points", "8"}).exitCode, 0);
    const std::string tunnelScan = (tunnel / "scan.qns").string();
    const std::string before = testsupport::readFile(scan());
    // Exit code 2 stands for arguments refused as they are, 1 for a run that failed. The absent
    // names are looked up in the suite's folder; the cases aimed at the scan itself list none,
    // since the scan must stay, and rely on the byte comparison after the loop.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> absent;
    } cases[] = {
        {"unknown cloud format", {"level", scan(), "-o", path("x.txt")}, 2, {"x.txt"}},
        {"matrix onto the scan", {"level", scan(), "--matrix", scan()}, 2, {}},
        {"cloud onto the scan", {"level", scan(), "-o", path("scan.qns")}, 2, {}},
        {"matrix and cloud one file",
         {"level", scan(), "-o", path("y.ply"), "--matrix", path("y.ply")},
         2,
         {"y.ply"}},
        {"unknown matrix format",
         {"level", scan(), "--matrix", path("z.txt"), "--matrix-format", "xml"},
         2,
         {"z.txt"}},
        {"folder missing", {"level", scan(), "-o", path("no/where.ply")}, 1, {"no"}},
        {"levelling does not compute",
         {"level", tunnelScan, "--force", "-o", path("t.ply"), "--matrix", path("t.txt")},
         1,
         {"t.ply", "t.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(r.errLines().size(), 1u) << r.err;
        for (const std::string& name : c.absent) EXPECT_FALSE(fs::exists(path(name))) << name;
    }
    // Compared once after all cases, so damage done by any of them shows here.
    EXPECT_EQ(testsupport::readFile(scan()), before);
    for (const auto& entry : fs::directory_iterator(*dir_))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// demo --static passes on a sound instrument and fails on a yaw offset of
// the wrong sign or tilt readings of the wrong sign.
TEST(StaticDemo, PassesAndEachHeaderFaultFails) {
    // Both faults still report eLevelOk, so the result code does not reveal them: only the floor
    // check on the last line turns the exit code to 1. The reverse holds for the 0.7 degree tilt,
    // which gives a warning and yet passes.
    const struct {
        const char* name;
        std::vector<std::string> extra;
        int exitCode;
        const char* result;
    } cases[] = {
        {"sound", {}, 0, "eLevelOk (0)"},
        {"two sets, tilt beyond 0.5 deg",
         {"--two-sets", "--tilt", "0.7", "--tilt-azimuth", "-30"},
         0,
         "eLevelWarning (1)"},
        {"yaw offset sign", {"--fault", "yaw-offset"}, 1, "eLevelOk (0)"},
        {"tilt sign", {"--fault", "tilt-sign"}, 1, "eLevelOk (0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the levelled.ply found at the end comes from this run.
        const testsupport::TempDir scratch;
        const std::filesystem::path& dir = scratch.path();
        std::vector<std::string> args{"demo", dir.string(), "--static", "--lines",
                                      "240",  "--points",   "180",      "--no-progress"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        const std::vector<std::string> out = lines(r.out);
        ASSERT_FALSE(out.empty()) << r.err;
        EXPECT_EQ(out.back().rfind("floor: ", 0), 0u) << out.back();
        EXPECT_NE(out.back().find(c.exitCode == 0 ? ": PASS" : ": FAIL"), std::string::npos)
            << out.back();
        EXPECT_EQ(out.front().rfind(std::string("result ") + c.result + ": levelled", 0), 0u)
            << out.front();
        // The cloud is written even when the floor check fails.
        EXPECT_TRUE(fs::exists(dir / "levelled.ply"));
    }
}

TEST(StaticDemo, OptionsOfTheOtherKindAreUsageErrors) {
    // The directory must be the second argument of each case: the D there is a placeholder that
    // the loop replaces with a folder in the scratch directory.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"tunnel option", {"simulate", "D", "--static", "--speed", "2"}, "--speed"},
        {"static option", {"simulate", "D", "--tilt", "0.3"}, "--tilt requires --static"},
        {"static fault", {"simulate", "D", "--fault", "tilt-sign"}, "add --static"},
        {"tunnel fault",
         {"demo", "D", "--static", "--fault", "pps-late"},
         "not a fault of a static scan"},
        {"bad static value",
         {"simulate", "D", "--static", "--axis-angle", "30"},
         "bad simulation option: axis angle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir scratch;
        const std::filesystem::path& dir = scratch.path();
        std::vector<std::string> args = c.args;
        args[1] = (dir / "out").string();
        const auto r = runTool(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The refusal has to come before any scan is written.
        EXPECT_FALSE(fs::exists(dir / "out" / "scan.qns"));
    }
}

}  // namespace
