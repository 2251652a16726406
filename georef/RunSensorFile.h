#pragma once
#include <memory>
#include <string>

#include "georef/StrictOptions.h"
#include "qnworld/plugin/ParsedSensorFile.h"
#include "qnworld/plugin/SensorFileReport.h"

class QNSLinebyline;

namespace qnworld::georef {

// The sensor position file of one run, read once: every world of the run
// (the main reader's and each split-read worker's) is installed from
// `parsed`, and the strict checks judge the file by `report` rather than by
// reading it again.
struct RunSensorFile {
    std::string path;    // UTF-8, as messages name it
    bool named = false;  // given by the options rather than beside the scan
    // False for a named file whose name is not UTF-8: nothing was read, and
    // `parsed` installs a world as an empty name leaves one.
    bool nameConverted = true;
    SensorFileReport report;
    std::shared_ptr<const ParsedSensorFile> parsed;  // never null
};

// Parses `options.sensorFile` when set, else the file the plug-in reads
// beside `reader`'s scan (sensorFileName of the reader's file name). Throws
// std::bad_alloc when memory is short for even an empty parse.
RunSensorFile parseRunSensorFile(const QNSLinebyline& reader, const StrictOptions& options);

}  // namespace qnworld::georef
