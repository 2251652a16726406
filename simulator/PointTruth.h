#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/WorldPoint.h"

namespace qnworld::sim {

// The true world position of every point of a road run's scan, from
// OUTDIR/<name>.points.truth: little-endian doubles x, y, z, point after
// point, line after line (docs/simulated-scene.md).
class PointTruth {
public:
    // False with a one-line error naming the file: it cannot be read, or it
    // does not hold lines x pixels points.
    bool load(const std::string& path, std::int32_t lines, std::int32_t pixels, std::string& error);

    // The 3-D distance of `point` from where it truly is; NaN for a point
    // the scan does not have.
    double error(const qnworld::WorldPoint& point) const;

private:
    std::int32_t lines_ = 0, pixels_ = 0;
    std::vector<double> xyz_;
};

// RMS and maximum of point errors, taken one by one.
struct ErrorTally {
    std::size_t points = 0;
    double sumSquares = 0.0;
    double max = 0.0;

    // A NaN error counts as infinite, so that it fails any bound.
    void add(double error) {
        ++points;
        sumSquares += error * error;
        if (!(error <= max)) max = error == error ? error : HUGE_VAL;
    }
    double rms() const;
};

}  // namespace qnworld::sim
