#pragma once
#include <cstdint>

// Codes shared by the sample classes and the tracks.
namespace qnworld {

// Sample class codes, as getType returns them.
enum SensorDataType : std::int32_t {
    eSensorAngleAbs = 1,
    eSensorPosXYZ = 2,
    eSensorDataMatrix = 3,
    eSensorFlag = 4,
    eSensorAngleX = 5,  // SensorAttitudeAngle, roll
    eSensorAngleY = 6,  // SensorAttitudeAngle, pitch
};

// Value of recorded sample members and times that are not set.
inline constexpr float kSampleUnset = -1000.0f;

}  // namespace qnworld
