#include <cmath>
#include <ctime>
#include <limits>

#include "cli/CloudWriter.h"
#include "common/LittleEndian.h"

namespace qnworld::app {

namespace {

constexpr double kScale = 0.001;
constexpr std::uint16_t kHeaderSize = 375;
constexpr std::uint16_t kRecordLength = 36;  // point data record format 7
constexpr std::uint16_t kWktBit = 1u << 4;   // required for formats 6 to 10

struct AxisFrame {
    double offset = 0.0;
    std::int32_t min = 0;
    std::int32_t max = 0;
};

// Offset in whole metres at or below the smallest value, so that every
// stored integer times 0.001 plus the offset is the value to the millimetre.
bool frameAxis(const std::vector<WorldPoint>& points, double WorldPoint::*axis, const char* name,
               AxisFrame& frame, std::string& error) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const WorldPoint& p : points) {
        const double v = p.*axis;
        if (!std::isfinite(v)) {
            error = std::string("point with a non-finite ") + name + " cannot be stored in LAS";
            return false;
        }
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (points.empty()) return true;
    frame.offset = std::floor(low);
    const double span = std::round((high - frame.offset) / kScale);
    if (span > std::numeric_limits<std::int32_t>::max()) {
        error = std::string("extent in ") + name + " of " + std::to_string(high - low) +
                " m exceeds what LAS holds at 0.001 m";
        return false;
    }
    return true;
}

std::int32_t quantise(double value, const AxisFrame& frame) {
    return static_cast<std::int32_t>(std::llround((value - frame.offset) / kScale));
}

double dequantise(std::int32_t stored, const AxisFrame& frame) {
    return stored * kScale + frame.offset;
}

void writeHeader(le::Buffer& h, std::uint64_t count, const AxisFrame (&axes)[3]) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);

    h.fixedText("LASF", 4);
    h.u16(0);             // file source id
    h.u16(kWktBit);       // global encoding; GPS week time
    h.fixedText("", 16);  // project GUID
    h.u8(1);
    h.u8(4);
    h.fixedText("qnworld", 32);
    h.fixedText("qnworld " QNWORLD_VERSION, 32);
    h.u16(static_cast<std::uint16_t>(utc.tm_yday + 1));
    h.u16(static_cast<std::uint16_t>(utc.tm_year + 1900));
    h.u16(kHeaderSize);
    h.u32(kHeaderSize);  // offset to point data: no VLRs
    h.u32(0);            // number of VLRs
    h.u8(7);             // point data record format
    h.u16(kRecordLength);
    h.u32(0);  // legacy point count: 0 for formats above 5
    for (int i = 0; i < 5; ++i) h.u32(0);
    for (int i = 0; i < 3; ++i) h.f64(kScale);
    for (const AxisFrame& a : axes) h.f64(a.offset);
    for (const AxisFrame& a : axes) {
        h.f64(count ? dequantise(a.max, a) : 0.0);
        h.f64(count ? dequantise(a.min, a) : 0.0);
    }
    h.u64(0);  // start of waveform data
    h.u64(0);  // start of first EVLR
    h.u32(0);  // number of EVLRs
    h.u64(count);
    h.u64(count);  // every point is return 1 of 1
    for (int i = 1; i < 15; ++i) h.u64(0);
}

std::uint16_t wideColour(std::uint8_t channel) { return static_cast<std::uint16_t>(channel * 257); }

}  // namespace

bool writeLas(std::ostream& stream, const std::vector<WorldPoint>& points, std::string& error) {
    AxisFrame axes[3];
    if (!frameAxis(points, &WorldPoint::x, "x", axes[0], error) ||
        !frameAxis(points, &WorldPoint::y, "y", axes[1], error) ||
        !frameAxis(points, &WorldPoint::z, "z", axes[2], error)) {
        return false;
    }
    // The header's bounds are those of the stored integers, so a reader that
    // checks every point against them finds them all inside.
    for (AxisFrame& a : axes) {
        a.min = std::numeric_limits<std::int32_t>::max();
        a.max = std::numeric_limits<std::int32_t>::min();
    }
    for (const WorldPoint& p : points) {
        const double values[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            const std::int32_t q = quantise(values[i], axes[i]);
            axes[i].min = std::min(axes[i].min, q);
            axes[i].max = std::max(axes[i].max, q);
        }
    }

    le::Buffer buffer;
    writeHeader(buffer, points.size(), axes);
    for (const WorldPoint& p : points) {
        buffer.i32(quantise(p.x, axes[0]));
        buffer.i32(quantise(p.y, axes[1]));
        buffer.i32(quantise(p.z, axes[2]));
        buffer.u16(0);    // intensity
        buffer.u8(0x11);  // return 1 of 1
        buffer.u8(0);     // classification flags, channel, direction, edge
        buffer.u8(0);     // classification: never classified
        buffer.u8(0);     // user data
        buffer.i16(0);    // scan angle
        buffer.u16(0);    // point source id
        buffer.f64(p.time);
        buffer.u16(wideColour(p.r));
        buffer.u16(wideColour(p.g));
        buffer.u16(wideColour(p.b));
        buffer.flushBlockTo(stream);
    }
    buffer.flushTo(stream);
    return static_cast<bool>(stream);
}

}  // namespace qnworld::app
