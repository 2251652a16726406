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
// the scan) when no point is left, saying why, or when points lie outside
// the samples' span under `options.failOutside`, or when points of an
// interpolating track lie in a gap between samples without
// `options.allowGaps`. `warnings` receives the
// points outside the span, those left out for their gap and those let
// pass in a gap.
bool checkCloud(const GeorefSummary& summary, const StrictOptions& options,
                std::vector<std::string>& warnings, std::string& error);

}  // namespace qnworld::georef
