#pragma once
#include <cstdint>
#include <limits>

#include "qnworld/Export.h"

class DynamicWorld;

// The platform's motion as a DynamicWorld applies it: the rule that gives
// a point its pose from the combined track, the scanner's mounting on the
// platform, and what a host can learn of both
// (docs/library-guide.md, docs/sensor-position-file.md).
//
// Attitude convention, for the track's angles and the mounting's alike:
// right-handed rotations about the forward-right-down axes, which are +x,
// -y and -z of the scanner's x-forward, y-left, z-up axes:
//     R = Rz(-heading) * Ry(-pitch) * Rx(roll),   p' = R * p + translation
// A positive heading turns +x toward -y (clockwise seen from above), a
// positive pitch tips +x up, a positive roll tips +y up (the right side
// down).
namespace qnworld {

enum class PoseInterpolation : std::int32_t {
    // What the sensor position file's "interpolation" element asks for;
    // the nearest sample without one.
    eAsFile = 0,
    // The pose of the sample nearest in time.
    eNearest = 1,
    // Between the two samples around the point's time: positions linear,
    // the attitude by spherical interpolation on the shorter arc; flags and
    // the PPS window still from the nearest sample. A point on a sample's
    // time, before the first or after the last sample, or between two
    // samples farther apart than the gap bound (then counted as in a gap)
    // takes the nearest sample. A track whose times are not finite or fall
    // back keeps the nearest sample for every point.
    eLinear = 2,
};

// The run's rule for `world`, over the file's. `gapBoundSeconds`: the
// longest interval between two samples that is interpolated; not a
// positive number: 3 times the median sample interval of the track. Call
// once the world is installed, before its points are read, on every world
// of a run (one per reader). Resets the count of points in a gap. False
// when the rule cannot be applied (eLinear without a combined track, or on
// one whose times do not allow it): the world then takes the nearest
// sample.
QNWORLD_API bool setPoseInterpolation(DynamicWorld& world, PoseInterpolation mode,
                                      double gapBoundSeconds = 0.0);

// The scanner's lever arm (metres) and boresight angles (radians, the
// convention above) in the platform frame.
struct Mounting {
    double leverX = 0.0;
    double leverY = 0.0;
    double leverZ = 0.0;
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
};

// The transform of `mounting`, 16 values row-major as QNTRMatrix holds
// them: p_platform = R(yaw, pitch, roll) * p_scanner + lever.
QNWORLD_API void mountingMatrix(const Mounting& mounting, double values16[16]);

// Replaces the registration the scan header gave the world's reader by
// mountingMatrix(mounting): it applies at the registration's place, after
// the model and the encoder distance, before the way transform and the
// tracks. False, and nothing changed, when the world has no reader.
QNWORLD_API bool setMounting(DynamicWorld& world, const Mounting& mounting);

struct MotionSummary {
    // What the file's element asks for: eNearest or eLinear.
    PoseInterpolation fileMode = PoseInterpolation::eNearest;
    // The rule in force: eNearest or eLinear.
    PoseInterpolation mode = PoseInterpolation::eNearest;
    // eLinear was asked for (by the file or the run) but the track's times
    // do not allow it, so the nearest rule is in force.
    bool interpolationFallsBack = false;
    // Used attitude sensors whose samples were folded into the combined
    // track.
    bool heading = false;  // AngleZ
    bool roll = false;     // AngleX
    bool pitch = false;    // AngleY
    // Median interval between the combined samples, and the gap bound in
    // force, seconds; NaN unless the track interpolates.
    double medianInterval = std::numeric_limits<double>::quiet_NaN();
    double gapBound = std::numeric_limits<double>::quiet_NaN();
    // Points moved since the rule was set that lay between two samples
    // farther apart than the gap bound and took the nearest sample.
    std::int64_t pointsInGap = 0;
    // The registration the coordinate hook applies (the header's, or the
    // mounting's), row-major; the identity without a reader.
    double registration[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Reads the world's combined track (the last of its tracks) and reader.
// One thread at a time with the world's reader.
QNWORLD_API MotionSummary summariseMotion(const DynamicWorld& world);

}  // namespace qnworld
