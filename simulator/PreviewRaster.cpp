#include "simulator/PreviewRaster.h"

#include <cstdint>
#include <limits>

namespace qnworld::sim {
namespace {

constexpr float kEmpty = -std::numeric_limits<float>::infinity();
// Pixels to either side over which the heights are averaged before their
// slope shades the map.
constexpr long kShadingBlur = 3;
bool finite(const WorldPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The value below which `share` of `values` lie; 0 for none.
double quantile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    const auto at = values.begin() +
                    static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

struct Triangle {
    std::uint32_t a, b, c;
};

// Triangles between each line of the cloud and the line before it, zipped
// along the points' indices in their lines: the surface the scanner swept,
// whatever share of its points the cloud kept. A line is a run of points
// with one line number; the points come in line order.
std::vector<Triangle> sweptSurface(const std::vector<WorldPoint>& points) {
    std::vector<Triangle> triangles;
    std::vector<std::uint32_t> before, current;
    std::int32_t line = 0;
    const auto zip = [&] {
        std::size_t i = 0, j = 0;
        while (i + 1 < before.size() || j + 1 < current.size()) {
            const bool stepBefore = j + 1 >= current.size() ||
                                    (i + 1 < before.size() &&
                                     points[before[i + 1]].pixel <= points[current[j + 1]].pixel);
            if (stepBefore) {
                triangles.push_back({before[i], before[i + 1], current[j]});
                ++i;
            } else {
                triangles.push_back({before[i], current[j + 1], current[j]});
                ++j;
            }
        }
    };
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!finite(points[k])) continue;
        if (!current.empty() && points[k].line != line) {
            if (!before.empty()) zip();
            before.swap(current);
            current.clear();
        }
        line = points[k].line;
        current.push_back(static_cast<std::uint32_t>(k));
    }
    if (!before.empty() && !current.empty()) zip();
    return triangles;
}

double longestEdge(const std::vector<WorldPoint>& points, const Triangle& t) {
    const auto edge = [&](std::uint32_t u, std::uint32_t v) {
        return std::hypot(points[u].x - points[v].x, points[u].y - points[v].y,
                          points[u].z - points[v].z);
    };
    return std::max({edge(t.a, t.b), edge(t.b, t.c), edge(t.c, t.a)});
}

// What a pixel shows of a point at height z: the height's colour, or the
// red of the plug-in's mark.
Rgb pointColour(const WorldPoint& p, double z, const MapFrame& f) {
    const bool flagged = p.g == 0 && p.b == 0 && p.r != 0;
    return flagged ? Rgb{255, 0, 0} : heightColour((z - f.minZ) / std::max(f.maxZ - f.minZ, 1e-9));
}

// Fills the pixels whose centres the triangle covers with its height there,
// where that is the highest yet, in the colour of the nearest of its
// corners, so that the mark of a point stays its own.
void fillTriangle(const std::vector<WorldPoint>& points, const Triangle& t, const MapFrame& f,
                  std::vector<float>& top, std::vector<Rgb>& map) {
    const WorldPoint* v[3] = {&points[t.a], &points[t.b], &points[t.c]};
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        px[i] = (v[i]->x - f.minX) * f.scale;
        py[i] = (f.maxY - v[i]->y) * f.scale;
    }
    const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (area == 0.0) return;
    const long x0 = std::max(0L, std::lround(std::floor(std::min({px[0], px[1], px[2]}))));
    const long x1 = std::min(static_cast<long>(f.w()) - 1,
                             std::lround(std::ceil(std::max({px[0], px[1], px[2]}))));
    const long y0 = std::max(0L, std::lround(std::floor(std::min({py[0], py[1], py[2]}))));
    const long y1 = std::min(static_cast<long>(f.h()) - 1,
                             std::lround(std::ceil(std::max({py[0], py[1], py[2]}))));
    for (long y = y0; y <= y1; ++y) {
        for (long x = x0; x <= x1; ++x) {
            const double cx = static_cast<double>(x) + 0.5, cy = static_cast<double>(y) + 0.5;
            const double w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
            const double w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
            const double w2 = 1.0 - w0 - w1;
            if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
            const double z = w0 * v[0]->z + w1 * v[1]->z + w2 * v[2]->z;
            const std::size_t i = static_cast<std::size_t>(y) * f.w() + static_cast<std::size_t>(x);
            if (static_cast<float>(z) <= top[i]) continue;
            top[i] = static_cast<float>(z);
            const int nearest = w0 >= w1 && w0 >= w2 ? 0 : (w1 >= w2 ? 1 : 2);
            map[i] = pointColour(*v[nearest], z, f);
        }
    }
}

// The heights averaged over covered pixels within `radius`, along rows or
// columns as spreadHighest goes; empty pixels stay empty.
void smooth(std::vector<float>& top, std::size_t count, std::size_t lines, std::size_t step,
            std::size_t lineStep, long radius) {
    std::vector<float> out(count);
    const long n = static_cast<long>(count);
    for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t base = line * lineStep;
        for (long i = 0; i < n; ++i) {
            const float centre = top[base + static_cast<std::size_t>(i) * step];
            double sum = 0.0;
            int covered = 0;
            for (long j = std::max(0L, i - radius); j <= std::min(n - 1, i + radius); ++j) {
                const float z = top[base + static_cast<std::size_t>(j) * step];
                if (z == kEmpty) continue;
                sum += z;
                ++covered;
            }
            out[static_cast<std::size_t>(i)] =
                centre == kEmpty ? kEmpty : static_cast<float>(sum / covered);
        }
        for (std::size_t i = 0; i < count; ++i) top[base + i * step] = out[i];
    }
}

