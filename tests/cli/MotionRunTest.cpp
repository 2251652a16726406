// The motion options of `georef` on the simulator's road run: the file's
// interpolation and attitude, the run's choice over the file's, the
// mounting in place of the scan's registration, the rule on points in a
// gap, and the errors of the options; every cloud judged against the truth
// of each of its points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "simulator/PointTruth.h"
#include "simulator/PoseBound.h"
#include "simulator/RoadRun.h"
#include "simulator/Simulator.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;

// The CSV cloud writes 4 decimals: each coordinate within 0.05 mm.
constexpr double kCsvRounding = 1e-4;

// The number of lines follows from a run of 300 m: 15 s at 20 m/s or 10 s at 30 m/s, times the
// default line rate, with the fraction cut off. Speed must not be zero.
qnworld::sim::SimulationOptions roadRun(double speed, double sampleRate,
                                        qnworld::sim::Fault fault) {
    qnworld::sim::SimulationOptions o;
    o.road = true;
    o.speed = speed;
    o.sampleRate = sampleRate;
    o.lines = static_cast<int>(300.0 / speed * o.lineRate);
    o.pointsPerLine = 60;
    o.fault = fault;
    return o;
}

// Distances in metres, as the limits they are compared with.
struct CloudErrors {
    std::size_t points = 0;
    double rms = 0.0, max = 0.0;
};

// The CSV cloud's points against the truth of each.
CloudErrors errorsOf(const std::string& csv, const qnworld::sim::PointTruth& truth) {
    std::istringstream in(testsupport::readFile(csv));
    std::string line;
    // The first line is the header.
    std::getline(in, line);
    qnworld::sim::ErrorTally tally;
    while (std::getline(in, line)) {
        qnworld::WorldPoint p{};
        int r = 0, g = 0, b = 0;
        // All eight fields must convert. The colours are read only to reach the line and pixel
        // numbers behind them, which tell the truth which point this is.
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%d,%d,%d,%d,%d", &p.x, &p.y, &p.z, &r, &g,
                              &b, &p.line, &p.pixel),
                  8)
            << line;
        tally.add(truth.error(p));
    }
    return {tally.points, tally.rms(), tally.max};
}

// A simulated road run with the truth of its points. The folder is declared first so that it
// exists before the simulator writes into it and outlives the other members.
struct Road {
    testsupport::TempDir dir;
    qnworld::sim::SimulationOptions options;
    qnworld::sim::SimulatedFiles files;
    qnworld::sim::PointTruth truth;
    double bound = 0.0;

