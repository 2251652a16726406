#include <gtest/gtest.h>

#include <cmath>

#include "simulator/Random.h"

namespace qnworld::sim {
namespace {

TEST(Random, SameSeedSameSequenceOtherSeedOther) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.normal();
        EXPECT_EQ(x, b.normal());
        differs = differs || x != c.normal();
    }
    EXPECT_TRUE(differs);
}

// The engine's sequence is fixed by the standard (its 10000th output for the
// default seed is 9981545732273789042); our uniform takes its top 53 bits.
TEST(Random, UniformFollowsTheStandardEngine) {
    Random random(5489u);
    double last = 0.0;
    for (int i = 0; i < 10000; ++i) last = random.uniform();
    EXPECT_EQ(last, static_cast<double>(9981545732273789042ull >> 11) * 0x1.0p-53);
}

TEST(Random, NormalHasUnitSpread) {
    Random random(1);
    const int n = 200000;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = random.normal();
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 1.0, 0.01);
}

}  // namespace
}  // namespace qnworld::sim
