/*
 * Turns the scan line the reader stands on into world points and tallies what was kept, dropped or
 * doubtful. A caller first moves onto a line, then reads it; points and tally accumulate across
 * calls. Each pixel passes a range check, the reader's coordinate and colour calls, then the gap
 * limit, and a failure at one stage ends that pixel there. Time span and bounds therefore cover
 * kept points only.
 */
#include "georef/WorldLineReader.h"

#include <algorithm>
#include <cmath>

#include "georef/CloudRules.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"

namespace qnworld::georef {

WorldLineReader::WorldLineReader(QNSLinebyline& reader, const DynamicWorld& world,
                                 const StrictOptions& strict, const SampleSpan& samples)
    : reader_(reader),
      world_(world),
      interpolating_(summariseMotion(world).mode == PoseInterpolation::eLinear),
      strict_(strict),
      samples_(samples),
      clock_(world, reader) {}

void WorldLineReader::countInHole(double sensorTime, LineTally& tally) const {
    const std::int64_t hole = holeAt(samples_.holes, sensorTime);
    if (hole < 0) return;
    // The counters are sized on the first hit: with 5 holes and an empty tally, a point in hole 3
    // gives 5 counters, and later hits find them in place.
    if (tally.pointsInHoles.size() < samples_.holes.size())
        tally.pointsInHoles.resize(samples_.holes.size());
    ++tally.pointsInHoles[static_cast<std::size_t>(hole)];
}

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
        tally.pointsWithoutRange += static_cast<std::uint64_t>(std::max(access.pixels, 0));
    }
    const std::size_t before = points.size();
    // The world's count runs on across lines, so only its growth belongs to this one: 40 before
    // and 43 after adds 3.
    const std::int64_t gapsBefore = interpolating_ ? summariseMotion(world_).pointsInGap : 0;
    for (std::int32_t pixel = 0; pixel < pixels; ++pixel) {
        const float range = access.range[pixel];
        // The negated comparison also catches NaN; infinity needs the second test. Zero adds to
        // the first counter only, NaN to both.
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
        // Must follow GetXYZ for this pixel, since the clock reports on the last point evaluated.
        const PointTiming timing = clock_.lastPoint(reader_);
        if (!withinMaxGap(timing.sampleGap, strict_)) {
            ++tally.pointsBeyondMaxGap;
            continue;
        }
        p.time = timing.scanTime;
        // Without a sample index the point is still kept, but no sample statistics are taken from
        // it.
        if (timing.sampleIndex >= 0) {
            if (timing.sensorTime < samples_.time.min) ++tally.pointsBeforeFirstSample;
            if (timing.sensorTime > samples_.time.max) ++tally.pointsAfterLastSample;
            if (!samples_.holes.empty()) countInHole(timing.sensorTime, tally);
            tally.addSampleGap(timing.sampleGap);
        }
        tally.scanTime.add(p.time);
        tally.bounds.x.add(p.x);
        tally.bounds.y.add(p.y);
        tally.bounds.z.add(p.z);
        points.push_back(p);
    }
    tally.points += points.size() - before;
    if (interpolating_)
        tally.pointsInGap +=
            static_cast<std::uint64_t>(summariseMotion(world_).pointsInGap - gapsBefore);
}

}  // namespace qnworld::georef
