#pragma once

#include "qnworld/Export.h"
#include "qnworld/qns/QNSHeader.h"
#include "qnworld/qns/QNTRMatrix.h"

namespace qnworld {

// The tilt limit `init` holds set 0's roll and pitch to, radians: 2.4 deg
// for item-1 numbers up to 200, 0.9 deg above.
constexpr double levelTiltLimit(int itemOne) {
    return itemOne <= 200 ? 0.041887902047863905 : 0.015707963267948967;
}

// Levelling from the inclination sets stored in a scan header.
//
// The header holds up to three sets (roll, pitch, yaw; degrees) from the
// scanner's inclination sensor: set 0 and set 2 with the head at its start
// position, set 1 with the head turned half a turn. `init` reads, checks and
// corrects them, combines them by the chosen method and builds
// `levelTransform`, which rotates scanner coordinates into a frame whose z
// axis is vertical. `horizPnt` applies it to a point.
//
// One object must not be read through `horizPnt` while `init` runs on it.
class QNWORLD_API registerLevel {
public:
    enum eErrorCode {
        eLevelOk = 0,             // computed; item 1 above 200, set 0 within 0.5 deg
        eLevelWarning = 1,        // computed; item 1 at most 200, or set 0 beyond 0.5 deg
        eNoHeader = 101,          // null header; nothing changed
        eTiltOutOfRange = 102,    // set 0 roll or pitch beyond the tilt limit, or a
                                  // set value or the yaw offset not finite
        eNoInclination = 103,     // yaw of set 0 and set 1 both zero
        eUnsupportedDevice = 104  // item 1 below 200 without `force`; nothing changed
    };

    struct Axis {
        double x;
        double y;
        double z;
    };

    registerLevel();
    registerLevel(const registerLevel&) = default;
    registerLevel& operator=(const registerLevel&) = default;
    virtual ~registerLevel();

    // Builds the levelling from `header`. `force` lifts only the item-1 gate
    // (item 1 below 200). `zShift` puts the centre of the rotation at
    // (0, 0, -zShift). `mode`: 0 axis mean, 2 eigen axis, any other value
    // angle mean. On 102 and 103 only `inclination` is overwritten (with the
    // values as read); on 0 and 1 `inclination` holds the corrected values
    // and the transform, the angles and, in modes 0 and 2, `meanAxis` are
    // replaced. The object is not reset first.
    eErrorCode init(const QNSHeader* header, bool force, double zShift, int mode);

    // Writes levelTransform applied to (x, y, z) into the results; returns 1.
    int horizPnt(double x, double y, double z, double& outX, double& outY, double& outZ) const;

    QNTRMatrix levelTransform;
    // Angles of the levelling rotation (radians), as QNMath_solve_RPY_transform
    // gives them.
    double roll;
    double pitch;
    double yaw;
    // Zeroed on construction and copied along; no operation uses them.
    double reserved[3];
    // inclination[k][s]: component k (0 roll, 1 pitch, 2 yaw) of set s, radians.
    double inclination[3][3];
    // Mean vertical axis found by the last successful init in mode 0 or 2.
    Axis meanAxis;

protected:
    // Identity transform, every double zero.
    void reset();
};

}  // namespace qnworld
