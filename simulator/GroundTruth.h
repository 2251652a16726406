#pragma once
#include <Eigen/Core>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "simulator/Scene.h"

namespace qnworld::sim {

// True scanner pose: time in the scan's time base (seconds since the first
// line), position of the scanner (metres), heading counter-clockwise from
// the world x axis (radians).
struct TrajectoryPose {
    double time, x, y, z, heading;
};

// What the simulation knew beyond scene and trajectory.
struct TruthSettings {
    double speed = 0.0, sampleRate = 0.0, lineRate = 0.0;
    bool encoder = false;
    double rangeNoise = 0.0;
    double flagStart = 0.0, flagStop = 0.0;  // flag window, sensor time base
};

// The scene and the trajectory, loaded from the truth JSON
// (docs/simulated-scene.md).
class GroundTruth {
public:
    GroundTruth() = default;
    GroundTruth(Scene scene, std::vector<TrajectoryPose> trajectory, TruthSettings settings);

    // False with a one-line error naming the file and what is wrong.
    static bool load(const std::string& path, GroundTruth& truth, std::string& error);
    static bool fromJson(const nlohmann::json& json, GroundTruth& truth, std::string& error);
    // The "scene", "trajectory" and "settings" members of the truth file.
    nlohmann::json toJson() const;

    // Distance (metres) to the nearest scene surface.
    double distanceToSurface(const Eigen::Vector3d& p) const { return scene_.distance(p); }
    const std::vector<TrajectoryPose>& trajectory() const { return trajectory_; }
    double speed() const { return settings_.speed; }
    double sampleRate() const { return settings_.sampleRate; }
    double lineRate() const { return settings_.lineRate; }
    const TruthSettings& settings() const { return settings_; }
    const Scene& scene() const { return scene_; }

private:
    Scene scene_;
    std::vector<TrajectoryPose> trajectory_;
    TruthSettings settings_;
};

}  // namespace qnworld::sim
