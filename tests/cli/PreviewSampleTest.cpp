#include <gtest/gtest.h>

#include "cli/PreviewSample.h"

namespace {

using qnworld::WorldPoint;

// The sample holds exactly the points whose index is a multiple of its
// stride, never more than its capacity, and as many as fit.
TEST(PreviewSample, KeepsEveryStrideThPointWithinItsCapacity) {
    const struct {
        std::size_t capacity, points, stride;
    } cases[] = {{8, 0, 1}, {8, 8, 1},      {8, 9, 2}, {8, 16, 2}, {8, 17, 4},  {8, 100, 16},
                 {1, 5, 8}, {1000, 999, 1}, {3, 3, 1}, {3, 4, 2},  {3, 100, 64}};
    for (const auto& c : cases) {
        qnworld::app::PreviewSample sample(c.capacity);
        for (std::size_t i = 0; i < c.points; ++i) {
            WorldPoint p{};
            p.pixel = static_cast<std::int32_t>(i);
            sample.add(p);
        }
        SCOPED_TRACE(testing::Message() << c.capacity << " of " << c.points);
        EXPECT_EQ(sample.stride(), c.stride);
        const auto& kept = sample.points();
        EXPECT_LE(kept.size(), c.capacity);
        ASSERT_EQ(kept.size(), (c.points + c.stride - 1) / c.stride);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(static_cast<std::size_t>(kept[k].pixel), k * c.stride);
        }
    }
}

}  // namespace
