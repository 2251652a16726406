#pragma once
#include <string>

#include "sensorfile/SensorFileContent.h"

namespace sensortest {

// "" when `a` and `b` hold the same (numbers compared bit for bit, so that
// NaN, -0.0 and the unset -1.0 count), else the first difference.
std::string contentDifference(const qnworld::sensorfile::Content& a,
                              const qnworld::sensorfile::Content& b);

}  // namespace sensortest
