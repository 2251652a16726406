#pragma once
#include <string>
#include <vector>

#include "common/WorldPoint.h"
#include "simulator/GroundTruth.h"

namespace qnsim {

using qnworld::WorldPoint;

// PNG top view (x right, y up) of the cloud: each pixel shows its highest
// point, coloured by height from blue (low) to yellow (high); a point the
// plug-in flagged (green and blue 0, red not) is drawn red; the trajectory
// is drawn over it in white. The image is widthPixels wide (16 to 8192),
// its height follows the extent of cloud and trajectory (at most 8192, the
// scale shrinks to fit). False with a one-line error
// (no points, bad width, file not writable).
bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  const GroundTruth& truth, std::string& error, int widthPixels = 1200);

}  // namespace qnsim
