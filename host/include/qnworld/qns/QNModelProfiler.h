#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qnworld/qns/QNLineAccess.h"
#include "qnworld/qns/QNModel.h"

// Profiler model: one profile per line in the scanner's y-z plane, x along
// the direction of travel.
//   a = startAngle + pixel * angleStep      (radians)
//   x = 0, y = r cos a, z = r sin a         (r: the point's range, metres)
//   Way = line * wayStep                    (metres)
// A point without range (no range array, or pixel outside the line) is
// (0, 0, 0).
//
// Given the points per line, the model takes cos a and sin a of pixels
// 0 .. pixels - 1 (of at most 2^20 of them) once, when it is made; other
// pixels have them taken per point. Both give the same bits: the same
// formula on the same doubles.
//
// profilePoint() is pointXYZ's computation, inline, for a caller that knows
// the model to be of this class or of one that does not override pointXYZ:
// it then saves a virtual call per point.
class QNModelProfiler : public QNModel {
public:
    QNModelProfiler(double startAngle, double angleStep, double wayStep, std::int32_t pixels = 0);

    const char* modelName() const override;  // "Profiler"
    // Calls profilePoint().
    void pointXYZ(const QNLineAccess* access, double& x, double& y, double& z) const override;
    double Way(const QNLineAccess* access) const override;

    void profilePoint(const QNLineAccess* access, double& x, double& y, double& z) const {
        x = 0.0;
        y = 0.0;
        z = 0.0;
        if (access == nullptr || access->range == nullptr || access->pixel < 0 ||
            access->pixel >= access->pixels) {
            return;
        }
        const double r = access->range[access->pixel];
        const auto pixel = static_cast<std::size_t>(access->pixel);
        if (pixel < directions_.size()) {
            y = r * directions_[pixel].cos;
            z = r * directions_[pixel].sin;
            return;
        }
        untabledPoint(access->pixel, r, y, z);
    }

    double startAngle() const { return startAngle_; }
    double angleStep() const { return angleStep_; }
    double wayStep() const { return wayStep_; }

private:
    struct Direction {
        double cos, sin;
    };
    double angleOf(std::int32_t pixel) const;
    // y and z of a point at `range` whose pixel has no table entry.
    void untabledPoint(std::int32_t pixel, double range, double& y, double& z) const;

    double startAngle_;
    double angleStep_;
    double wayStep_;
    std::vector<Direction> directions_;
};

// The profiler model with two encoders. Their values are int32 counts in
// the line record: GetEnc2 at offset 32, GetEnc3 at offset 36, returned as
// doubles; 0.0 when the record is absent or shorter than the field.
class QNModel7311ProfilerEnc : public QNModelProfiler {
public:
    using QNModelProfiler::QNModelProfiler;

    const char* modelName() const override;  // "Orvex 7311 Profilermode enc"
    double GetEnc2(const QNLineAccess* access) const;
    double GetEnc3(const QNLineAccess* access) const;
};
