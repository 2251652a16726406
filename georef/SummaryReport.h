#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "georef/GeorefSummary.h"

namespace qnworld::georef {

// The summary as the lines printed on stderr after a run.
std::vector<std::string> summaryLines(const GeorefSummary& summary);

// The summary as one JSON object (the --report file holds an array of
// them). Keys: scan, output, lines, pointsPerLine, points, pointsWithoutRange,
// pointsRejected, maxGap and pointsBeyondMaxGap (only with a gap limit),
// sensorFile, samples, sync {kind, offset}, scanTime
// [first, last], sampleTime [first, last], pointsBeforeFirstSample,
// pointsAfterLastSample, largestSampleGap, bounds {min [x,y,z], max [x,y,z]},
// motion (when shown), trajectoryHoles {medianSampleInterval, holes
// [{start, length, points}]} (only when the trajectory has holes); an
// unknown time or gap is null.
nlohmann::json summaryJson(const GeorefSummary& summary);

}  // namespace qnworld::georef
