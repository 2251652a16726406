#pragma once
#include <string>
#include <vector>

#include "georef/RunSensorFile.h"
#include "georef/StrictOptions.h"
#include "qnworld/plugin/SensorFileReport.h"

class DynamicWorld;

namespace qnworld::georef {

// Why the file at `path`, of which `report` tells, cannot be used whole:
// "cannot be read completely: ..." (refused, or not well formed) or
// "cannot be read: ..." (it could not be opened; the reason is looked up
// again, without blocking). For a report that is not eRead or has a
// parse error.
std::string whySensorFileUnread(const SensorFileReport& report, const std::string& path);

// Whether the run may go on with the sensor position file `file`, which
// `world` (installed from file.parsed) georeferences its scan with. Judged
// by the parse's report alone: the file is not read again. False with one
// line in `error` (naming the scan `scanPath`) when the file exists but
// cannot be read completely, when a named file is missing, when there is
// no file beside the scan, when no synchronised track results, or when the
// file's timing places points wrongly (TimingFaultLines.h: the first fault
// is the error, the others go to `warnings`; `options.allowFallingTimes`
// lets falling sample times pass); with `options.allowUnmoved` the third and
// fourth findings become `warnings` instead.
bool settleSensorFile(const DynamicWorld& world, const RunSensorFile& file,
                      const std::string& scanPath, const StrictOptions& options,
                      std::vector<std::string>& warnings, std::string& error);

}  // namespace qnworld::georef
