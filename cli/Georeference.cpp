/*
 * Turns one scan into world points and hands them to a sink line by line, counting in the summary
 * what was kept, what was left out and why. The reader is opened first, the plug-in's world is
 * installed on it, and the sensor file is settled before the sink begins. Each pixel then passes
 * the tests on range, coordinates and sample gap in that order, and a point that fails one is
 * counted there and dropped. checkCloud judges the finished summary at the end, so a run can still
 * fail after the sink has received its points.
 */
#include "cli/Georeference.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cli/OpenScan.h"
#include "cli/StrictRules.h"
#include "cli/WriteProbe.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::app {

// The first value becomes both ends, and later ones only widen the interval: 5 and then 3 give 3
// to 5.
void Interval::add(double value) {
    if (empty()) {
        first = last = value;
        return;
    }
    first = std::min(first, value);
    last = std::max(last, value);
}

namespace {

constexpr std::size_t kProgressLines = 64;
// 1048576 points; a larger cloud lets the vector grow as its points arrive.
constexpr std::size_t kReservedPoints = std::size_t{1} << 20;

void summariseSensors(const DynamicWorld& world, const TrackSummary& track,
                      GeorefSummary& summary) {
    if (world.sensorFilePresent)
        summary.sensorFile = qnsdll::QNConvert::UTF16_to_UTF8(world.sensorFileName);
    summary.samples = static_cast<std::uint64_t>(track.sampleCount);
    // Without synchronisation the sample times are left out of the summary. Otherwise the first
    // and last samples go through add, which puts the smaller time first even when the track's
    // times fall.
    if (track.sync != SyncKind::eNone) {
        summary.syncKind = track.sync == SyncKind::ePps ? "pps" : "clock";
        summary.syncOffset = track.syncOffset;
        if (track.sampleCount > 0) {
            summary.sampleTime.add(track.firstSampleTime);
            summary.sampleTime.add(track.lastSampleTime);
        }
    }
}

std::string describeType(const QNSLinebyline& reader) {
    return std::to_string(reader.scanInfo.scannerType());
}

// Gathers the points in a vector.
class VectorSink : public PointSink {
public:
    // Empties the caller's vector at once and keeps a reference to it, so the vector must outlive
    // the sink.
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

// After a false return the sink may already have taken the lines before the failure, and the
// summary holds the counts up to it.
bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options, PointSink& sink,
                      GeorefSummary& summary, std::vector<std::string>& warnings,
                      std::string& error, const LineProgress& progress) {
    // The counters below only add up, so a summary used before must start afresh.
    summary = GeorefSummary{};
    summary.scan = scanPath;
    summary.maxGap = options.strict.maxGap;

    std::unique_ptr<QNSLinebyline> reader = openScanFile(scanPath, error);
    if (!reader) return false;
    summary.lines = reader->Lines();
    summary.pointsPerLine = reader->Pixel();
    // Also keeps negative sizes from turning into huge counts in the unsigned product given to
    // sink.begin.
    if (summary.lines <= 0 || summary.pointsPerLine <= 0) {
        error = scanPath + ": scan has no points (" + std::to_string(summary.lines) + " lines of " +
                std::to_string(summary.pointsPerLine) + " points)";
        return false;
    }

    DynamicWorld* world = DynamicInstall(reader.get(), options.log);
    if (world == nullptr) {
        error = scanPath + ": scanner type " + describeType(*reader) +
                " is not a moving-platform profiler scan (expected type 16, or 114-116 and "
                "214-216 with header item 18 equal to 2)";
        return false;
    }
    // A log that cannot be opened costs only a warning; the scan is still processed.
    if (options.log && !world->logStream.is_open()) {
        const std::string log = std::filesystem::path(scanPath).replace_extension(".log").string();
        const std::string why = whyNotWritable(log);
        warnings.push_back(scanPath + ": cannot write the plug-in's log " + log +
                           (why.empty() ? std::string() : ": " + why) + "; going on without it");
    }
    // Comes before sink.begin, so a refusal here leaves the sink unopened.
    if (!settleSensorFile(*world, *reader, scanPath, options.strict, warnings, error)) return false;
    summariseSensors(*world, summariseTrack(*world), summary);

    // An upper bound, as points may be dropped later. Both factors are widened before the product:
    // 100000 lines of 50000 points make 5000000000, too many for 32 bits.
    if (!sink.begin(static_cast<std::uint64_t>(summary.lines) *
                        static_cast<std::uint64_t>(summary.pointsPerLine),
                    error)) {
        return false;
    }
    // One line's points at a time: the cloud is never held whole.
    std::vector<WorldPoint> points;
    PointClock clock(*world, *reader);
    for (std::int32_t line = 0; line < summary.lines; ++line) {
        // The first line is reached by a skip and the later ones by single steps. The line reached
        // is compared with the loop's own, so that no point is filed under a wrong line number.
        const std::int32_t reached = line == 0 ? reader->SkipTo(0, false) : reader->advanceLines(1);
        if (reached != line) {
            error = scanPath + ": the reader cannot move to line " + std::to_string(line);
            return false;
        }
        const QNLineAccess& access = *reader->lineAccess;
        // A line without ranges has no point to look at, however many it claims.
        const std::int32_t pixels = access.range != nullptr ? access.pixels : 0;
        if (access.range == nullptr) {
            ++summary.linesWithoutRanges;
            summary.pointsWithoutRange += static_cast<std::uint64_t>(std::max(access.pixels, 0));
        }
        points.clear();
        for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
            const float range = access.range[pixel];
            // Written as a negation so that NaN fails as well. A range of 0 is counted once, while
            // NaN or an infinity also goes into the count of non-finite ranges.
            if (!(range > 0.0f) || !std::isfinite(range)) {
                ++summary.pointsWithoutRange;
                if (!std::isfinite(range)) ++summary.pointsWithNonFiniteRange;
                continue;
            }
            WorldPoint p{};
            QNrgb rgb;
            if (!reader->GetXYZ(pixel, p.x, p.y, p.z) || !reader->GetRGB(pixel, rgb) ||
                !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                ++summary.pointsRejected;
                continue;
            }
            p.r = rgb.red;
            p.g = rgb.green;
            p.b = rgb.blue;
            p.line = line;
            p.pixel = pixel;
            p.intensity = access.intensity != nullptr ? access.intensity[pixel] : 0.0f;
            // lastPoint is given no pixel number, so it must stay after the GetXYZ and GetRGB
            // calls for this pixel.
            const PointTiming timing = clock.lastPoint(*reader);
            // Tested before the times, gaps and bounds are updated, so those describe only points
            // that are kept.
            if (!withinMaxGap(timing.sampleGap, options.strict)) {
                ++summary.pointsBeyondMaxGap;
                continue;
            }
            p.time = timing.scanTime;
            if (timing.sampleIndex >= 0) {
                // Such points are counted but kept. With samples from 10 to 20 s, a point at 9.5 s
                // counts as before the first, while points at exactly 10 or 20 s count in neither.
                if (timing.sensorTime < summary.sampleTime.first) ++summary.pointsBeforeFirstSample;
                if (timing.sensorTime > summary.sampleTime.last) ++summary.pointsAfterLastSample;
                const double gap = timing.sampleGap;
                // NaN stands for no gap so far. As a comparison with NaN is false, the first gap
                // would never be stored without the isnan test.
                if (std::isfinite(gap) &&
                    (std::isnan(summary.largestSampleGap) || gap > summary.largestSampleGap)) {
                    summary.largestSampleGap = gap;
                }
            }
            summary.scanTime.add(p.time);
            summary.bounds.x.add(p.x);
            summary.bounds.y.add(p.y);
            summary.bounds.z.add(p.z);
            points.push_back(p);
        }
        summary.points += points.size();
        // Called for a line without points too, with a count of 0.
        if (!sink.take(points.data(), points.size(), error)) return false;
        // A scan of 150 lines reports at 64, 128 and 150, so the last report always gives the full
        // count.
        if (progress && ((line + 1) % kProgressLines == 0 || line + 1 == summary.lines)) {
            progress(static_cast<std::size_t>(line + 1), static_cast<std::size_t>(summary.lines));
        }
    }
    return checkCloud(summary, options.strict, warnings, error);
}

bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options,
                      std::vector<WorldPoint>& points, GeorefSummary& summary,
                      std::vector<std::string>& warnings, std::string& error,
                      const LineProgress& progress) {
    // Earlier contents of `points` are gone even when the scan then fails to open.
    VectorSink sink(points);
    return georeferenceScan(scanPath, options, sink, summary, warnings, error, progress);
}

}  // namespace qnworld::app
