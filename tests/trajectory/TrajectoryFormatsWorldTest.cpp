// End to end: one simulated trajectory written by hand in each format the
// import reads (from the formats' own descriptions, not through our
// writer), imported and georeferenced, against the same trajectory as
// delimited text.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "TransverseMercator.h"
#include "cli/AppHarness.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "simulator/Simulator.h"
#include "support/TestSupport.h"
#include "trajectory/TimeBase.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;

constexpr double kDegree = 0.017453292519943295;

struct Point {
    double x, y, z;
};

// Poses interpolated between samples, so that times carried through
// another time base, equal but for the last bits, give the same points.
std::vector<Point> georeference(const std::string& scan) {
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(scan, error);
    DynamicWorld* world = reader ? DynamicInstall(reader.get(), false) : nullptr;
    if (!world || !qnworld::setPoseInterpolation(*world, qnworld::PoseInterpolation::eLinear)) {
        ADD_FAILURE() << scan << ": " << error;
        return {};
    }
    std::vector<Point> points;
    for (std::int32_t line = reader->SkipTo(0, false); line >= 0; line = reader->advanceLines(1))
        for (std::int32_t pixel = 0; pixel < reader->Pixel(); ++pixel) {
            Point p{};
            if (reader->GetXYZ(pixel, p.x, p.y, p.z)) points.push_back(p);
        }
    return points;
}

double largestDifference(const std::vector<Point>& a, const std::vector<Point>& b) {
    EXPECT_EQ(a.size(), b.size());
    double largest = a.size() == b.size() ? 0.0 : HUGE_VAL;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max({largest, std::abs(a[i].x - b[i].x), std::abs(a[i].y - b[i].y),
                            std::abs(a[i].z - b[i].z)});
    return largest;
}

