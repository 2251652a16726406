#include "georef/LineTally.h"

#include <cmath>

namespace qnworld::georef {

void LineTally::addSampleGap(double gap) {
    if (std::isfinite(gap) && (std::isnan(largestSampleGap) || gap > largestSampleGap))
        largestSampleGap = gap;
}

void LineTally::merge(const LineTally& later) {
    points += later.points;
    pointsWithoutRange += later.pointsWithoutRange;
    pointsWithNonFiniteRange += later.pointsWithNonFiniteRange;
    linesWithoutRanges += later.linesWithoutRanges;
    pointsRejected += later.pointsRejected;
    pointsBeforeFirstSample += later.pointsBeforeFirstSample;
    pointsAfterLastSample += later.pointsAfterLastSample;
    pointsBeyondMaxGap += later.pointsBeyondMaxGap;
    addSampleGap(later.largestSampleGap);
    scanTime.merge(later.scanTime);
    bounds.x.merge(later.bounds.x);
    bounds.y.merge(later.bounds.y);
    bounds.z.merge(later.bounds.z);
}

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

}  // namespace qnworld::georef
