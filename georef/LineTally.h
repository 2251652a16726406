#pragma once
#include <cstdint>
#include <limits>

#include "georef/GeorefSummary.h"
#include "georef/Interval.h"

namespace qnworld::georef {

// What reading lines adds to a run's summary. The tallies of consecutive
// runs of lines, merged in line order, are the tally of all their lines,
// field for field, as if one reader had read them.
struct LineTally {
    std::uint64_t points = 0;
    std::uint64_t pointsWithoutRange = 0;
    std::uint64_t pointsWithNonFiniteRange = 0;
    std::uint64_t linesWithoutRanges = 0;
    std::uint64_t pointsRejected = 0;
    std::uint64_t pointsBeforeFirstSample = 0;
    std::uint64_t pointsAfterLastSample = 0;
    std::uint64_t pointsBeyondMaxGap = 0;
    // Largest finite gap; NaN while none was seen.
    double largestSampleGap = std::numeric_limits<double>::quiet_NaN();
    Interval scanTime;
    Bounds bounds;

    // `later`'s lines come after this tally's.
    void merge(const LineTally& later);
    // Sets the summary's fields that reading lines gives.
    void copyTo(GeorefSummary& summary) const;
    // Counts a point's gap to the sample that moved it into
    // largestSampleGap, where it is finite.
    void addSampleGap(double gap);
};

}  // namespace qnworld::georef
