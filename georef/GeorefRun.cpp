/*
 * Turns one scan into world points, sending them to a sink as they are read. georeferenceScan
 * opens the files, parses the sensor file once, installs the plug-in's world on the reader,
 * settles names, samples and motion, and only then reads lines, in order or split over workers.
 * The GeorefSummary is the shared state: early steps fill in the track, sample span and holes,
 * reading fills in the tally, and the closing steps and checkCloud draw on both. A failing step
 * ends the run with `error` set.
 */
#include "georef/GeorefRun.h"

#include <algorithm>
#include <utility>

#include "georef/CloudRules.h"
#include "georef/InOrderRead.h"
#include "georef/LineOutput.h"
#include "georef/LineTally.h"
#include "georef/OpenScan.h"
#include "georef/ParallelRead.h"
#include "georef/PluginLog.h"
#include "georef/RunSensorFile.h"
#include "georef/SensorFileCheck.h"
#include "georef/SensorNameChecks.h"
#include "georef/TrajectoryChecks.h"
#include "georef/WorldLineReader.h"
#include "georef/WriteProbe.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/ParsedSensorFile.h"
#include "qnworld/plugin/TrackPoses.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::georef {

namespace {

// Ceiling on what VectorSink reserves up front; a larger cloud grows the vector as points arrive.
constexpr std::size_t kReservedPoints = std::size_t{1} << 20;

void summariseSensors(const DynamicWorld& world, GeorefSummary& summary) {
    if (world.sensorFilePresent)
        summary.sensorFile = qnsdll::QNConvert::UTF16_to_UTF8(world.sensorFileName);
    summary.track = summariseTrack(world);
    const TrackSummary& track = summary.track;
    // Without a synchronised time base sampleTime stays empty, and georeferenceScan then skips the
    // trajectory checks.
    if (track.sync != SyncKind::eNone && track.sampleCount > 0) {
        summary.sampleTime.add(track.firstSampleTime);
        summary.sampleTime.add(track.lastSampleTime);
    }
}

// The motion model the run had, with the points in a gap of every world
// (the tally's), shown when the run or the file asked for more than the
// nearest heading-only pose.
void recordMotion(const DynamicWorld& world, const MotionOptions& options, GeorefSummary& summary) {
    summary.motion = qnworld::summariseMotion(world);
    // Replaces the main world's own count, so this must run after the lines are read and the tally
    // is complete.
    summary.motion.pointsInGap = static_cast<std::int64_t>(summary.tally.pointsInGap);
    summary.mountingGiven = options.mounting.has_value();
    const MotionSummary& m = summary.motion;
    // Any one is enough: a request in the options, linear interpolation asked for by the file, or
    // roll or pitch in use.
    summary.motionShown =
        !options.asksForNothing() || m.fileMode == PoseInterpolation::eLinear || m.roll || m.pitch;
}

// Ids and units the reader would take otherwise than meant stop the run
// before a cloud is made of them.
bool settleSensorNames(const RunSensorFile& sensors, const std::string& scanPath,
                       std::vector<std::string>& warnings, std::string& error) {
    // Without a sensor file that was read there are no names to judge; this is no verdict on the
    // file, which settleSensorFile takes up next.
    if (sensors.report.status != SensorFileStatus::eRead) return true;
    SensorNameFindings names = checkSensorNames(sensors.report, scanPath, sensors.path);
    warnings.insert(warnings.end(), names.notes.begin(), names.notes.end());
    if (names.errors.empty()) return true;
    // `error` holds a single line, so the first finding goes there and the others join the
    // warnings. The empty test above keeps front() and begin() + 1 valid.
    error = names.errors.front();
    warnings.insert(warnings.end(), names.errors.begin() + 1, names.errors.end());
    return false;
}

// What the track's samples give away before a point is read: the holes
// between them, and motion that only a unit mistake makes.
void judgeTrajectory(const DynamicWorld& world, const RunSensorFile& sensors,
                     const std::string& scanPath, GeorefSummary& summary,
                     std::vector<std::string>& warnings) {
    const std::vector<TrackPose> poses = trackPoses(world);
    summary.holes = findHoles(poses);
    for (std::string& line : implausibleMotion(poses, sensors.report, scanPath, sensors.path))
        warnings.push_back(std::move(line));
}

// The samples around the written points' times, evenly thinned.
std::vector<TrackPose> trackPathOf(const DynamicWorld& world, const GeorefSummary& summary) {
    const std::vector<TrackPose> poses = trackPoses(world);
    const Interval& scanTime = summary.tally.scanTime;
    // Past this there is at least one pose, which the index arithmetic below needs.
    if (poses.empty() || scanTime.empty()) return {};
    // The points carry scan time and the poses sensor time; the offset brings the points' span
    // over to the poses' clock.
    const double first = scanTime.min + summary.track.syncOffset;
    const double last = scanTime.max + summary.track.syncOffset;
    // Narrows to the samples around the span, keeping one on each side. With samples at 0, 1, .. 9
    // and points from 2.5 to 5.2, begin stops at 2 and end at 7, so samples 2 to 6 stay. At least
    // one always remains.
    std::size_t begin = 0, end = poses.size();
    while (begin + 1 < poses.size() && poses[begin + 1].time <= first) ++begin;
    while (end > begin + 1 && poses[end - 2].time >= last) --end;
    const std::size_t count = end - begin;
    // Rounded up, and 1 for spans of up to kTrackPathPoints samples. 5000 samples give a step of
    // 2, hence indices 0, 2, .. 4998.
    const std::size_t step = (count + kTrackPathPoints - 1) / kTrackPathPoints;
    std::vector<TrackPose> path;
    for (std::size_t i = begin; i < end; i += step) path.push_back(poses[i]);
    // The stride can pass over the last sample, as it does 4999 in a span of 5000; without it the
    // path would end before the points do.
    if ((count - 1) % step != 0) path.push_back(poses[end - 1]);
    return path;
}

std::string describeType(const QNSLinebyline& reader) {
    return std::to_string(reader.scanInfo.scannerType());
}

// Gathers the points in a vector.
class VectorSink : public PointSink {
public:
    // Keeps a reference to the caller's vector, which must outlive the sink, and empties it at
    // once, so that a run failing before begin() leaves no old points behind.
    explicit VectorSink(std::vector<WorldPoint>& points) : points_(points) { points_.clear(); }
    bool begin(std::uint64_t maxPoints, std::string&) override {
        // What the header claims is no measure of what the file holds.
        points_.reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>(kReservedPoints, maxPoints)));
        return true;
    }
    bool take(const WorldPoint* points, std::size_t count, std::string&) override {
        points_.insert(points_.end(), points, points + count);
        return true;
    }