// Lambert shading of the smoothed surface under a light from the
// north-west, 45 degrees up, scaled so that flat ground keeps its colour.
void shade(const std::vector<float>& heights, std::vector<Rgb>& colours, const MapFrame& f) {
    const std::size_t w = f.w(), h = f.h();
    const double light[3] = {-0.5, 0.5, std::sqrt(0.5)};
    const auto at = [&](std::size_t x, std::size_t y, float fallback) {
        const float z = heights[y * w + x];
        return z == kEmpty ? fallback : z;
    };
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const float z = heights[y * w + x];
            if (z == kEmpty) continue;
            const double east = at(std::min(x + 1, w - 1), y, z) - at(x > 0 ? x - 1 : 0, y, z);
            const double north = at(x, y > 0 ? y - 1 : 0, z) - at(x, std::min(y + 1, h - 1), z);
            // Height differences over two pixels, as slopes.
            const double gx = east * f.scale / 2.0, gy = north * f.scale / 2.0;
            const double norm = std::sqrt(gx * gx + gy * gy + 1.0);
            const double lambert =
                std::max(0.0, (-gx * light[0] - gy * light[1] + light[2]) / norm);
            const double factor = 0.35 + 0.65 * lambert / light[2];
            Rgb& c = colours[y * w + x];
            const auto scaled = [factor](unsigned char v) {
                return static_cast<unsigned char>(std::clamp(std::lround(v * factor), 0L, 255L));
            };
            c = {scaled(c.r), scaled(c.g), scaled(c.b)};
        }
    }
}

}  // namespace

Rgb heightColour(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double stops[4][3] = {{30, 60, 200}, {40, 190, 210}, {70, 190, 60}, {250, 230, 40}};
    const double x = t * 3.0;
    const int i = std::min(2, static_cast<int>(x));
    const double f = x - i;
    const auto mix = [&](int c) {
        return static_cast<unsigned char>(
            std::lround(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f));
    };
    return {mix(0), mix(1), mix(2)};
}

bool frameOf(const std::vector<WorldPoint>& points, const std::vector<PreviewPathPoint>& path,
             int widthPixels, int minSide, int maxHeight, MapFrame& frame) {
    MapFrame f;
    for (const WorldPoint& p : points) {
        if (!finite(p)) continue;
        f.minX = std::min(f.minX, p.x), f.maxX = std::max(f.maxX, p.x);
        f.minY = std::min(f.minY, p.y), f.maxY = std::max(f.maxY, p.y);
        f.minZ = std::min(f.minZ, p.z), f.maxZ = std::max(f.maxZ, p.z);
    }
    if (!(f.minX <= f.maxX)) return false;
    for (const PreviewPathPoint& p : path) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        f.minX = std::min(f.minX, p.x), f.maxX = std::max(f.maxX, p.x);
        f.minY = std::min(f.minY, p.y), f.maxY = std::max(f.maxY, p.y);
    }
    const double margin = 0.02 * std::max({f.maxX - f.minX, f.maxY - f.minY, 1.0});
    f.minX -= margin, f.maxX += margin, f.minY -= margin, f.maxY += margin;
    // A cloud taller than wide gets a narrower scale, never a cut-off image.
    f.scale = widthPixels / (f.maxX - f.minX);
    if ((f.maxY - f.minY) * f.scale > maxHeight) f.scale = maxHeight / (f.maxY - f.minY);
    f.width = widthPixels;
    f.height =
        std::clamp(static_cast<int>(std::ceil((f.maxY - f.minY) * f.scale)), minSide, maxHeight);
    frame = f;
    return true;
}

std::vector<Rgb> rasterise(const std::vector<WorldPoint>& points, const MapFrame& f) {
    const std::size_t w = f.w(), h = f.h();
    std::vector<Rgb> map(w * h, kMapBackground);
    std::vector<float> top(w * h, kEmpty);
    for (const WorldPoint& p : points) {
        if (!finite(p)) continue;
        const std::size_t i =
            static_cast<std::size_t>(f.row(p.y)) * w + static_cast<std::size_t>(f.column(p.x));
        if (static_cast<float>(p.z) <= top[i]) continue;
        top[i] = static_cast<float>(p.z);
        map[i] = pointColour(p, p.z, f);
    }
    // Triangles far longer than most span a break in the surface (an edge
    // of the tunnel, points without range between): they are left out.
    const std::vector<Triangle> triangles = sweptSurface(points);
    std::vector<double> edges;
    edges.reserve(triangles.size());
    for (const Triangle& t : triangles) edges.push_back(longestEdge(points, t));
    const double bound = 4.0 * quantile(edges, 0.5);
    for (std::size_t k = 0; k < triangles.size(); ++k)
        if (edges[k] <= bound) fillTriangle(points, triangles[k], f, top, map);
    // The facets between the points of a line would show as bands.
    smooth(top, w, h, 1, w, kShadingBlur);
    smooth(top, h, w, w, 1, kShadingBlur);
    shade(top, map, f);
    return map;
}

}  // namespace qnworld::sim
