/*
 * Folds the tallies of consecutive runs of lines into one: counters add up, hole counts add index
 * by index, and the gap and intervals keep their extremes.
 */
#include "georef/LineTally.h"

#include <cmath>

namespace qnworld::georef {

void LineTally::addSampleGap(double gap) {
    // The isnan test lets the first finite gap in, since a comparison with NaN is false.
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
    pointsInGap += later.pointsInGap;
    // Only ever grows: with sizes 2 and 4, two zeros are appended before the sums.
    if (pointsInHoles.size() < later.pointsInHoles.size())
        pointsInHoles.resize(later.pointsInHoles.size());
    for (std::size_t i = 0; i < later.pointsInHoles.size(); ++i)
        pointsInHoles[i] += later.pointsInHoles[i];
    // A NaN, from a tally without gaps, changes nothing.
    addSampleGap(later.largestSampleGap);
    scanTime.merge(later.scanTime);
    bounds.x.merge(later.bounds.x);
    bounds.y.merge(later.bounds.y);
    bounds.z.merge(later.bounds.z);
}

}  // namespace qnworld::georef
