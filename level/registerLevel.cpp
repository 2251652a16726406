#include "qnworld/level/registerLevel.h"

#include <cmath>

#include "common/Angles.h"
#include "qnworld/qnmath/qnmath.h"
#include "qnworld/qns/ScanFields.h"

namespace qnworld {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLevelBound = 0.008726646259971648;  // 0.5 deg
constexpr double kAxisEpsilon = 0.0001;

// The set items: roll, pitch, yaw of set s at kSetItems[s] + 0, 1, 2.
constexpr int kSetItems[3] = {headeritem::kInclinationSet0, headeritem::kInclinationSet1,
                              headeritem::kInclinationSet2};

void rpy(double r, double p, double y, double out[3][3]) {
    QNMath_apply_RPY_transform(r, p, y, out);
}

// Rotation axis of `rot`, on the +z side.
void eigenAxis(const double rot[3][3], double axis[3]) {
    double a[4][4] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = rot[i][j];
    double vectors[4][4] = {};
    qn_calc_Eigenvals(a, vectors, 3, 1);
    for (int j = 0; j < 3; ++j) axis[j] = vectors[0][j];
}

// Rotation by `angle` about ez x d, d the direction from `m` to +z. A mean
// axis of exactly +z gives a zero d, a zero axis and so the identity.
void levelFromAxis(const registerLevel::Axis& m, double angle, bool scaleAxis, double r[3][3]) {
    double d[3] = {-m.x * 1000.0, -m.y * 1000.0, (1.0 - m.z) * 1000.0};
    qn_scale_vector(d[0], d[1], d[2], 1.0);
    const double ez[3] = {0.0, 0.0, 1.0};
    double axis[3];
    qn_crossprod(ez, d, axis);
    if (scaleAxis) qn_scale_vector(axis[0], axis[1], axis[2], 1.0);
    getRotAxisAngle(angle, axis, r);
}

}  // namespace

registerLevel::registerLevel() { reset(); }

registerLevel::~registerLevel() = default;

void registerLevel::reset() {
    levelTransform.roll = 0.0;
    levelTransform.pitch = 0.0;
    levelTransform.yaw = 0.0;
    levelTransform.CalcTR();
    levelTransform.x = 0.0;
    levelTransform.y = 0.0;
    levelTransform.z = 0.0;
    levelTransform.CalcTR();
    roll = pitch = yaw = 0.0;
    for (double& v : reserved) v = 0.0;
    for (auto& row : inclination)
        for (double& v : row) v = 0.0;
    meanAxis = {0.0, 0.0, 0.0};
}

