#pragma once
#include <string>
#include <vector>

#include "qnworld/plugin/SensorFileReport.h"

class DynamicWorld;

namespace qnworld::georef {

// What a run finds in a sensor position file before it reads a point, one
// line each, for a command that describes the file instead of running it
// (info): ids and units that nearly name a known one and sensors the
// reader passes over (SensorNameChecks.h), the holes in the trajectory and
// motion that only a unit mistake makes (TrajectoryChecks.h). `world` has
// read the file at `path` (described by `report`) for the scan `scanPath`.
std::vector<std::string> sensorFileFindings(const DynamicWorld& world,
                                            const SensorFileReport& report,
                                            const std::string& scanPath, const std::string& path);

}  // namespace qnworld::georef
