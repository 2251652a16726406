// A georeferencing run hands its points on line by line (through the tool,
// a run that fails after its cloud was begun leaves no file:
// tests/cli/GeorefCommandTest.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "georef/GeorefRun.h"
#include "simulator/Simulator.h"
#include "support/SimulatedScanSuite.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using qnworld::WorldPoint;
using qnworld::georef::GeorefOptions;
using qnworld::georef::GeorefSummary;

// The expectations below follow from this size: 120 lines of 50 points make an announced maximum
// of 6000 points, and one take a line makes 120 takes.
constexpr int kLines = 120;
constexpr int kPixels = 50;

class GeoreferenceStream : public testsupport::SimulatedScanSuite<GeoreferenceStream> {
public:
    static qnworld::sim::SimulationOptions options() {
        qnworld::sim::SimulationOptions options;
        options.lines = kLines;
        options.pointsPerLine = kPixels;
        return options;
    }
};

// Records what it is given; refuses the run at take number `failAt`.
class RecordingSink : public qnworld::georef::PointSink {
public:
    bool begin(std::uint64_t maxPoints, std::string&) override {
        ++begins;
        announced = maxPoints;
        // Adds the takes counted so far, so a take that came ahead of begin leaves this above
        // zero. It also stays zero if begin is never called, which is why the test checks begins
        // as well.
        takesBeforeBegin += takes;
        return true;
    }
    bool take(const WorldPoint* p, std::size_t count, std::string& error) override {
        // The call is counted before the comparison, so failAt counts from 1 and a refused call is
        // included in takes, though its points are not stored. The default of -1 never matches.
        if (++takes == failAt) {
            error = "sink refuses";
            return false;
        }
        largestRun = std::max(largestRun, count);
        for (std::size_t i = 0; i < count; ++i) {
            // Compares with the last point stored, so a step back between two calls is caught as
            // well as one within a call. Points of the same line pass, and once false the flag
            // stays false.
            if (!points.empty() && p[i].line < points.back().line) inOrder = false;
            points.push_back(p[i]);
        }
        return true;
    }
    int begins = 0;
    int takes = 0;
    int takesBeforeBegin = 0;
    int failAt = -1;
    std::uint64_t announced = 0;
    std::size_t largestRun = 0;
    bool inOrder = true;
    std::vector<WorldPoint> points;
};

TEST_F(GeoreferenceStream, PointsComeLineByLineAsTheWholeCloudHasThem) {
    RecordingSink sink;
    GeorefSummary summary;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(
        qnworld::georef::georeferenceScan(scan_, GeorefOptions{}, sink, summary, warnings, error))
        << error;
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.takesBeforeBegin, 0);
    EXPECT_EQ(sink.announced, std::uint64_t{kLines} * kPixels);
    EXPECT_EQ(sink.takes, kLines);
    EXPECT_LE(sink.largestRun, std::size_t{kPixels});
    EXPECT_TRUE(sink.inOrder);
    EXPECT_EQ(sink.points.size(), summary.tally.points);

    std::vector<WorldPoint> whole;
    ASSERT_TRUE(
        qnworld::georef::georeferenceScan(scan_, GeorefOptions{}, whole, summary, warnings, error))
        << error;
    // Must stop the test on a mismatch, since memcmp below reads whole.size() points from both
    // buffers.
    ASSERT_EQ(whole.size(), sink.points.size());
    EXPECT_EQ(std::memcmp(whole.data(), sink.points.data(), whole.size() * sizeof(WorldPoint)), 0);
}

TEST_F(GeoreferenceStream, ASinkThatFailsStopsTheRun) {
    RecordingSink sink;
    sink.failAt = 3;
    GeorefSummary summary;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(
        qnworld::georef::georeferenceScan(scan_, GeorefOptions{}, sink, summary, warnings, error));
    EXPECT_EQ(error, "sink refuses");
    // A take after the refusal would raise the count to 4.
    EXPECT_EQ(sink.takes, 3);
}

}  // namespace