    explicit Road(const qnworld::sim::SimulationOptions& o) : options(o) {
        std::string error;
        // EXPECT, since the ASSERT macros cannot be used in a constructor; a failed simulation is
        // reported, but the test goes on.
        EXPECT_TRUE(qnworld::sim::simulate(o, dir.path().string(), files, error)) << error;
        // Needs the path that simulate has just put into files, and the same line and point counts
        // as the run.
        EXPECT_TRUE(truth.load(files.pointTruth, o.lines, o.pointsPerLine, error)) << error;
        bound = qnworld::sim::interpolatedPoseBound(o).bound;
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
};

// Has to agree with road::mounting(): the case that passes it expects the matrix of that mounting
// to within 1e-12.
const std::string kTrueMounting = "0.4,-0.3,1.2,0.5,-0.3,0.8";

TEST(MotionRun, RoadRunThroughGeorefLandsOnTheTruthOfEveryPoint) {
    using qnworld::sim::Fault;
    const struct {
        const char* name;
        double speed, sampleRate;
        Fault fault;
        std::vector<std::string> options;
        // At 10 Hz the rms limit of 1.0 asks nothing more, because an rms never exceeds the
        // maximum, held there to 0.02.
        double max, rms;  // the targets, besides the derived bound
        const char* registration;
    } cases[] = {
        {"the file's interpolation, 20 m/s at 100 Hz",
         20.0,
         100.0,
         Fault::eNone,
         {},
         1e-3,
         3e-4,
         "scan"},
        {"30 m/s at 10 Hz", 30.0, 10.0, Fault::eNone, {}, 20e-3, 1.0, "scan"},
        {"the mounting replaces a wrong registration",
         20.0,
         100.0,
         Fault::eLeverArm,
         {"--mounting", kTrueMounting},
         1e-3,
         3e-4,
         "mounting"},
        {"split among threads", 20.0, 100.0, Fault::eNone, {"--threads", "4"}, 1e-3, 3e-4, "scan"},
        {"the run asks for it over a file that does not",
         20.0,
         100.0,
         Fault::eNone,
         {"--sensors", "heading-then-full", "--poses", "interpolated"},
         1e-3,
         3e-4,
         "scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Road road(roadRun(c.speed, c.sampleRate, c.fault));
        std::vector<std::string> args{
            "georef",   road.files.scan,          "-o",           road.path("cloud.csv"),
            "--report", road.path("report.json"), "--no-progress"};
        for (const std::string& option : c.options) {
            // This word is no argument for the tool but a marker: it stands for the path of a
            // sensor file made here, after --sensors has already been added.
            if (option != "heading-then-full") {
                args.push_back(option);
                continue;
            }
            // The full file without its interpolation element.
            std::string text = testsupport::readFile(road.files.sensors);
            const std::string element = "<interpolation>linear</interpolation>";
            const std::size_t at = text.find(element);
            // erase would throw on a position of npos, so a missing element must end the test
            // here.
            ASSERT_NE(at, std::string::npos);
            text.erase(at, element.size());
            testsupport::writeFile(road.path("nearest.qnpos"), text);
            args.push_back(road.path("nearest.qnpos"));
        }
        const auto run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CloudErrors errors = errorsOf(road.path("cloud.csv"), road.truth);
        // No point may be dropped; otherwise the errors below could look good on a part of the
        // cloud.
        EXPECT_EQ(errors.points,
                  static_cast<std::size_t>(road.options.lines * road.options.pointsPerLine));
        // Rounding moves each axis by at most 0.05 mm, so a point by at most 0.05 * sqrt(3), about
        // 0.087 mm, which the 0.1 mm allowance covers.
        EXPECT_LE(errors.max, road.bound + kCsvRounding);
        EXPECT_LE(errors.max, c.max);
        EXPECT_LE(errors.rms, c.rms);

        const nlohmann::json motion = nlohmann::json::parse(
            testsupport::readFile(road.path("report.json")))["scans"][0]["motion"];
        EXPECT_EQ(motion["poses"], "interpolated");
        EXPECT_EQ(motion["attitude"], nlohmann::json({"heading", "roll", "pitch"}));
        EXPECT_EQ(motion["pointsInGap"], 0);
        // 0.01 s at 100 Hz, 0.1 s at 10 Hz.
        EXPECT_NEAR(motion["medianSampleInterval"].get<double>(), 1.0 / c.sampleRate, 1e-9);
        EXPECT_EQ(motion["registration"]["source"], c.registration);
        double expected[16];
        qnworld::sim::road::mountingMatrix(qnworld::sim::road::mounting(), expected);
        // The same matrix is expected in every case. With the lever arm fault the scan carries a
        // wrong one, so it can come only from --mounting.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(motion["registration"]["matrix"][i].get<double>(), expected[i], 1e-12) << i;
    }
}

TEST(MotionRun, TheRunsRuleWinsAndTheNearestPoseMissesTheBound) {
    Road road(roadRun(20.0, 100.0, qnworld::sim::Fault::eNone));
    const auto run = runTool({"georef", road.files.scan, "-o", road.path("cloud.csv"), "--poses",
                              "nearest", "--report", road.path("report.json"), "--no-progress"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Shows that the bound can tell the two rules apart. At 100 Hz the nearest sample is up to
    // 0.005 s away, which at 20 m/s is up to 0.1 m of travel.
    EXPECT_GT(errorsOf(road.path("cloud.csv"), road.truth).max, 20.0 * road.bound);
    const nlohmann::json motion = nlohmann::json::parse(
        testsupport::readFile(road.path("report.json")))["scans"][0]["motion"];
    EXPECT_EQ(motion["poses"], "nearest");
    // The report keeps the file's own rule next to the one used, so an override stays visible.
    EXPECT_EQ(motion["filePoses"], "interpolated");
    EXPECT_NE(run.err.find("  poses nearest (file: interpolated), attitude heading, roll, pitch"),
              std::string::npos)
        << run.err;
}

// 0.5 s of samples missing in the curve: a strict run fails on the points
// in the gap, unless it lets them pass or its bound spans the gap.
TEST(MotionRun, PointsInAGapFailAStrictRun) {
    // One run serves all cases; they differ only in options and overwrite the same cloud.
    Road road(roadRun(20.0, 100.0, qnworld::sim::Fault::eSampleGap));
    const struct {
        const char* name;
        std::vector<std::string> options;
        int exitCode;
        // Whether the gap message must appear. It is checked both ways, and --allow-gaps changes
        // the exit code but does not silence it.
        bool pointsInGap;
        const char* message;
    } cases[] = {
        {"strict", {}, 1, true, "(--allow-gaps takes the nearest sample for them)"},
        {"allowed", {"--allow-gaps"}, 0, true, " took the nearest sample"},
        {"a bound over the gap", {"--gap-bound", "1"}, 0, false, ""},
        {"the nearest rule has no gaps", {"--poses", "nearest"}, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"georef", road.files.scan, "-o", road.path("cloud.csv"),
                                      "--no-progress"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // The default bound of 0.03 s is three sample intervals at 100 Hz, so the missing 0.5 s
        // exceeds it, while a bound of 1 s spans the gap.
        EXPECT_EQ(
            run.err.find("points between samples farther apart than the gap bound of 0.0300 s") !=
                std::string::npos,
            c.pointsInGap)
            << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(MotionRun, BadMotionOptionsAreUsageErrors) {
    // A sound run, so that the option under test is the only reason to refuse.
    Road road(roadRun(20.0, 100.0, qnworld::sim::Fault::eNone));
    // nan needs its own case because it compares false with everything, so a plain test for values
    // of zero or less would let it through. Seven values are refused like three, not cut to six,
    // and inf is refused although number parsers commonly accept it.
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--poses", "linear"}, "--poses"},
        {{"--gap-bound", "0"}, "--gap-bound"},
        {{"--gap-bound", "-1"}, "--gap-bound"},
        {{"--gap-bound", "nan"}, "--gap-bound"},
        {{"--mounting", "0.4,-0.3,1.2"}, "expected 6 values"},
        {{"--mounting", "0.4,-0.3,1.2,0.5,-0.3,0.8,1"}, "expected 6 values"},
        {{"--mounting", "0.4,-0.3,1.2,0.5,x,0.8"}, "\"x\" is not a finite number"},
        {{"--mounting", "0.4,,1.2,0.5,-0.3,0.8"}, "\"\" is not a finite number"},
        {{"--mounting", "0.4,-0.3,1.2,0.5,-0.3,inf"}, "\"inf\" is not a finite number"},
    };
    for (const auto& c : cases) {
        // Every case needs at least two options, the name and its value.
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        std::vector<std::string> args{"georef", road.files.scan, "-o", road.path("cloud.csv"),
                                      "--no-progress"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runTool(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The cases share one output path and none may create it, so a cloud left by one would
        // fail those after it too.
        EXPECT_FALSE(fs::exists(road.path("cloud.csv")));
    }
}

}  // namespace
