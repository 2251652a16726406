/*
 * Holds qnworld::roundHalfAway to the results of std::llround, which takes halves away from zero:
 * 2.5 gives 3 and -2.5 gives -3. One test uses chosen edge values, the other a million random ones
 * from a fixed seed. Both stay below 2^52 in size, from where on a double has no fraction left to
 * round.
 */
#include "common/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kLimit = 4503599627370496.0;  // 2^52

TEST(RoundingTest, EdgeValuesRoundAsLlround) {
    // The largest double below 0.5 must give 0, but floor(v + 0.5) would give 1, because the sum
    // itself rounds up to 1.0.
    const double below = std::nextafter(0.5, 0.0);
    const std::vector<double> values = {0.0,
                                        -0.0,
                                        0.5,
                                        -0.5,
                                        1.5,
                                        -1.5,
                                        2.5,
                                        -2.5,
                                        below,
                                        -below,
                                        std::nextafter(0.5, 1.0),
                                        std::nextafter(1.5, 0.0),
                                        std::nextafter(2.5, 3.0),
                                        std::numeric_limits<double>::denorm_min(),
                                        -std::numeric_limits<double>::denorm_min(),
                                        1e-300,
                                        0.9999999999999999,
                                        -0.9999999999999999,
                                        2147483647.5,
                                        -2147483648.5,
                                        2147483646.4999998,
                                        4503599627370495.5,
                                        -4503599627370495.5,
                                        std::nextafter(kLimit, 0.0),
                                        -std::nextafter(kLimit, 0.0),
                                        123456.0005,
                                        -0.0005};
    for (const double v : values) EXPECT_EQ(qnworld::roundHalfAway(v), std::llround(v)) << v;
}

TEST(RoundingTest, RandomValuesOfEveryMagnitudeRoundAsLlround) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-30.0, 52.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 1000000; ++i) {
        // Drawing the exponent evenly gives small magnitudes as much weight as large ones; an even
        // draw over the whole range would be nearly all huge values.
        double v = unit(random) * std::exp2(exponent(random));
        // Every fourth value on or next to a half, where rounding decides.
        if (i % 4 == 0) v = std::floor(v) + 0.5;
        // Multiples of 8 are also multiples of 4, so this moves a half one step towards zero: 2.5
        // becomes 2.4999999999999996, which rounds to 2.
        if (i % 8 == 0) v = std::nextafter(v, 0.0);
        if (!(std::fabs(v) < kLimit)) continue;
        ASSERT_EQ(qnworld::roundHalfAway(v), std::llround(v)) << v;
    }
}

}  // namespace
