#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "cli/Georeference.h"

namespace qnworld::app {

// What a sensor position file declares, read with the plug-in's lookup
// rules (first child of a name; underscore spelling before colon
// spelling), for display only: the plug-in reads the file itself.
struct SensorDeclaration {
    std::string id;
    bool use = true;
    std::string resolution;
    std::string unit;      // the attribute text as written
    std::string unitName;  // metre, millimetre, ..., or "none"
    bool hasSync = false;
    std::string syncKind;
    int syncHours = 0;
    int syncMinutes = 0;
    double syncSeconds = 0.0;
    std::size_t samples = 0;  // children of the matching data group
    Interval time;            // of the samples that have a time
};

struct PpsDeclaration {
    bool present = false;  // a "sensorSync" element with id "PPS"
    bool use = true;
    bool hasWindow = false;
    double start = 0.0;
    double stop = 0.0;
    bool show = false;
    bool useTime = true;
};

struct SensorFileSummary {
    std::vector<SensorDeclaration> sensors;
    PpsDeclaration pps;
};

// False with `error` when the file cannot be read or is not XML with the
// expected elements. Reads at most 256 MiB; refuses files holding NUL bytes.
bool summariseSensorFile(const std::string& path, SensorFileSummary& summary, std::string& error);

}  // namespace qnworld::app
