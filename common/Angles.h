#pragma once

namespace qnworld {

inline constexpr double kPi = 3.141592653589793;
// Degree values from headers and files become radians with exactly this
// factor; results depend on its last digit.
inline constexpr double kDegToRad = 0.017453292519943295;
// Radians back to degrees for what is shown; the same value as the literal
// 57.29577951308232.
inline constexpr double kRadToDeg = 1.0 / kDegToRad;

}  // namespace qnworld
