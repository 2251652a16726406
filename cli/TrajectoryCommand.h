#pragma once
#include <string>
#include <vector>

#include "cli/Console.h"
#include "trajectory/ImportPlan.h"

namespace CLI {
class App;
}

namespace qnworld::app {

// The options of `trajectory` as given; runTrajectory checks them together
// (trajectory::makeImportPlan).
struct TrajectoryArgs {
    std::string csv;
    std::string output;  // the sensor position file; with scans, the folder of their files
    trajectory::ImportChoices choices;
    std::vector<std::string> scans;  // one file per scan, each with its share of the samples
    std::string manifest;            // a file listing scans, one a line
    double margin = 10.0;            // seconds of samples kept before and after each scan
};

// Adds `trajectory` with its options, bound to `args`.
CLI::App* addTrajectoryCommand(CLI::App& app, TrajectoryArgs& args);

// Writes a sensor position file from a trajectory (delimited text, an
// inertial binary trajectory, an NMEA log or a pose list), or one for each
// scan given; returns an ExitCode.
int runTrajectory(const TrajectoryArgs& args, Console& console);

}  // namespace qnworld::app
