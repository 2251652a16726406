#pragma once
#include <string>

#include "cli/Console.h"
#include "cli/SimulationFlags.h"
#include "simulator/Simulator.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct DemoArgs {
    std::string outDir = "out/demo";
    qnworld::sim::SimulationOptions simulation;
    StaticScanArgs staticScan;
    bool noProgress = false;
};

// Adds `demo` with its options, bound to `args`.
CLI::App* addDemoCommand(CLI::App& app, DemoArgs& args);

// Simulates, georeferences, writes cloud and preview and checks the
// accuracy; with --static runs runStaticDemo instead. Returns an ExitCode.
int runDemo(const DemoArgs& args, Console& console);

}  // namespace qnworld::app
