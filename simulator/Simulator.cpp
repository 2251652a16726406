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
#include "simulator/Scene.h"

namespace qnsim {

using qnworld::SyncKind;
using qnworld::sensorfile::SensorFileContent;
using qnworld::sensorfile::sensorFileText;

namespace {

using qnworld::kPi;
namespace item = qnworld::headeritem;
namespace record = qnworld::record;
constexpr double kStartS = 3.0;        // arclength of the scanner at the first line
constexpr double kSampleMargin = 1.0;  // s of samples before the first and after the last line
constexpr double kFlagDuration = 2.0;  // s
constexpr int kHeaderClock[3] = {10, 15, 30};  // scanner clock at the first line
constexpr double kPpsClockError = 0.25;        // s: the clock is not to be trusted in PPS mode
constexpr std::int32_t kEncoderDivisor = 1000;
constexpr double kEncoderFactor = 0.25;  // metres per kEncoderDivisor counts
constexpr std::int32_t kFirstPpsCount = 100;

bool stageFile(std::vector<qnworld::StagedFile>& files, const std::string& path,
               const std::string& bytes, std::string& error) {
    files.emplace_back(path);
    return files.back().open(error) && files.back().write(bytes, error) &&
           files.back().finish(error);
}

bool validMode(int mode) {
    return mode == 14 || mode == 16 || (mode >= 114 && mode <= 116) || (mode >= 214 && mode <= 216);
}

std::uint32_t lineMilliseconds(int line, double lineRate) {
    return static_cast<std::uint32_t>(std::llround(line * 1000.0 / lineRate));
}

// The options with the implications of the fault applied.
SimulationOptions effectiveOptions(const SimulationOptions& requested) {
    SimulationOptions o = requested;
    if (o.fault == Fault::ePpsEdgeLate) o.sync = SyncKind::ePps;
    if (o.fault == Fault::eEncoderFactor) o.encoder = true;
    return o;
}

bool checkOptions(const SimulationOptions& o, std::string& error) {
    const auto fail = [&](const std::string& text) {
        error = "bad simulation option: " + text;
        return false;
    };
    if (o.lines < 2 || o.lines > 10000000) return fail("lines must be 2 .. 10000000");
    if (o.pointsPerLine < 1 || o.pointsPerLine > 100000)
        return fail("points per line must be 1 .. 100000");
    if (static_cast<double>(o.lines) * o.pointsPerLine > 2e8) return fail("more than 2e8 points");
    if (!(o.speed > 0.0 && o.speed <= 100.0)) return fail("speed must be in (0, 100] m/s");
    if (!(o.lineRate > 0.0 && o.lineRate <= 1000.0))
        return fail("line rate must be in (0, 1000] Hz");
    if (!(o.sampleRate > 0.0 && o.sampleRate <= 10000.0))
        return fail("sample rate must be in (0, 10000] Hz");
    if (!std::isfinite(o.clockOffset) || std::abs(o.clockOffset) > 36000.0)
        return fail("clock offset must be within +-36000 s");
    if (!(o.rangeNoise >= 0.0 && o.rangeNoise <= 1.0))
        return fail("range noise must be in [0, 1] m");
    if (!validMode(o.acquisitionMode))
        return fail("acquisition mode must be 14, 16, 114-116 or 214-216");
    if (o.sync != SyncKind::eClock && o.sync != SyncKind::ePps)
        return fail("sync must be clock or pps");
    return true;
}

// Point colours by the surface hit; never pure red, so that a colour with
// green and blue 0 marks a flagged point.
QNrgb surfaceColour(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::eWall:
            return {170, 168, 160};
        case SurfaceKind::eFloor:
            return {110, 105, 100};
        case SurfaceKind::eRib:
            return {200, 185, 140};
        case SurfaceKind::eTarget:
            return {245, 245, 245};
    }
    return {128, 128, 128};
}

bool extendedMode(const SimulationOptions& o) { return o.acquisitionMode >= 100; }

// Where the scanner is along the tunnel at scan time t.
double arclength(const SimulationOptions& o, double t) { return kStartS + o.speed * t; }

// Line times: the stamps are the truth, in whole milliseconds. Entry k is
// the start of line k; entry `lines` the end of the last line, which lasts
// as long as the one before it.
std::vector<double> lineTimes(const SimulationOptions& o) {
    const int lines = o.lines;
    std::vector<double> lineTime(static_cast<std::size_t>(lines) + 1);
    for (int k = 0; k < lines; ++k)
        lineTime[static_cast<std::size_t>(k)] = lineMilliseconds(k, o.lineRate) / 1000.0;
    lineTime[static_cast<std::size_t>(lines)] =
        2.0 * lineTime[static_cast<std::size_t>(lines) - 1] -
        lineTime[static_cast<std::size_t>(lines) - 2];
    return lineTime;
}

// The PPS counter of each line's record.
struct PpsCounts {
    std::vector<std::int32_t> count;
    int firstEdge = -1;  // the first line on which the counter stepped; -1 for none
};

// A pulse at every whole second of sensor time; the counter steps on the
// first line at or after it, one line later still with the late-edge fault
// (firstEdge stays the true edge).
PpsCounts ppsCounts(const SimulationOptions& o, const std::vector<double>& lineTime) {
    const int lines = o.lines;
    PpsCounts pps;
    pps.count.assign(static_cast<std::size_t>(lines), kFirstPpsCount);
    double nextPulse = std::floor(o.clockOffset + lineTime[0]) + 1.0;
    std::int32_t count = kFirstPpsCount;
    for (int k = 1; k < lines; ++k) {
        while (o.clockOffset + lineTime[static_cast<std::size_t>(k)] >= nextPulse - 1e-9) {
            ++count;
            nextPulse += 1.0;
            if (pps.firstEdge < 0) pps.firstEdge = k;
        }
        pps.count[static_cast<std::size_t>(k)] = count;
    }
    if (o.fault == Fault::ePpsEdgeLate)
        for (int k = lines - 1; k > 0; --k)
            pps.count[static_cast<std::size_t>(k)] = pps.count[static_cast<std::size_t>(k) - 1];
    return pps;
}

// The scan's description, model and header, with room for its lines.
qnstandin::ScanData scanShell(const SimulationOptions& o) {
    qnstandin::ScanData scan;
    const bool extMode = extendedMode(o);
    scan.description.typeWord = extMode ? static_cast<std::uint32_t>(o.acquisitionMode) : 16u;
    scan.description.acquisitionMode = o.acquisitionMode;
    scan.description.pixelsPerLine = o.pointsPerLine;
    scan.description.lineCount = o.lines;
    scan.description.lineRecordSize = qnworld::record::kFullSize;
    scan.modelName = o.encoder ? qnstandin::kProfilerEncModelName : qnstandin::kProfilerModelName;
    scan.model.startAngle = -0.5 * kPi;
    scan.model.angleStep = 2.0 * kPi / o.pointsPerLine;
    scan.model.wayStep = 0.0;
    if (extMode) scan.header.SetLong(item::kScanKind, 2);
    scan.header.SetLong(item::kScanHours, kHeaderClock[0]);
    scan.header.SetLong(item::kScanMinutes, kHeaderClock[1]);
    scan.header.SetLong(item::kScanSeconds, kHeaderClock[2]);
    if (o.sync == SyncKind::ePps) scan.header.SetLong(item::kPpsSync, 1);
    if (o.encoder) {
        scan.header.SetLong(item::kEncoderEnabled, 1);
        scan.header.SetLong(item::kEncoderDivisor, kEncoderDivisor);
        scan.header.SetDouble(item::kEncoderFactor,
                              kEncoderFactor * (o.fault == Fault::eEncoderFactor ? 1.01 : 1.0));
    }
    scan.allocate(true, true);
    return scan;
}

// Line k's record: its time stamp, its PPS count and, with the encoder, the
// distance travelled.
void writeRecord(const SimulationOptions& o, const std::vector<double>& lineTime,
                 const PpsCounts& pps, int k, qnstandin::ScanData& scan) {
    std::uint8_t* record = scan.recordOf(k);
    const std::int32_t size = scan.description.lineRecordSize;
    const std::size_t kk = static_cast<std::size_t>(k);
    qnstandin::putU32(record, size, record::kTimeStamp,
                      o.firstStamp + lineMilliseconds(k, o.lineRate));
    qnstandin::putI32(record, size, extendedMode(o) ? record::kPpsCountExt : record::kPpsCount,
                      pps.count[kk]);
    if (o.encoder) {
        // Latched at the middle of the line's sweep.
        const double metresPerCount = kEncoderFactor / kEncoderDivisor;
        const double travel = o.speed * 0.5 * (lineTime[kk] + lineTime[kk + 1]);
        const auto count = static_cast<std::int32_t>(std::llround(travel / metresPerCount));
        qnstandin::putI32(record, size, record::kEncoderCount, count);
        qnstandin::putI32(record, size, record::kEnc2, count);
    }
}

// Line k's points, cast into the scene as the platform moves on during the
// sweep; the range noise is drawn from `random` in point order.
void castLine(const SimulationOptions& o, const std::vector<double>& lineTime, const Scene& scene,
              int k, Random& random, qnstandin::ScanData& scan) {
    const int pixels = o.pointsPerLine;
    const std::size_t kk = static_cast<std::size_t>(k);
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
               const PpsCounts& pps, const Scene& scene, qnstandin::ScanData& scan) {
    Random random(o.seed);
    for (int k = 0; k < o.lines; ++k) {
        writeRecord(o, lineTime, pps, k, scan);
        castLine(o, lineTime, scene, k, random, scan);
    }
}

// The sensor file's clock, sync mode and flag window, without samples.
SensorFileContent sensorFileHead(const SimulationOptions& o, double windowStart) {
    SensorFileContent sensors;
    const double sceneClock = kHeaderClock[0] * 3600.0 + kHeaderClock[1] * 60.0 + kHeaderClock[2];
    const double sensorClock =
        sceneClock - o.clockOffset - (o.sync == SyncKind::ePps ? kPpsClockError : 0.0);
    sensors.hours = static_cast<int>(std::floor(sensorClock / 3600.0));
    sensors.minutes = static_cast<int>(std::floor((sensorClock - sensors.hours * 3600.0) / 60.0));
    sensors.seconds = sensorClock - sensors.hours * 3600.0 - sensors.minutes * 60.0;
    sensors.ppsUseTime = o.sync == SyncKind::ePps;
    sensors.windowStart = windowStart;
    sensors.windowStop = windowStart + kFlagDuration;
    return sensors;
}

// Sensor samples on a regular grid covering the scan with a margin, added
// to `sensors`, and the true poses they were taken at, added to
// `trajectory`.
void addSamples(const SimulationOptions& o, const Scene& scene, double duration,
                SensorFileContent& sensors, std::vector<TrajectoryPose>& trajectory) {
    const long sampleCount =
        static_cast<long>(std::floor((duration + 2.0 * kSampleMargin) * o.sampleRate)) + 1;
    const double timeError = o.fault == Fault::eSensorClockOffset ? 0.1 : 0.0;
    for (long i = 0; i < sampleCount; ++i) {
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
            position -=
                travel * Eigen::Vector3d(std::cos(pose.heading), std::sin(pose.heading), 0.0);
        }
        sensors.times.push_back(sensorTime);
        sensors.angles.push_back(angle);
        sensors.positions.push_back(position);
        sensors.flags.push_back(
            sensorTime >= sensors.windowStart && sensorTime <= sensors.windowStop ? 1 : 0);
    }
}

