#pragma once

#include <array>

#include "qnworld/qns/QNSHeader.h"

// A simulated scanner with a two-axis inclination sensor, producing the
// header items registerLevel reads (see docs/level-instrument-model.md).
namespace levelmodel {

using Vec3 = std::array<double, 3>;

struct Instrument {
    // Tilt T (scanner frame to level frame): `tilt` radians about the
    // horizontal axis at azimuth `tiltAzimuth` from x.
    double tilt = 0.0;
    double tiltAzimuth = 0.0;
    // Added to the roll and to the pitch reading, radians.
    double zeroOffset = 0.0;
    // Angle between the sensor's measuring axes, degrees (item 22960).
    double axisAngleDeg = 90.0;
    // Taken off the reported yaw, degrees (item 22961).
    double yawOffsetDeg = 0.0;
    int item1 = 201;
    bool writeSet2 = true;
};

// T as a row-major rotation.
void tiltRotation(const Instrument& inst, double t[3][3]);

// The true vertical in scanner coordinates, T^-1 * ez.
Vec3 trueVertical(const Instrument& inst);

// The angles (radians, after registerLevel's sign inversion) the sensor
// reports at head position `headAngle` (radians about the scanner's z axis).
Vec3 reading(const Instrument& inst, double headAngle);

// Header with item 1, the three sets (heads 0, half a turn, 0), and items
// 22960 and 22961 when they differ from their defaults.
QNSHeader header(const Instrument& inst);

// Angle between `v` and +z, radians.
double angleToZ(const Vec3& v);

}  // namespace levelmodel
