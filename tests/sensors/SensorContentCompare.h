#pragma once
#include <string>

#include "sensors/SensorFileContent.h"

namespace sensortest {

// "" when `a` and `b` hold the same (numbers compared bit for bit, so that
// NaN, -0.0 and the unset -1.0 count), else the first difference.
std::string contentDifference(const sensorfile::Content& a, const sensorfile::Content& b);

}  // namespace sensortest
