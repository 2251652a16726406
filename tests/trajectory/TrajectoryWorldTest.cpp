// End to end: trajectories given as text, written by `qnworld trajectory`,
// read by the plug-in on a simulated scan, against the simulator's own
// sensor position file and against each other.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TransverseMercator.h"
#include "cli/AppHarness.h"
#include "cloud/CloudReaders.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "simulator/PointTruth.h"
#include "simulator/PoseBound.h"
#include "simulator/Simulator.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = 0.017453292519943295;

struct Point {
    double x, y, z;
    std::uint8_t r, g, b;
};

std::vector<Point> georeference(const std::string& scan) {
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(scan, error);
    if (!reader || !DynamicInstall(reader.get(), false)) {
        ADD_FAILURE() << scan << ": " << error;
        return {};
    }
    std::vector<Point> points;
    for (std::int32_t line = reader->SkipTo(0, false); line >= 0; line = reader->advanceLines(1))
        for (std::int32_t pixel = 0; pixel < reader->Pixel(); ++pixel) {
            Point p{};
            QNrgb rgb;
            if (!reader->GetXYZ(pixel, p.x, p.y, p.z) || !reader->GetRGB(pixel, rgb)) continue;
            p.r = rgb.red, p.g = rgb.green, p.b = rgb.blue;
            points.push_back(p);
        }
    return points;
}

// Largest coordinate difference of two clouds of the same points; fails
// the test when they differ in size or, with `sameColours`, in a colour.
double largestDifference(const std::vector<Point>& a, const std::vector<Point>& b,
                         bool sameColours = true) {
    EXPECT_EQ(a.size(), b.size());
    double largest = 0.0;
    std::size_t recoloured = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max({largest, std::abs(a[i].x - b[i].x), std::abs(a[i].y - b[i].y),
                            std::abs(a[i].z - b[i].z)});
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) ++recoloured;
    }
    if (sameColours) {
        EXPECT_EQ(recoloured, 0u);
    }
    return largest;
}

bool red(const Point& p) { return p.g == 0 && p.b == 0; }

// A simulated scan with its truth: sensor time = scan time + clock offset.
struct SimulatedRun {
    TempDir dir;
    qnworld::sim::SimulatedFiles files;
    nlohmann::json truth;
    std::string sensorsBeside() const { return files.sensors; }

    explicit SimulatedRun(qnworld::SyncKind sync) {
        qnworld::sim::SimulationOptions o;
        o.lines = 300;
        o.pointsPerLine = 60;
        o.sync = sync;
        std::string error;
        EXPECT_TRUE(qnworld::sim::simulate(o, dir.path().string(), files, error)) << error;
        truth = nlohmann::json::parse(readFile(files.truth));
    }
    double clockOffset() const { return truth["simulation"]["clockOffset"]; }
    const nlohmann::json& poses() const { return truth["trajectory"]["poses"]; }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
};

