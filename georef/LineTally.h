#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "georef/Interval.h"

namespace qnworld::georef {

// What reading lines finds, the part of a run's summary that the line
// readers count. The tallies of consecutive runs of lines, merged in line
// order, are the tally of all their lines, field for field, as if one reader
// had read them.
struct LineTally {
    std::uint64_t points = 0;                    // written to the cloud
    std::uint64_t pointsWithoutRange = 0;        // no return: left out
    std::uint64_t pointsWithNonFiniteRange = 0;  // of those, a NaN or infinite range
    std::uint64_t linesWithoutRanges = 0;        // lines that hold no ranges at all
    std::uint64_t pointsRejected = 0;            // the reader gave no coordinates, or not finite
    std::uint64_t pointsBeforeFirstSample = 0;
    std::uint64_t pointsAfterLastSample = 0;
    std::uint64_t pointsBeyondMaxGap = 0;  // farther from their sample than the gap limit
    // Between two samples farther apart than the gap bound of an
    // interpolating track: they took the nearest sample.
    std::uint64_t pointsInGap = 0;
    // Points in each hole of the trajectory (SampleSpan::holes), by the
    // hole's index; shorter than the holes while the later ones have none.
    std::vector<std::uint64_t> pointsInHoles;
    // Largest finite |point time - time of the sample that moved it|; NaN
    // while no sample moved any point.
    double largestSampleGap = std::numeric_limits<double>::quiet_NaN();
    Interval scanTime;  // of the written points, scan time base
    Bounds bounds;

    // `later`'s lines come after this tally's.
    void merge(const LineTally& later);
    // Counts a point's gap to the sample that moved it into
    // largestSampleGap, where it is finite.
    void addSampleGap(double gap);
};

}  // namespace qnworld::georef
