#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "qnworld/plugin/SensorFileReport.h"
#include "qnworld/plugin/TrackPoses.h"

namespace qnworld::georef {

// An interval between two neighbouring samples longer than kHoleFactor
// times the median sample interval: the samples on either side are too far
// apart for any pose between them to be known. Sensor time base.
struct TrajectoryHole {
    double start = 0.0;   // the time of the sample before
    double length = 0.0;  // to the sample after, seconds
};

inline constexpr double kHoleFactor = 3.0;

struct TrajectoryHoles {
    // Of the intervals between neighbouring samples with finite, rising
    // times; NaN with fewer than two such samples.
    double medianInterval = std::numeric_limits<double>::quiet_NaN();
    std::vector<TrajectoryHole> holes;  // in time order
};

// The holes of `poses` (the combined track's, in track order); none when
// their times fall back anywhere, as no hole is known between them then.
TrajectoryHoles findHoles(const std::vector<TrackPose>& poses);

// The index of the hole that holds `sensorTime` (strictly between its two
// samples), or -1. Allocates nothing.
std::int64_t holeAt(const std::vector<TrajectoryHole>& holes, double sensorTime);

// Warnings on motion no platform makes, each naming the unit mistake that
// gives it (positions in millimetres or centimetres declared as metres, or
// metres declared as millimetres; angles declared in radians that are
// degrees), the scan, the file at `path` and the samples where it is
// fastest. `report` gives the units the file declares.
std::vector<std::string> implausibleMotion(const std::vector<TrackPose>& poses,
                                           const SensorFileReport& report,
                                           const std::string& scanPath, const std::string& path);

}  // namespace qnworld::georef
