#pragma once
#include <vector>

#include "qnworld/Export.h"

class DynamicWorld;

// The combined track's samples as poses, for a host or a tool that judges
// whether the trajectory is plausible before trusting the cloud it gives.
namespace qnworld {

struct TrackPose {
    double time = 0.0;  // sensor time base, as the file gives it (-1.0: unset)
    // The translation the sample applies, in the cloud's units.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // The platform's heading as the sample turns points (Motion.h's
    // convention: positive clockwise seen from above), radians in
    // (-pi, pi]; from the forward axis, so a roll or a pitch leaves it be.
    double heading = 0.0;
};

// The combined track's samples (the last of the world's tracks) in track
// order; empty without a combined track or when its samples are not the
// combined kind (a host's own tracks). One thread at a time with the
// world's reader.
QNWORLD_API std::vector<TrackPose> trackPoses(const DynamicWorld& world);

}  // namespace qnworld