// The ground truth file's content: the scene, the true trajectory and the
// options of the run.
nlohmann::json truthJson(const SimulationOptions& o, const Scene& scene,
                         std::vector<TrajectoryPose> trajectory, const SensorFileContent& sensors) {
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

// All three files or none: staged first, then put in place as one set.
bool writeFiles(const std::string& outDir, const std::string& name, const qnstandin::ScanData& scan,
                const SensorFileContent& sensors, const nlohmann::json& truth,
                SimulatedFiles& files, std::string& error) {
    std::string base;
    if (!outputBase(outDir, name, base, error)) return false;
    SimulatedFiles out{base + ".qns", base + ".user.qnpos", base + ".truth.json"};
    std::vector<qnworld::StagedFile> staged;
    if (!qnstandin::stageScan(out.scan, scan, staged, error) ||
        !stageFile(staged, out.sensors, sensorFileText(sensors), error) ||
        !stageFile(staged, out.truth, truth.dump(1) + "\n", error) ||
        !qnworld::commitTogether(staged, error)) {
        return false;
    }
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
    const double duration = 2.0 * lineTime(o.lines - 1) - lineTime(o.lines - 2);
    if ((duration + 2.0 * kSampleMargin) * o.sampleRate > 1e7) {
        error =
            "bad simulation option: more than 1e7 sensor samples (lower the sample rate or the "
            "lines)";
        return false;
    }
    if (o.encoder && o.speed * duration / (kEncoderFactor / kEncoderDivisor) > 2147483647.0) {
        error =
            "bad simulation option: the encoder count would pass the int32 range (shorten the run)";
        return false;
    }
    // Line times only grow, so a pulse falls within the scan when the last
    // line reaches the first whole second after the first line.
    const double firstPulse = std::floor(o.clockOffset + lineTime(0)) + 1.0;
    if (o.sync == SyncKind::ePps && o.clockOffset + lineTime(o.lines - 1) < firstPulse - 1e-9) {
        error =
            "bad simulation option: the scan ends before the first PPS pulse (make it longer than "
            "1 s)";
        return false;
    }
    return true;
}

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
    }
    return "none";
}

