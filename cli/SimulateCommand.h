#pragma once
#include <string>

#include "cli/Console.h"
#include "cli/SimulationFlags.h"
#include "simulator/Simulator.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct SimulateArgs {
    std::string outDir;
    qnworld::sim::SimulationOptions simulation;
    StaticScanArgs staticScan;
};

// Adds `simulate` with its options, bound to `args`.
CLI::App* addSimulateCommand(CLI::App& app, SimulateArgs& args);

// Writes a simulated scan, its sensor position file and the ground truth;
// returns an ExitCode.
int runSimulate(const SimulateArgs& args, Console& console);

}  // namespace qnworld::app
