// End to end through the installed plug-in: the pose interpolated between
// samples against an independent reference (Eigen's slerp of the attitude,
// linear positions), the gap rule, the run's rule over the file's, and the
// nearest path left exactly as it was for files that ask for nothing more.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "SensorScan.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "sensorfile/SensorFileWriter.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"

namespace {

using namespace sensortest;
using qnworld::PoseInterpolation;
using qnworld::sensorfile::SensorFileContent;

// Radians in one degree.
constexpr double kDeg = M_PI / 180.0;
// Line starts run from 0 to 3.9 s and the eight points of a line lie 0.0125 s apart, so the last
// point falls at 3.9875 s. The sample times used in the tests reach beyond that, which gives each
// point a sample on both sides.
constexpr std::int32_t kLines = 40;
constexpr std::int32_t kPixels = 8;

// Lines 0.1 s apart, so that the point times fall between samples and,
// for samples on a 0.25 s grid, now and then on one.
qnworld::standin::ScanData scanOfManyLines() {
    // The stamps are in milliseconds, so 100 a line gives the 0.1 s step.
    std::vector<std::uint32_t> stamps;
    for (std::int32_t i = 0; i < kLines; ++i) stamps.push_back(static_cast<std::uint32_t>(i * 100));
    return timedScan(stamps, kPixels).build();
}

// A scan with its sensor position file beside it and the plug-in installed. The file has to be
// written before DynamicInstall runs, since the world looks for it then. Members are destroyed in
// reverse order, so the reader goes before the directory that holds the files; the world pointer
// is not deleted here.
struct InstalledScan {
    explicit InstalledScan(const std::string& xml) {
        writeFile(dir.path() / "scan.user.qnpos", xml);
        reader = openReader(scanOfManyLines(), dir.file("scan.qns"));
        world = DynamicInstall(reader.get(), false);
    }
    TempDir dir;
    std::unique_ptr<QNSLinebyline> reader;
    DynamicWorld* world = nullptr;
};

// The coordinates must stay the first three members and lie next to each other: the tests compare
// points by memcmp over the first 24 bytes, which leaves out the time and the index.
struct WorldPoint {
    double x, y, z;
    double sensorTime;
    std::int32_t sampleIndex;
};

// Reads the whole scan line by line, so point i belongs to line i / 8 and pixel i % 8, and the
// tests recover the pixel that way. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value.
std::vector<WorldPoint> worldPoints(InstalledScan& s) {
    std::vector<WorldPoint> points;
    qnworld::PointClock clock(*s.world, *s.reader);
    for (std::int32_t line = 0; line < kLines; ++line) {
        EXPECT_EQ(s.reader->SkipTo(line, false), line);
        for (std::int32_t pixel = 0; pixel < kPixels; ++pixel) {
            WorldPoint p{};
            EXPECT_TRUE(s.reader->GetXYZ(pixel, p.x, p.y, p.z));
            // Must come directly after GetXYZ, because the clock reports on the point the reader
            // computed last.
            const qnworld::PointTiming t = clock.lastPoint(*s.reader);
            p.sensorTime = t.sensorTime;
            p.sampleIndex = t.sampleIndex;
            points.push_back(p);
        }
    }
    return points;
}

// The scanner's point of `pixel` (range 2 m, angle step 0.25 rad).
Eigen::Vector3d modelPoint(std::int32_t pixel) {
    // Pixel 4 gives an angle of 1 rad and the point (0, 1.081, 1.683). The fixed range of 2 m is
    // what the rigidity check in the first test relies on.
    const double a = 0.25 * pixel;
    return {0.0, 2.0 * std::cos(a), 2.0 * std::sin(a)};
}

// The documented convention, built from Eigen's own rotations.
Eigen::Quaterniond attitudeOf(double heading, double pitch, double roll) {
    // The rightmost rotation acts first: roll about X, then pitch about Y, then heading about Z.
    // Heading and pitch enter negated, so a heading of 90 degrees takes the X axis to minus Y.
    return Eigen::AngleAxisd(-heading, Eigen::Vector3d::UnitZ()) *
           Eigen::AngleAxisd(-pitch, Eigen::Vector3d::UnitY()) *
           Eigen::AngleAxisd(roll, Eigen::Vector3d::UnitX());
}

// Calls `at` once for each time, in order. It must append one value to each list it fills, because
// sample i is later read as entry i of all of them; pitches and rolls may stay empty.
SensorFileContent track(const std::vector<double>& times,
                        std::function<void(double, SensorFileContent&)> at) {
    SensorFileContent c;
    c.pps = false;
    // Point times are later compared with these times by ==, so the numbers must survive being
    // written as text and read back.
    c.timeDecimals = c.angleDecimals = c.positionDecimals = SensorFileContent::kShortest;
    c.times = times;
    for (double t : times) at(t, c);
    return c;
}

// An empty list means the track has no roll, which the reference treats as an angle of zero.
double roll(const SensorFileContent& c, std::size_t i) {
    return c.rolls.empty() ? 0.0 : c.rolls[i];
}
double pitch(const SensorFileContent& c, std::size_t i) {
    return c.pitches.empty() ? 0.0 : c.pitches[i];
}

// The interpolated world point at `time` by the reference.
Eigen::Vector3d reference(const SensorFileContent& c, double time, const Eigen::Vector3d& p) {
    // Finds the interval that holds the time, stopping at the last one so that k + 1 stays a valid
    // index. With samples 0.25 s apart, a time of 0.3 gives k = 1 and u = 0.05 / 0.25 = 0.2. It
    // needs at least two samples; a time outside the track extends the first or last interval.
    std::size_t k = 0;
    while (k + 2 < c.times.size() && c.times[k + 1] <= time) ++k;
    const double u = (time - c.times[k]) / (c.times[k + 1] - c.times[k]);
    const Eigen::Quaterniond qa = attitudeOf(c.angles[k], pitch(c, k), roll(c, k));
    const Eigen::Quaterniond qb = attitudeOf(c.angles[k + 1], pitch(c, k + 1), roll(c, k + 1));
    const Eigen::Vector3d position = c.positions[k] + u * (c.positions[k + 1] - c.positions[k]);
    // Eigen's slerp takes the shorter arc between the two attitudes, which is what carries the
    // heading through 180 degrees and not back through zero.
    return qa.slerp(u, qb) * p + position;
}

std::vector<double> grid(double step, int count) {
    std::vector<double> times;
    // Multiplying, and not adding up steps, keeps rounding from building up; multiples of 0.25 are
    // exact in binary.
    for (int i = 0; i < count; ++i) times.push_back(i * step);
    return times;
}

TEST(PoseInterpolation, FollowsTheSlerpOfTheNeighbouringSamplesAndTheirPositions) {
    // The y position grows with the square of the time, so the straight line between two samples
    // differs from the curve itself, and the test can tell interpolation from the true path.
    const auto turning = [](double t, SensorFileContent& c) {
        c.angles.push_back(0.4 * t);
        c.positions.push_back({10.0 * t, 2.0 * t * t, 0.3 * t});
    };
    const auto throughHalfTurn = [](double t, SensorFileContent& c) {
        // 170 degrees to 190 (written as -170): the short way through 180.
        const double heading = (170.0 + 5.0 * t) * kDeg;
        // At t = 2.25 the heading is 181.25 degrees and is written as -178.75. Its neighbour at t
        // = 2 is 180, so the numbers jump by almost 360 while the direction turns by 1.25.
        c.angles.push_back(heading > M_PI ? heading - 2.0 * M_PI : heading);
        c.positions.push_back({t, -t, 0.0});
    };
    const auto fullAttitude = [](double t, SensorFileContent& c) {
        c.angles.push_back(-0.3 + 0.25 * t);
        c.pitches.push_back(0.06 * std::sin(t));
        c.rolls.push_back(0.07 * std::cos(2.0 * t));
        c.positions.push_back({20.0 * t, 5.0 * std::sin(t), 0.2 * t});
    };
    const struct {
        const char* name;
        SensorFileContent file;
    } cases[] = {
        {"heading only", track(grid(0.25, 18), turning)},
        {"heading through 180 degrees", track(grid(0.25, 18), throughHalfTurn)},
        {"heading, pitch and roll", track(grid(0.25, 18), fullAttitude)},
    };
    for (const auto& c : cases) {
        // The same track is installed three times: the file asks for linear, the run asks for it,
        // and neither does. The first two must agree, and the third gives the nearest points to
        // compare with.
        SensorFileContent linear = c.file;
        linear.interpolateLinear = true;
        InstalledScan byFile(qnworld::sensorfile::sensorFileText(linear));
        InstalledScan byRun(qnworld::sensorfile::sensorFileText(c.file));
        InstalledScan nearest(qnworld::sensorfile::sensorFileText(c.file));
        ASSERT_NE(byFile.world, nullptr) << c.name;
        ASSERT_TRUE(qnworld::setPoseInterpolation(*byRun.world, PoseInterpolation::eLinear))
            << c.name;
        EXPECT_EQ(qnworld::summariseMotion(*byFile.world).mode, PoseInterpolation::eLinear);
        EXPECT_EQ(qnworld::summariseMotion(*nearest.world).mode, PoseInterpolation::eNearest);
        const auto fromFile = worldPoints(byFile);
        const auto fromRun = worldPoints(byRun);
        const auto fromNearest = worldPoints(nearest);
        int onSamples = 0;
        for (std::size_t i = 0; i < fromFile.size(); ++i) {
            const WorldPoint& p = fromFile[i];
            const std::int32_t pixel = static_cast<std::int32_t>(i) % kPixels;
            // The reference is taken at the time the plug-in reports for the point, so this checks
            // the pose and not the time base.
            const Eigen::Vector3d expected = reference(c.file, p.sensorTime, modelPoint(pixel));
            EXPECT_NEAR(p.x, expected.x(), 1e-9) << c.name << " point " << i;
            EXPECT_NEAR(p.y, expected.y(), 1e-9) << c.name << " point " << i;
            EXPECT_NEAR(p.z, expected.z(), 1e-9) << c.name << " point " << i;
            EXPECT_EQ(std::memcmp(&p, &fromRun[i], 3 * sizeof(double)), 0) << c.name << " " << i;
            // A rigid motion: the distance to the platform stays the range.
            const std::size_t k = static_cast<std::size_t>(p.sampleIndex);
            // In seconds, and negative when the point lies before sample k; hence the division by
            // 0.25 and the two branches below. With k = 1 and a time of 0.2, u is -0.05 and the
            // platform lies a fifth of an interval before sample 1. The min keeps k + 1 in range
            // at the last sample.
            const double u = p.sensorTime - c.file.times[k];
            const Eigen::Vector3d platform =
                c.file.positions[k] +
                (u >= 0.0 ? u / 0.25 *
                                (c.file.positions[std::min(k + 1, c.file.times.size() - 1)] -
                                 c.file.positions[k])
                          : u / 0.25 * (c.file.positions[k] - c.file.positions[k - 1]));
            // Blending two rotation matrices entry by entry would shorten the vector; only a true
            // rotation keeps its length at 2 m.
            EXPECT_NEAR((Eigen::Vector3d(p.x, p.y, p.z) - platform).norm(), 2.0, 1e-12)
                << c.name << " point " << i;
            // On a sample the interpolation has nothing to blend, so both rules must give the same
            // point but for rounding.
            if (p.sensorTime == c.file.times[k]) {
                ++onSamples;
                EXPECT_NEAR(p.x, fromNearest[i].x, 1e-12) << c.name << " point " << i;
                EXPECT_NEAR(p.y, fromNearest[i].y, 1e-12) << c.name << " point " << i;
                EXPECT_NEAR(p.z, fromNearest[i].z, 1e-12) << c.name << " point " << i;
            }
        }
        // Makes sure the comparison above ran at all; the times meet the sample grid every 20
        // points.
        EXPECT_GT(onSamples, 0) << c.name;
    }
}

TEST(PoseInterpolation, AGapBeyondTheBoundTakesTheNearestSampleAndIsCounted) {
    // 0.25 s apart but for one interval of 1.5 s, from 1.0 to 2.5.
    std::vector<double> times = grid(0.25, 5);
    // Adds 2.5 to 4.0, which makes 12 samples and 11 intervals: ten of 0.25 s and one of 1.5 s.
    // The median therefore stays 0.25 and the default bound is 0.75.
    for (double t : grid(0.25, 7)) times.push_back(2.5 + t);
    const SensorFileContent file = track(times, [](double t, SensorFileContent& c) {
        c.angles.push_back(0.2 * t);
        c.positions.push_back({3.0 * t, 0.0, 0.0});
    });
    const struct {
        const char* name;
        // In seconds; 0 selects the default. The bound is inclusive, as the last case shows: a gap
        // of 1.5 s under a bound of 1.5 is still interpolated.
        double bound;
        bool gapInterpolated;
    } cases[] = {
        {"the default bound, 3 times the median interval", 0.0, false},
        {"a bound shorter than the gap", 1.0, false},
        {"a bound as long as the gap", 1.5, true},
    };
    for (const auto& c : cases) {
        InstalledScan linear(qnworld::sensorfile::sensorFileText(file));
        InstalledScan nearest(qnworld::sensorfile::sensorFileText(file));
        ASSERT_TRUE(
            qnworld::setPoseInterpolation(*linear.world, PoseInterpolation::eLinear, c.bound));
        const auto points = worldPoints(linear);
        const auto nearestPoints = worldPoints(nearest);
        std::int64_t inGap = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The ends are left out because a point exactly on a sample is the same under both
            // rules. This leaves 119 points: 15 lines of 8, less the one at 1.0.
            const bool insideGap = points[i].sensorTime > 1.0 && points[i].sensorTime < 2.5;
            if (insideGap) ++inGap;
            const bool same = std::memcmp(&points[i], &nearestPoints[i], 3 * sizeof(double)) == 0;
            if (insideGap) {
                EXPECT_EQ(same, !c.gapInterpolated) << c.name << " point " << i;
            }
        }
        ASSERT_GT(inGap, 0);
        // Taken after the points were read, because the count covers the points computed so far.
        const qnworld::MotionSummary summary = qnworld::summariseMotion(*linear.world);
        EXPECT_EQ(summary.pointsInGap, c.gapInterpolated ? 0 : inGap) << c.name;
        EXPECT_DOUBLE_EQ(summary.medianInterval, 0.25) << c.name;
        EXPECT_DOUBLE_EQ(summary.gapBound, c.bound > 0.0 ? c.bound : 0.75) << c.name;
    }
}

