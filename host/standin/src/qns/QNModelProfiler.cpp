/*
 * Turns one pixel's range and angle into a point in the plane x = 0, and the line number or record
 * fields into distance and encoder values. Results depend only on the constructor's steps and the
 * access passed in; a null access gives zeros.
 */
#include "qns/QNModelProfiler.h"

#include <cmath>

#include "qns/QNLineAccess.h"
#include "qnstandin/ScanData.h"

QNModelProfiler::QNModelProfiler(double startAngle, double angleStep, double wayStep)
    : startAngle_(startAngle), angleStep_(angleStep), wayStep_(wayStep) {}

const char* QNModelProfiler::modelName() const { return qnstandin::kProfilerModelName; }

void QNModelProfiler::pointXYZ(const QNLineAccess* access, double& x, double& y, double& z) const {
    // Zeroed first, so a missing range array or a pixel outside 0 to pixels - 1 yields the origin.
    x = 0.0;
    y = 0.0;
    z = 0.0;
    if (access == nullptr || access->range == nullptr || access->pixel < 0 ||
        access->pixel >= access->pixels) {
        return;
    }
    const double r = access->range[access->pixel];
    // Radians: start 0, step 0.5 and pixel 2 give 1.0, so range 10 lands at y 5.40, z 8.41.
    const double a = startAngle_ + access->pixel * angleStep_;
    y = r * std::cos(a);
    z = r * std::sin(a);
}

double QNModelProfiler::Way(const QNLineAccess* access) const {
    if (access == nullptr) return 0.0;
    return access->line * wayStep_;
}

const char* QNModel7311ProfilerEnc::modelName() const { return qnstandin::kProfilerEncModelName; }

double QNModel7311ProfilerEnc::GetEnc2(const QNLineAccess* access) const {
    if (access == nullptr) return 0.0;
    // Passed on unscaled, as read from the record.
    return qnstandin::getI32(access->lineRecord, access->recordSize, qnstandin::record::kEnc2);
}

double QNModel7311ProfilerEnc::GetEnc3(const QNLineAccess* access) const {
    if (access == nullptr) return 0.0;
    return qnstandin::getI32(access->lineRecord, access->recordSize, qnstandin::record::kEnc3);
}
