/*
 * Carries a scanner along the fixed road path and produces what such a run would record, with the
 * truth beside it. makeRoadScan leads: it fixes the line times, pulse counts and path, lets
 * castLines fill the scan and the truth of its points, then lets addSamples fill the sensor
 * samples and the true poses. Faults change only what is written into the scan or the sensor data,
 * while the truth is built from the unchanged path and mounting. checkRoadOptions belongs before
 * such a run, because makeRoadScan checks nothing itself; loadPreviewTruth reads the trajectory
 * and settings back from a truth file.
 */
#include "simulator/RoadRun.h"

#include <Eigen/Geometry>
#include <cmath>

#include "common/Angles.h"
#include "common/LittleEndian.h"
#include "simulator/Random.h"
#include "simulator/RoadPath.h"
#include "simulator/ScanParts.h"
#include "simulator/TruthFile.h"

namespace qnworld::sim::road {

namespace {

using qnworld::kDegToRad;
using qnworld::sensorfile::SensorFileContent;

const Eigen::Vector3d kOrigin(2500.0, 1500.0, 121.8);
constexpr double kHeading = 25.0 * kDegToRad;
constexpr double kMaxSpeed = 30.0;
constexpr double kMinRate = 10.0, kMaxRate = 200.0;

// Arclength of the platform at scan time t: the road run starts at the
// scenario's start.
double arclength(const SimulationOptions& o, double t) { return o.speed * t; }

RoadPath pathFor(const SimulationOptions& o, double duration) {
    return RoadPath(kOrigin, kHeading, arclength(o, -parts::kSampleMargin) - 1.0,
                    arclength(o, duration + parts::kSampleMargin) + 1.0);
}

Eigen::Matrix3d rotationOf(const RoadPose& pose) {
    return platformRotation(pose.heading, pose.pitch, pose.roll);
}

// Range along the direction at angle alpha in the scanner's y-z plane.
double sectionRange(double alpha, SurfaceKind& kind) {
    // The floor is hit where 5 * down > 3, so for rays whose downward part exceeds 0.6. Straight
    // down gives 3 / 1 = 3 m, and at the edge 3 / 0.6 = 5 m, which meets the wall's radius without
    // a step.
    const double down = -std::sin(alpha);
    if (down * kSectionRadius > kFloorDepth) {
        kind = SurfaceKind::eFloor;
        return kFloorDepth / down;
    }
    kind = SurfaceKind::eWall;
    return kSectionRadius;
}

// The scan's lines and the truth of each of their points: the point the
// ray from the scanner, at the platform's pose at the point's own time,
// ends on.
void castLines(const SimulationOptions& o, const std::vector<double>& lineTime,
               const parts::PpsCounts& pps, const RoadPath& path, qnworld::standin::ScanData& scan,
               std::string& pointTruth) {
    // The true mounting is used here, not the registration in the scan, so the lever-arm fault
    // leaves the points' truth as it was.
    double registration[16];
    mountingMatrix(mounting(), registration);
    Eigen::Matrix3d mountRotation;
    Eigen::Vector3d lever;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) mountRotation(r, c) = registration[r * 4 + c];
        lever(r) = registration[r * 4 + 3];
    }
    // Noise is drawn point by point in scan order, and not at all when rangeNoise is zero, so the
    // order of the two loops is part of what a seed reproduces.
    Random random(o.seed);
    const int pixels = o.pointsPerLine;
    // Three doubles of 8 bytes make 24 bytes per point; the casts come before the products so that
    // large scans do not overflow int.
    pointTruth.resize(static_cast<std::size_t>(o.lines) * static_cast<std::size_t>(pixels) * 24);
    auto* out = reinterpret_cast<std::uint8_t*>(pointTruth.data());
    for (int k = 0; k < o.lines; ++k) {
        parts::writeRecord(o, lineTime, pps, k, scan);
        const std::size_t kk = static_cast<std::size_t>(k);
        // The platform moves while a line is swept, so the line's duration is shared out among its
        // points and each gets a pose at its own time.
        const double step = (lineTime[kk + 1] - lineTime[kk]) / pixels;
        for (int j = 0; j < pixels; ++j) {
            const double t = lineTime[kk] + j * step;
            const double alpha = scan.model.startAngle + j * scan.model.angleStep;
            SurfaceKind kind = SurfaceKind::eWall;
            double range = sectionRange(alpha, kind);
            if (o.rangeNoise > 0.0) range += o.rangeNoise * random.normal();
            // The truth is computed from the range after its rounding to float, so it agrees with
            // the value the scan stores, noise included.
            const auto rangeRead = static_cast<float>(range);
            const Eigen::Vector3d scanner(0.0, rangeRead * std::cos(alpha),
                                          rangeRead * std::sin(alpha));
            const RoadPose pose = path.pose(arclength(o, t));
            // Scanner to platform first (rotation, then lever arm), then platform to world; the
            // lever arm therefore turns with the platform's roll, pitch and heading.
            const Eigen::Vector3d world =
                rotationOf(pose) * (mountRotation * scanner + lever) + pose.position;
            const std::size_t index =
                kk * static_cast<std::size_t>(pixels) + static_cast<std::size_t>(j);
            scan.range[index] = rangeRead;
            scan.colour[index] = parts::surfaceColour(kind);
            scan.intensity[index] = scan.colour[index].red / 255.0f;
            for (int axis = 0; axis < 3; ++axis, out += 8) qnworld::le::storeF64(out, world(axis));
        }
    }
}