// The rule each world ends up with, from the file and the run.
TEST(PoseInterpolation, TheRunsRuleWinsAndTimesThatFallBackKeepTheNearestRule) {
    const auto line = [](double t, SensorFileContent& c) {
        c.angles.push_back(0.1 * t);
        c.positions.push_back({t, 0.0, 0.0});
    };
    // The third time, 0.25, lies before the second, 0.5, so the times do not rise and no interval
    // can be interpolated reliably.
    SensorFileContent fallsBack = track({0.0, 0.5, 0.25, 1.0, 1.5}, line);
    fallsBack.interpolateLinear = true;
    SensorFileContent asksLinear = track(grid(0.25, 18), line);
    asksLinear.interpolateLinear = true;
    const SensorFileContent asksNothing = track(grid(0.25, 18), line);
    const struct {
        const char* name;
        // A reference, so the contents above must outlive the table.
        const SensorFileContent& file;
        PoseInterpolation run;
        PoseInterpolation mode;
        bool fallsBack;
    } cases[] = {
        {"the file asks, the run leaves it", asksLinear, PoseInterpolation::eAsFile,
         PoseInterpolation::eLinear, false},
        {"the file asks, the run says nearest", asksLinear, PoseInterpolation::eNearest,
         PoseInterpolation::eNearest, false},
        {"the file is silent, the run asks", asksNothing, PoseInterpolation::eLinear,
         PoseInterpolation::eLinear, false},
        {"times fall back", fallsBack, PoseInterpolation::eAsFile, PoseInterpolation::eNearest,
         true},
    };
    for (const auto& c : cases) {
        InstalledScan s(qnworld::sensorfile::sensorFileText(c.file));
        // The call reports failure for falling times even when the run leaves the choice to the
        // file.
        EXPECT_EQ(qnworld::setPoseInterpolation(*s.world, c.run), !c.fallsBack) << c.name;
        const qnworld::MotionSummary summary = qnworld::summariseMotion(*s.world);
        EXPECT_EQ(summary.mode, c.mode) << c.name;
        // What the file asks for is reported unchanged, whether the run overrules it or the times
        // rule it out.
        EXPECT_EQ(summary.fileMode, c.file.interpolateLinear ? PoseInterpolation::eLinear
                                                             : PoseInterpolation::eNearest)
            << c.name;
        EXPECT_EQ(summary.interpolationFallsBack, c.fallsBack) << c.name;
        EXPECT_TRUE(summary.heading && !summary.roll && !summary.pitch) << c.name;
    }
}

