#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <filesystem>

#include "SimulatorTestSupport.h"
#include "common/Angles.h"
#include "qnworld/level/registerLevel.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "simulator/LevelAccuracy.h"
#include "simulator/StaticSimulator.h"
#include "simulator/StaticTruth.h"

namespace qnworld::sim {
namespace {

constexpr double kDeg = qnworld::kDegToRad;

StaticOptions small() {
    StaticOptions o;
    o.lines = 240;
    o.pointsPerLine = 180;
    return o;
}

Eigen::Matrix3d rotationOf(const qnworld::registerLevel& level) {
    double m[16];
    level.levelTransform.GetTRMatrix4x4(m);
    Eigen::Matrix3d r;
    // Takes the upper left 3x3 block of a matrix stored row by row: indices 3, 7 and 11 are the
    // fourth column and 12 to 15 the last row. Eigen's comma form also fills by rows. Mixing up
    // the two orders would give the transpose, which for a rotation is its inverse.
    r << m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10];
    return r;
}

// The truth of options `o`, as simulateStatic records it.
StaticTruth truthOf(const StaticOptions& o) {
    StaticTruth t;
    t.scene = makeDefaultRoom();
    t.tiltAngle = o.tiltDeg * kDeg;
    t.tiltAzimuth = o.tiltAzimuthDeg * kDeg;
    // The tilt axis lies in the horizontal plane, so the tilt itself contains no turn about the
    // vertical.
    t.tilt = Eigen::AngleAxisd(t.tiltAngle, Eigen::Vector3d(std::cos(t.tiltAzimuth),
                                                            std::sin(t.tiltAzimuth), 0.0))
                 .toRotationMatrix();
    t.inclinometerNoise = o.tiltNoiseDeg * kDeg;
    t.axisAngle = o.axisAngleDeg * kDeg;
    t.yawOffset = o.yawOffsetDeg * kDeg;
    t.sets = o.thirdSet ? 3 : 2;
    // The fault in the options is left out on purpose: the truth describes the real instrument,
    // and a faulty header shows up as an error against it.
    return t;
}

// Levelling error (radians) that registerLevel leaves on the header the
// simulator writes for `o`.
double levellingErrorOf(const StaticOptions& o, int mode, std::uint64_t seed) {
    Random random(seed);
    QNSHeader header;
    addInclinationItems(o, random, header);
    qnworld::registerLevel level;
    const auto code = level.init(&header, false, 0.0, mode);
    // A warning still yields a usable rotation, so it counts as success. EXPECT is used because an
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(code == qnworld::registerLevel::eLevelOk ||
                code == qnworld::registerLevel::eLevelWarning)
        << code;
    return levellingError(truthOf(o), rotationOf(level));
}

TEST(StaticRoom, RaysMeetFloorCeilingWallsAndFurniture) {
    const StaticScene room = makeDefaultRoom();
    ASSERT_TRUE(room.usable());
    const double c = std::cos(room.yaw), s = std::sin(room.yaw);
    // Directions in the level frame; the room's axes are turned by its yaw.
    const Eigen::Vector3d roomX(c, s, 0.0), roomY(-s, c, 0.0), up(0.0, 0.0, 1.0);
    const Eigen::Vector3d toPillar =
        (Eigen::Vector3d(6.55, 4.25, 1.55) - room.instrument).normalized();
    // The direction is given in room axes and has to be turned by the yaw before the ray is cast.
    // Its z part can be dropped because the target is at the instrument's own height of 1.55,
    // which makes the ray horizontal.
    const Eigen::Vector3d pillarDirection = toPillar.x() * roomX + toPillar.y() * roomY;
    const struct {
        const char* name;
        Eigen::Vector3d direction;
        double range;
        RoomSurface surface;
    } cases[] = {
        {"down", -up, 1.55, RoomSurface::eFloor},
        {"up", up, 3.2 - 1.55, RoomSurface::eCeiling},
        {"east along the room", roomX, 9.0 - 3.6, RoomSurface::eWall},
        {"north across the room", roomY, 6.5 - 2.7, RoomSurface::eWall},
        {"west", -roomX, 3.6, RoomSurface::eWall},
        {"to the pillar's face", pillarDirection, (6.3 - 3.6) / toPillar.x(),
         RoomSurface::eFurniture},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RoomSurface surface = RoomSurface::eWall;
        EXPECT_NEAR(room.castRay(k.direction, surface), k.range, 1e-12);
        EXPECT_EQ(surface, k.surface);
    }
    // The instrument is 5.4 and 3.8 away from the walls at x = 9.0 and y = 6.5, farther than from
    // the opposite ones, so that corner is the farthest: hypot(5.4, 3.8) is about 6.60. The height
    // does not enter.
    EXPECT_NEAR(room.farthestFloorDistance(), std::hypot(9.0 - 3.6, 6.5 - 2.7), 1e-12);
    StaticScene outside = room;
    outside.instrument = {6.5, 4.2, 1.0};  // inside the pillar
    EXPECT_FALSE(outside.usable());
}

// Without noise the header levels the instrument's true tilt in every mode,
// whatever the axis angle and yaw offset; each fault leaves the error it
// should: a yaw offset of the wrong sign turns the levelling axis of modes 0
// and 2 by twice the offset (the angle mean, mode 1, levels from roll and
// pitch alone: the yaw only turns its result about z), tilt readings of the
// wrong sign double the tilt.
TEST(StaticScan, HeaderLevelsTheTrueTiltAndEachFaultMissesIt) {
    StaticOptions o;
    // Noise is off, so what remains is the error of the method or of the fault. With the offset of
    // 12 degrees applied the wrong way, the axis is 24 degrees off, and two tilts of equal size
    // that far apart differ by the chord 2 * tilt * sin(12 deg), about 0.42 times the tilt.
    o.tiltNoiseDeg = 0.0;
    const double tilt = o.tiltDeg * kDeg;
    const struct {
        const char* name;
        double axisAngle, yawOffset;
        bool thirdSet;
        StaticFault fault;
        double expected[3];  // by mode
    } cases[] = {
        {"defaults", 89.95, 12.0, true, StaticFault::eNone, {0.0, 0.0, 0.0}},
        {"axes 85 deg, offset -40 deg, two sets",
         85.0,
         -40.0,
         false,
         StaticFault::eNone,
         {0.0, 0.0, 0.0}},
        {"yaw offset sign",
         89.95,
         12.0,
         true,
         StaticFault::eYawOffsetSign,
         {2.0 * tilt * std::sin(12.0 * kDeg), 0.0, 2.0 * tilt * std::sin(12.0 * kDeg)}},
        {"tilt sign",
         89.95,
         12.0,
         true,
         StaticFault::eTiltSign,
         {2.0 * tilt, 2.0 * tilt, 2.0 * tilt}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        o.axisAngleDeg = k.axisAngle;
        o.yawOffsetDeg = k.yawOffset;
        o.thirdSet = k.thirdSet;
        o.fault = k.fault;
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(mode);
            const double expected = k.expected[mode];
            // The fixed part of the tolerance serves the cases that expect zero. The one percent
            // covers the faults, whose expected values are small angle formulas and not exact.
            EXPECT_NEAR(levellingErrorOf(o, mode, 1), expected, 1e-9 + 0.01 * expected);
        }
    }
}

// The bound of the levelling error holds over many noisy instruments, and
// is not so loose that it would hide a fault.
TEST(StaticScan, NoisyLevellingStaysWithinItsBound) {
    for (const bool thirdSet : {true, false}) {
        for (const double axisAngle : {89.95, 84.0}) {
            SCOPED_TRACE(std::to_string(thirdSet) + " " + std::to_string(axisAngle));
            StaticOptions o;
            o.thirdSet = thirdSet;
            o.axisAngleDeg = axisAngle;
            o.tiltNoiseDeg = 0.01;
            // The bound follows from the noise, the axis angle and the number of sets, so it is
            // computed after these are set.
            const double bound = levellingErrorBound(truthOf(o));
            double largest = 0.0;
            for (std::uint64_t seed = 1; seed <= 400; ++seed)
                largest = std::max(largest, levellingErrorOf(o, 0, seed));
            EXPECT_LE(largest, bound);
            // Checks the bound from the other side: the worst of 400 instruments has to reach a
            // quarter of it, otherwise the bound is too generous to be useful.
            EXPECT_GT(largest, bound / 4.0);
            // Set only after the seeds have run. The options are created anew for each
            // combination, so the fault does not carry over.
            o.fault = StaticFault::eYawOffsetSign;
            EXPECT_GT(levellingErrorOf(o, 0, 1), 3.0 * bound);
        }
    }
}

SimulatedFiles simulateStaticInto(const StaticOptions& o, const std::filesystem::path& folder) {
    SimulatedFiles files;
    std::string error;
    EXPECT_TRUE(simulateStatic(o, folder.string(), files, error)) << error;
    return files;
}

TEST(StaticScan, SameOptionsSameFilesAndATruthThatReadsBack) {
    const testsupport::TempDir dir;
    StaticOptions o = small();
    o.rangeNoise = 0.001;
    const SimulatedFiles a = simulateStaticInto(o, dir.folder("a")),
                         b = simulateStaticInto(o, dir.folder("b"));
    o.seed = 2;
    const SimulatedFiles c = simulateStaticInto(o, dir.folder("c"));
    EXPECT_EQ(testsupport::readFile(a.scan), testsupport::readFile(b.scan));
    EXPECT_EQ(testsupport::readFile(a.sensors), testsupport::readFile(b.sensors));
    EXPECT_EQ(testsupport::readFile(a.truth), testsupport::readFile(b.truth));
    EXPECT_NE(testsupport::readFile(a.scan), testsupport::readFile(c.scan));

    StaticTruth truth;
    std::string error;
    ASSERT_TRUE(StaticTruth::load(a.truth, truth, error)) << error;
    // By now o holds seed 2 while the truth was written with seed 1. That does no harm, because
    // truthOf does not use the seed.
    const StaticTruth expected = truthOf(o);
    EXPECT_NEAR(truth.tiltAngle, expected.tiltAngle, 1e-15);
    EXPECT_NEAR((truth.tilt - expected.tilt).norm(), 0.0, 1e-15);
    EXPECT_EQ(truth.sets, 3);
    // Compared exactly: the number has to survive being written and read without rounding.
    EXPECT_EQ(truth.rangeNoise, 0.001);
    EXPECT_EQ(truth.scene.boxes.size(), makeDefaultRoom().boxes.size());
    // A file that exists but is not a truth file must be refused, with its path in the message.
    EXPECT_FALSE(StaticTruth::load(a.scan, truth, error));
    EXPECT_NE(error.find(a.scan), std::string::npos) << error;

    // What a real two-face instrument writes, and what `level` needs.
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(a.scan, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_GE(reader->header->GetLong(1, 0), 200);
    // Item 22220 comes with the third set, which is on here; the run with two sets below must lack
    // it.
    for (int item : {22020, 22021, 22022, 22120, 22121, 22122, 22220, 22221, 22222, 22960, 22961})
        EXPECT_NE(reader->header->Find(item), nullptr) << item;
    o.thirdSet = false;
    const SimulatedFiles two = simulateStaticInto(o, dir.folder("two"));
    reader = qnworld::standin::openScan(two.scan, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->header->Find(22220), nullptr);
}

// Through the plug-in, each profile turns by its line's head angle: the
// points come out in the scanner frame, so the true tilt puts every one on
// the surface its ray met and every floor point at the floor's level.
TEST(StaticScan, PluginPutsThePointsInTheScannerFrame) {
    const testsupport::TempDir dir;
    const StaticOptions o = small();
    const SimulatedFiles files = simulateStaticInto(o, dir.folder("frame"));
    StaticTruth truth;
    std::string error;
    ASSERT_TRUE(StaticTruth::load(files.truth, truth, error)) << error;
    const std::vector<WorldPoint> points = test::georeference(files.scan);
    // georeference drops unreadable points silently, so the full count of 240 * 180 = 43200 is
    // demanded before the points are judged.
    ASSERT_EQ(points.size(), static_cast<std::size_t>(o.lines * o.pointsPerLine));
    std::size_t floor = 0;
    for (const WorldPoint& p : points) {
        // The scanner's origin is the instrument, so a rotation is enough and the length of the
        // vector is the measured range. Casting a ray in the same direction must give that range
        // again.
        const Eigen::Vector3d level = truth.tilt * Eigen::Vector3d(p.x, p.y, p.z);
        RoomSurface surface = RoomSurface::eWall;
        ASSERT_NEAR(truth.scene.castRay(level.normalized(), surface), level.norm(), 2e-6)
            << p.line << " " << p.pixel;
        if (surface != RoomSurface::eFloor) continue;
        ++floor;
        ASSERT_EQ(p.r, truth.floorColour[0]);
        ASSERT_NEAR(level.z(), truth.scene.floorLevel(), 2e-6) << p.line << " " << p.pixel;
    }
    // Guards the loop above: without floor points its colour and height checks would never run.
    // More than a fifth, here 8640 points, must have met the floor.
    EXPECT_GT(floor, points.size() / 5);
    // A counter-check: the points are still in the tilted scanner frame, so the floor assessment
    // must reject them.
    EXPECT_TRUE(assessFloor(truth, points).pass == false) << "unlevelled, the floor is tilted";
}

TEST(StaticScan, UnusableOptionsWriteNothing) {
    const testsupport::TempDir dir;
    const struct {
        const char* name;
        void (*change)(StaticOptions&);
    } cases[] = {
        {"one line", [](StaticOptions& o) { o.lines = 1; }},
        {"negative tilt", [](StaticOptions& o) { o.tiltDeg = -0.1; }},
        {"NaN tilt noise", [](StaticOptions& o) { o.tiltNoiseDeg = std::nan(""); }},
        {"axes far from square", [](StaticOptions& o) { o.axisAngleDeg = 45.0; }},
        {"infinite azimuth", [](StaticOptions& o) { o.tiltAzimuthDeg = HUGE_VAL; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        StaticOptions o = small();
        k.change(o);
        const std::string folder = dir.folder("bad").string();
        SimulatedFiles files;
        std::string error;
        EXPECT_FALSE(simulateStatic(o, folder, files, error));
        // Searching backwards from position 0 can match only at the very start, so the message has
        // to begin with this text and not merely contain it.
        EXPECT_EQ(error.rfind("bad simulation option: ", 0), 0u) << error;
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

}  // namespace
}  // namespace qnworld::sim
