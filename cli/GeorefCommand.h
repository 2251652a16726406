#pragma once
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cloud/CloudFormat.h"
#include "georef/MotionOptions.h"
#include "georef/StrictOptions.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct GeorefArgs {
    std::vector<std::string> scans;
    std::string output;                                    // one scan only; empty: beside the scan
    cloud::CloudFormat format = cloud::CloudFormat::ePly;  // of the default output names
    bool log = false;
    std::string report;   // JSON file; empty: none
    std::string preview;  // PNG top view of the one scan's cloud; empty: none
    bool noProgress = false;
    int jobs = 1;
    // Threads per scan (GeorefOptions::threads); 0: as many as the cores
    // left over by the parallel scans allow, for the scans that gain.
    int threads = 0;
    georef::StrictOptions strict;
    georef::MotionOptions motion;
    std::string crs;                 // as given; empty: none
    bool sensorTime = false;         // --time sensor: LAS GPS time in the sensors' time base
    std::string lasVersion = "1.4";  // or "1.2"
};

// Adds `georef` with its options, bound to `args`.
CLI::App* addGeorefCommand(CLI::App& app, GeorefArgs& args);

// Turns each scan into a world cloud. Like every command, it prints its
// result on the console's out stream and its messages, one line each
// prefixed "qnworld <command>: ", on the err stream; it returns an ExitCode.
int runGeoref(const GeorefArgs& args, Console& console);

}  // namespace qnworld::app
