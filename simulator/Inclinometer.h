#pragma once
#include <Eigen/Core>

#include "simulator/Random.h"

namespace qnworld::sim {

// The two-axis inclination sensor in the head of a tilted instrument
// (docs/level-instrument-model.md, docs/simulated-scene.md).
//
// `tilt` maps scanner coordinates to level coordinates. With the head
// turned by h about the scanner's z axis the sensor's frame is the scanner
// frame turned by h, and it reports the roll, pitch and yaw (radians) of
// tilt * Rz(h) as QNMath_solve_RPY_transform gives them, disturbed:
// - the pitch axis at `axisAngleDeg` to the roll axis: pitch read
//   p sin a + r cos a;
// - normal noise of `noise` radians (1 sigma) on each axis's reading;
// - `yawOffsetDeg` taken off the yaw.
// registerLevel::init undoes the last two from header items 22960 and 22961.
struct Inclinometer {
    Eigen::Matrix3d tilt = Eigen::Matrix3d::Identity();
    double noise = 0.0;
    double axisAngleDeg = 90.0;
    double yawOffsetDeg = 0.0;

    // Roll, pitch, yaw reported with the head at `headAngle` radians; the
    // noise comes from `random`, roll first.
    Eigen::Vector3d reading(double headAngle, Random& random) const;
};

// The right-handed rotation by `angle` radians about the horizontal axis at
// `azimuth` radians counter-clockwise from x.
Eigen::Matrix3d tiltAbout(double azimuth, double angle);

}  // namespace qnworld::sim
