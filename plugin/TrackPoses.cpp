/*
 * Gives time, position and heading for the samples of the world's last track, or an empty list
 * when there is no track or a sample carries no matrix.
 */
#include "qnworld/plugin/TrackPoses.h"

#include <cmath>

#include "qnworld/plugin/DynamicWorld.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorTypes.h"

namespace qnworld {

std::vector<TrackPose> trackPoses(const DynamicWorld& world) {
    std::vector<TrackPose> poses;
    if (world.tracks.empty()) return poses;
    const SensorExternBase& track = *world.tracks.back();
    poses.reserve(static_cast<std::size_t>(track.sampleCount));
    for (std::int32_t i = 0; i < track.sampleCount; ++i) {
        const SensorDataBase* sample = track.samples[i];
        // One sample without a matrix empties the whole result, so a returned list matches the
        // samples index for index.
        if (sample->getType() != eSensorDataMatrix) return {};
        double m[16];
        static_cast<const SensorDataMatrix*>(sample)->transform.GetTRMatrix4x4(m);
        TrackPose pose;
        pose.time = sample->time;
        // The matrix lies row by row, so the translation ends the first three rows.
        pose.x = m[3];
        pose.y = m[7];
        pose.z = m[11];
        // The first column is the platform's forward axis:
        // (cos h cos p, -sin h cos p, sin p).
        pose.heading = std::atan2(-m[4], m[0]);
        poses.push_back(pose);
    }
    return poses;
}

}  // namespace qnworld
