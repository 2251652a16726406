/*
 * Draws a PNG map of a point cloud seen from above, coloured by height, with a title strip on top
 * and a legend strip below. The writePreview overloads end in the last one, which frames the
 * points, rasterises them and lets cairo draw the rest over the copied pixels. One MapFrame
 * carries the scale and extent through these steps, so that map, trajectory and coordinate ticks
 * line up. The image is encoded in memory and written to disk only when complete.
 */
#include "simulator/Preview.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "simulator/PreviewRaster.h"

namespace qnworld::sim {
namespace {

constexpr int kMinSide = 16, kMaxSide = 8192;
constexpr double kPanel[3] = {40, 42, 48};
constexpr double kText[3] = {225, 225, 225};

// The largest of 1, 2 and 5 times a power of ten that is at most `limit`.
double roundLength(double limit) {
    // `limit` must be positive for the logarithm. For 37 the power is 10; 50 is too long, so the
    // result is 20. For 0.3 the power is 0.1 and the result 0.2.
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (double m : {5.0, 2.0}) {
        if (m * power <= limit) return m * power;
    }
    return power;
}

// The value with as few decimals as show it (at most 6).
std::string label(double value) {
    int decimals = 0;
    // Stops at the first number of decimals at which the scaled value is whole but for rounding:
    // 2.5 fails at 0 decimals, and 25 passes at 1. The tolerance grows with the value, as
    // floating-point error does, so a product such as 0.30000000000000004 is shown as 0.3.
    while (decimals < 6) {
        const double scaled = value * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, std::abs(scaled))) break;
        ++decimals;
    }
    std::string text;
    qnworld::appendFixed(text, value, decimals);
    return text;
}

// One deleter for both cairo types; the overload is picked by the pointer that the unique_ptr
// holds.
struct CairoDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Components run from 0 to 255, while cairo takes 0 to 1.
void colour(cairo_t* cr, const double (&rgb)[3]) {
    cairo_set_source_rgb(cr, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
}

void colour(cairo_t* cr, Rgb rgb) {
    cairo_set_source_rgb(cr, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
}

// Text with its baseline's left end at (x, y); `centred`: centred on x.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false,
          bool centred = false) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    if (centred) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, s.c_str(), &extents);
        // Uses the advance, which includes the space around the glyphs, rather than the width of
        // the ink.
        x -= extents.x_advance / 2.0;
    }
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// Height colour bar from minZ to maxZ with ticks at round heights.
void drawColourBar(cairo_t* cr, double x, double y, double minZ, double maxZ) {
    constexpr double kWidth = 260, kHeight = 14;
    colour(cr, kText);
    text(cr, x, y - 8, "height (m)", 12);
    for (int i = 0; i < static_cast<int>(kWidth); ++i) {
        // Dividing by kWidth - 1 makes the first column exactly 0 and the last exactly 1, so both
        // end colours appear.
        colour(cr, heightColour(i / (kWidth - 1)));
        cairo_rectangle(cr, x + i, y, 1, kHeight);
        cairo_fill(cr);
    }
    const double range = maxZ - minZ;
    colour(cr, kText);
    // A level cloud has no range to divide by below, so it gets a single label, rounded to
    // centimetres. The negated test also catches NaN.
    if (!(range > 0.0)) {
        text(cr, x, y + kHeight + 16, label(std::round(minZ * 100.0) / 100.0), 11);
        return;
    }
    // For heights from -1.3 to 4.2 the limit is 1.375 and the step 1, giving ticks at -1, 0, 1, 2,
    // 3 and 4.
    const double step = roundLength(range / 4.0);
    // Counting whole steps avoids the drift of adding a fractional step over and over. The small
    // allowance keeps a tick that should fall exactly on maxZ.
    for (double k = std::ceil(minZ / step); k * step <= maxZ + 1e-9 * step; k += 1.0) {
        // Uses the same kWidth - 1 scale as the colour columns, and the half pixel puts the tick
        // in the middle of its column.
        const double at = x + (k * step - minZ) / range * (kWidth - 1) + 0.5;
        cairo_rectangle(cr, at - 0.5, y + kHeight, 1, 5);
        cairo_fill(cr);
        text(cr, at, y + kHeight + 18, label(k * step), 11, false, true);
    }
}