// Samples every 1 / sampleRate s with the margin, each moved by up to
// +-timingJitter (uniform, whole microseconds); with the sample-gap fault
// those in the gap are left out.
void addSamples(const SimulationOptions& o, const RoadPath& path, double duration,
                SensorFileContent& sensors, nlohmann::json& poses) {
    // Both ends of the interval get a sample, hence the added one: 10 s at 100 Hz with 1 s of
    // margin on either side gives 1201 samples, from -1 s to 11 s.
    const long count =
        static_cast<long>(std::floor((duration + 2.0 * parts::kSampleMargin) * o.sampleRate)) + 1;
    // At 10 m/s the gap begins at 170 / 10 = 17 s and ends before 17.5 s.
    const double gapStart = kGapArclength / o.speed;
    // The error goes into the sensor's time only; the pose and the truth keep the time t.
    const double timeError = o.fault == Fault::eSensorClockOffset ? 0.1 : 0.0;
    // A generator separate from the one in castLines, so that switching jitter on does not change
    // the range noise.
    Random jitter(o.seed ^ 0x5a17ULL);
    for (long i = 0; i < count; ++i) {
        double t = -parts::kSampleMargin + static_cast<double>(i) / o.sampleRate;
        // With jitter of at most a quarter of the interval, neighbouring samples stay at least
        // about half an interval apart and so in order: at 200 Hz the shift is at most 1.25 ms out
        // of 5 ms.
        if (o.timingJitter > 0.0)
            t = std::round((t + o.timingJitter * (2.0 * jitter.uniform() - 1.0)) * 1e6) / 1e6;
        // The sample is dropped after its jitter has been drawn, so the samples behind the gap get
        // the same times as in a run without the fault. The truth's poses have the gap too.
        if (o.fault == Fault::eSampleGap && t >= gapStart && t < gapStart + kGapSeconds) continue;
        const RoadPose pose = path.pose(arclength(o, t));
        poses.push_back({t, pose.position.x(), pose.position.y(), pose.position.z(), pose.heading,
                         pose.pitch, pose.roll});
        const double sensorTime = o.clockOffset + t + timeError;
        sensors.times.push_back(sensorTime);
        // The sensor file counts its angle clockwise and the path counts its heading
        // counter-clockwise, so the negated value is the right one and the fault is the plain
        // heading.
        sensors.angles.push_back(o.fault == Fault::eHeadingSignFlipped ? pose.heading
                                                                       : -pose.heading);
        sensors.pitches.push_back(o.fault == Fault::ePitchSignFlipped ? -pose.pitch : pose.pitch);
        sensors.rolls.push_back(o.fault == Fault::eRollSignFlipped ? -pose.roll : pose.roll);
        sensors.positions.push_back(pose.position);
        // The window is in sensor time, so the head of the sensor data must be set before this
        // loop; both of its ends count as inside.
        sensors.flags.push_back(
            sensorTime >= sensors.windowStart && sensorTime <= sensors.windowStop ? 1 : 0);
    }
}

