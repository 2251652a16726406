// The preview's map of a cloud whose points lie far apart on the map: a
// floor under a roof, scanned in profiles, as a tunnel gives them.
#include <gtest/gtest.h>

#include <vector>

#include "simulator/PreviewRaster.h"

namespace {

using qnworld::WorldPoint;
using qnworld::sim::frameOf;
using qnworld::sim::MapFrame;
using qnworld::sim::rasterise;
using qnworld::sim::Rgb;

// Profiles 0.2 m apart along x, each across the floor (z 0) from y 0 to
// 1.8 m, up the wall and back across the roof (z 3): 0.2 m between points,
// 20 pixels at the map's scale, and every floor point under a roof point.
std::vector<WorldPoint> floorUnderRoof() {
    std::vector<WorldPoint> points;
    for (int line = 0; line < 20; ++line) {
        int pixel = 0;
        const auto add = [&](double y, double z) {
            WorldPoint p{};
            p.x = 0.2 * line;
            p.y = y;
            p.z = z;
            p.r = p.g = p.b = 128;
            p.line = line;
            p.pixel = pixel++;
            points.push_back(p);
        };
        for (int i = 0; i < 10; ++i) add(0.2 * i, 0.0);
        for (int i = 1; i < 3; ++i) add(1.8, i);
        for (int i = 9; i >= 0; --i) add(0.2 * i, 3.0);
    }
    return points;
}

TEST(PreviewRaster, EveryPixelInsideTheCloudShowsTheRoof) {
    const std::vector<WorldPoint> points = floorUnderRoof();
    MapFrame frame;
    ASSERT_TRUE(frameOf(points, {}, 400, 16, 8000, frame));
    ASSERT_GT(0.2 * frame.scale, 15.0);  // the points are far apart on the map
    const std::vector<Rgb> map = rasterise(points, frame);
    // The roof is yellow, the floor blue; the background is grey.
    int inside = 0;
    for (long row = frame.row(1.7); row <= frame.row(0.1); ++row) {
        for (long column = frame.column(0.1); column <= frame.column(3.7); ++column) {
            const Rgb c =
                map[static_cast<std::size_t>(row) * frame.w() + static_cast<std::size_t>(column)];
            ASSERT_FALSE(c.r == 24 && c.g == 24 && c.b == 24) << row << " " << column;
            ASSERT_GT(c.r, c.b) << row << " " << column;
            ++inside;
        }
    }
    EXPECT_GT(inside, 10000);
}

// A point the plug-in marked keeps its red through the filling.
TEST(PreviewRaster, MarkedPointsStayRed) {
    std::vector<WorldPoint> points = floorUnderRoof();
    for (WorldPoint& p : points) {
        if (p.line == 10 && p.z == 3.0) p.g = p.b = 0, p.r = 255;
    }
    MapFrame frame;
    ASSERT_TRUE(frameOf(points, {}, 400, 16, 8000, frame));
    const std::vector<Rgb> map = rasterise(points, frame);
    const Rgb marked = map[static_cast<std::size_t>(frame.row(0.9)) * frame.w() +
                           static_cast<std::size_t>(frame.column(2.0))];
    EXPECT_GT(marked.r, 0);
    EXPECT_EQ(marked.g, 0);
    EXPECT_EQ(marked.b, 0);
    const Rgb roof = map[static_cast<std::size_t>(frame.row(0.9)) * frame.w() +
                         static_cast<std::size_t>(frame.column(1.0))];
    EXPECT_GT(roof.g, 0);
}

}  // namespace
