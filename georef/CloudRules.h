#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "georef/GeorefSummary.h"
#include "georef/StrictOptions.h"

namespace qnworld::georef {

// Whether a point `sampleGap` seconds from the sample that moved it stays;
// a point no sample moved (NaN gap) stays only without a gap limit.
inline bool withinMaxGap(double sampleGap, const StrictOptions& options) {
    return std::isinf(options.maxGap) || sampleGap <= options.maxGap;
}

// The rules on the finished cloud. False with one line in `error` (naming
// the scan) when no point is left, saying why; when more than half of the
// points lie outside the samples' span (the line shows the scan clock, the
// offset and the samples' span), or any under `options.failOutside`; or
// when points of an interpolating track lie in a gap between samples
// without `options.allowGaps`. `warnings` receives the points outside the
// span (naming --fail-outside when they are more than 5 % of the points
// and reach more than 1 s beyond the samples), those left out for their
// gap, those let pass in a gap and those in holes of the trajectory.
bool checkCloud(const GeorefSummary& summary, const StrictOptions& options,
                std::vector<std::string>& warnings, std::string& error);

}  // namespace qnworld::georef