// The count in groups of three digits, split by thin spaces (18 000).
std::string groupedDigits(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in where the digits left are a multiple of three: 1234567 is split before
        // the 2 and the 5. The test on i prevents one in front of 123.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\xE2\x80\x89";
        out += digits[i];
    }
    return out;
}

// The red of the PPS window and the trajectory line with their meanings:
// the plug-in's colour hook paints the points of samples inside the PPS
// window red (when its "show" is set); sensor flags colour nothing.
void drawKeys(cairo_t* cr, double x, double y) {
    cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
    cairo_rectangle(cr, x, y - 11, 28, 12);
    cairo_fill(cr);
    colour(cr, kText);
    text(cr, x + 38, y, "samples in the PPS window", 12);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_set_line_width(cr, 3.0);
    cairo_move_to(cr, x, y + 25);
    cairo_line_to(cr, x + 28, y + 25);
    cairo_stroke(cr);
    colour(cr, kText);
    text(cr, x + 38, y + 30, "trajectory", 12);
}

// A bar of a round length no longer than maxPixels at `scale` pixels per
// metre, in four alternating parts.
void drawScaleBar(cairo_t* cr, double x, double y, double scale, double maxPixels) {
    // At 8 pixels per metre and 240 pixels at most, the limit is 30 m, so the bar shows 20 m and
    // is 160 pixels long, in parts of 40.
    const double metres = roundLength(maxPixels / scale);
    const double length = metres * scale;
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0)
            cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        else
            colour(cr, kMapBackground);
        cairo_rectangle(cr, x + i * length / 4.0, y, length / 4.0, 8);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_set_line_width(cr, 1.0);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp. It also
    // shows where the dark parts end.
    cairo_rectangle(cr, x + 0.5, y + 0.5, length - 1.0, 7);
    cairo_stroke(cr);
    colour(cr, kText);
    text(cr, x, y + 24, "0", 11, false, true);
    text(cr, x + length / 2.0, y + 24, label(metres / 2.0), 11, false, true);
    text(cr, x + length, y + 24, label(metres) + " m", 11, false, true);
    text(cr, x, y - 8, "scale", 12);
}

