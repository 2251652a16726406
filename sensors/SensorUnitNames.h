#pragma once
#include <cstdint>

// The SensorUnit code of a "unit" attribute spelling, compared exactly
// (case-sensitive): "m" "M" "meter" 1, "mm" "MM" "milimeter" 2, "cm" "CM"
// "centimeter" 3, "deg" "DEG" "decree" 4, "rad" "RAD" "Rad" 5, "f" "F"
// "flag" 6. Any other text, the empty one included, and null give 0.
std::int32_t sensorUnitCode(const char* spelling);
