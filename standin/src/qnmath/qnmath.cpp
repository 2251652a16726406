#include "qnworld/qnmath/qnmath.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "common/Angles.h"

namespace {

using Mat3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

using qnworld::kPi;

Mat3 load(const double m[3][3]) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r(i, j) = m[i][j];
    return r;
}

void store(const Mat3& r, double m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r(i, j);
}

// Euclidean length without overflow or underflow for extreme components.
double length3(double x, double y, double z) {
    const double big = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    if (big == 0.0 || !std::isfinite(big)) return big;
    const double a = x / big, b = y / big, c = z / big;
    return big * std::sqrt(a * a + b * b + c * c);
}

// atan2 gives -pi for a negative zero sine; the range is (-pi, pi].
double halfOpen(double angle) { return angle == -kPi ? kPi : angle; }

}  // namespace

int QNMath_apply_RPY_transform(double roll, double pitch, double yaw, double rot[3][3]) {
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    // Rz(yaw) * Ry(pitch) * Rx(roll), written out.
    rot[0][0] = cy * cp;
    rot[0][1] = cy * sp * sr - sy * cr;
    rot[0][2] = cy * sp * cr + sy * sr;
    rot[1][0] = sy * cp;
    rot[1][1] = sy * sp * sr + cy * cr;
    rot[1][2] = sy * sp * cr - cy * sr;
    rot[2][0] = -sp;
    rot[2][1] = cp * sr;
    rot[2][2] = cp * cr;
    return 0;
}

int QNMath_solve_RPY_transform(const double rot[3][3], double& roll, double& pitch, double& yaw) {
    const double cp = std::hypot(rot[0][0], rot[1][0]);
    pitch = std::atan2(-rot[2][0], cp);
    // Below this cos(pitch) the roll and yaw columns are no longer separable;
    // the whole turn about z is given to yaw.
    constexpr double kGimbal = 1e-12;
    if (cp > kGimbal) {
        roll = halfOpen(std::atan2(rot[2][1], rot[2][2]));
        yaw = halfOpen(std::atan2(rot[1][0], rot[0][0]));
    } else {
        roll = 0.0;
        yaw = halfOpen(std::atan2(-rot[0][1], rot[1][1]));
    }
    return 0;
}

int QNMath_inverse_Rot(const double rot[3][3], double inverse[3][3]) {
    const Mat3 t = load(rot).transpose();
    store(t, inverse);
    return 0;
}

int QNMath_multiply_Rot(const double first[3][3], const double second[3][3], double product[3][3]) {
    const Mat3 p = load(first) * load(second);
    store(p, product);
    return 0;
}

int qn_scale_vector(double& vx, double& vy, double& vz, double length) {
    const double n = length3(vx, vy, vz);
    if (n == 0.0) return 0;
    // Divide first so that a tiny vector is not scaled through a huge factor.
    vx = vx / n * length;
    vy = vy / n * length;
    vz = vz / n * length;
    return 0;
}

int qn_crossprod(const double a[3], const double b[3], double result[3]) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    result[0] = x;
    result[1] = y;
    result[2] = z;
    return 0;
}

int getRotAxisAngle(double angle, const double axis[3], double rot[3][3]) {
    const double n = length3(axis[0], axis[1], axis[2]);
    if (angle == 0.0 || n == 0.0) {
        store(Mat3::Identity(), rot);
        return 0;
    }
    const double x = axis[0] / n, y = axis[1] / n, z = axis[2] / n;
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    rot[0][0] = c + x * x * v;
    rot[0][1] = x * y * v - z * s;
    rot[0][2] = x * z * v + y * s;
    rot[1][0] = y * x * v + z * s;
    rot[1][1] = c + y * y * v;
    rot[1][2] = y * z * v - x * s;
    rot[2][0] = z * x * v - y * s;
    rot[2][1] = z * y * v + x * s;
    rot[2][2] = c + z * z * v;
    return 0;
}

int qn_calc_Eigenvals(const double a[4][4], double vectors[4][4], int dimension, int /*flag*/) {
    if (dimension != 3) return 1;
    Mat3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = a[i][j];
    m -= Mat3::Identity();

    // The axis spans the null space of R - I. The smallest right singular
    // vector stays well conditioned up to half a turn, where the skew part of
    // R vanishes. For R = I every direction qualifies and the last singular
    // vector of the zero matrix is +z.
    const Eigen::JacobiSVD<Mat3> svd(m, Eigen::ComputeFullV);
    Eigen::Vector3d axis = svd.matrixV().col(2);
    // A horizontal axis has no +z side; +y, then +x, keeps the sign stable.
    const bool flip = axis.z() < 0.0 ||
                      (axis.z() == 0.0 && (axis.y() < 0.0 || (axis.y() == 0.0 && axis.x() < 0.0)));
    if (flip) axis = -axis;

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) vectors[i][j] = 0.0;
    vectors[0][0] = axis.x();
    vectors[0][1] = axis.y();
    vectors[0][2] = axis.z();
    return 0;
}
