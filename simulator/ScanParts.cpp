/*
 * Builds the pieces of a simulated scan that do not depend on the scene's shape. lineTimes sets
 * the clock in whole milliseconds, ppsCounts derives the pulse counter from it, and writeRecord
 * puts both into a line's record, in the scan that scanShell has prepared. sensorFileHead
 * expresses the same start on the sensor's clock. The options passed in should already have been
 * through effectiveOptions, since the functions test the sync mode and the encoder switch
 * directly.
 */
#include "simulator/ScanParts.h"

#include <cmath>

#include "common/Angles.h"

#include "qnworld/qns/ScanFields.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::sim::parts {

using qnworld::kPi;
using qnworld::SyncKind;
using qnworld::sensorfile::SensorFileContent;
namespace item = qnworld::headeritem;
namespace record = qnworld::record;

// The chain stops at the first step that fails; the entry stays in files even then.
bool stageFile(std::vector<qnworld::StagedFile>& files, const std::string& path,
               const std::string& bytes, std::string& error) {
    files.emplace_back(path);
    return files.back().open(error) && files.back().write(bytes, error) &&
           files.back().finish(error);
}

// Each stamp is rounded from the line number itself, so rounding errors do not add up: at 30 lines
// per second the stamps are 0, 33, 67, 100.
std::uint32_t lineMilliseconds(int line, double lineRate) {
    return static_cast<std::uint32_t>(std::llround(line * 1000.0 / lineRate));
}

// The late edge matters only with PPS sync and the wrong factor only with an encoder, so each
// fault switches on what it needs.
SimulationOptions effectiveOptions(const SimulationOptions& requested) {
    SimulationOptions o = requested;
    if (o.fault == Fault::ePpsEdgeLate) o.sync = SyncKind::ePps;
    if (o.fault == Fault::eEncoderFactor) o.encoder = true;
    return o;
}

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
    // Reached only for a value that none of the cases names.
    return {128, 128, 128};
}

bool extendedMode(const SimulationOptions& o) { return o.acquisitionMode >= 100; }

// Needs at least two lines, because the end time repeats the last interval: 0, 0.033 and 0.067 s
// are followed by 0.101 s.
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

PpsCounts ppsCounts(const SimulationOptions& o, const std::vector<double>& lineTime) {
    const int lines = o.lines;
    PpsCounts pps;
    pps.count.assign(static_cast<std::size_t>(lines), kFirstPpsCount);
    // The first pulse lies strictly after the first line: an offset of 0.4 s puts it at sensor
    // time 1, and an offset of exactly 5 s puts it at 6.
    double nextPulse = std::floor(o.clockOffset + lineTime[0]) + 1.0;
    std::int32_t count = kFirstPpsCount;
    for (int k = 1; k < lines; ++k) {
        // A loop, since slow lines can pass several pulses at once; the tolerance catches sums
        // that rounding leaves just short of the whole second.
        while (o.clockOffset + lineTime[static_cast<std::size_t>(k)] >= nextPulse - 1e-9) {
            ++count;
            nextPulse += 1.0;
            if (pps.firstEdge < 0) pps.firstEdge = k;
        }
        pps.count[static_cast<std::size_t>(k)] = count;
    }
    // Runs from the end so that each line takes its predecessor's unshifted count: 100, 100, 101,
    // 101 becomes 100, 100, 100, 101. Run forwards, it would spread the first count over all
    // lines.
    if (o.fault == Fault::ePpsEdgeLate)
        for (int k = lines - 1; k > 0; --k)
            pps.count[static_cast<std::size_t>(k)] = pps.count[static_cast<std::size_t>(k) - 1];
    return pps;
}

qnworld::standin::ScanData scanShell(const SimulationOptions& o) {
    qnworld::standin::ScanData scan;
    const bool extMode = extendedMode(o);
    scan.description.typeWord = extMode ? static_cast<std::uint32_t>(o.acquisitionMode) : 16u;
    scan.description.acquisitionMode = o.acquisitionMode;
    scan.description.pixelsPerLine = o.pointsPerLine;
    scan.description.lineCount = o.lines;
    scan.description.lineRecordSize = qnworld::record::kFullSize;
    scan.modelName =
        o.encoder ? qnworld::standin::kProfilerEncModelName : qnworld::standin::kProfilerModelName;
    // A line starts straight down and stops one step short of the full turn: four points would lie
    // at -90, 0, 90 and 180 degrees.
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
        // The fault makes the header's factor 1 % too large (0.2525), while writeRecord goes on
        // counting with 0.25.
        scan.header.SetDouble(item::kEncoderFactor,
                              kEncoderFactor * (o.fault == Fault::eEncoderFactor ? 1.01 : 1.0));
    }
    scan.allocate(true, true);
    return scan;
}

void writeRecord(const SimulationOptions& o, const std::vector<double>& lineTime,
                 const PpsCounts& pps, int k, qnworld::standin::ScanData& scan) {
    std::uint8_t* record = scan.recordOf(k);
    const std::int32_t size = scan.description.lineRecordSize;
    const std::size_t kk = static_cast<std::size_t>(k);
    qnworld::standin::putU32(record, size, record::kTimeStamp,
                             o.firstStamp + lineMilliseconds(k, o.lineRate));
    qnworld::standin::putI32(
        record, size, extendedMode(o) ? record::kPpsCountExt : record::kPpsCount, pps.count[kk]);
    if (o.encoder) {
        // Latched at the middle of the line's sweep.
        const double metresPerCount = kEncoderFactor / kEncoderDivisor;
        const double travel = o.speed * 0.5 * (lineTime[kk] + lineTime[kk + 1]);
        const auto count = static_cast<std::int32_t>(std::llround(travel / metresPerCount));
        qnworld::standin::putI32(record, size, record::kEncoderCount, count);
        qnworld::standin::putI32(record, size, record::kEnc2, count);
    }
}

SensorFileContent sensorFileHead(const SimulationOptions& o, double windowStart) {
    SensorFileContent sensors;
    const double sceneClock = kHeaderClock[0] * 3600.0 + kHeaderClock[1] * 60.0 + kHeaderClock[2];
    // Sensor time zero lies clockOffset before the first line. With an offset of 40 s, 10:15:30
    // becomes 36890 s, which splits into 10 h, 14 min and 50 s; PPS mode takes off a further 0.25
    // s on purpose.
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

}  // namespace qnworld::sim::parts
