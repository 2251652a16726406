#pragma once
#include <cstdint>

namespace qnworld {

// std::llround(value), inline, for finite values with |value| < 2^52: the
// nearest integer, halves away from zero. The writers round every
// coordinate of every point, and the library call costs more than the rest
// of a record's encoding.
//
// Why it is llround's result: `whole` is value truncated toward zero, and
// value - whole is exact (for |value| >= 1 both have the same sign and
// |whole| >= |value| / 2; below 1 whole is 0), so the fraction is compared
// with one half without rounding, as llround decides.
inline std::int64_t roundHalfAway(double value) {
    const auto whole = static_cast<std::int64_t>(value);
    const double fraction = value - static_cast<double>(whole);
    return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

}  // namespace qnworld
