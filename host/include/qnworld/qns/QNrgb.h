#pragma once
#include <cstdint>

// Colour of one point: three 8-bit channels in this order.
struct QNrgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};
