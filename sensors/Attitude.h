#pragma once

// The one convention of the platform's attitude, for the combined samples,
// the interpolated poses and the scanner's mounting alike
// (docs/sensor-position-file.md, "Attitude").
//
// The angles are right-handed rotations about the axes of the
// forward-right-down triad, which in the scanner's own axes (x forward, y
// left, z up) are +x (roll), -y (pitch) and -z (heading). With Ra(t) the
// right-handed rotation by t about axis a:
//     R = Rz(-heading) * Ry(-pitch) * Rx(roll),   p' = R * p + position
// so roll turns the point first and heading last. Heading alone gives the
// rows (cos h, sin h, 0), (-sin h, cos h, 0), (0, 0, 1): the rotation the
// heading sensor has always had.
namespace qnworld::attitude {

// Radians.
struct Angles {
    double heading = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
};

// R of `angles`, row-major.
void rotation(const Angles& angles, double r[9]);

// The unit quaternion (w, x, y, z), w >= 0, of the rotation `r` (row-major,
// orthonormal), so that rotationOf(q) gives `r` back to rounding.
void quaternion(const double r[9], double q[4]);

// The rotation of the unit quaternion `q` (w, x, y, z), row-major.
inline void rotationOf(const double q[4], double r[9]) {
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double xx = x * x, yy = y * y, zz = z * z;
    const double xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    r[0] = 1.0 - 2.0 * (yy + zz);
    r[1] = 2.0 * (xy - wz);
    r[2] = 2.0 * (xz + wy);
    r[3] = 2.0 * (xy + wz);
    r[4] = 1.0 - 2.0 * (xx + zz);
    r[5] = 2.0 * (yz - wx);
    r[6] = 2.0 * (xz - wy);
    r[7] = 2.0 * (yz + wx);
    r[8] = 1.0 - 2.0 * (xx + yy);
}

}  // namespace qnworld::attitude
