#pragma once
#include <cmath>
#include <cstdint>
#include <memory>

#include "sensors/Attitude.h"
#include "sensors/PoseStore.h"

// One track's interpolation of the pose between the two samples around a
// point's time, over a PoseStore it shares with every track bound from the
// same parse. It owns the track's own part: the gap bound in force and the
// count of points met in a gap.
//
// A point is moved here only when its time lies strictly between two
// neighbouring samples at most the gap bound apart. Otherwise apply()
// leaves the point and says so, and the track applies the nearest sample
// as it always has: a point on a sample's time (that sample's own pose,
// bit for bit), before the first sample or after the last, and a point in
// a gap, which is counted.
namespace qnworld {

class PoseInterpolator {
public:
    // Interpolates over `store` (not null) with intervals up to
    // `gapBoundSeconds` long, or, when that is not a positive number, up to
    // 3 times the store's median interval. The count of points in a gap
    // starts again.
    void start(std::shared_ptr<const PoseStore> store, double gapBoundSeconds);
    // Back to the nearest sample for every point.
    void stop();

    bool active() const { return nodes_ != nullptr; }
    double gapBound() const { return gapBound_; }
    std::int64_t pointsInGap() const { return pointsInGap_; }
    const PoseStore* store() const { return store_.get(); }

    // Moves the point by the pose interpolated at `time`, `nearest` being the
    // index of the sample nearest to it; false, and the point unchanged, when
    // the nearest sample is to move it (see above). Allocates nothing.
    bool apply(double time, std::int32_t nearest, double& x, double& y, double& z);

private:
    std::shared_ptr<const PoseStore> store_;
    const PoseNode* nodes_ = nullptr;
    std::int32_t count_ = 0;
    double gapBound_ = 0.0;
    std::int64_t pointsInGap_ = 0;
};

// cos and sin of `angle` in [0, pi / 2] by their series where the terms
// left out are below 1e-16 (to the 8th power below 0.05, the half angles
// between neighbouring samples of a real track; to the 14th below 0.5),
// else by the library.
inline void cosSin(double angle, double& c, double& s) {
    // Taylor coefficients 1/n!, multiplied rather than divided so that the
    // chain is of multiply-adds only.
    constexpr double s3 = -1.0 / 6.0, s5 = 1.0 / 120.0, s7 = -1.0 / 5040.0, s9 = 1.0 / 362880.0,
                     s11 = -1.0 / 39916800.0, s13 = 1.0 / 6227020800.0;
    constexpr double c2 = -0.5, c4 = 1.0 / 24.0, c6 = -1.0 / 720.0, c8 = 1.0 / 40320.0,
                     c10 = -1.0 / 3628800.0, c12 = 1.0 / 479001600.0, c14 = -1.0 / 87178291200.0;
    const double a2 = angle * angle;
    if (angle < 0.05) {
        s = angle * (1.0 + a2 * (s3 + a2 * (s5 + a2 * s7)));
        c = 1.0 + a2 * (c2 + a2 * (c4 + a2 * (c6 + a2 * c8)));
    } else if (angle < 0.5) {
        s = angle * (1.0 + a2 * (s3 + a2 * (s5 + a2 * (s7 + a2 * (s9 + a2 * (s11 + a2 * s13))))));
        c = 1.0 +
            a2 * (c2 + a2 * (c4 + a2 * (c6 + a2 * (c8 + a2 * (c10 + a2 * (c12 + a2 * c14))))));
    } else {
        c = std::cos(angle);
        s = std::sin(angle);
    }
}

inline bool PoseInterpolator::apply(double time, std::int32_t nearest, double& x, double& y,
                                    double& z) {
    if (nearest >= count_) return false;
    const std::int32_t i = time >= nodes_[nearest].time ? nearest : nearest - 1;
    if (i < 0 || i >= count_ - 1) return false;
    const PoseNode& a = nodes_[i];
    const double offset = time - a.time;
    if (!(offset > 0.0)) return false;
    if (!(a.span <= gapBound_)) {
        ++pointsInGap_;
        return false;
    }
    const PoseNode& b = nodes_[i + 1];
    const double u = offset * a.invSpan;
    double c, s;
    cosSin(u * a.omega, c, s);
    const double w = c * a.q[0] + s * a.qPerp[0];
    const double qx = c * a.q[1] + s * a.qPerp[1];
    const double qy = c * a.q[2] + s * a.qPerp[2];
    const double qz = c * a.q[3] + s * a.qPerp[3];
    // p + w t + v x t with t = 2 v x p, v the vector part: the rotation by
    // the unit quaternion without building its matrix.
    const double tx = 2.0 * (qy * z - qz * y);
    const double ty = 2.0 * (qz * x - qx * z);
    const double tz = 2.0 * (qx * y - qy * x);
    const double rx = x + w * tx + (qy * tz - qz * ty);
    const double ry = y + w * ty + (qz * tx - qx * tz);
    const double rz = z + w * tz + (qx * ty - qy * tx);
    x = rx + (a.p[0] + u * (b.p[0] - a.p[0]));
    y = ry + (a.p[1] + u * (b.p[1] - a.p[1]));
    z = rz + (a.p[2] + u * (b.p[2] - a.p[2]));
    return true;
}

}  // namespace qnworld