// `value` in fixed notation with `decimals`, or (`decimals` < 0) with
// enough significant digits to read back exactly.
std::string number(int decimals, double value) {
    char text[64];
    if (decimals < 0) {
        std::snprintf(text, sizeof text, "%.17g", value);
    } else {
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
}

// Sample times as the simulator writes them (six decimals), so that both
// files put every point on the same sample.
std::string sensorTime(const SimulatedRun& run, const nlohmann::json& pose) {
    return number(6, pose[0].get<double>() + run.clockOffset());
}

void runTrajectory(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"trajectory"};
    all.insert(all.end(), args.begin(), args.end());
    const auto result = clitest::runTool(all);
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

// `qnworld georef --crs` of the scan into `name`.
void georefWithCrs(const SimulatedRun& run, const std::string& name, const std::string& crs) {
    const auto result = clitest::runTool(
        {"georef", run.files.scan, "-o", run.path(name), "--crs", crs, "--no-progress"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

// The truth's heading is counter-clockwise from x; the file's an azimuth.
double azimuthDegrees(const nlohmann::json& pose) { return 90.0 - pose[4].get<double>() / kDegree; }

TEST(TrajectoryWorld, WrittenFileGivesThePlugInTheSamplesOfTheText) {
    SimulatedRun run(qnworld::SyncKind::eClock);
    const std::vector<Point> reference = georeference(run.files.scan);
    std::string csv = "time,x,y,z,heading,flag\n";
    for (std::size_t i = 0; i < run.poses().size(); ++i) {
        const auto& p = run.poses()[i];
        csv += sensorTime(run, p) + "," + number(-1, p[1]) + "," + number(-1, p[2]) + "," +
               number(-1, p[3]) + "," + number(-1, azimuthDegrees(p)) + "," +
               (i % 7 == 0 ? "1" : "0") + "\n";
    }
    testsupport::writeFile(run.path("traj.csv"), csv);
    // The simulator's sensor clock is the scanner's 10:15:30 less the offset.
    // The nearest rule, as the simulator's own file has it, puts every
    // point on the same sample as that file.
    runTrajectory({run.path("traj.csv"), "-o", run.sensorsBeside(), "--clock", "10:15:17.5",
                   "--flag", "flag", "--poses", "nearest"});

    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(run.files.scan, error);
    ASSERT_TRUE(reader) << error;
    DynamicWorld* world = DynamicInstall(reader.get(), false);
    ASSERT_TRUE(world && world->tracks.size() == 1);
    const SensorExternBase& track = *world->tracks[0];
    ASSERT_EQ(track.sampleCount, static_cast<std::int32_t>(run.poses().size()));
    EXPECT_EQ(world->trackSyncOffset, run.clockOffset());
    for (std::int32_t i = 0; i < track.sampleCount; ++i) {
        const auto& p = run.poses()[static_cast<std::size_t>(i)];
        const auto& s = *static_cast<const SensorDataMatrix*>(track.samples[i]);
        EXPECT_EQ(s.time, std::stod(sensorTime(run, p))) << i;
        EXPECT_EQ(s.posX, static_cast<float>(p[1].get<double>())) << i;
        EXPECT_EQ(s.flagState, i % 7 == 0 ? 1 : 0) << i;
        // The sample turns the scanner's x axis onto the heading and moves
        // the origin onto the position.
        double x = 1.0, y = 0.0, z = 0.0;
        s.transform.World(x, y, z);
        const double heading = p[4];
        EXPECT_NEAR(x, p[1].get<double>() + std::cos(heading), 1e-9) << i;
        EXPECT_NEAR(y, p[2].get<double>() + std::sin(heading), 1e-9) << i;
        EXPECT_NEAR(z, p[3].get<double>(), 1e-9) << i;
    }
    reader.reset();
    // The simulator's own file also marks a window red; without a PPS
    // element no point turns red, whatever the flags.
    const std::vector<Point> points = georeference(run.files.scan);
    EXPECT_LT(largestDifference(points, reference, false), 1e-6);
    EXPECT_GT(std::count_if(reference.begin(), reference.end(), red), 1000);
    EXPECT_EQ(std::count_if(points.begin(), points.end(), red), 0);
}

TEST(TrajectoryWorld, PpsWindowRebasesTheTimeLikeTheSimulatorsOwnFile) {
    SimulatedRun run(qnworld::SyncKind::ePps);
    const std::vector<Point> reference = georeference(run.files.scan);
    std::string csv = "time,x,y,z,heading\n";
    for (const auto& p : run.poses())
        csv += sensorTime(run, p) + "," + number(-1, p[1]) + "," + number(-1, p[2]) + "," +
               number(-1, p[3]) + "," + number(-1, azimuthDegrees(p)) + "\n";
    testsupport::writeFile(run.path("traj.csv"), csv);
    const auto& window = run.truth["settings"]["flagWindow"];
    runTrajectory({run.path("traj.csv"), "-o", run.sensorsBeside(), "--pps", number(6, window[0]),
                   number(6, window[1]), "--pps-show", "--poses", "nearest"});
    const std::vector<Point> points = georeference(run.files.scan);
    EXPECT_LT(largestDifference(points, reference), 1e-6);
    EXPECT_GT(std::count_if(points.begin(), points.end(), red), 1000);
}

// PROJ for the test's own conversion: UTM zone 32N to latitude, longitude.
class Utm32 {
public:
    Utm32() : context_(proj_context_create()) {
        inverse_ = normalised(proj_create_crs_to_crs(context_, "EPSG:25832", "EPSG:4979", nullptr));
    }
    ~Utm32() {
        proj_destroy(inverse_);
        proj_context_destroy(context_);
    }
    Utm32(const Utm32&) = delete;
    Utm32& operator=(const Utm32&) = delete;

    // Longitude, latitude in degrees.
    PJ_XY geographic(double easting, double northing) const {
        return proj_trans(inverse_, PJ_FWD, proj_coord(easting, northing, 0, HUGE_VAL)).xy;
    }

private:
    PJ* normalised(PJ* p) {
        PJ* n = proj_normalize_for_visualization(context_, p);
        proj_destroy(p);
        return n;
    }
    PJ_CONTEXT* context_;
    PJ* inverse_ = nullptr;
};

TEST(TrajectoryWorld, GeographicAndProjectedTrajectoriesGiveTheSameWorldPoints) {
    SimulatedRun run(qnworld::SyncKind::eClock);
    Utm32 utm;
    // The scene moved 140 km east of the zone's central meridian, where
    // grid and true north are 1.5 degrees apart.
    const double shiftE = 640000.0 - 2500.0, shiftN = 5540000.0 - 1500.0;
    std::string projected = "time,x,y,z,heading\n";
    std::string geographic = "Time;Lat;Lon;Height;Heading\n";
    double largestConvergence = 0.0;
    for (const auto& p : run.poses()) {
        const double e = p[1].get<double>() + shiftE, n = p[2].get<double>() + shiftN;
        const double gridAzimuth = azimuthDegrees(p);
        const PJ_XY lonLat = utm.geographic(e, n);
        const double convergence = tmtest::convergence(lonLat.y, lonLat.x, 9.0) / kDegree;
        largestConvergence = std::max(largestConvergence, convergence);
        projected += sensorTime(run, p) + "," + number(-1, e) + "," + number(-1, n) + "," +
                     number(-1, p[3]) + "," + number(-1, gridAzimuth) + "\n";
        geographic += sensorTime(run, p) + ";" + number(15, lonLat.y) + ";" + number(15, lonLat.x) +
                      ";" + number(-1, p[3]) + ";" + number(-1, gridAzimuth + convergence) + "\n";
    }
    ASSERT_GT(largestConvergence, 1.4);
    testsupport::writeFile(run.path("projected.csv"), projected);
    testsupport::writeFile(run.path("geographic.csv"), geographic);

    runTrajectory({run.path("projected.csv"), "-o", run.sensorsBeside(), "--clock", "10:15:17.5"});
    const std::vector<Point> fromProjected = georeference(run.files.scan);
    for (const char* name : {"projected.ply", "projected.las"})
        georefWithCrs(run, name, "EPSG:25832");
    const std::vector<std::string> geographicArgs = {run.path("geographic.csv"),
                                                     "-o",
                                                     run.sensorsBeside(),
                                                     "--clock",
                                                     "10:15:17.5",
                                                     "--delimiter",
                                                     ";",
                                                     "--from",
                                                     "EPSG:4979",
                                                     "--to",
                                                     "EPSG:25832"};
    runTrajectory(geographicArgs);
    const std::vector<Point> fromGeographic = georeference(run.files.scan);
    ASSERT_FALSE(fromProjected.empty());
    EXPECT_GT(fromProjected.front().x, 600000.0);
    EXPECT_LT(largestDifference(fromGeographic, fromProjected), 0.001);

    // The clouds georef writes with the CRS: the same points to the
    // millimetre (LAS: each also within its half-millimetre steps), each
    // file naming the projected CRS.
    for (const char* name : {"geographic.ply", "geographic.las"})
        georefWithCrs(run, name, "ETRS89 / UTM zone 32N");
    cloudtest::PlyFile projectedPly, geographicPly;
    cloudtest::LasFile projectedLas, geographicLas;
    std::string error;
    ASSERT_TRUE(cloudtest::readPly(run.path("projected.ply"), projectedPly, error)) << error;
    ASSERT_TRUE(cloudtest::readPly(run.path("geographic.ply"), geographicPly, error)) << error;
    ASSERT_TRUE(cloudtest::readLas(run.path("projected.las"), projectedLas, error)) << error;
    ASSERT_TRUE(cloudtest::readLas(run.path("geographic.las"), geographicLas, error)) << error;
    ASSERT_EQ(projectedPly.points.size(), fromProjected.size());
    ASSERT_EQ(geographicPly.points.size(), projectedPly.points.size());
    ASSERT_EQ(geographicLas.points.size(), projectedLas.points.size());
    ASSERT_EQ(projectedLas.points.size(), projectedPly.points.size());
    double plyGap = 0.0, lasGap = 0.0;
    for (std::size_t i = 0; i < projectedPly.points.size(); ++i) {
        const auto& a = projectedPly.points[i];
        const auto& b = geographicPly.points[i];
        plyGap = std::max({plyGap, std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
        const auto& c = projectedLas.points[i];
        const auto& d = geographicLas.points[i];
        lasGap = std::max({lasGap, std::abs(c.x - d.x), std::abs(c.y - d.y), std::abs(c.z - d.z)});
    }
    EXPECT_LT(plyGap, 0.001);
    EXPECT_LT(lasGap, 0.002);
    for (const cloudtest::LasFile* las : {&projectedLas, &geographicLas}) {
        ASSERT_EQ(las->records.size(), 3u);  // the CRS, the extra bytes, the time base
        EXPECT_EQ(las->records[0].payload.rfind("PROJCS[\"ETRS89 / UTM zone 32N\"", 0), 0u);
    }
    EXPECT_NE(
        readFile(run.path("geographic.ply")).find("comment crs PROJCS[\"ETRS89 / UTM zone 32N\""),
        std::string::npos);

    // Taken as grid headings, the true ones turn every profile by the
    // convergence: some 8 cm at the tunnel wall, 3 m out.
    std::vector<std::string> uncorrected = geographicArgs;
    uncorrected.insert(uncorrected.end(), {"--north", "grid"});
    runTrajectory(uncorrected);
    const double turned = largestDifference(georeference(run.files.scan), fromProjected);
    EXPECT_GT(turned, 0.05);
    EXPECT_LT(turned, 3.0 * 1.6 * kPi / 180.0);
}

// The road run's true poses as an inertial system's table (azimuth, roll
// right side down, pitch nose up, degrees), imported with the defaults,
// give every point of the scan its true place within the bound of the
// interpolated pose; the columns' senses turned by the options give the
// same; without the columns the points are off by the roll and pitch.
TEST(TrajectoryWorld, RollAndPitchColumnsGiveTheRoadRunsPoses) {
    qnworld::sim::SimulationOptions o;
    o.road = true;
    o.speed = 20.0;
    o.lines = 1500;
    o.pointsPerLine = 30;
    TempDir dir;
    qnworld::sim::SimulatedFiles files;
    std::string error;
    ASSERT_TRUE(qnworld::sim::simulate(o, dir.path().string(), files, error)) << error;
    const nlohmann::json truth = nlohmann::json::parse(readFile(files.truth));
    qnworld::sim::PointTruth points;
    ASSERT_TRUE(points.load(files.pointTruth, o.lines, o.pointsPerLine, error)) << error;
    const double bound = qnworld::sim::interpolatedPoseBound(o).bound;

    const struct {
        const char* name;
        const char* header;
        double rollSign, pitchSign;
        std::vector<std::string> options;
        bool full;
    } cases[] = {
        {"named columns, inertial senses", "time,x,y,z,heading,roll,pitch", 1, 1, {}, true},
        {"chosen columns, opposite senses",
         "time,x,y,z,heading,bank,tilt",
         -1,
         -1,
         {"--roll", "bank", "--pitch", "tilt", "--roll-positive", "left-down", "--pitch-positive",
          "nose-down"},
         true},
        {"no attitude columns", "time,x,y,z,heading,a,b", 1, 1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string csv = std::string(c.header) + "\n";
        for (const auto& p : truth["trajectory"]["poses"]) {
            csv += number(6, p[0].get<double>() + 12.5);
            for (int axis = 1; axis <= 3; ++axis) csv += "," + number(-1, p[axis]);
            csv += "," + number(-1, azimuthDegrees(p)) + "," +
                   number(-1, c.rollSign * p[6].get<double>() / kDegree) + "," +
                   number(-1, c.pitchSign * p[5].get<double>() / kDegree) + "\n";
        }
        testsupport::writeFile(dir.path() / "road.csv", csv);
        std::vector<std::string> args{(dir.path() / "road.csv").string(), "-o", files.sensors,
                                      "--clock", "10:15:17.5"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        runTrajectory(args);
        EXPECT_NE(readFile(files.sensors).find("<interpolation>linear</interpolation>"),
                  std::string::npos);

        std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(files.scan, error);
        ASSERT_TRUE(reader && DynamicInstall(reader.get(), false)) << error;
        qnworld::sim::ErrorTally tally;
        for (std::int32_t line = reader->SkipTo(0, false); line >= 0;
             line = reader->advanceLines(1))
            for (std::int32_t pixel = 0; pixel < reader->Pixel(); ++pixel) {
                qnworld::WorldPoint p{};
                p.line = line;
                p.pixel = pixel;
                ASSERT_TRUE(reader->GetXYZ(pixel, p.x, p.y, p.z));
                tally.add(points.error(p));
            }
        EXPECT_EQ(tally.points, static_cast<std::size_t>(o.lines * o.pointsPerLine));
        if (c.full)
            EXPECT_LE(tally.max, bound);
        else
            EXPECT_GT(tally.max, 0.1);
    }
}

}  // namespace
