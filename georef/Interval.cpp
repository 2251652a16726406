/*
 * Joins two intervals; empty ones go first, because std::min would keep a NaN held here.
 */
#include "georef/Interval.h"

namespace qnworld::georef {

void Interval::merge(const Interval& later) {
    if (later.empty()) return;
    if (empty()) {
        *this = later;
        return;
    }
    min = std::min(min, later.min);
    max = std::max(max, later.max);
}

}  // namespace qnworld::georef
