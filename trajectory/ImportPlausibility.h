#pragma once
#include <string>
#include <vector>

#include "sensorfile/SensorFileWriter.h"

namespace qnworld::trajectory {

// Warnings on imported samples that move or turn as no platform does, one
// line each, naming the file `path`, the samples where it is fastest and
// the option that likely gave it: `unit` ("m", "mm", "cm") on positions in
// another unit (faster than 100 m/s; or, for mm and cm, never faster than
// 0.1 m/s although the platform moves), `angleUnit` "rad" on headings in
// degrees (turning faster than 180 degrees a second).
std::vector<std::string> implausibleImport(const sensorfile::SensorFileContent& content,
                                           const std::string& unit, const std::string& angleUnit,
                                           const std::string& path);

}  // namespace qnworld::trajectory
