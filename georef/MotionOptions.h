#pragma once
#include <optional>

#include "qnworld/plugin/Georeferencing.h"

class DynamicWorld;

namespace qnworld::georef {

// How the run moves a point beyond what the sensor file says: which pose
// the combined track gives it, where a gap between samples begins, and the
// scanner's mounting in place of the scan header's registration. The
// defaults ask for nothing, so that a run without them is today's run.
struct MotionOptions {
    // eAsFile: the file's interpolation element decides.
    PoseInterpolation poses = PoseInterpolation::eAsFile;
    // Seconds; 0: the library's default (3 x the median sample interval).
    double gapBound = 0.0;
    std::optional<Mounting> mounting;

    bool asksForNothing() const {
        return poses == PoseInterpolation::eAsFile && gapBound == 0.0 && !mounting;
    }
};

// Sets `options` on a world just installed, before any point is read: on
// the main world and on each worker's, so that every thread moves points
// alike. Leaves the world untouched when the options ask for nothing.
void applyMotion(DynamicWorld& world, const MotionOptions& options);

}  // namespace qnworld::georef
