#pragma once
#include <Eigen/Core>
#include <string>
#include <vector>

namespace qnsim {

// Content of a sensor position file as the simulator writes it: the sensors
// "AngleZ" (unit "rad"), "PosXYZ" (unit "m") and "Flag" (unit "flag"), all
// in use, with time synchronisation at the clock time h:m:s; samples that
// share their times; and a PPS element whose window [windowStart,
// windowStop] shows flagged points, re-basing the time when ppsUseTime.
struct SensorFileContent {
    int hours = 0, minutes = 0;
    double seconds = 0.0;
    bool ppsUseTime = false;
    double windowStart = 0.0, windowStop = 0.0;
    std::vector<double> times;               // sensor time base, seconds
    std::vector<double> angles;              // AngleZ, radians
    std::vector<Eigen::Vector3d> positions;  // PosXYZ, metres
    std::vector<int> flags;
};

// The XML text (ASCII; numbers in fixed notation, independent of the locale).
std::string sensorFileText(const SensorFileContent& content);

}  // namespace qnsim
