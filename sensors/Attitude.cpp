/*
 * Builds the row-major rotation matrix of heading, pitch and roll, and turns such a matrix into a
 * unit quaternion with w >= 0.
 */
#include "sensors/Attitude.h"

#include <cmath>

namespace qnworld::attitude {

void rotation(const Angles& a, double r[9]) {
    const double ch = std::cos(a.heading), sh = std::sin(a.heading);
    const double cp = std::cos(a.pitch), sp = std::sin(a.pitch);
    const double cr = std::cos(a.roll), sr = std::sin(a.roll);
    // The product of the three rotations written out. At a pitch of 90 degrees with no heading or
    // roll, the first column is (0, 0, 1): forward points up.
    r[0] = ch * cp;
    r[1] = sh * cr - ch * sp * sr;
    r[2] = -sh * sr - ch * sp * cr;
    r[3] = -sh * cp;
    r[4] = ch * cr + sh * sp * sr;
    r[5] = sh * sp * cr - ch * sr;
    r[6] = sp;
    r[7] = cp * sr;
    r[8] = cp * cr;
}

void quaternion(const double r[9], double q[4]) {
    // The largest of the four diagonal combinations is taken as the pivot,
    // so that no division is by a small number.
    const double trace = r[0] + r[4] + r[8];
    double w, x, y, z;
    // Comparing the trace with the diagonal finds the largest of w, x, y and z in size; its square
    // is at least 1/4, so s is at least 2. A half turn about z has diagonal (-1, -1, 1) and takes
    // the last branch: s = 4, z = 1, w = 0.
    if (trace >= r[0] && trace >= r[4] && trace >= r[8]) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        w = 0.25 * s;
        x = (r[7] - r[5]) / s;
        y = (r[2] - r[6]) / s;
        z = (r[3] - r[1]) / s;
    } else if (r[0] >= r[4] && r[0] >= r[8]) {
        const double s = 2.0 * std::sqrt(1.0 + r[0] - r[4] - r[8]);
        w = (r[7] - r[5]) / s;
        x = 0.25 * s;
        y = (r[1] + r[3]) / s;
        z = (r[2] + r[6]) / s;
    } else if (r[4] >= r[8]) {
        const double s = 2.0 * std::sqrt(1.0 + r[4] - r[0] - r[8]);
        w = (r[2] - r[6]) / s;
        x = (r[1] + r[3]) / s;
        y = 0.25 * s;
        z = (r[5] + r[7]) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r[8] - r[0] - r[4]);
        w = (r[3] - r[1]) / s;
        x = (r[2] + r[6]) / s;
        y = (r[5] + r[7]) / s;
        z = 0.25 * s;
    }
    const double norm = std::sqrt(w * w + x * x + y * y + z * z);
    // q and -q are the same rotation, so flipping all four signs is harmless.
    const double sign = w < 0.0 ? -1.0 : 1.0;
    q[0] = sign * w / norm;
    q[1] = sign * x / norm;
    q[2] = sign * y / norm;
    q[3] = sign * z / norm;
}

}  // namespace qnworld::attitude
