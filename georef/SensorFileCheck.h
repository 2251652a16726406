#pragma once
#include <string>
#include <vector>

#include "georef/StrictOptions.h"
#include "qnworld/plugin/SensorFileReport.h"

class DynamicWorld;
class QNSLinebyline;

namespace qnworld::georef {

// Why the file at `path`, of which `report` tells, cannot be used whole:
// "cannot be read completely: ..." (refused, or not well formed) or
// "cannot be read: ..." (it could not be opened; the reason is looked up
// again, without blocking). For a report that is not eRead or has a
// parse error.
std::string whySensorFileUnread(const SensorFileReport& report, const std::string& path);

// The name (UTF-8) of the sensor position file `world` reads for `reader`'s
// scan: `options.sensorFile` when set, else the one beside the scan.
std::string sensorFilePath(DynamicWorld& world, const QNSLinebyline& reader,
                           const StrictOptions& options);

// Settles the sensor position file `world` georeferences `reader` with, and
// whether the run may go on. With `options.sensorFile` set, what was read
// from the file beside the scan is dropped and that file is read instead,
// as if it stood beside the scan. False with one line in `error` (naming
// the scan) when the file exists but cannot be read completely, when a
// named file is missing, when there is no file beside the scan, when
// no synchronised track results, or when the file's timing places points
// wrongly (TimingFaultLines.h: the first fault is the error, the others go to
// `warnings`; `options.allowFallingTimes` lets falling sample times pass); with
// `options.allowUnmoved` the third and fourth findings become `warnings` instead.
bool settleSensorFile(DynamicWorld& world, QNSLinebyline& reader, const std::string& scanPath,
                      const StrictOptions& options, std::vector<std::string>& warnings,
                      std::string& error);

}  // namespace qnworld::georef