// The registration is passed as a reference to an array of 16, since std::begin and std::end need
// the size that a plain pointer would lose. Each pose row follows the order of "fields", on which
// loadPreviewTruth relies when it reads by position.
nlohmann::json truthJson(const SimulationOptions& o, const SensorFileContent& sensors,
                         nlohmann::json poses, const double (&registration)[16]) {
    const MountingTruth m = mounting();
    return {
        {"format", "qnsim-road-truth"},
        {"version", 1},
        {"road",
         {{"origin", {kOrigin.x(), kOrigin.y(), kOrigin.z()}},
          {"heading", kHeading},
          {"spiralStart", RoadPath::kSpiralStart},
          {"spiralLength", RoadPath::kSpiralLength},
          {"curveLength", RoadPath::kCurveLength},
          {"curveRadius", RoadPath::kCurveRadius},
          {"bankDeg", RoadPath::kBankDeg},
          {"sagStart", RoadPath::kSagStart},
          {"crestStart", RoadPath::kCrestStart},
          {"verticalRadius", RoadPath::kVerticalRadius},
          {"grade", RoadPath::kGrade},
          {"section", {{"radius", kSectionRadius}, {"floorDepth", kFloorDepth}}}}},
        {"mounting",
         {{"lever", {m.lever.x(), m.lever.y(), m.lever.z()}},
          {"roll", m.roll},
          {"pitch", m.pitch},
          {"yaw", m.yaw},
          {"registration", std::vector<double>(std::begin(registration), std::end(registration))}}},
        {"trajectory",
         {{"fields", {"time", "x", "y", "z", "heading", "pitch", "roll"}},
          {"poses", std::move(poses)}}},
        {"settings",
         {{"speed", o.speed},
          {"sampleRate", o.sampleRate},
          {"lineRate", o.lineRate},
          {"rangeNoise", o.rangeNoise},
          {"timingJitter", o.timingJitter},
          {"flagWindow", {sensors.windowStart, sensors.windowStop}}}},
        {"simulation",
         {{"lines", o.lines},
          {"pointsPerLine", o.pointsPerLine},
          {"speed", o.speed},
          {"lineRate", o.lineRate},
          {"sampleRate", o.sampleRate},
          {"sync", syncName(o.sync)},
          {"clockOffset", o.clockOffset},
          {"rangeNoise", o.rangeNoise},
          {"timingJitter", o.timingJitter},
          {"seed", o.seed},
          {"fault", faultName(o.fault)},
          {"acquisitionMode", o.acquisitionMode},
          {"firstStamp", o.firstStamp}}}};
}

}  // namespace

// The single source of the true mounting: the y of -0.3 puts the scanner to the right of the
// platform's origin, as y points left.
MountingTruth mounting() {
    return {Eigen::Vector3d(0.4, -0.3, 1.2), 0.5 * kDegToRad, -0.3 * kDegToRad, 0.8 * kDegToRad};
}

// platformRotation takes a counter-clockwise heading while the mounting's yaw is clockwise, hence
// the minus; the pitch is negated inside platformRotation already. The lever arm lands in entries
// 3, 7 and 11, and the last row becomes 0 0 0 1.
void mountingMatrix(const MountingTruth& m, double values16[16]) {
    const Eigen::Matrix3d r = platformRotation(-m.yaw, m.pitch, m.roll);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) values16[row * 4 + c] = r(row, c);
        values16[row * 4 + 3] = m.lever(row);
        values16[12 + row] = 0.0;
    }
    values16[15] = 1.0;
}

