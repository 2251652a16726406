#pragma once
#include <cstdint>

namespace qnworld {

// One georeferenced point as a host walking the scan produces it: world
// coordinates (metres), colour after the plug-in's colour hook, its line and
// point index, its time in the scan's time base (seconds since the first
// line; informational) and the scan's intensity (0..1; 0 when the scan has
// none).
struct WorldPoint {
    double x, y, z;
    std::uint8_t r, g, b;
    std::int32_t line, pixel;
    double time;
    float intensity = 0.0f;
};

}  // namespace qnworld
