#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "common/WorldPoint.h"

// The map of a preview as pixels: where the cloud lies on it, and what each
// pixel shows of it.
namespace qnworld::sim {

struct PreviewPathPoint {
    double x = 0.0;
    double y = 0.0;  // a point that is not finite breaks the path
};

struct Rgb {
    unsigned char r, g, b;
};

inline constexpr Rgb kMapBackground{24, 24, 24};

// Where the map lies: the extent it shows in the cloud's units and its
// size in pixels.
struct MapFrame {
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    double minZ = HUGE_VAL, maxZ = -HUGE_VAL;  // the cloud's heights
    double scale = 0.0;                        // pixels per unit
    int width = 0, height = 0;                 // pixels

    std::size_t w() const { return static_cast<std::size_t>(width); }
    std::size_t h() const { return static_cast<std::size_t>(height); }
    long column(double x) const {
        return std::clamp(static_cast<long>((x - minX) * scale), 0L, static_cast<long>(w()) - 1);
    }
    long row(double y) const {
        return std::clamp(static_cast<long>((maxY - y) * scale), 0L, static_cast<long>(h()) - 1);
    }
};

// The frame that holds the cloud's finite points and `path`, with a margin,
// `widthPixels` wide and at most `maxHeight` high (the scale shrinks to
// fit), at least `minSide` high. False when the cloud has no finite point.
bool frameOf(const std::vector<WorldPoint>& points, const std::vector<PreviewPathPoint>& path,
             int widthPixels, int minSide, int maxHeight, MapFrame& frame);

// The map, row by row from the top. The cloud is drawn as the surface its
// lines sweep (triangles between each line and the one before, by the
// points' indices in their lines, leaving out those far longer than most,
// which span a break), so that no pixel inside it stays empty; where parts
// of the surface lie over each other the highest shows, so that a roof
// hides what lies under it. Heights colour from blue (low) to yellow
// (high), the points the plug-in coloured red (green and blue 0, red not:
// its mark of samples in the PPS window) red, and the colours are shaded
// as the surface's slope faces a light from the north-west.
std::vector<Rgb> rasterise(const std::vector<WorldPoint>& points, const MapFrame& frame);

// Blue (0) over cyan and green to yellow (1).
Rgb heightColour(double t);

}  // namespace qnworld::sim