std::string number(int decimals, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// UTM zone 32N to latitude and longitude, through PROJ.
class Utm32 {
public:
    Utm32() : context_(proj_context_create()) {
        PJ* p = proj_create_crs_to_crs(context_, "EPSG:25832", "EPSG:4979", nullptr);
        inverse_ = proj_normalize_for_visualization(context_, p);
        proj_destroy(p);
    }
    ~Utm32() {
        proj_destroy(inverse_);
        proj_context_destroy(context_);
    }
    Utm32(const Utm32&) = delete;
    Utm32& operator=(const Utm32&) = delete;
    PJ_XY geographic(double easting, double northing) const {
        return proj_trans(inverse_, PJ_FWD, proj_coord(easting, northing, 0, HUGE_VAL)).xy;
    }

private:
    PJ_CONTEXT* context_;
    PJ* inverse_ = nullptr;
};

// One pose of the simulated run: sensor time (seconds from the file's
// clock), grid position, grid azimuth, and where it lies on the globe.
struct Pose {
    double time, easting, northing, height, gridAzimuth;
    double latitude, longitude, trueAzimuth;  // degrees
};

// The scanner's clock at the sensor time 0 of every file below.
constexpr double kClock = 10 * 3600 + 15 * 60 + 17.5;
const char* const kClockText = "10:15:17.5";
const qnworld::trajectory::CivilDate kDay{2024, 3, 12};  // a Tuesday
constexpr int kLeapSeconds = 18;

struct SimulatedTrack {
    TempDir dir;
    qnworld::sim::SimulatedFiles files;
    std::vector<Pose> poses;

    SimulatedTrack() {
        qnworld::sim::SimulationOptions o;
        o.lines = 300;
        o.pointsPerLine = 60;
        o.sync = qnworld::SyncKind::eClock;
        std::string error;
        EXPECT_TRUE(qnworld::sim::simulate(o, dir.path().string(), files, error)) << error;
        const nlohmann::json truth = nlohmann::json::parse(readFile(files.truth));
        const double offset = truth["simulation"]["clockOffset"];
        Utm32 utm;
        // 140 km east of the zone's central meridian: grid and true north
        // 1.5 degrees apart.
        for (const auto& p : truth["trajectory"]["poses"]) {
            Pose pose{};
            pose.time = std::stod(number(6, p[0].get<double>() + offset));
            pose.easting = p[1].get<double>() + 640000.0 - 2500.0;
            pose.northing = p[2].get<double>() + 5540000.0 - 1500.0;
            pose.height = p[3].get<double>();
            pose.gridAzimuth = 90.0 - p[4].get<double>() / kDegree;
            const PJ_XY lonLat = utm.geographic(pose.easting, pose.northing);
            pose.latitude = lonLat.y;
            pose.longitude = lonLat.x;
            pose.trueAzimuth = pose.gridAzimuth +
                               tmtest::convergence(pose.latitude, pose.longitude, 9.0) / kDegree;
            poses.push_back(pose);
        }
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    // Imports `input` with `args` beside the scan and georeferences it.
    std::vector<Point> world(const std::string& input, std::vector<std::string> args,
                             std::string* summary = nullptr) const {
        std::vector<std::string> all = {"trajectory", input, "-o", files.sensors};
        all.insert(all.end(), args.begin(), args.end());
        const auto result = clitest::runTool(all);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (summary) *summary = result.err;
        return georeference(files.scan);
    }
};

// Little-endian bytes of a double, put together by hand.
void appendDouble(std::string& bytes, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::string nmeaSentence(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// ddmm.mmmmmmmmmm and its hemisphere.
std::string nmeaAngle(double degrees, bool latitude) {
    const double magnitude = std::abs(degrees);
    const double whole = std::floor(magnitude);
    char text[64];
    std::snprintf(text, sizeof text, latitude ? "%02.0f%013.10f,%c" : "%03.0f%013.10f,%c", whole,
                  (magnitude - whole) * 60.0,
                  latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E'));
    return text;
}

std::string nmeaTime(double secondsOfDay) {
    const int h = static_cast<int>(secondsOfDay / 3600);
    const int m = static_cast<int>(secondsOfDay / 60) % 60;
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%09.6f", h, m, secondsOfDay - h * 3600.0 - m * 60.0);
    return text;
}

TEST(TrajectoryFormatsWorld, EveryFormatGivesTheCloudOfTheSameTrajectoryAsText) {
    SimulatedTrack run;
    std::string projected = "time,x,y,z,heading\n";
    for (const Pose& p : run.poses)
        projected += number(6, p.time) + "," + number(6, p.easting) + "," + number(6, p.northing) +
                     "," + number(6, p.height) + "," + number(10, p.gridAzimuth) + "\n";
    testsupport::writeFile(run.path("track.csv"), projected);
    const std::vector<Point> reference = run.world(run.path("track.csv"), {"--clock", kClockText});
    ASSERT_GT(reference.size(), 10000u);
    EXPECT_GT(reference.front().x, 600000.0);

    // The inertial binary trajectory: GPS seconds of the week, 18 s ahead
    // of the UTC clock of the scanner; a wander angle to take off the
    // platform heading.
    const double weekStart =
        static_cast<double>((qnworld::trajectory::daysFromCivil(kDay) - 3657) % 7) * 86400.0;
    std::string records;
    for (std::size_t i = 0; i < run.poses.size(); ++i) {
        const Pose& p = run.poses[i];
        const double wander = 0.3 + 0.001 * static_cast<double>(i);
        const double fields[17] = {weekStart + kClock + p.time + kLeapSeconds,
                                   p.latitude * kDegree,
                                   p.longitude * kDegree,
                                   p.height,
                                   1.0,
                                   2.0,
                                   0.0,
                                   0.0,
                                   0.0,
                                   p.trueAzimuth * kDegree + wander,
                                   wander,
                                   0.1,
                                   0.2,
                                   9.8,
                                   0.01,
                                   0.02,
                                   0.03};
        for (const double f : fields) appendDouble(records, f);
    }
    testsupport::writeFile(run.path("track.out"), records);
    std::string summary;
    const std::vector<Point> inertial = run.world(run.path("track.out"),
                                                  {"--clock", kClockText, "--date", "2024-03-12",
                                                   "--from", "EPSG:4979", "--to", "EPSG:25832"},
                                                  &summary);
    EXPECT_LT(largestDifference(inertial, reference), 0.001);
    EXPECT_NE(summary.find("time GPS seconds of week of week 2305 (from 2024-03-10) -> UTC less 18 "
                           "leap seconds"),
              std::string::npos)
        << summary;

    // The same without the leap seconds: 18 s later on the track.
    const std::vector<Point> unleaped = run.world(
        run.path("track.out"), {"--clock", kClockText, "--date", "2024-03-12", "--leap-seconds",
                                "0", "--from", "EPSG:4979", "--to", "EPSG:25832"});
    EXPECT_GT(largestDifference(unleaped, reference), 1.0);

    // An NMEA log: GGA (altitude and geoid separation), RMC for the date,
    // HDT after each epoch; a line with a broken checksum and one of a
    // type not read between them, neither taken.
    std::string log;
    for (std::size_t i = 0; i < run.poses.size(); ++i) {
        const Pose& p = run.poses[i];
        const std::string time = nmeaTime(kClock + p.time);
        const std::string position =
            nmeaAngle(p.latitude, true) + "," + nmeaAngle(p.longitude, false);
        log += nmeaSentence("GPGGA," + time + "," + position + ",4,12,0.8," +
                            number(6, p.height - 47.25) + ",M,47.25,M,1.0,0001");
        log += nmeaSentence("GPRMC," + time + ",A," + position + ",10.0,45.0,120324,,,D");
        log += nmeaSentence("GPHDT," + number(9, p.trueAzimuth) + ",T");
        if (i == 5) {
            std::string broken = nmeaSentence("GPHDT,123.0,T");
            broken[broken.size() - 3] = broken[broken.size() - 3] == '0' ? '1' : '0';
            log += broken + nmeaSentence("GPGSV,1,1,01,05,40,083,46");
        }
    }
    testsupport::writeFile(run.path("track.nmea"), log);
    const std::vector<Point> nmea =
        run.world(run.path("track.nmea"),
                  {"--clock", kClockText, "--from", "EPSG:4979", "--to", "EPSG:25832"}, &summary);
    EXPECT_LT(largestDifference(nmea, reference), 0.001);
    EXPECT_NE(summary.find("1 lines without a valid checksum"), std::string::npos) << summary;
    EXPECT_NE(summary.find("1 sentences not read (GSV)"), std::string::npos) << summary;

    // A pose list in the grid: the quaternion of a turn about z alone.
    std::string poses = "# time tx ty tz qx qy qz qw\n";
    for (const Pose& p : run.poses) {
        const double angleZ = (p.gridAzimuth - 90.0) * kDegree;
        poses += number(6, p.time) + " " + number(6, p.easting) + " " + number(6, p.northing) +
                 " " + number(6, p.height) + " 0 0 " + number(12, std::sin(-angleZ / 2)) + " " +
                 number(12, std::cos(-angleZ / 2)) + "\n";
    }
    testsupport::writeFile(run.path("track.poses"), poses);
    EXPECT_LT(
        largestDifference(run.world(run.path("track.poses"), {"--clock", kClockText}), reference),
        0.001);
}

// A trajectory of two days serves the scan on the day its clock meets the
// samples: the file written for it holds that day's share, its times on
// the scanner's clock of that day, and gives the scan its cloud.
TEST(TrajectoryFormatsWorld, AScanTakesItsShareOfALongerTrajectory) {
    SimulatedTrack run;
    std::string projected = "time,x,y,z,heading\n";
    for (const Pose& p : run.poses)
        projected += number(6, p.time) + "," + number(6, p.easting) + "," + number(6, p.northing) +
                     "," + number(6, p.height) + "," + number(10, p.gridAzimuth) + "\n";
    testsupport::writeFile(run.path("track.csv"), projected);
    const std::vector<Point> reference = run.world(run.path("track.csv"), {"--clock", kClockText});

    // The first day an hour before the scan's clock, five metres off; the
    // second day at the scan's time.
    const double tuesday =
        static_cast<double>((qnworld::trajectory::daysFromCivil(kDay) - 3657) % 7) * 86400.0;
    std::string records;
    for (const double dayStart : {tuesday - 3600.0, tuesday + 86400.0})
        for (const Pose& p : run.poses) {
            const double fields[17] = {dayStart + kClock + p.time + kLeapSeconds,
                                       p.latitude * kDegree,
                                       p.longitude * kDegree,
                                       p.height + (dayStart < tuesday ? 5.0 : 0.0),
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       p.trueAzimuth * kDegree,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0};
            for (const double f : fields) appendDouble(records, f);
        }
    testsupport::writeFile(run.path("days.out"), records);
    std::filesystem::remove(run.files.sensors);
    const std::vector<std::string> common = {
        "trajectory", run.path("days.out"), "-o",         run.dir.path().string(),
        "--clock",    kClockText,           "--gps-week", "2305",
        "--from",     "EPSG:4979",          "--to",       "EPSG:25832"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--scan", run.files.scan, "--margin", "2"});
    const auto result = clitest::runTool(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "sensors " + run.files.sensors + "\n");
    EXPECT_LT(largestDifference(georeference(run.files.scan), reference), 0.001);
    // The second day's samples and the one before them: none of the first
    // day's hour but its last.
    const std::string written = readFile(run.files.sensors);
    std::size_t samples = 0;
    for (std::size_t at = written.find("<data_x "); at != std::string::npos;
         at = written.find("<data_x ", at + 1))
        ++samples;
    EXPECT_EQ(samples, run.poses.size() + 1);

    // A scan that no day of the samples reaches: refused, with the sums.
    std::string late = records.substr(records.size() - 136 * run.poses.size());
    testsupport::writeFile(run.path("late.out"), late);
    std::filesystem::remove(run.files.sensors);
    args = common;
    args[1] = run.path("late.out");
    args.insert(args.end(), {"--scan", run.files.scan, "--clock-scale", "gps", "--margin", "0"});
    const auto refused = clitest::runTool(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("the scan cannot meet the trajectory: its clock 10:15:30.000 less "
                               "the sync clock 10:15:17.500 puts it at sensor time 12.500"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(run.files.sensors));
}

}  // namespace
