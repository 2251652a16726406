/*
 * Each test here simulates a scan into a temporary folder, georeferences the scan file and
 * measures the resulting points against the ground truth written by the same run.
 * simulateAndGeoreference carries that path and hands back report, points and truth together. The
 * good configurations must stay within the tolerance and the injected faults must exceed it, so
 * the tolerance is held from both sides. The remaining tests reuse the points for the recoloured
 * flag window and for the preview image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "SimulatorTestSupport.h"
#include "simulator/Accuracy.h"
#include "simulator/GroundTruth.h"
#include "simulator/Preview.h"

namespace qnworld::sim {
namespace {

using qnworld::SyncKind;

// The whole default path (straight, curve, straight) with fewer points per
// profile, so that every configuration runs in a moment.
SimulationOptions wholePath() {
    SimulationOptions o;
    o.pointsPerLine = 60;
    return o;
}

struct Outcome {
    AccuracyReport report;
    std::vector<WorldPoint> points;
    GroundTruth truth;
};

// The folder belongs to this call, so the outcome carries loaded data and no file paths. The load
// is checked with EXPECT_TRUE because gtest's ASSERT macros return void and do not compile in a
// function that returns a value; after a failed load the run therefore goes on.
Outcome simulateAndGeoreference(const SimulationOptions& options, const std::string& name) {
    Outcome run;
    const testsupport::TempDir dir;
    const SimulatedFiles files = test::simulateInto(options, dir.path());
    std::string error;
    EXPECT_TRUE(GroundTruth::load(files.truth, run.truth, error)) << error;
    run.points = test::georeference(files.scan);
    run.report = assessAccuracy(run.truth, run.points);
    std::printf("[ accuracy ] %-28s points %zu rms %.4f m max %.4f m tolerance %.4f m %s\n",
                name.c_str(), run.report.points, run.report.rms, run.report.max,
                run.report.tolerance, run.report.pass ? "pass" : "fail");
    return run;
}

struct Config {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(SimulationOptions&);
};

const Config kGoodConfigs[] = {
    {"clock", [](SimulationOptions&) {}},
    {"pps", [](SimulationOptions& o) { o.sync = SyncKind::ePps; }},
    {"pps-mode-215",
     [](SimulationOptions& o) {
         o.sync = SyncKind::ePps;
         o.acquisitionMode = 215;
     }},
    {"encoder", [](SimulationOptions& o) { o.encoder = true; }},
    {"encoder-pps",
     [](SimulationOptions& o) {
         o.encoder = true;
         o.sync = SyncKind::ePps;
     }},
    {"noise-3mm", [](SimulationOptions& o) { o.rangeNoise = 0.003; }},
    {"fast-lines-slow-samples",
     [](SimulationOptions& o) {
         // Six profiles fall between two sensor samples (300 / 50), and the 6000 lines last 20 s.
         // The negative offset puts the sensor clock behind the scanner's.
         o.lineRate = 300.0;
         o.lines = 6000;
         o.sampleRate = 50.0;
         o.clockOffset = -3.7;
     }},
};

TEST(Georeference, CorrectProcessingReproducesTheScene) {
    for (const Config& config : kGoodConfigs) {
        SimulationOptions o = wholePath();
        config.change(o);
        const Outcome run = simulateAndGeoreference(o, config.name);
        // An exact count, so a dropped or doubled point fails even when the accuracy is good.
        EXPECT_EQ(run.report.points,
                  static_cast<std::size_t>(o.lines) * static_cast<std::size_t>(o.pointsPerLine))
            << config.name;
        EXPECT_TRUE(run.report.pass)
            << config.name << ": max " << run.report.max << " > tolerance " << run.report.tolerance;
    }
}

TEST(Georeference, EveryFaultMissesTheTolerance) {
    // The list is kept by hand: a new fault has to be added here. Fault::eRollSignFlipped cannot
    // join it, as the options check refuses that fault without the road run.
    const Fault faults[] = {Fault::eSensorClockOffset, Fault::eHeadingSignFlipped,
                            Fault::ePpsEdgeLate, Fault::eEncoderFactor};
    for (Fault fault : faults) {
        SimulationOptions o = wholePath();
        o.fault = fault;
        const Outcome run = simulateAndGeoreference(o, faultName(fault));
        EXPECT_FALSE(run.report.pass) << faultName(fault) << ": max " << run.report.max;
    }
}

// The plug-in turns the flag window's points red: those whose nearest sample
// lies in the window, about 2 s of lines.
TEST(Georeference, FlagWindowPointsAreRecoloured) {
    SimulationOptions o = wholePath();
    o.sync = SyncKind::ePps;
    const Outcome run = simulateAndGeoreference(o, "flag-window");
    const double start = run.truth.settings().flagStart, stop = run.truth.settings().flagStop;
    std::set<int> flaggedLines;
    for (const WorldPoint& p : run.points) {
        if (p.g != 0 || p.b != 0) continue;
        // Black also has no green and no blue, so the red must be checked separately.
        ASSERT_GT(p.r, 0);
        flaggedLines.insert(p.line);
        const double sensorTime =
            o.clockOffset + (p.line + p.pixel / double(o.pointsPerLine)) / o.lineRate;
        // A point takes the flag of its nearest sample, so it may lie up to half a sample interval
        // outside the window, 5 ms at 100 Hz; 1e-9 absorbs rounding.
        ASSERT_GE(sensorTime, start - 0.5 / o.sampleRate - 1e-9) << p.line << " " << p.pixel;
        ASSERT_LE(sensorTime, stop + 0.5 / o.sampleRate + 1e-9) << p.line << " " << p.pixel;
    }
    // The loop's bounds would also hold if nothing were red, so the number of lines is checked
    // too. A line that is red only in part counts once, hence the slack of two lines.
    EXPECT_NEAR(static_cast<double>(flaggedLines.size()), (stop - start) * o.lineRate, 2.0);
}

TEST(Georeference, PreviewIsAPng) {
    const testsupport::TempDir dir;
    SimulationOptions o = wholePath();
    o.lines = 600;
    const Outcome run = simulateAndGeoreference(o, "preview");
    const std::string png = dir.folder("preview-png").string() + "/top.png";
    std::string error;
    ASSERT_TRUE(writePreview(png, run.points, run.truth, "scan.qns", error, 400)) << error;
    EXPECT_EQ(testsupport::readFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(writePreview(png, {}, run.truth, "scan.qns", error));
    EXPECT_FALSE(writePreview(png, run.points, run.truth, "scan.qns", error, 8));
    // A cloud 20 times taller than wide keeps its whole extent in the
    // largest image side.
    std::vector<WorldPoint> tall = {{2500.0, 1500.0, 120.0, 1, 1, 1, 0, 0, 0.0f, 0.0},
                                    {2510.0, 2500.0, 121.0, 1, 1, 1, 0, 0, 0.0f, 0.0}};
    ASSERT_TRUE(writePreview(png, tall, GroundTruth{}, "tall", error, 400)) << error;
    // After the 8 byte signature, a PNG has the length and type of its header chunk, 4 bytes each;
    // width and height follow from byte 16.
    const std::string header = testsupport::readFile(png).substr(16, 8);
    const auto bigEndian = [&](int at) {
        std::uint32_t v = 0;
        // The cast matters where char is signed: 400 is 00 00 01 90 in hex, and 90 would otherwise
        // extend to a negative number and spoil the upper bytes.
        for (int i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(header[static_cast<std::size_t>(at + i)]);
        return v;
    };
    EXPECT_EQ(bigEndian(0), 400u);
    EXPECT_EQ(bigEndian(4), 8192u);
    const std::string unwritable = dir.folder("preview-png").string() + "/missing/top.png";
    EXPECT_FALSE(writePreview(unwritable, run.points, run.truth, "scan.qns", error));
    EXPECT_NE(error.find(unwritable), std::string::npos) << error;
}

}  // namespace
}  // namespace qnworld::sim
