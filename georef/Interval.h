#pragma once
#include <algorithm>
#include <limits>

namespace qnworld::georef {

// The smallest and largest of the values added; empty (both NaN) until the
// first value is added.
struct Interval {
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    bool empty() const { return !(min <= max); }
    // Inline: every point of a scan adds to four intervals.
    void add(double value) {
        if (empty()) {
            min = max = value;
            return;
        }
        min = std::min(min, value);
        max = std::max(max, value);
    }
    // As if every value added to `later` were added here now, in the same
    // order: of equal values (0.0 and -0.0) the one added first stays.
    void merge(const Interval& later);
};

struct Bounds {
    Interval x, y, z;
};

}  // namespace qnworld::georef
