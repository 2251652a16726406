/*
 * Reads a scan line by line into world points and passes them to a sink. WorldLineReader moves the
 * reader and filters the points, a LineTally counts what was kept or left out, and LineOutput
 * feeds the sink and reports progress; readInOrder joins the three. walkTo takes the same steps
 * without reading points, so that a reader can start later in the scan and its tally be merged
 * with those of earlier lines.
 */
#include "cli/WorldLines.h"

#include <algorithm>
#include <cmath>

#include "cli/StrictRules.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"

namespace qnworld::app {

namespace {

constexpr std::size_t kProgressLines = 64;

// NaN in `largest` means no gap yet, so the first finite gap replaces it; from NaN, gaps of 0.2,
// NaN and 0.1 leave 0.2.
void mergeGap(double& largest, double gap) {
    if (std::isfinite(gap) && (std::isnan(largest) || gap > largest)) largest = gap;
}

}  // namespace

void LineTally::merge(const LineTally& later) {
    points += later.points;
    pointsWithoutRange += later.pointsWithoutRange;
    pointsWithNonFiniteRange += later.pointsWithNonFiniteRange;
    linesWithoutRanges += later.linesWithoutRanges;
    pointsRejected += later.pointsRejected;
    pointsBeforeFirstSample += later.pointsBeforeFirstSample;
    pointsAfterLastSample += later.pointsAfterLastSample;
    pointsBeyondMaxGap += later.pointsBeyondMaxGap;
    mergeGap(largestSampleGap, later.largestSampleGap);
    scanTime.merge(later.scanTime);
    bounds.x.merge(later.bounds.x);
    bounds.y.merge(later.bounds.y);
    bounds.z.merge(later.bounds.z);
}

// Overwrites the summary's fields instead of adding to them, so merge all tallies first.
void LineTally::copyTo(GeorefSummary& summary) const {
    summary.points = points;
    summary.pointsWithoutRange = pointsWithoutRange;
    summary.pointsWithNonFiniteRange = pointsWithNonFiniteRange;
    summary.linesWithoutRanges = linesWithoutRanges;
    summary.pointsRejected = pointsRejected;
    summary.pointsBeforeFirstSample = pointsBeforeFirstSample;
    summary.pointsAfterLastSample = pointsAfterLastSample;
    summary.pointsBeyondMaxGap = pointsBeyondMaxGap;
    summary.largestSampleGap = largestSampleGap;
    summary.scanTime = scanTime;
    summary.bounds = bounds;
}

// `strict` is kept by reference and must outlive this object too; `sampleTime` is copied.
WorldLineReader::WorldLineReader(QNSLinebyline& reader, const DynamicWorld& world,
                                 const StrictOptions& strict, const Interval& sampleTime)
    : reader_(reader), strict_(strict), sampleTime_(sampleTime), clock_(world, reader) {}

bool WorldLineReader::moveTo(std::int32_t line) {
    const std::int32_t reached = line == reader_.CurrentLine() + 1 && line > 0
                                     ? reader_.advanceLines(1)
                                     : reader_.SkipTo(line, false);
    return reached == line;
}

void WorldLineReader::readLine(std::vector<WorldPoint>& points, LineTally& tally) {
    const std::int32_t line = reader_.CurrentLine();
    const QNLineAccess& access = *reader_.lineAccess;
    // A line without ranges has no point to look at, however many it claims.
    const std::int32_t pixels = access.range != nullptr ? access.pixels : 0;
    if (access.range == nullptr) {
        ++tally.linesWithoutRanges;
        // A negative pixel count would wrap to a huge number in the unsigned sum, so it counts as
        // 0.
        tally.pointsWithoutRange += static_cast<std::uint64_t>(std::max(access.pixels, 0));
    }
    const std::size_t before = points.size();
    for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
        const float range = access.range[pixel];
        // Written as a negation so that NaN fails too, along with zero and negative ranges. A
        // range that is not finite goes into both counters, the second being a part of the first.
        if (!(range > 0.0f) || !std::isfinite(range)) {
            ++tally.pointsWithoutRange;
            if (!std::isfinite(range)) ++tally.pointsWithNonFiniteRange;
            continue;
        }
        WorldPoint p{};
        QNrgb rgb;
        if (!reader_.GetXYZ(pixel, p.x, p.y, p.z) || !reader_.GetRGB(pixel, rgb) ||
            !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            ++tally.pointsRejected;
            continue;
        }
        p.r = rgb.red;
        p.g = rgb.green;
        p.b = rgb.blue;
        p.line = line;
        p.pixel = pixel;
        p.intensity = access.intensity != nullptr ? access.intensity[pixel] : 0.0f;
        // Takes no pixel, so it depends on the point the reader handed out last and must follow
        // this pixel's GetXYZ.
        const PointTiming timing = clock_.lastPoint(reader_);
        // A point dropped here leaves no trace in the time span, the bounds or the largest gap.
        if (!withinMaxGap(timing.sampleGap, strict_)) {
            ++tally.pointsBeyondMaxGap;
            continue;
        }
        p.time = timing.scanTime;
        // A negative index means that no sample moved the point, so it has no place before or
        // after the samples.
        if (timing.sampleIndex >= 0) {
            if (timing.sensorTime < sampleTime_.first) ++tally.pointsBeforeFirstSample;
            if (timing.sensorTime > sampleTime_.last) ++tally.pointsAfterLastSample;
            mergeGap(tally.largestSampleGap, timing.sampleGap);
        }
        tally.scanTime.add(p.time);
        tally.bounds.x.add(p.x);
        tally.bounds.y.add(p.y);
        tally.bounds.z.add(p.z);
        points.push_back(p);
    }
    // `points` may already hold earlier points, so only the growth is counted.
    tally.points += points.size() - before;
}

bool LineOutput::take(std::int32_t line, const WorldPoint* points, std::size_t count,
                      std::string& error) {
    if (!sink_.take(points, count, error)) return false;
    // Called after the sink has accepted the line. With 150 lines, progress is reported at 64, 128
    // and 150.
    if (progress_ && ((line + 1) % kProgressLines == 0 || line + 1 == lines_)) {
        progress_(static_cast<std::size_t>(line + 1), static_cast<std::size_t>(lines_));
    }
    return true;
}

std::string unreachableLine(const std::string& scanPath, std::int32_t line) {
    return scanPath + ": the reader cannot move to line " + std::to_string(line);
}

bool walkTo(WorldLineReader& reader, std::int32_t last, const std::string& scanPath,
            std::string& error) {
    for (std::int32_t line = 0; line <= last; ++line) {
        if (!reader.moveTo(line)) {
            error = unreachableLine(scanPath, line);
            return false;
        }
    }
    return true;
}

bool readInOrder(WorldLineReader& reader, std::int32_t first, std::int32_t lines,
                 const std::string& scanPath, LineOutput& output, LineTally& tally,
                 std::string& error) {
    // One line's points at a time: the cloud is never held whole.
    std::vector<WorldPoint> points;
    for (std::int32_t line = first; line < lines; ++line) {
        if (!reader.moveTo(line)) {
            error = unreachableLine(scanPath, line);
            return false;
        }
        // Empties the vector but keeps its memory for the next line.
        points.clear();
        reader.readLine(points, tally);
        // Lines without points are handed over as well, so progress still advances.
        if (!output.take(line, points.data(), points.size(), error)) return false;
    }
    return true;
}

}  // namespace qnworld::app
