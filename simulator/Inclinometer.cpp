/*
 * Simulates the readings of a tilted two-axis inclination sensor: the head's rotation is combined
 * with the tilt, split into roll, pitch and yaw, and then disturbed by axis angle, noise and yaw
 * offset.
 */
#include "simulator/Inclinometer.h"

#include <Eigen/Geometry>
#include <cmath>

#include "common/Angles.h"
#include "qnworld/qnmath/qnmath.h"

namespace qnworld::sim {

Eigen::Vector3d Inclinometer::reading(double headAngle, Random& random) const {
    const Eigen::Matrix3d sensor = tilt * Eigen::AngleAxisd(headAngle, Eigen::Vector3d::UnitZ());
    double rows[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = sensor(i, j);
    double r = 0.0, p = 0.0, y = 0.0;
    QNMath_solve_RPY_transform(rows, r, p, y);
    const double a = axisAngleDeg * qnworld::kDegToRad;
    // Separate statements fix the order of the two draws, and they happen even when `noise` is 0,
    // so the random sequence does not depend on the noise level.
    const double rollRead = r + noise * random.normal();
    const double pitchRead = p * std::sin(a) + r * std::cos(a) + noise * random.normal();
    return {rollRead, pitchRead, y - yawOffsetDeg * qnworld::kDegToRad};
}

Eigen::Matrix3d tiltAbout(double azimuth, double angle) {
    const Eigen::Vector3d axis(std::cos(azimuth), std::sin(azimuth), 0.0);
    return Eigen::AngleAxisd(angle, axis).toRotationMatrix();
}

}  // namespace qnworld::sim
