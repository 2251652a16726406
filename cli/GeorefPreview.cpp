/*
 * Reduces the track's poses to their x and y for the picture's path and titles it with the scan's
 * file name, without folders. The count passed on is the summary's, not the sample's size.
 */
#include "cli/GeorefPreview.h"

#include <filesystem>

#include "simulator/Preview.h"

namespace qnworld::app {

bool writeRunPreview(const std::string& pngPath, const std::vector<WorldPoint>& sample,
                     const georef::GeorefSummary& summary, std::string& error) {
    std::vector<qnworld::sim::PreviewPathPoint> path;
    path.reserve(summary.trackPath.size());
    for (const TrackPose& pose : summary.trackPath) path.push_back({pose.x, pose.y});
    const std::string name = std::filesystem::path(summary.scan).filename().string();
    return qnworld::sim::writePreview(pngPath, sample, summary.tally.points, path, name, error);
}

}  // namespace qnworld::app
