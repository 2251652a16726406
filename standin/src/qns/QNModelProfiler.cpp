/*
 * Turns a pixel's range into a point in the y-z plane, and a line index into a way. The
 * constructor tabulates the cosine and sine of the pixel angles, so that pointXYZ needs no
 * trigonometry for a pixel in the table. The encoder variant reads its two extra values from the
 * line record instead.
 */
#include "qnworld/qns/QNModelProfiler.h"

#include <algorithm>
#include <cmath>

#include "qnworld/qns/QNLineAccess.h"
#include "qnworld/qnstandin/ScanData.h"

namespace {

// Pixels whose directions are kept: the most a scan file may hold per line,
// so that a line length no file can have costs no memory.
constexpr std::int32_t kMaxTablePixels = 1 << 20;

}  // namespace

QNModelProfiler::QNModelProfiler(double startAngle, double angleStep, double wayStep,
                                 std::int32_t pixels)
    : startAngle_(startAngle), angleStep_(angleStep), wayStep_(wayStep) {
    // A negative pixel count gives an empty table; pointXYZ then works out each direction itself.
    directions_.resize(static_cast<std::size_t>(std::clamp(pixels, 0, kMaxTablePixels)));
    for (std::size_t pixel = 0; pixel < directions_.size(); ++pixel) {
        const double a = angleOf(static_cast<std::int32_t>(pixel));
        directions_[pixel] = {std::cos(a), std::sin(a)};
    }
}

double QNModelProfiler::angleOf(std::int32_t pixel) const {
    // In radians: start 0.5 and step 0.25 put pixel 2 at 1.0.
    return startAngle_ + pixel * angleStep_;
}

const char* QNModelProfiler::modelName() const { return qnworld::standin::kProfilerModelName; }

void QNModelProfiler::pointXYZ(const QNLineAccess* access, double& x, double& y, double& z) const {
    x = 0.0;
    y = 0.0;
    z = 0.0;
    // The zeros set above are the answer when there is no range to turn.
    if (access == nullptr || access->range == nullptr || access->pixel < 0 ||
        access->pixel >= access->pixels) {
        return;
    }
    const double r = access->range[access->pixel];
    const auto pixel = static_cast<std::size_t>(access->pixel);
    // The access carries its own pixel count, which may exceed the table built at construction.
    if (pixel < directions_.size()) {
        y = r * directions_[pixel].cos;
        z = r * directions_[pixel].sin;
        return;
    }
    const double a = angleOf(access->pixel);
    y = r * std::cos(a);
    z = r * std::sin(a);
}

double QNModelProfiler::Way(const QNLineAccess* access) const {
    if (access == nullptr) return 0.0;
    return access->line * wayStep_;
}

const char* QNModel7311ProfilerEnc::modelName() const {
    return qnworld::standin::kProfilerEncModelName;
}

double QNModel7311ProfilerEnc::GetEnc2(const QNLineAccess* access) const {
    if (access == nullptr) return 0.0;
    return qnworld::standin::getI32(access->lineRecord, access->recordSize,
                                    qnworld::standin::record::kEnc2);
}

double QNModel7311ProfilerEnc::GetEnc3(const QNLineAccess* access) const {
    if (access == nullptr) return 0.0;
    return qnworld::standin::getI32(access->lineRecord, access->recordSize,
                                    qnworld::standin::record::kEnc3);
}
