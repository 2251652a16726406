#pragma once
#include <string>
#include <vector>

#include "qnworld/plugin/SensorFileReport.h"

namespace qnworld::georef {

// What a sensor position file's declarations say that the reader takes
// differently from what was meant.
struct SensorNameFindings {
    // A sensor id or unit the reader does not know that is a near miss of
    // one it does (the same letters but for case, or one or two letters
    // off): the sensor's samples would be passed over, or its values taken
    // in the wrong unit, with no word. One line each, naming the scan, the
    // file, the sensor's place among its declarations and the known name.
    std::vector<std::string> errors;
    // A sensor that is plainly another one the reader does not know (it is
    // passed over, as it should be), and a unit far from every known one;
    // one line each.
    std::vector<std::string> notes;
};

// The sensors of `report` (the parse's declarations) of the file at
// `path`, read for the scan `scanPath`.
SensorNameFindings checkSensorNames(const SensorFileReport& report, const std::string& scanPath,
                                    const std::string& path);

}  // namespace qnworld::georef