bool parseFault(const std::string& text, Fault& fault) {
    for (Fault f : {Fault::eNone, Fault::eSensorClockOffset, Fault::eHeadingSignFlipped,
                    Fault::ePpsEdgeLate, Fault::eEncoderFactor}) {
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

bool simulate(const SimulationOptions& requested, const std::string& outDir, SimulatedFiles& files,
              std::string& error, const std::string& name) {
    if (!checkSimulationOptions(requested, error)) return false;
    const SimulationOptions o = effectiveOptions(requested);
    const std::vector<double> lineTime = lineTimes(o);
    const double duration = lineTime.back();
    const PpsCounts pps = ppsCounts(o, lineTime);
    const Scene scene = makeDefaultScene(kStartS, arclength(o, duration));

    qnstandin::ScanData scan = scanShell(o);
    fillLines(o, lineTime, pps, scene, scan);

    // The flag window opens at the first PPS edge (the first line without one).
    const double windowStart =
        o.clockOffset + lineTime[static_cast<std::size_t>(std::max(pps.firstEdge, 0))];
    SensorFileContent sensors = sensorFileHead(o, windowStart);
    std::vector<TrajectoryPose> trajectory;
    addSamples(o, scene, duration, sensors, trajectory);
    const nlohmann::json truth = truthJson(o, scene, std::move(trajectory), sensors);
    return writeFiles(outDir, name, scan, sensors, truth, files, error);
}

}  // namespace qnsim
