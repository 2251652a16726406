#pragma once
#include <cstdint>
#include <vector>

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
class QNModelProfiler : public QNModel {
public:
    QNModelProfiler(double startAngle, double angleStep, double wayStep, std::int32_t pixels = 0);

    const char* modelName() const override;  // "Profiler"
    void pointXYZ(const QNLineAccess* access, double& x, double& y, double& z) const override;
    double Way(const QNLineAccess* access) const override;

    double startAngle() const { return startAngle_; }
    double angleStep() const { return angleStep_; }
    double wayStep() const { return wayStep_; }

private:
    struct Direction {
        double cos, sin;
    };
    double angleOf(std::int32_t pixel) const;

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
