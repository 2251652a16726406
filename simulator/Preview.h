#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/WorldPoint.h"
#include "simulator/GroundTruth.h"
#include "simulator/PreviewRaster.h"

namespace qnworld::sim {

using qnworld::WorldPoint;

// Layout of the picture, in pixels: a title strip on top, the map below it
// across the whole width, and a legend strip at the bottom.
inline constexpr int kPreviewTitleHeight = 36;
inline constexpr int kPreviewLegendHeight = 92;

// PNG top view of the cloud, drawn with cairo. The map (x right, y up, so
// grid north up) shows the cloud as rasterise (simulator/PreviewRaster.h)
// draws it: every pixel inside the cloud filled, the highest point showing,
// coloured by height from blue (low) to yellow (high), shaded by the slope,
// the points the plug-in marked red (its colour hook's mark of samples in
// the PPS window) red; round coordinates in the cloud's units on its bottom
// and left edges; the trajectory over it in white. The title names
// `scanName` and the number of points in digit groups; the legend holds the
// height colour bar in metres, the PPS window's red, the trajectory line, a
// scale bar and a north arrow. The image is widthPixels wide (16 to 8192;
// the legend needs about 900 to show whole); the map's height follows the
// extent of cloud and trajectory, and the whole image is at most 8192 high
// (the scale shrinks to fit). The PNG is made in memory and written
// atomically. False with a one-line error (no points, bad width, drawing
// failed, file not writable).
bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  const GroundTruth& truth, const std::string& scanName, std::string& error,
                  int widthPixels = 1200);

// The same for a cloud of `cloudPoints` of which `points` is a sample: the
// title gives the cloud's count, the map draws the sample.
bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  std::size_t cloudPoints, const GroundTruth& truth, const std::string& scanName,
                  std::string& error, int widthPixels = 1200);

// The same with the trajectory `path` (in the cloud's units) instead of the
// simulation's: the preview of any run.
bool writePreview(const std::string& pngPath, const std::vector<WorldPoint>& points,
                  std::size_t cloudPoints, const std::vector<PreviewPathPoint>& path,
                  const std::string& scanName, std::string& error, int widthPixels = 1200);

}  // namespace qnworld::sim
