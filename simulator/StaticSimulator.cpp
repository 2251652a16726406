/*
 * Builds a static scan of the default room in memory and writes it with its sensor file and truth
 * file. simulateStatic checks the options, lets scanShell fill the header and reserve the lines,
 * then fillLines casts one ray per point while headSamples writes the same head angles as a sensor
 * track. One Random passes through scanShell and then fillLines, so the order of these calls
 * decides the output for a seed. The header, the points and the truth take their tilt from
 * inclinometerOf, which keeps them in agreement; a fault alters header items but not the points or
 * samples.
 */
#include "simulator/StaticSimulator.h"

#include <Eigen/Geometry>
#include <cmath>
#include <cstdio>

#include "common/Angles.h"
#include "common/AtomicFile.h"
#include "qnworld/qns/ScanFields.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "sensorfile/SensorFileWriter.h"
#include "simulator/Inclinometer.h"
#include "simulator/OutputFolder.h"
#include "simulator/StaticTruth.h"

namespace qnworld::sim {
namespace {

using qnworld::kDegToRad;
using qnworld::kPi;
using qnworld::sensorfile::SensorFileContent;
using qnworld::sensorfile::sensorFileText;
// One profile every 10 ms, or 100 lines/s; both the stamps and the head samples derive from it, so
// they stay in step.
constexpr std::uint32_t kLineMilliseconds = 10;
constexpr std::uint32_t kFirstStamp = 1000;
constexpr int kHeaderClock[3] = {9, 40, 0};  // scanner clock at the first line
constexpr double kClockOffset = 12.5;        // s: sensor time = scan time + offset
constexpr long kDeviceNumber = 201;          // header item 1: the 0.9 degree limit
constexpr int kFirstSetItem[3] = {qnworld::headeritem::kInclinationSet0,
                                  qnworld::headeritem::kInclinationSet1,
                                  qnworld::headeritem::kInclinationSet2};
constexpr double kSetHead[3] = {0.0, kPi, 0.0};  // head angle of each set

// The floor's colour must stay unlike the others: truthJson stores it as floorColour, by which
// floor points are told apart.
QNrgb surfaceColour(RoomSurface surface) {
    switch (surface) {
        case RoomSurface::eWall:
            return {205, 200, 190};
        case RoomSurface::eFloor:
            return {120, 95, 70};
        case RoomSurface::eCeiling:
            return {235, 235, 230};
        case RoomSurface::eFurniture:
            return {90, 110, 140};
    }
    return {128, 128, 128};
}

bool writeAll(const std::string& base, const qnworld::standin::ScanData& scan,
              const std::string& xml, const std::string& truth, SimulatedFiles& files,
              std::string& error) {
    SimulatedFiles out{base + ".qns", base + ".user.qnpos", base + ".truth.json"};
    if (!qnworld::standin::writeScan(out.scan, scan, error)) return false;
    if (!qnworld::writeFileAtomically(out.sensors, xml, error)) {
        std::remove(out.scan.c_str());
        return false;
    }
    if (!qnworld::writeFileAtomically(out.truth, truth, error)) {
        std::remove(out.scan.c_str());
        std::remove(out.sensors.c_str());
        return false;
    }
    // Set only after all three writes succeed, so a failed call leaves the caller's paths
    // untouched.
    files = out;
    return true;
}

// Mixed units: tilt and noise go in as radians, while the axis angle and yaw offset stay in
// degrees.
Inclinometer inclinometerOf(const StaticOptions& o) {
    Inclinometer sensor;
    sensor.tilt = tiltAbout(o.tiltAzimuthDeg * kDegToRad, o.tiltDeg * kDegToRad);
    sensor.noise = o.tiltNoiseDeg * kDegToRad;
    sensor.axisAngleDeg = o.axisAngleDeg;
    sensor.yawOffsetDeg = o.yawOffsetDeg;
    return sensor;
}

}  // namespace

void addInclinationItems(const StaticOptions& o, Random& random, QNSHeader& header) {
    const Inclinometer sensor = inclinometerOf(o);
    header.SetLong(qnworld::headeritem::kInclinationCount, kDeviceNumber);
    // Sets 0 and 1 are read before the scan starts, set 2 after it.
    for (int s = 0; s < (o.thirdSet ? 3 : 2); ++s) {
        // The noise is drawn set by set, so a change of this order changes the readings a seed
        // gives.
        const Eigen::Vector3d angles = sensor.reading(kSetHead[s], random);
        for (int k = 0; k < 3; ++k) {
            // The header holds the negated reading in degrees.
            const bool keepSign = o.fault == StaticFault::eTiltSign && k < 2;
            // A reading of 0.01 rad is stored as -0.573; under eTiltSign the first two angles
            // become +0.573 and the third is still negated.
            header.SetDouble(kFirstSetItem[s] + k, (keepSign ? 1.0 : -1.0) * angles[k] / kDegToRad);
        }
    }
    header.SetDouble(qnworld::headeritem::kAxisAngle, o.axisAngleDeg);
    // The fault stays in the header: for 12 degrees the item holds -12 while the truth file keeps
    // the offset unflipped.
    header.SetDouble(qnworld::headeritem::kYawOffset,
                     o.fault == StaticFault::eYawOffsetSign ? -o.yawOffsetDeg : o.yawOffsetDeg);
}

const char* staticFaultName(StaticFault fault) {
    switch (fault) {
        case StaticFault::eNone:
            return "none";
        case StaticFault::eYawOffsetSign:
            return "yaw-offset";
        case StaticFault::eTiltSign:
            return "tilt-sign";
    }
    return "none";
}

bool checkStaticOptions(const StaticOptions& o, std::string& error) {
    const auto fail = [&](const std::string& text) {
        error = "bad simulation option: " + text;
        return false;
    };
    if (o.lines < 2 || o.lines > 100000) return fail("lines must be 2 .. 100000 for a static scan");
    if (o.pointsPerLine < 4 || o.pointsPerLine > 100000)
        return fail("points per line must be 4 .. 100000 for a static scan");
    // Multiplied as doubles because the two limits allow 1e10, beyond a 32-bit int; 100000 lines
    // of 500 points just pass.
    if (static_cast<double>(o.lines) * o.pointsPerLine > 5e7) return fail("more than 5e7 points");
    // The range tests are negated so that NaN, which fails every ordered comparison, is refused.
    if (!(o.tiltDeg >= 0.0 && o.tiltDeg <= 5.0)) return fail("tilt must be in [0, 5] degrees");
    if (!std::isfinite(o.tiltAzimuthDeg)) return fail("tilt azimuth must be a finite number");
    if (!(o.tiltNoiseDeg >= 0.0 && o.tiltNoiseDeg <= 0.1))
        return fail("tilt noise must be in [0, 0.1] degrees");
    if (!(o.axisAngleDeg >= 80.0 && o.axisAngleDeg <= 100.0))
        return fail("axis angle must be in [80, 100] degrees");
    if (!(std::abs(o.yawOffsetDeg) <= 180.0))
        return fail("yaw offset must be within +-180 degrees");
    if (!(o.rangeNoise >= 0.0 && o.rangeNoise <= 0.1))
        return fail("range noise must be in [0, 0.1] m for a static scan");
    return true;
}

namespace {

// Line k is one profile with the head at pi * k / lines.
double headAngle(const StaticOptions& o, long k) { return kPi * static_cast<double>(k) / o.lines; }

// The scan's description, model and header (the inclination sets read with
// `random`), with room for its lines.
qnworld::standin::ScanData scanShell(const StaticOptions& o, Random& random) {
    qnworld::standin::ScanData scan;
    scan.description.typeWord = 16u;
    scan.description.acquisitionMode = 16;
    scan.description.pixelsPerLine = o.pointsPerLine;
    scan.description.lineCount = o.lines;
    scan.description.lineRecordSize = qnworld::record::kFullSize;
    scan.modelName = qnworld::standin::kProfilerModelName;
    // Point 0 looks along the scanner's -z; with 720 points the step is 0.5 degrees, so point 180
    // looks along +y and point 360 along +z.
    scan.model.startAngle = -0.5 * kPi;
    scan.model.angleStep = 2.0 * kPi / o.pointsPerLine;
    scan.model.wayStep = 0.0;
    scan.header.SetLong(qnworld::headeritem::kScanHours, kHeaderClock[0]);
    scan.header.SetLong(qnworld::headeritem::kScanMinutes, kHeaderClock[1]);
    scan.header.SetLong(qnworld::headeritem::kScanSeconds, kHeaderClock[2]);
    addInclinationItems(o, random, scan.header);
    // allocate sizes the buffers from the description, so it must come after the counts are set.
    scan.allocate(true, true);
    return scan;
}

// Every line's time stamp and points: the profile's point j leaves the
// scanner at angle a in its y-z plane, turned by the head and the tilt; the
// range noise is drawn from `random` in point order.
void fillLines(const StaticOptions& o, const StaticScene& room, const Inclinometer& sensor,
               Random& random, qnworld::standin::ScanData& scan) {
    const int lines = o.lines, pixels = o.pointsPerLine;
    const std::int32_t size = scan.description.lineRecordSize;
    for (int k = 0; k < lines; ++k) {
        qnworld::standin::putU32(scan.recordOf(k), size, qnworld::record::kTimeStamp,
                                 kFirstStamp + kLineMilliseconds * static_cast<std::uint32_t>(k));
        // The head's turn applies first, about the instrument's own z axis, then the tilt carries
        // the result into the level frame; the other order would turn about the true vertical.
        const Eigen::Matrix3d toLevel =
            sensor.tilt * Eigen::AngleAxisd(headAngle(o, k), Eigen::Vector3d::UnitZ());
        for (int j = 0; j < pixels; ++j) {
            const double a = scan.model.startAngle + j * scan.model.angleStep;
            RoomSurface surface = RoomSurface::eWall;
            // The direction has unit length and rotations keep it so, hence the ray parameter is
            // the range in metres.
            double range =
                room.castRay(toLevel * Eigen::Vector3d(0.0, std::cos(a), std::sin(a)), surface);
            // With zero noise nothing is drawn here. Noise moves the point along its ray and
            // leaves it the colour of the surface that was hit.
            if (o.rangeNoise > 0.0) range += o.rangeNoise * random.normal();
            const std::size_t index =
                static_cast<std::size_t>(k) * static_cast<std::size_t>(pixels) +
                static_cast<std::size_t>(j);
            scan.range[index] = static_cast<float>(range);
            scan.colour[index] = surfaceColour(surface);
            // Intensity follows the red channel: the floor's 120 gives about 0.47.
            scan.intensity[index] = scan.colour[index].red / 255.0f;
        }
    }
}

// One AngleZ sample a line, at the middle of its points' times, so that
// every point of the line takes it as its nearest; one more on either
// side, so that no point lies outside the samples' span. The plug-in
// turns a profile by -AngleZ about z: AngleZ is minus the head angle.
SensorFileContent headSamples(const StaticOptions& o) {
    SensorFileContent samples;
    // Sensor times start kClockOffset ahead of scan time, so the declared start is 12.5 s earlier:
    // 09:40:00 becomes 09:39:47.5, and sensor time 12.5 falls on the first line.
    const double sensorClock =
        kHeaderClock[0] * 3600.0 + kHeaderClock[1] * 60.0 + kHeaderClock[2] - kClockOffset;
    samples.hours = static_cast<int>(std::floor(sensorClock / 3600.0));
    samples.minutes = static_cast<int>(std::floor((sensorClock - samples.hours * 3600.0) / 60.0));
    samples.seconds = sensorClock - samples.hours * 3600.0 - samples.minutes * 60.0;
    const double lineSeconds = kLineMilliseconds / 1000.0;
    // With points spaced by lineSeconds / pointsPerLine, the middle lies half of the last point's
    // delay after the stamp: 0.5 * 10 ms * 719 / 720, about 4.993 ms.
    const double middle = 0.5 * lineSeconds * (o.pointsPerLine - 1) / o.pointsPerLine;
    // With 1200 lines k runs from -1 to 1200, giving 1202 samples; the two outer ones continue the
    // head's steady 0.15 degrees a line.
    for (long k = -1; k <= o.lines; ++k) {
        samples.times.push_back(kClockOffset + static_cast<double>(k) * lineSeconds + middle);
        samples.angles.push_back(-headAngle(o, k));
        samples.positions.push_back(Eigen::Vector3d::Zero());
        samples.flags.push_back(0);
    }
    return samples;
}

// The ground truth file's content: the room, the instrument and the
// options of the run.
nlohmann::json truthJson(const StaticOptions& o, const StaticScene& room,
                         const Inclinometer& sensor) {
    StaticTruth truth;
    truth.scene = room;
    truth.tilt = sensor.tilt;
    truth.tiltAngle = o.tiltDeg * kDegToRad;
    truth.tiltAzimuth = o.tiltAzimuthDeg * kDegToRad;
    truth.inclinometerNoise = sensor.noise;
    truth.axisAngle = o.axisAngleDeg * kDegToRad;
    truth.yawOffset = o.yawOffsetDeg * kDegToRad;
    truth.sets = o.thirdSet ? 3 : 2;
    truth.rangeNoise = o.rangeNoise;
    const QNrgb floor = surfaceColour(RoomSurface::eFloor);
    truth.floorColour = {floor.red, floor.green, floor.blue};
    nlohmann::json json = truth.toJson();
    json["format"] = "qnsim-static-truth";
    json["version"] = 1;
    // The options as given, angles in degrees, for the record: StaticTruth::fromJson reads none of
    // the members added here.
    json["simulation"] = {{"lines", o.lines},
                          {"pointsPerLine", o.pointsPerLine},
                          {"tiltDeg", o.tiltDeg},
                          {"tiltAzimuthDeg", o.tiltAzimuthDeg},
                          {"tiltNoiseDeg", o.tiltNoiseDeg},
                          {"axisAngleDeg", o.axisAngleDeg},
                          {"yawOffsetDeg", o.yawOffsetDeg},
                          {"thirdSet", o.thirdSet},
                          {"rangeNoise", o.rangeNoise},
                          {"seed", o.seed},
                          {"fault", staticFaultName(o.fault)},
                          {"lineRate", 1000.0 / kLineMilliseconds},
                          {"clockOffset", kClockOffset}};
    return json;
}

}  // namespace

bool simulateStatic(const StaticOptions& o, const std::string& outDir, SimulatedFiles& files,
                    std::string& error, const std::string& name) {
    if (!checkStaticOptions(o, error)) return false;
    const StaticScene room = makeDefaultRoom();
    const Inclinometer sensor = inclinometerOf(o);
    // One generator for the inclination readings, then the range noise.
    Random random(o.seed);
    qnworld::standin::ScanData scan = scanShell(o, random);
    // Must follow scanShell, which draws the inclination noise first and allocates the arrays
    // filled here.
    fillLines(o, room, sensor, random, scan);
    const SensorFileContent samples = headSamples(o);
    const nlohmann::json truth = truthJson(o, room, sensor);
    std::string base;
    if (!outputBase(outDir, name, base, error)) return false;
    return writeAll(base, scan, sensorFileText(samples), truth.dump(1) + "\n", files, error);
}

}  // namespace qnworld::sim
