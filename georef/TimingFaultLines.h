#pragma once
#include <string>
#include <vector>

#include "qnworld/plugin/Georeferencing.h"

namespace qnworld::georef {

// One line for each kind of timing fault in the sensor position file the
// track was read from (TrackSummary), naming the scan and the file and
// giving the count; none for a file without them.
std::vector<std::string> timingFaultLines(const TrackSummary& track, const std::string& scanPath,
                                          const std::string& sensorFile);

}  // namespace qnworld::georef
