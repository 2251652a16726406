#pragma once
#include <cstdint>

#include "common/Angles.h"

// Codes shared by the sample classes, the tracks and the sensor position
// file reader.

// Sample class codes, as getType returns them.
enum SensorDataType : std::int32_t {
    eSensorAngleAbs = 1,
    eSensorPosXYZ = 2,
    eSensorDataMatrix = 3,
    eSensorFlag = 4,
};

// Unit of a sensor's values, from the "unit" attribute of its resolution.
// Only millimetre and centimetre (positions) and degree (angles) change
// values when read; every other code leaves them as read.
enum SensorUnit : std::int32_t {
    eUnitNone = 0,
    eUnitMetre = 1,
    eUnitMillimetre = 2,
    eUnitCentimetre = 3,
    eUnitDegree = 4,
    eUnitRadian = 5,
    eUnitFlag = 6,
};

// What a position value in `unit` is divided by to give metres: 1000 for
// millimetres, 100 for centimetres, 1 for every other unit.
inline constexpr double positionDivisor(std::int32_t unit) {
    return unit == eUnitMillimetre ? 1000.0 : unit == eUnitCentimetre ? 100.0 : 1.0;
}

// Degrees to radians, the one constant used wherever a degree value enters.
using qnworld::kDegToRad;

// Value of recorded sample members and times that are not set.
inline constexpr float kSampleUnset = -1000.0f;
