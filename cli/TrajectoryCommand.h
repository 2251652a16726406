#pragma once
#include <string>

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
    std::string output;
    trajectory::ImportChoices choices;
};

// Adds `trajectory` with its options, bound to `args`.
CLI::App* addTrajectoryCommand(CLI::App& app, TrajectoryArgs& args);

// Writes a sensor position file from a delimited text trajectory; returns
// an ExitCode.
int runTrajectory(const TrajectoryArgs& args, Console& console);

}  // namespace qnworld::app