private:
    std::vector<WorldPoint>& points_;
};

}  // namespace

bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options, PointSink& sink,
                      GeorefSummary& summary, std::vector<std::string>& warnings,
                      std::string& error, const LineProgress& progress) {
    // A reused summary must not bring along counts of an earlier scan. `warnings` is not cleared;
    // lines are added to it.
    summary = GeorefSummary{};
    summary.scan = scanPath;
    summary.maxGap = options.strict.maxGap;
    summary.allowFallingTimes = options.strict.allowFallingTimes;

    // One set of opened files serves the reader here, the split read and the closing check that
    // nothing changed.
    const std::shared_ptr<const qnworld::standin::OpenedScan> files =
        openScanFiles(scanPath, error);
    if (!files) return false;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::readerOf(files, error);
    if (!reader) return false;
    summary.lines = reader->Lines();
    summary.pointsPerLine = reader->Pixel();
    // Also keeps both numbers positive for the unsigned products further down.
    if (summary.lines <= 0 || summary.pointsPerLine <= 0) {
        error = scanPath + ": scan has no points (" + std::to_string(summary.lines) + " lines of " +
                std::to_string(summary.pointsPerLine) + " points)";
        return false;
    }

    // The one read of the sensor position file: the main world, every
    // worker's and the strict checks take it from this parse.
    const RunSensorFile sensors = parseRunSensorFile(*reader, options.strict);
    // Installed before any line is read, since the plug-in's hooks move the points as the reader
    // delivers them.
    DynamicWorld* world = installDynamicWorld(reader.get(), options.log, sensors.parsed);
    if (world == nullptr) {
        error = scanPath + ": scanner type " + describeType(*reader) +
                " is not a moving-platform profiler scan (expected type 16, or 114-116 and "
                "214-216 with header item 18 equal to 2)";
        return false;
    }
    // A log that cannot be opened costs only a warning; the cloud does not depend on it.
    if (options.log && !world->logStream.is_open()) {
        const std::string log = logFileName(scanPath);
        const std::string why = whyNotWritable(log);
        warnings.push_back(scanPath + ": cannot write the plug-in's log " + log +
                           (why.empty() ? std::string() : ": " + why) + "; going on without it");
    }
    // Names come first, and a failure there skips the second check, so `error` keeps the cause
    // found first.
    if (!settleSensorNames(sensors, scanPath, warnings, error) ||
        !settleSensorFile(*world, sensors, scanPath, options.strict, warnings, error))
        return false;
    // Has to precede the reading, as the points are moved with whatever motion the world holds by
    // then.
    applyMotion(*world, options.motion);
    summariseSensors(*world, summary);
    if (!summary.sampleTime.empty()) judgeTrajectory(*world, sensors, scanPath, summary, warnings);

    // The header's claim, an upper bound and not a promise; both factors are widened so that the
    // product does not overflow 32 bits.
    if (!sink.begin(static_cast<std::uint64_t>(summary.lines) *
                        static_cast<std::uint64_t>(summary.pointsPerLine),
                    error)) {
        return false;
    }
    // Built after judgeTrajectory, which fills in the holes; built earlier, it would carry none.
    const SampleSpan span{summary.sampleTime, summary.holes.holes};
    WorldLineReader lines(*reader, *world, options.strict, span);
    LineOutput output(sink, progress, summary.lines);
    SplitScan split;
    split.path = scanPath;
    // A pointer to the caller's options, which outlive the read because it ends within this call.
    split.options = &options;
    split.lines = summary.lines;
    split.pixels = summary.pointsPerLine;
    split.sampleTime = span;
    split.sensors = sensors.parsed;
    split.files = files;
    split.trackSamples = static_cast<std::uint64_t>(summary.track.sampleCount);
    // With one thread the split is not even considered; when splitWorkers gives 0, the calling
    // thread reads all lines itself.
    const int workers = options.threads > 1 ? splitWorkers(split) : 0;
    const bool read =
        workers > 0 ? readSplit(split, workers, lines, output, summary.tally, warnings, error)
                    : readInOrder(lines, 0, summary.lines, scanPath, output, summary.tally, error);
    // A file overwritten in place while it was read gives a mixed cloud; one
    // cut while it was read stops the reader, for that cause.
    std::string changed;
    // Asked after a failed read as well, because a change to the file may be its cause: the
    // reader's error then gets the change in brackets. After a good read the change itself becomes
    // the error.
    if (!qnworld::standin::unchangedSinceOpened(*files, changed))
        error = read ? changed : error + " (" + changed + ")";
    if (!read || !changed.empty()) return false;
    if (!finishPluginLog(*world, scanPath, error)) return false;
    // The gap count is complete only now that all lines are read; trackPathOf likewise needs the
    // final scan times.
    recordMotion(*world, options.motion, summary);
    if (options.keepTrackPath) summary.trackPath = trackPathOf(*world, summary);
    // The last word on the cloud. The sink already has the points, so a caller must discard them
    // when this returns false.
    return checkCloud(summary, options.strict, warnings, error);
}

bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options,
                      std::vector<WorldPoint>& points, GeorefSummary& summary,
                      std::vector<std::string>& warnings, std::string& error,
                      const LineProgress& progress) {
    VectorSink sink(points);
    // After a false result `points` may hold part of the cloud, as the sink gathers while lines
    // are read.
    return georeferenceScan(scanPath, options, sink, summary, warnings, error, progress);
}

}  // namespace qnworld::georef