// Random files without the new elements, irregular times: every point is the
// nearest sample's transform applied after the registration, bit for bit,
// and naming the nearest rule, in the file or by the run, changes no bit.
TEST(PoseInterpolation, FilesWithoutTheNewElementsKeepTheNearestPointsBitForBit) {
    // The fixed seed repeats the same tracks on each run, so a failure can be reproduced.
    std::mt19937 random(20240517);
    std::uniform_real_distribution<double> step(0.01, 0.4), angle(-M_PI, M_PI), offset(-50, 50);
    for (int round = 0; round < 6; ++round) {
        // Starts before the first point and ends after the last. Steps are at least 0.01, so the
        // times always rise.
        std::vector<double> times{-0.2};
        while (times.back() < 4.5) times.push_back(times.back() + step(random));
        const SensorFileContent file = track(times, [&](double, SensorFileContent& c) {
            c.angles.push_back(angle(random));
            c.positions.push_back({offset(random), offset(random), offset(random)});
        });
        std::string named = qnworld::sensorfile::sensorFileText(file);
        // The 10 is the length of the tag with its line break. If the writer's text lacked it,
        // replace would throw and the test would fail.
        named.replace(named.find("<sensors>\n"), 10,
                      "<sensors>\n    <interpolation>nearest</interpolation>\n");
        InstalledScan plain(qnworld::sensorfile::sensorFileText(file));
        InstalledScan byRun(qnworld::sensorfile::sensorFileText(file));
        InstalledScan byFile(named);
        ASSERT_TRUE(qnworld::setPoseInterpolation(*byRun.world, PoseInterpolation::eNearest));
        const auto points = worldPoints(plain);
        const auto runPoints = worldPoints(byRun);
        const auto filePoints = worldPoints(byFile);
        const SensorExternBase& combined = *plain.world->tracks.back();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Eigen::Vector3d m = modelPoint(static_cast<std::int32_t>(i) % kPixels);
            // Copies, because World changes its arguments in place. The registration has to come
            // before the sample's transform, since the two do not commute.
            double x = m.x(), y = m.y(), z = m.z();
            plain.reader->registration.World(x, y, z);
            static_cast<const SensorDataMatrix*>(combined.samples[points[i].sampleIndex])
                ->transform.World(x, y, z);
            const double expected[3] = {x, y, z};
            EXPECT_EQ(std::memcmp(&points[i], expected, sizeof expected), 0) << round << " " << i;
            EXPECT_EQ(std::memcmp(&points[i], &runPoints[i], sizeof expected), 0);
            EXPECT_EQ(std::memcmp(&points[i], &filePoints[i], sizeof expected), 0);
        }
    }
}

}  // namespace