registerLevel::eErrorCode registerLevel::init(const QNSHeader* header, bool force, double zShift,
                                              int mode) {
    if (header == nullptr) return eNoHeader;
    const int n = header->GetLong(headeritem::kInclinationCount, 0);
    if (!force && n < 200) return eUnsupportedDevice;

    const bool haveSet2 = header->Find(kSetItems[2]) != nullptr;
    for (int s = 0; s < 3; ++s) {
        for (int k = 0; k < 3; ++k) {
            if (s == 2 && !haveSet2) {
                inclination[k][2] = inclination[k][0];
            } else {
                inclination[k][s] = -(header->GetDouble(kSetItems[s] + k, 0.0) * kDegToRad);
            }
        }
    }
    double(&r)[3] = inclination[0];
    double(&p)[3] = inclination[1];
    double(&y)[3] = inclination[2];

    if (y[0] == 0.0 && y[1] == 0.0) return eNoInclination;

    const double limit = levelTiltLimit(n);
    // Written so that a NaN reading fails the check instead of levelling with NaN.
    if (!(std::fabs(r[0]) <= limit && std::fabs(p[0]) <= limit)) return eTiltOutOfRange;

    const double yawOffset = header->GetDouble(headeritem::kYawOffset, 0.0) * kDegToRad;
    // Any other reading that is not finite would give a transform of NaN
    // under a success code; it is as unusable as a tilt beyond the limit.
    bool finite = std::isfinite(yawOffset);
    for (const auto& row : inclination)
        for (double v : row) finite = finite && std::isfinite(v);
    if (!finite) return eTiltOutOfRange;

    // A pitch axis at angle a to the roll axis reads p sin a + r cos a.
    const double axisAngle = header->GetDouble(headeritem::kAxisAngle, 90.0) * kDegToRad;
    const double s = std::sin(axisAngle);
    const double t = std::tan(axisAngle);
    const bool correctPitch = std::fabs(s) > kAxisEpsilon && std::fabs(t) > kAxisEpsilon;
    for (int j = 0; j < 3; ++j) {
        y[j] = yawOffset + y[j];
        if (correctPitch) p[j] = p[j] / s - r[j] / t;
    }

    double rot[3][3];
    if (mode == 0) {
        // Set 1 is taken with the head turned half a turn: undo that turn.
        double s0[3][3], s1[3][3], s2[3][3];
        rpy(r[0], p[0], y[0], s0);
        rpy(-r[1], -p[1], y[1] - kPi, s1);
        rpy(r[2], p[2], y[2], s2);
        meanAxis.x = (s1[0][2] * 2.0 + s0[0][2] + s2[0][2]) * 0.25;
        meanAxis.y = (s1[1][2] * 2.0 + s0[1][2] + s2[1][2]) * 0.25;
        meanAxis.z = (s1[2][2] * 2.0 + s0[2][2] + s2[2][2]) * 0.25;
        levelFromAxis(meanAxis, std::asin(meanAxis.z) - kHalfPi, false, rot);
    } else if (mode == 2) {
        // The head's half turn between two sets is a rotation about the
        // instrument's vertical axis; its eigen axis is that axis.
        double s0[3][3], s1[3][3], s2[3][3], inv[3][3], pr[3][3], qr[3][3];
        rpy(r[0], p[0], y[0], s0);
        rpy(r[1], p[1], y[1], s1);
        rpy(r[2], p[2], y[2], s2);
        QNMath_inverse_Rot(s0, inv);
        QNMath_multiply_Rot(s1, inv, pr);
        QNMath_inverse_Rot(s1, inv);
        QNMath_multiply_Rot(s2, inv, qr);
        double pa[3], qa[3];
        eigenAxis(pr, pa);
        eigenAxis(qr, qa);
        meanAxis.x = (qa[0] + pa[0]) * 0.5;
        meanAxis.y = (qa[1] + pa[1]) * 0.5;
        meanAxis.z = (qa[2] + pa[2]) * 0.5;
        levelFromAxis(meanAxis, -std::acos(meanAxis.z), true, rot);
    } else {
        const double meanRoll = (r[0] - r[1] * 2.0 + r[2]) * 0.25;
        const double meanPitch = (p[0] - p[1] * 2.0 + p[2]) * 0.25;
        double meanYaw = ((y[1] - kPi) * 2.0 + y[0] + y[2]) * 0.25;
        meanYaw += kTwoPi;
        meanYaw += kPi;
        rpy(meanRoll, meanPitch, meanYaw, rot);
    }

    // levelTransform = D * W * U: shift by zShift, rotate, shift back.
    double u[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, zShift, 0, 0, 0, 1};
    double w[16] = {rot[0][0], rot[0][1], rot[0][2], 0, rot[1][0], rot[1][1], rot[1][2], 0,
                    rot[2][0], rot[2][1], rot[2][2], 0, 0,         0,         0,         1};
    double d[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -zShift, 0, 0, 0, 1};
    QNTRMatrix tu, tr;
    tu.SetTRMatrix4x4(u);
    tr.SetTRMatrix4x4(w);
    levelTransform.SetTRMatrix4x4(d);
    tr.Multiply4x4(tu);
    levelTransform.Multiply4x4(tr);

    QNMath_solve_RPY_transform(rot, roll, pitch, yaw);

    if (n <= 200) return eLevelWarning;
    if (std::fabs(r[0]) > kLevelBound || std::fabs(p[0]) > kLevelBound) return eLevelWarning;
    return eLevelOk;
}

int registerLevel::horizPnt(double x, double y, double z, double& outX, double& outY,
                            double& outZ) const {
    outX = x;
    outY = y;
    outZ = z;
    levelTransform.World(outX, outY, outZ);
    return 1;
}

}  // namespace qnworld
