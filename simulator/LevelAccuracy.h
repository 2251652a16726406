#pragma once
#include <Eigen/Core>
#include <cstddef>
#include <vector>

#include "common/WorldPoint.h"
#include "simulator/StaticTruth.h"

namespace qnworld::sim {

using qnworld::WorldPoint;

// How flat and how high a levelled static scan's floor lies (metres):
// `floorPoints` are the points of the floor's colour, `rms` and `max` their
// distances from the true floor level (z = -instrument height).
// pass: there are floor points and max <= tolerance.
struct FloorReport {
    std::size_t floorPoints;
    double rms, max, tolerance;
    bool pass;
};

// The largest levelling error, radians, that the inclination sensor's
// noise leaves beyond reasonable doubt in axis-mean levelling (mode 0;
// derived in docs/simulated-scene.md): 6 sigma of the weighted mean of the
// sets' vertical axes, plus the tilt that the mean axis's shortening adds.
double levellingErrorBound(const StaticTruth& truth);

// levellingErrorBound times the horizontal distance of the farthest floor
// point, plus 6 sigma of range noise and 0.1 mm for rounding.
double floorTolerance(const StaticTruth& truth);

// `levelled`: the scan's points through registerLevel::horizPnt, levelled
// about the instrument's centre (zShift 0).
FloorReport assessFloor(const StaticTruth& truth, const std::vector<WorldPoint>& levelled);

// Angle (radians) between the true vertical, mapped by the levelling
// rotation `rotation`, and +z: 0 for a perfect levelling.
double levellingError(const StaticTruth& truth, const Eigen::Matrix3d& rotation);

}  // namespace qnworld::sim
