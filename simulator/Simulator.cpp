/*
 * Turns a set of run options into a laser scan, its sensor position file and a ground truth file.
 * Options are range-checked, then replaced by their effective form, and a road run is handed over
 * whole to the road code. Otherwise line times and PPS counts come first, and the scene, scan
 * points, sensor samples and truth are derived from them. Everything shares the scan time t:
 * arclength() maps it to a place in the tunnel, and adding the clock offset gives the sensor time
 * base. Output is staged and committed as one set at the very end.
 */
#include "simulator/Simulator.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/Angles.h"
#include "common/AtomicFile.h"
#include "qnworld/qns/ScanFields.h"
#include "qnworld/qnstandin/ScanData.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "sensorfile/SensorFileWriter.h"
#include "simulator/GroundTruth.h"
#include "simulator/OutputFolder.h"
#include "simulator/Random.h"
#include "simulator/RoadRun.h"
#include "simulator/ScanParts.h"
#include "simulator/Scene.h"

namespace qnworld::sim {

using qnworld::SyncKind;
using qnworld::sensorfile::SensorFileContent;
using qnworld::sensorfile::sensorFileText;

namespace {

using parts::effectiveOptions;
using parts::kEncoderDivisor;
using parts::kEncoderFactor;
using parts::kSampleMargin;
using parts::kStartS;
using parts::lineMilliseconds;
using parts::lineTimes;
using parts::PpsCounts;
using parts::ppsCounts;
using parts::scanShell;
using parts::sensorFileHead;
using parts::stageFile;
using parts::surfaceColour;
using parts::writeRecord;

// The middle mode exists only with a prefix: 115 and 215 pass, while a bare 15 is refused.
bool validMode(int mode) {
    return mode == 14 || mode == 16 || (mode >= 114 && mode <= 116) || (mode >= 214 && mode <= 216);
}

// Stops at the first option out of range and leaves `error` untouched when all pass.
// checkSimulationOptions runs this first because its own sums rely on these ranges.
bool checkOptions(const SimulationOptions& o, std::string& error) {
    const auto fail = [&](const std::string& text) {
        error = "bad simulation option: " + text;
        return false;
    };
    // Two lines are the least that work: the length of the last line is taken from the one before
    // it, so line o.lines - 2 must exist.
    if (o.lines < 2 || o.lines > 10000000) return fail("lines must be 2 .. 10000000");
    if (o.pointsPerLine < 1 || o.pointsPerLine > 100000)
        return fail("points per line must be 1 .. 100000");
    // The product is formed in double because the two limits above still allow 1e7 * 1e5 = 1e12,
    // which a 32-bit int cannot hold.
    if (static_cast<double>(o.lines) * o.pointsPerLine > 2e8) return fail("more than 2e8 points");
    // The range is written as a negated "inside" test so that NaN, which fails every comparison,
    // is refused too. The tests below follow the same pattern.
    if (!(o.speed > 0.0 && o.speed <= 100.0)) return fail("speed must be in (0, 100] m/s");
    if (!(o.lineRate > 0.0 && o.lineRate <= 1000.0))
        return fail("line rate must be in (0, 1000] Hz");
    if (!(o.sampleRate > 0.0 && o.sampleRate <= 10000.0))
        return fail("sample rate must be in (0, 10000] Hz");
    // NaN would slip through the magnitude test, since NaN > 36000 is false, hence the separate
    // isfinite.
    if (!std::isfinite(o.clockOffset) || std::abs(o.clockOffset) > 36000.0)
        return fail("clock offset must be within +-36000 s");
    if (!(o.rangeNoise >= 0.0 && o.rangeNoise <= 1.0))
        return fail("range noise must be in [0, 1] m");
    if (!validMode(o.acquisitionMode))
        return fail("acquisition mode must be 14, 16, 114-116 or 214-216");
    if (o.sync != SyncKind::eClock && o.sync != SyncKind::ePps)
        return fail("sync must be clock or pps");
    std::string why;
    // Runs on the options as requested, whether or not this is a road run.
    if (!road::checkRoadOptions(o, why)) return fail(why);
    return true;
}

// Where the scanner is along the tunnel at scan time t.
double arclength(const SimulationOptions& o, double t) { return kStartS + o.speed * t; }

// Line k's points, cast into the scene as the platform moves on during the
// sweep; the range noise is drawn from `random` in point order.
void castLine(const SimulationOptions& o, const std::vector<double>& lineTime, const Scene& scene,
              int k, Random& random, qnworld::standin::ScanData& scan) {
    const int pixels = o.pointsPerLine;
    const std::size_t kk = static_cast<std::size_t>(k);
    // A line's points share its duration evenly, so `lineTime` needs one entry more than there are
    // lines. A line from 0.010 s to 0.020 s with 1000 points has them 10 microseconds apart; the
    // last is at 0.01999 s, and 0.020 s belongs to the next line.
    const double step = (lineTime[kk + 1] - lineTime[kk]) / pixels;
    for (int j = 0; j < pixels; ++j) {
        const double t = lineTime[kk] + j * step;
        const double alpha = scan.model.startAngle + j * scan.model.angleStep;
        SurfaceKind kind = SurfaceKind::eWall;
        double range = scene.castRay(arclength(o, t), alpha, &kind);
        if (o.rangeNoise > 0.0) range += o.rangeNoise * random.normal();
        const std::size_t index =
            kk * static_cast<std::size_t>(pixels) + static_cast<std::size_t>(j);
        scan.range[index] = static_cast<float>(range);
        scan.colour[index] = surfaceColour(kind);
        scan.intensity[index] = scan.colour[index].red / 255.0f;
    }
}

// Every line's record and points; the same seed gives the same noise.
void fillLines(const SimulationOptions& o, const std::vector<double>& lineTime,
               const PpsCounts& pps, const Scene& scene, qnworld::standin::ScanData& scan) {
    // One generator serves the whole scan, so the noise of a point depends on how many were drawn
    // before it. Changing the order of lines or points changes the output for a given seed.
    Random random(o.seed);
    for (int k = 0; k < o.lines; ++k) {
        writeRecord(o, lineTime, pps, k, scan);
        castLine(o, lineTime, scene, k, random, scan);
    }
}

// Sensor samples on a regular grid covering the scan with a margin, added
// to `sensors`, and the true poses they were taken at, added to
// `trajectory`.
void addSamples(const SimulationOptions& o, const Scene& scene, double duration,
                SensorFileContent& sensors, std::vector<TrajectoryPose>& trajectory) {
    // The + 1 counts the sample at both ends: a span of 12 s at 100 Hz gives 1201 samples.
    // checkSimulationOptions has bounded this product at 1e7.
    const long sampleCount =
        static_cast<long>(std::floor((duration + 2.0 * kSampleMargin) * o.sampleRate)) + 1;
    // The fault shifts only the time written to the sensor file; the pose and the true trajectory
    // stay at the unshifted t.
    const double timeError = o.fault == Fault::eSensorClockOffset ? 0.1 : 0.0;
    for (long i = 0; i < sampleCount; ++i) {
        // Computed from the index rather than by adding up steps, so rounding does not accumulate.
        // The first samples have negative t and lie before kStartS on the path.
        const double t = -kSampleMargin + static_cast<double>(i) / o.sampleRate;
        const ScenePose pose = scene.pose(arclength(o, t));
        trajectory.push_back(
            {t, pose.position.x(), pose.position.y(), pose.position.z(), pose.heading});
        const double sensorTime = o.clockOffset + t + timeError;
        // The plug-in's z rotation by a has rows (cos a, sin a), (-sin a, cos a):
        // the heading is -a.
        const double angle = o.fault == Fault::eHeadingSignFlipped ? pose.heading : -pose.heading;
        Eigen::Vector3d position = pose.position;
        if (o.encoder) {
            // The encoder distance stands in the scanner's x: the sample's
            // position is that of the point x = travel back along its heading.
            const double travel = o.speed * t;
            // At 2 m/s and t = 3 s with heading 0, the position moves back 6 m in x. For negative
            // t, travel is negative and the point moves forward. The trajectory entry was stored
            // above and keeps the true position.
            position -=
                travel * Eigen::Vector3d(std::cos(pose.heading), std::sin(pose.heading), 0.0);
        }
        sensors.times.push_back(sensorTime);
        sensors.angles.push_back(angle);
        sensors.positions.push_back(position);
        // Both ends of the window count as inside. The test uses the written sensor time, clock
        // offset and fault included, so the window must be set in `sensors` before sampling
        // starts.
        sensors.flags.push_back(
            sensorTime >= sensors.windowStart && sensorTime <= sensors.windowStop ? 1 : 0);
    }
}

// The ground truth file's content: the scene, the true trajectory and the
// options of the run.
nlohmann::json truthJson(const SimulationOptions& o, const Scene& scene,
                         std::vector<TrajectoryPose> trajectory, const SensorFileContent& sensors) {
    // The flag window is taken from the sensor content rather than worked out again, so the truth
    // and the sensor file agree on it.
    TruthSettings settings;
    settings.speed = o.speed;
    settings.sampleRate = o.sampleRate;
    settings.lineRate = o.lineRate;
    settings.encoder = o.encoder;
    settings.rangeNoise = o.rangeNoise;
    settings.flagStart = sensors.windowStart;
    settings.flagStop = sensors.windowStop;
    GroundTruth truth(scene, std::move(trajectory), settings);
    nlohmann::json json = truth.toJson();
    json["format"] = "qnsim-truth";
    json["version"] = 1;
    json["simulation"] = {{"lines", o.lines},
                          {"pointsPerLine", o.pointsPerLine},
                          {"speed", o.speed},
                          {"lineRate", o.lineRate},
                          {"sampleRate", o.sampleRate},
                          {"sync", syncName(o.sync)},
                          {"clockOffset", o.clockOffset},
                          {"encoder", o.encoder},
                          {"rangeNoise", o.rangeNoise},
                          {"seed", o.seed},
                          {"fault", faultName(o.fault)},
                          {"acquisitionMode", o.acquisitionMode},
                          {"firstStamp", o.firstStamp},
                          {"startS", kStartS}};
    return json;
}

// All files or none: staged first, then put in place as one set. `road`:
// the road run's two files more, or null.
bool writeFiles(const std::string& outDir, const std::string& name,
                const qnworld::standin::ScanData& scan, const SensorFileContent& sensors,
                const nlohmann::json& truth, const road::RoadScan* road, SimulatedFiles& files,
                std::string& error) {
    std::string base;
    if (!outputBase(outDir, name, base, error)) return false;
    SimulatedFiles out{base + ".qns", base + ".user.qnpos", base + ".truth.json"};
    if (road) {
        out.headingSensors = base + ".heading.qnpos";
        out.pointTruth = base + ".points.truth";
    }
    std::vector<qnworld::StagedFile> staged;
    // The chain stops at the first failure, so commitTogether is reached only once every file has
    // been staged.
    if (!qnworld::standin::stageScan(out.scan, scan, staged, error) ||
        !stageFile(staged, out.sensors, sensorFileText(sensors), error) ||
        !stageFile(staged, out.truth, truth.dump(1) + "\n", error) ||
        (road &&
         (!stageFile(staged, out.headingSensors, sensorFileText(road->headingOnly), error) ||
          !stageFile(staged, out.pointTruth, road->pointTruth, error))) ||
        !qnworld::commitTogether(staged, error)) {
        return false;
    }
    // Set only after the commit, so on failure the caller's `files` keeps its old value.
    files = out;
    return true;
}

}  // namespace

bool checkSimulationOptions(const SimulationOptions& requested, std::string& error) {
    if (!checkOptions(requested, error)) return false;
    const SimulationOptions o = effectiveOptions(requested);
    // The same line times as the run itself: whole-millisecond stamps, the
    // last line as long as the one before it.
    const auto lineTime = [&](int k) { return lineMilliseconds(k, o.lineRate) / 1000.0; };
    // The end of the last line is its start plus the length of the line before: starts at 0.98 s
    // and 0.99 s give 2 * 0.99 - 0.98 = 1.00 s.
    const double duration = 2.0 * lineTime(o.lines - 1) - lineTime(o.lines - 2);
    if ((duration + 2.0 * kSampleMargin) * o.sampleRate > 1e7) {
        error =
            "bad simulation option: more than 1e7 sensor samples (lower the sample rate or the "
            "lines)";
        return false;
    }
    // The factor over the divisor acts as the distance per count, so dividing the distance
    // travelled by it gives the final count.
    if (o.encoder && o.speed * duration / (kEncoderFactor / kEncoderDivisor) > 2147483647.0) {
        error =
            "bad simulation option: the encoder count would pass the int32 range (shorten the run)";
        return false;
    }
    // Line times only grow, so a pulse falls within the scan when the last
    // line reaches the first whole second after the first line.
    const double firstPulse = std::floor(o.clockOffset + lineTime(0)) + 1.0;
    // The floor plus one is strictly after the first line: a start at 5.3 s or at exactly 5.0 s
    // both wait for the pulse at 6 s. The last line's start must reach it, and the 1e-9 lets a
    // start at 6 s pass despite rounding.
    if (o.sync == SyncKind::ePps && o.clockOffset + lineTime(o.lines - 1) < firstPulse - 1e-9) {
        error =
            "bad simulation option: the scan ends before the first PPS pulse (make it longer than "
            "1 s)";
        return false;
    }
    return true;
}

// These texts go into the truth file and are what parseFault accepts, so changing one changes
// both.
const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::eNone:
            return "none";
        case Fault::eSensorClockOffset:
            return "sensor-clock-offset";
        case Fault::eHeadingSignFlipped:
            return "heading-sign-flipped";
        case Fault::ePpsEdgeLate:
            return "pps-edge-late";
        case Fault::eEncoderFactor:
            return "encoder-factor";
        case Fault::eRollSignFlipped:
            return "roll-sign-flipped";
        case Fault::ePitchSignFlipped:
            return "pitch-sign-flipped";
        case Fault::eLeverArm:
            return "lever-arm-wrong";
        case Fault::eSampleGap:
            return "sample-gap";
    }
    return "none";
}

