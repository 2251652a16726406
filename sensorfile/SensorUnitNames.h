#pragma once
#include <cstdint>

namespace qnworld::sensorfile {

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

// The SensorUnit code of a "unit" attribute spelling, compared exactly
// (case-sensitive): "m" "M" "meter" 1, "mm" "MM" "milimeter" 2, "cm" "CM"
// "centimeter" 3, "deg" "DEG" "decree" 4, "rad" "RAD" "Rad" 5, "f" "F"
// "flag" 6. Any other text, the empty one included, and null give 0.
std::int32_t sensorUnitCode(const char* spelling);

}  // namespace qnworld::sensorfile
