#pragma once
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cloud/CloudFile.h"
#include "cloud/CloudFormat.h"
#include "georef/StrictOptions.h"

namespace CLI {
class App;
}

namespace qnworld::app {

// Exit codes of every command.
enum ExitCode { kExitOk = 0, kExitDataError = 1, kExitUsage = 2 };

struct GeorefArgs {
    std::vector<std::string> scans;
    std::string output;                                    // one scan only; empty: beside the scan
    cloud::CloudFormat format = cloud::CloudFormat::ePly;  // of the default output names
    bool log = false;
    std::string report;  // JSON file; empty: none
    bool progress = true;
    int jobs = 1;
    // Threads per scan (GeorefOptions::threads); 0: as many as the cores
    // left over by the parallel scans allow, for the scans that gain.
    int threads = 0;
    georef::StrictOptions strict;
    std::string crs;                 // as given; empty: none
    bool sensorTime = false;         // --time sensor: LAS GPS time in the sensors' time base
    std::string lasVersion = "1.4";  // or "1.2"
};

struct LevelArgs {
    std::string scan;
    int mode = 0;
    bool force = false;
    double zShift = 0.0;
    bool json = false;
    std::string matrix;        // file for the transform; empty: none
    std::string matrixFormat;  // "text" or "json"; empty: by the file's extension
    std::string output;        // levelled cloud; empty: none
};

struct EncArgs {
    std::string scan;
    std::string suffix;
};

struct InfoArgs {
    std::string scan;
    bool json = false;
};

// The options of `trajectory` as given; runTrajectory checks them together.
// Empty column texts take the defaults named in --help.
struct TrajectoryArgs {
    std::string csv;
    std::string output;
    std::string delimiter = ",";
    bool noHeader = false;
    std::string time, heading, x, y, z, lat, lon, height, flag;
    std::string unit = "m";
    std::string angleUnit = "deg";
    std::string headingKind = "azimuth";
    std::string north;  // empty: true with --from, else grid
    std::string from, to;
    std::string clock = "00:00:00";
    std::vector<double> pps;  // START STOP; empty: no PPS element
    bool ppsShow = false;
    bool ppsMarkOnly = false;
};

// Each command (these, and those of SimulationCommands.h) prints its result on the console's out
// stream and its messages, one line each prefixed "qnworld <command>: ", on the err stream; it
// returns an ExitCode.
int runGeoref(const GeorefArgs& args, Console& console);
int runLevel(const LevelArgs& args, Console& console);
int runEnc(const EncArgs& args, Console& console);
// A LAS or PLY file (by its first bytes) is described as a cloud.
int runInfo(const InfoArgs& args, Console& console);
int runCloudInfo(const InfoArgs& args, Console& console);
int runTrajectory(const TrajectoryArgs& args, Console& console);

// Adds the `trajectory` command with its options, bound to `args`.
CLI::App* addTrajectoryCommand(CLI::App& app, TrajectoryArgs& args);

}  // namespace qnworld::app
