#pragma once
#include <Eigen/Core>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "simulator/StaticScene.h"

namespace qnworld::sim {

// What a static scan was made from (docs/simulated-scene.md): the room, the
// instrument's true tilt and what its inclination sensor was like.
// Angles in radians, lengths in metres.
struct StaticTruth {
    StaticScene scene;
    // Scanner frame to level frame: a rotation by `tiltAngle` about the
    // horizontal axis at `tiltAzimuth` from the level frame's x axis.
    Eigen::Matrix3d tilt = Eigen::Matrix3d::Identity();
    double tiltAngle = 0.0, tiltAzimuth = 0.0;
    double inclinometerNoise = 0.0;  // 1 sigma per axis reading
    double axisAngle = 0.0;          // between the sensor's axes (header item 22960)
    double yawOffset = 0.0;          // header item 22961 as it should be
    int sets = 3;                    // inclination sets in the header: 2 or 3
    double rangeNoise = 0.0;         // 1 sigma
    // Points that hit the floor have this colour, and no other point has.
    std::array<std::uint8_t, 3> floorColour{0, 0, 0};

    // The true vertical in scanner coordinates.
    Eigen::Vector3d vertical() const { return tilt.transpose().col(2); }

    // The "room", "instrument", "inclinometer" and "settings" members of the
    // truth file.
    nlohmann::json toJson() const;
    // False with a one-line error saying what is wrong.
    static bool fromJson(const nlohmann::json& json, StaticTruth& truth, std::string& error);
    // False with a one-line error naming the file.
    static bool load(const std::string& path, StaticTruth& truth, std::string& error);
};

}  // namespace qnworld::sim
