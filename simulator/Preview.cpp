#include "simulator/Preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "common/AtomicFile.h"

namespace qnsim {
namespace {

constexpr int kMinSide = 16, kMaxSide = 8192;

struct Rgb {
    unsigned char r, g, b;
};

// Blue (0) over cyan and green to yellow (1).
Rgb heightColour(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double stops[4][3] = {{30, 60, 200}, {40, 190, 210}, {70, 190, 60}, {250, 230, 40}};
    const double x = t * 3.0;
    const int i = std::min(2, static_cast<int>(x));
    const double f = x - i;
    const auto mix = [&](int c) {
        return static_cast<unsigned char>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f + 0.5);
    };
    return {mix(0), mix(1), mix(2)};
}

}  // namespace

bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  const GroundTruth& truth, std::string& error, int widthPixels) {
    if (widthPixels < kMinSide || widthPixels > kMaxSide) {
        error = "preview width " + std::to_string(widthPixels) + " is outside 16..8192";
        return false;
    }
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    double minZ = HUGE_VAL, maxZ = -HUGE_VAL;
    for (const WorldPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    if (!(minX <= maxX)) {
        error = pngPath + ": no points with finite coordinates to draw";
        return false;
    }
    for (const TrajectoryPose& p : truth.trajectory()) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double margin = 0.02 * std::max({maxX - minX, maxY - minY, 1.0});
    minX -= margin, maxX += margin, minY -= margin, maxY += margin;
    // A cloud taller than wide gets a narrower scale, never a cut-off image.
    double scale = widthPixels / (maxX - minX);
    if ((maxY - minY) * scale > kMaxSide) scale = kMaxSide / (maxY - minY);
    const int height =
        std::clamp(static_cast<int>(std::ceil((maxY - minY) * scale)), kMinSide, kMaxSide);
    const std::size_t w = static_cast<std::size_t>(widthPixels),
                      h = static_cast<std::size_t>(height);
    std::vector<Rgb> image(w * h, Rgb{24, 24, 24});
    std::vector<float> top(w * h, -std::numeric_limits<float>::infinity());
    const auto column = [&](double x) {
        return std::clamp(static_cast<long>((x - minX) * scale), 0L, static_cast<long>(w) - 1);
    };
    const auto row = [&](double y) {
        return std::clamp(static_cast<long>((maxY - y) * scale), 0L, static_cast<long>(h) - 1);
    };
    const double zRange = std::max(maxZ - minZ, 1e-9);
    for (const WorldPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        const std::size_t i =
            static_cast<std::size_t>(row(p.y)) * w + static_cast<std::size_t>(column(p.x));
        if (static_cast<float>(p.z) <= top[i]) continue;
        top[i] = static_cast<float>(p.z);
        const bool flagged = p.g == 0 && p.b == 0 && p.r != 0;
        image[i] = flagged ? Rgb{255, 0, 0} : heightColour((p.z - minZ) / zRange);
    }
    const std::vector<TrajectoryPose>& trajectory = truth.trajectory();
    for (std::size_t k = 1; k < trajectory.size(); ++k) {
        const TrajectoryPose &a = trajectory[k - 1], &b = trajectory[k];
        if (!std::isfinite(a.x + a.y + b.x + b.y)) continue;
        const double length = std::hypot(b.x - a.x, b.y - a.y) * scale;
        const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0)));
        for (int step = 0; step <= steps; ++step) {
            const double t = static_cast<double>(step) / steps;
            const long cx = column(a.x + (b.x - a.x) * t), cy = row(a.y + (b.y - a.y) * t);
            for (long dy = -1; dy <= 1; ++dy)
                for (long dx = -1; dx <= 1; ++dx) {
                    const long x = cx + dx, y = cy + dy;
                    if (x >= 0 && y >= 0 && x < static_cast<long>(w) && y < static_cast<long>(h))
                        image[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = {
                            255, 255, 255};
                }
        }
    }
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, widthPixels, height, 3, image.data(),
                                widthPixels * 3)) {
        error = pngPath + ": cannot write the PNG file";
        return false;
    }
    return qnworld::writeFileAtomically(pngPath, png, error);
}

}  // namespace qnsim