// The result is whether why is still empty, so the caller must pass it in empty. A later check
// overwrites the text of an earlier one, so the last failure is the one reported.
bool checkRoadOptions(const SimulationOptions& o, std::string& why) {
    if (!o.road) {
        const bool roadFault = o.fault == Fault::eRollSignFlipped ||
                               o.fault == Fault::ePitchSignFlipped || o.fault == Fault::eLeverArm ||
                               o.fault == Fault::eSampleGap;
        if (roadFault) why = "the fault " + std::string(faultName(o.fault)) + " needs the road run";
        if (o.timingJitter != 0.0) why = "timing jitter needs the road run";
        return why.empty();
    }
    if (o.speed > kMaxSpeed) why = "the road run's speed must be at most 30 m/s";
    // Written as a negated range so that a NaN fails too.
    if (!(o.sampleRate >= kMinRate && o.sampleRate <= kMaxRate))
        why = "the road run's sample rate must be 10 .. 200 Hz";
    if (!(o.timingJitter >= 0.0 && o.timingJitter <= 0.25 / o.sampleRate))
        why = "timing jitter must be 0 .. a quarter of the sample interval";
    if (o.encoder) why = "the road run has no encoder";
    return why.empty();
}

RoadScan makeRoadScan(const SimulationOptions& o) {
    RoadScan run;
    const std::vector<double> lineTime = parts::lineTimes(o);
    const double duration = lineTime.back();
    const parts::PpsCounts pps = parts::ppsCounts(o, lineTime);
    const RoadPath path = pathFor(o, duration);

    run.scan = parts::scanShell(o);
    // The scan's registration is the mounting; with the lever-arm fault the
    // lever arm's y goes the wrong way.
    MountingTruth written = mounting();
    // The lever arm's y is written as +0.3 instead of -0.3, while castLines and the truth keep
    // -0.3.
    if (o.fault == Fault::eLeverArm) written.lever.y() = -written.lever.y();
    mountingMatrix(written, run.scan.registration);
    castLines(o, lineTime, pps, path, run.scan, run.pointTruth);

    // The flag window opens at the line of the first pulse, or at the first line when the run has
    // none and firstEdge is -1.
    const double windowStart =
        o.clockOffset + lineTime[static_cast<std::size_t>(std::max(pps.firstEdge, 0))];
    run.sensors = parts::sensorFileHead(o, windowStart);
    run.sensors.interpolateLinear = true;
    nlohmann::json poses = nlohmann::json::array();
    addSamples(o, path, duration, run.sensors, poses);
    // Copied only after the samples are in, so both versions share the same times, headings,
    // positions and flags.
    run.headingOnly = run.sensors;
    run.headingOnly.rolls.clear();
    run.headingOnly.pitches.clear();
    run.headingOnly.interpolateLinear = false;
    double registration[16];
    // Built afresh from the true mounting, because the scan's registration may carry the lever-arm
    // fault.
    mountingMatrix(mounting(), registration);
    run.truth = truthJson(o, run.sensors, std::move(poses), registration);
    return run;
}

// Takes the first five values of each pose and leaves out pitch and roll. A missing key or a wrong
// type throws inside the try block and becomes the error text; truth is assigned last, so it keeps
// its old value on failure.
bool loadPreviewTruth(const std::string& path, GroundTruth& truth, std::string& error) {
    nlohmann::json json;
    if (!readTruthJson(path, json, error)) return false;
    try {
        std::vector<TrajectoryPose> trajectory;
        for (const nlohmann::json& p : json.at("trajectory").at("poses"))
            trajectory.push_back({p.at(0).get<double>(), p.at(1).get<double>(),
                                  p.at(2).get<double>(), p.at(3).get<double>(),
                                  p.at(4).get<double>()});
        const nlohmann::json& s = json.at("settings");
        TruthSettings settings;
        settings.speed = s.at("speed").get<double>();
        settings.sampleRate = s.at("sampleRate").get<double>();
        settings.lineRate = s.at("lineRate").get<double>();
        settings.rangeNoise = s.at("rangeNoise").get<double>();
        settings.flagStart = s.at("flagWindow").at(0).get<double>();
        settings.flagStop = s.at("flagWindow").at(1).get<double>();
        truth = GroundTruth(Scene{}, std::move(trajectory), settings);
        return true;
    } catch (const nlohmann::json::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

}  // namespace qnworld::sim::road
