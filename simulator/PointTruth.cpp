/*
 * Holds the true position of each scan point in one flat array, read whole from a binary file, and
 * measures how far a computed point is from it by its line and pixel.
 */
#include "simulator/PointTruth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "common/LittleEndian.h"

namespace qnworld::sim {

bool PointTruth::load(const std::string& path, std::int32_t lines, std::int32_t pixels,
                      std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the point truth file";
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Negative counts become 0 before the cast, which would otherwise turn them into huge sizes.
    // Each point takes 24 bytes, so 2 lines of 3 pixels need exactly 144.
    const std::size_t points = static_cast<std::size_t>(std::max(lines, 0)) *
                               static_cast<std::size_t>(std::max(pixels, 0));
    if (in.bad() || bytes.size() != points * 24) {
        error = path + ": the point truth file holds " + std::to_string(bytes.size()) +
                " bytes, not the " + std::to_string(points * 24) + " of " + std::to_string(points) +
                " points";
        return false;
    }
    // Members change only from here on, so a load refused above keeps the earlier data.
    xyz_.resize(points * 3);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < xyz_.size(); ++i) xyz_[i] = qnworld::le::loadF64(p + 8 * i);
    lines_ = lines;
    pixels_ = pixels;
    return true;
}

double PointTruth::error(const qnworld::WorldPoint& point) const {
    // Before a load both counts are 0, so any point gives NaN, which ErrorTally::add counts as
    // infinite.
    if (point.line < 0 || point.line >= lines_ || point.pixel < 0 || point.pixel >= pixels_)
        return std::nan("");
    const std::size_t at =
        (static_cast<std::size_t>(point.line) * static_cast<std::size_t>(pixels_) +
         static_cast<std::size_t>(point.pixel)) *
        3;
    return std::hypot(point.x - xyz_[at], point.y - xyz_[at + 1], point.z - xyz_[at + 2]);
}

double ErrorTally::rms() const {
    return points > 0 ? std::sqrt(sumSquares / static_cast<double>(points)) : 0.0;
}

}  // namespace qnworld::sim
