/*
 * Simulates a tilted scanner and writes what its inclination sensor would report into a QNSHeader.
 * header calls reading for each head position, and reading combines the tilt from tiltRotation
 * with the head turn before splitting the result into roll, pitch and yaw. trueVertical uses the
 * same tilt, which gives tests an exact answer to compare with.
 */
#include "InstrumentModel.h"

#include <cmath>

#include "qnworld/qnmath/qnmath.h"

namespace levelmodel {

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

}  // namespace

void tiltRotation(const Instrument& inst, double t[3][3]) {
    const double axis[3] = {std::cos(inst.tiltAzimuth), std::sin(inst.tiltAzimuth), 0.0};
    getRotAxisAngle(inst.tilt, axis, t);
}

Vec3 trueVertical(const Instrument& inst) {
    double t[3][3];
    tiltRotation(inst, t);
    // The inverse of a rotation is its transpose: row 2 of T.
    return {t[2][0], t[2][1], t[2][2]};
}

Vec3 reading(const Instrument& inst, double headAngle) {
    double t[3][3], head[3][3], sensor[3][3];
    tiltRotation(inst, t);
    const double ez[3] = {0.0, 0.0, 1.0};
    getRotAxisAngle(headAngle, ez, head);
    QNMath_multiply_Rot(t, head, sensor);
    double r, p, y;
    QNMath_solve_RPY_transform(sensor, r, p, y);
    const double a = inst.axisAngleDeg * kDeg;
    // At 90 degrees this is the pitch alone; at 60 degrees it is 0.866 * p + 0.5 * r.
    const double pitchRead = p * std::sin(a) + r * std::cos(a);
    return {r + inst.zeroOffset, pitchRead + inst.zeroOffset, y - inst.yawOffsetDeg * kDeg};
}

QNSHeader header(const Instrument& inst) {
    QNSHeader h;
    h.SetLong(1, inst.item1);
    const double heads[3] = {0.0, kPi, 0.0};
    const int first[3] = {22020, 22120, 22220};
    for (int s = 0; s < (inst.writeSet2 ? 3 : 2); ++s) {
        const Vec3 angles = reading(inst, heads[s]);
        // The header stores the negated angle in degrees.
        for (int k = 0; k < 3; ++k) h.SetDouble(first[s] + k, -angles[k] / kDeg);
    }
    if (inst.axisAngleDeg != 90.0) h.SetDouble(22960, inst.axisAngleDeg);
    if (inst.yawOffsetDeg != 0.0) h.SetDouble(22961, inst.yawOffsetDeg);
    return h;
}

// atan2 stays accurate for tiny angles, where an arc cosine near 1 loses digits.
double angleToZ(const Vec3& v) { return std::atan2(std::hypot(v[0], v[1]), v[2]); }

}  // namespace levelmodel