// An arrow pointing up the map, to grid north (+y).
void drawNorthArrow(cairo_t* cr, double x, double y) {
    colour(cr, kText);
    text(cr, x, y, "N", 15, true, true);
    cairo_move_to(cr, x, y + 6);
    cairo_line_to(cr, x + 10, y + 40);
    cairo_line_to(cr, x, y + 32);
    cairo_close_path(cr);
    cairo_fill(cr);
    // cairo_fill has used up the path of the right half, so the left half needs its own; it is
    // only outlined.
    cairo_move_to(cr, x, y + 6);
    cairo_line_to(cr, x - 10, y + 40);
    cairo_line_to(cr, x, y + 32);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// Called by cairo for each piece of the encoded PNG; `closure` is the string that writePreview
// passes along.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The map's pixels into the surface, below the title strip.
void copyMap(cairo_surface_t* surface, const std::vector<Rgb>& map, const MapFrame& f) {
    const std::size_t w = f.w(), h = f.h();
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
    // otherwise its pending or cached drawing may not agree with the memory.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    for (std::size_t y = 0; y < h; ++y) {
        // Rows are found by the stride, which cairo chooses and which may be larger than 4 bytes
        // per pixel times the width.
        auto* pixel = reinterpret_cast<std::uint32_t*>(data + (y + kPreviewTitleHeight) * stride);
        for (std::size_t x = 0; x < w; ++x) {
            const Rgb c = map[y * w + x];
            // CAIRO_FORMAT_RGB24 keeps a pixel as one native 32-bit number with red in bits 16 to
            // 23, so shifting gives the right bytes on any byte order.
            pixel[x] = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// The trajectory over the map, clipped to it; a point that is not finite
// breaks the line.
void drawTrajectory(cairo_t* cr, const std::vector<PreviewPathPoint>& path, const MapFrame& f) {
    // The clip is undone by cairo_restore; left in place it would cut off the title and legend
    // drawn later.
    cairo_save(cr);
    cairo_rectangle(cr, 0, kPreviewTitleHeight, f.width, f.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    bool drawing = false;
    for (const PreviewPathPoint& p : path) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            drawing = false;
            continue;
        }
        // Image rows grow downwards and y grows to the north, so y is measured from maxY, which
        // lands on the map's top edge.
        const double x = (p.x - f.minX) * f.scale,
                     y = kPreviewTitleHeight + (f.maxY - p.y) * f.scale;
        // The first point after a gap only moves the pen, so no line bridges the gap; a single
        // point between two gaps draws nothing.
        if (drawing)
            cairo_line_to(cr, x, y);
        else
            cairo_move_to(cr, x, y);
        drawing = true;
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A label on a dark plate, so that it reads over any colour of the map;
// (x, y) is where text() would put it.
void plateText(cairo_t* cr, double x, double y, const std::string& s, bool centred) {
    // Font size and face must equal those text() sets below, or the plate would be measured for
    // other glyphs.
    cairo_set_font_size(cr, 11);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    const double left = centred ? x - extents.x_advance / 2.0 : x;
    cairo_set_source_rgba(cr, kMapBackground.r / 255.0, kMapBackground.g / 255.0,
                          kMapBackground.b / 255.0, 0.75);
    cairo_rectangle(cr, left - 3, y - 11, extents.x_advance + 6, 15);
    cairo_fill(cr);
    colour(cr, kText);
    text(cr, x, y, s, 11, false, centred);
}

// Round coordinates along the map's bottom (x) and left (y) edges, in the
// cloud's units, the last label of each axis with the unit. A label too
// near a corner is left out, its tick kept.
void drawCoordinates(cairo_t* cr, const MapFrame& f) {
    const double top = kPreviewTitleHeight, bottom = top + f.height;
    // Both axes share the step taken from the longer side. An extent of 100 by 40 m gives a limit
    // of 16.7 and a step of 10 m.
    const double step = roundLength(std::max(f.maxX - f.minX, f.maxY - f.minY) / 6.0);
    cairo_set_line_width(cr, 1.0);
    // Rounding to a pixel and adding a half centres the 1-pixel tick on that pixel, so it is not
    // blurred over two.
    const auto columnOf = [&](double k) { return std::round((k * step - f.minX) * f.scale) + 0.5; };
    const auto rowOf = [&](double k) {
        return top + std::round((f.maxY - k * step) * f.scale) + 0.5;
    };
    const auto labelledColumn = [&](double x) { return x > 24 && x < f.width - 40; };
    const auto labelledRow = [&](double y) { return y > top + 14 && y < bottom - 24; };
    // The unit goes on the last label that is really shown, which is known only after a first pass
    // over the ticks. The drawing loops repeat the same k values, so comparing them exactly is
    // sound.
    double lastX = 0.0, lastY = 0.0;
    for (double k = std::ceil(f.minX / step); k * step <= f.maxX; k += 1.0)
        if (labelledColumn(columnOf(k))) lastX = k;
    for (double k = std::ceil(f.minY / step); k * step <= f.maxY; k += 1.0)
        if (labelledRow(rowOf(k))) lastY = k;
    for (double k = std::ceil(f.minX / step); k * step <= f.maxX; k += 1.0) {
        const double x = columnOf(k);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_move_to(cr, x, bottom);
        cairo_line_to(cr, x, bottom - 8);
        cairo_stroke(cr);
        if (labelledColumn(x))
            plateText(cr, x, bottom - 12, label(k * step) + (k == lastX ? " m" : ""), true);
    }
    for (double k = std::ceil(f.minY / step); k * step <= f.maxY; k += 1.0) {
        const double y = rowOf(k);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, 8, y);
        cairo_stroke(cr);
        if (labelledRow(y))
            plateText(cr, 12, y + 4, label(k * step) + (k == lastY ? " m" : ""), false);
    }
}

// The title strip (scan name and point count) and the legend strip.
void drawStrips(cairo_t* cr, const MapFrame& f, const std::string& scanName,
                std::size_t cloudPoints) {
    colour(cr, kPanel);
    cairo_rectangle(cr, 0, 0, f.width, kPreviewTitleHeight);
    cairo_rectangle(cr, 0, kPreviewTitleHeight + f.height, f.width, kPreviewLegendHeight);
    cairo_fill(cr);
    colour(cr, kText);
    text(cr, 12, 24, scanName + "  \xE2\x80\x94  " + groupedDigits(cloudPoints) + " points", 16,
         true);
    const double legendTop = kPreviewTitleHeight + f.height;
    drawColourBar(cr, 16, legendTop + 30, f.minZ, f.maxZ);
    drawKeys(cr, 340, legendTop + 30);
    // The bar gets a fifth of the width but at most 240 pixels: an 800-pixel picture allows 160.
    drawScaleBar(cr, 600, legendTop + 30, f.scale, std::min(240.0, 0.2 * f.width));
    drawNorthArrow(cr, f.width - 40.0, legendTop + 26);
}

// The whole picture drawn on `surface`; false with the error naming
// `pngPath` when cairo fails.
bool drawPicture(cairo_surface_t* surface, const std::vector<Rgb>& map, const MapFrame& f,
                 const std::vector<PreviewPathPoint>& path, const std::string& scanName,
                 std::size_t cloudPoints, const std::string& pngPath, std::string& error) {
    // Must come first, because it overwrites the pixels of the map area directly. The trajectory
    // then lies over the map, and the coordinate labels lie over the trajectory.
    copyMap(surface, map, f);
    const std::unique_ptr<cairo_t, CairoDeleter> context(cairo_create(surface));
    cairo_t* cr = context.get();
    drawTrajectory(cr, path, f);
    drawCoordinates(cr, f);
    drawStrips(cr, f, scanName, cloudPoints);
    cairo_surface_flush(surface);
    // A cairo context keeps its first error and ignores later drawing calls, so one check at the
    // end covers the calls made on `cr`.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        error = pngPath + ": cannot draw the preview (" + cairo_status_to_string(cairo_status(cr)) +
                ")";
        return false;
    }
    return true;
}

std::vector<PreviewPathPoint> pathOf(const GroundTruth& truth) {
    std::vector<PreviewPathPoint> path;
    path.reserve(truth.trajectory().size());
    for (const TrajectoryPose& pose : truth.trajectory()) path.push_back({pose.x, pose.y});
    return path;
}

}  // namespace

// For a cloud passed whole: the count in the title is the number of points drawn.
bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  const GroundTruth& truth, const std::string& scanName, std::string& error,
                  int widthPixels) {
    return writePreview(pngPath, points, points.size(), pathOf(truth), scanName, error,
                        widthPixels);
}

