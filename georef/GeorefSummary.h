#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "georef/Interval.h"

namespace qnworld::georef {

// What one georeferencing run found; times in seconds. The scan time base
// counts from the scan's first line; the sensor time base is the one of the
// samples in the sensor position file.
struct GeorefSummary {
    std::string scan;
    std::string output;  // set by the caller that writes the cloud
    std::int32_t lines = 0;
    std::int32_t pointsPerLine = 0;
    std::uint64_t points = 0;                    // written to the cloud
    std::uint64_t pointsWithoutRange = 0;        // no return: left out
    std::uint64_t pointsWithNonFiniteRange = 0;  // of those, a NaN or infinite range
    std::uint64_t linesWithoutRanges = 0;        // lines that hold no ranges at all
    std::uint64_t pointsRejected = 0;            // the reader gave no coordinates, or not finite
    std::string sensorFile;                      // UTF-8; empty when none was read
    std::uint64_t samples = 0;                   // combined sensor samples
    std::string syncKind = "none";               // "clock", "pps" or "none"
    double syncOffset = 0.0;                     // sensor time minus scan time
    Interval scanTime;                           // of the written points, scan time base
    Interval sampleTime;                         // first and last sample, sensor time base
    std::uint64_t pointsBeforeFirstSample = 0;
    std::uint64_t pointsAfterLastSample = 0;
    // Largest |point time - time of the sample that moved it|; NaN when no
    // sample moved any point.
    double largestSampleGap = std::numeric_limits<double>::quiet_NaN();
    // The gap limit the run had (infinite: none) and the points it left out.
    double maxGap = std::numeric_limits<double>::infinity();
    std::uint64_t pointsBeyondMaxGap = 0;
    Bounds bounds;
};

}  // namespace qnworld::georef