// Compares the text with faultName of each listed fault, matching case exactly. A new fault must
// be added to this list as well as to faultName, or its name will not be accepted. `fault` is left
// alone when nothing matches.
bool parseFault(const std::string& text, Fault& fault) {
    for (Fault f : {Fault::eNone, Fault::eSensorClockOffset, Fault::eHeadingSignFlipped,
                    Fault::ePpsEdgeLate, Fault::eEncoderFactor, Fault::eRollSignFlipped,
                    Fault::ePitchSignFlipped, Fault::eLeverArm, Fault::eSampleGap}) {
        if (text == faultName(f)) {
            fault = f;
            return true;
        }
    }
    return false;
}

const char* syncName(SyncKind sync) {
    switch (sync) {
        case SyncKind::eClock:
            return "clock";
        case SyncKind::ePps:
            return "pps";
        case SyncKind::eNone:
            break;
    }
    return "none";
}

// Returns false with `error` set by the step that failed; nothing is generated until the options
// have passed.
bool simulate(const SimulationOptions& requested, const std::string& outDir, SimulatedFiles& files,
              std::string& error, const std::string& name) {
    if (!checkSimulationOptions(requested, error)) return false;
    const SimulationOptions o = effectiveOptions(requested);
    if (o.road) {
        const road::RoadScan run = road::makeRoadScan(o);
        return writeFiles(outDir, name, run.scan, run.sensors, run.truth, &run, files, error);
    }
    const std::vector<double> lineTime = lineTimes(o);
    // The final entry is the end of the last line, not its start, so the scene and the samples
    // cover the whole sweep.
    const double duration = lineTime.back();
    const PpsCounts pps = ppsCounts(o, lineTime);
    const Scene scene = makeDefaultScene(kStartS, arclength(o, duration));

    qnworld::standin::ScanData scan = scanShell(o);
    fillLines(o, lineTime, pps, scene, scan);

    // The flag window opens at the first PPS edge (the first line without one).
    const double windowStart =
        o.clockOffset + lineTime[static_cast<std::size_t>(std::max(pps.firstEdge, 0))];
    // The head carries the flag window that addSamples and truthJson read, so it has to be made
    // before both.
    SensorFileContent sensors = sensorFileHead(o, windowStart);
    std::vector<TrajectoryPose> trajectory;
    addSamples(o, scene, duration, sensors, trajectory);
    const nlohmann::json truth = truthJson(o, scene, std::move(trajectory), sensors);
    return writeFiles(outDir, name, scan, sensors, truth, nullptr, files, error);
}

}  // namespace qnworld::sim