// For a cloud passed in part: `points` is what gets drawn, while `cloudPoints` is the count shown
// in the title.
bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  std::size_t cloudPoints, const GroundTruth& truth, const std::string& scanName,
                  std::string& error, int widthPixels) {
    return writePreview(pngPath, points, cloudPoints, pathOf(truth), scanName, error, widthPixels);
}

bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  std::size_t cloudPoints, const std::vector<PreviewPathPoint>& path,
                  const std::string& scanName, std::string& error, int widthPixels) {
    // Checked before any memory is taken, since the width sets the size of the map.
    if (widthPixels < kMinSide || widthPixels > kMaxSide) {
        error = "preview width " + std::to_string(widthPixels) + " is outside 16..8192";
        return false;
    }
    MapFrame frame;
    // What kMaxSide leaves for the map once both strips are taken off; a map no higher than this
    // keeps the whole picture within kMaxSide.
    constexpr int kMaxMap = kMaxSide - kPreviewTitleHeight - kPreviewLegendHeight;
    if (!frameOf(points, path, widthPixels, kMinSide, kMaxMap, frame)) {
        error = pngPath + ": no points with finite coordinates to draw";
        return false;
    }
    const std::vector<Rgb> map = rasterise(points, frame);
    const int height = kPreviewTitleHeight + frame.height + kPreviewLegendHeight;
    const std::unique_ptr<cairo_surface_t, CairoDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, widthPixels, height));
    // On failure cairo returns a surface in an error state, not null, and such a surface has no
    // pixel memory for copyMap to write to.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = pngPath + ": cannot draw the preview (" +
                cairo_status_to_string(cairo_surface_status(surface.get())) + ")";
        return false;
    }
    if (!drawPicture(surface.get(), map, frame, path, scanName, cloudPoints, pngPath, error)) {
        return false;
    }
    std::string png;
    // Encoding into a string first means that a failure here leaves any file already at `pngPath`
    // as it was.
    if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS) {
        error = pngPath + ": cannot encode the PNG file";
        return false;
    }
    return qnworld::writeFileAtomically(pngPath, png, error);
}

}  // namespace qnworld::sim
