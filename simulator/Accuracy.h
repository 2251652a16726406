#pragma once
#include <cstddef>
#include <vector>

#include "common/WorldPoint.h"
#include "simulator/GroundTruth.h"

namespace qnworld::sim {

using qnworld::WorldPoint;

// Distances of world points from the true scene surface (metres).
// pass: there are points and max <= tolerance.
struct AccuracyReport {
    std::size_t points;
    double rms, max, tolerance;
    bool pass;
};

// The largest distance a correct georeferencing may leave
// (docs/simulated-scene.md): half the travel between the poses a point may
// be given, widened in curves by the lever arm of the tunnel radius, plus
// 6 sigma of range noise and 1 mm for rounding:
//   0.5 * v * (dT + dS * tunnelRadius / arcRadius) + 6 * noise + 0.001
// with dS = 1 / sampleRate and dT = dS, or 1 / lineRate with the encoder.
double accuracyTolerance(const GroundTruth& truth);

AccuracyReport assessAccuracy(const GroundTruth& truth, const std::vector<WorldPoint>& points);

// The same assessment taken point by point, for a cloud that is never held
// whole; gives what assessAccuracy gives for the points in the same order.
// Holds `truth` by reference: it must outlive the tally.
class AccuracyTally {
public:
    explicit AccuracyTally(const GroundTruth& truth);
    void add(const WorldPoint& point);
    AccuracyReport report() const;

private:
    const GroundTruth& truth_;
    AccuracyReport report_;
    double sum_ = 0.0;
};

}  // namespace qnworld::sim
