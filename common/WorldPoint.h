#pragma once
#include <cstdint>

namespace qnworld {

// One georeferenced point as a host walking the scan produces it: world
// coordinates (metres), colour after the plug-in's colour hook, its line and
// point index, the scan's intensity (0..1; 0 when the scan has none), and
// its time in the scan's time base (seconds since the first line;
// informational). The intensity sits in what would otherwise be padding.
struct WorldPoint {
    double x, y, z;
    std::uint8_t r, g, b;
    std::int32_t line, pixel;
    float intensity;
    double time;
};

static_assert(sizeof(WorldPoint) == 48, "a cloud held in memory costs 48 bytes a point");

}  // namespace qnworld
