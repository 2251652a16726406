#pragma once
#include <string>

#include "cli/Commands.h"
#include "simulator/Simulator.h"
#include "simulator/StaticSimulator.h"

// The commands that run the simulator: `simulate` and `demo`. Only they see
// the simulator's types; the commands on real data do not depend on it.
namespace qnworld::app {

// --static: a static scan of a room instead of the tunnel run.
struct StaticScanArgs {
    bool enabled = false;
    qnsim::StaticOptions options;
};

struct SimulateArgs {
    std::string outDir;
    qnsim::SimulationOptions simulation;
    StaticScanArgs staticScan;
};

struct DemoArgs {
    std::string outDir = "out/demo";
    qnsim::SimulationOptions simulation;
    StaticScanArgs staticScan;
    bool progress = true;
};

int runSimulate(const SimulateArgs& args, Console& console);
int runDemo(const DemoArgs& args, Console& console);
// demo --static: simulate a static scan, level it, check the floor.
int runStaticDemo(const DemoArgs& args, Console& console);

}  // namespace qnworld::app
