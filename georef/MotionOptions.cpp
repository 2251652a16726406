/*
 * Passes motion settings on to a world, calling each setter only when its options depart from the
 * defaults.
 */
#include "georef/MotionOptions.h"

namespace qnworld::georef {

void applyMotion(DynamicWorld& world, const MotionOptions& options) {
    if (options.poses != PoseInterpolation::eAsFile || options.gapBound > 0.0)
        setPoseInterpolation(world, options.poses, options.gapBound);
    if (options.mounting) setMounting(world, *options.mounting);
}

}  // namespace qnworld::georef
