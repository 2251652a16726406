#pragma once
#include "simulator/Simulator.h"
#include "simulator/StaticSimulator.h"

namespace CLI {
class App;
}

// The simulation options of `simulate` and `demo`, the only commands that
// see the simulator's types; the commands on real data do not depend on it.
namespace qnworld::app {

// --static: a static scan of a room instead of the tunnel run.
struct StaticScanArgs {
    bool enabled = false;
    qnworld::sim::StaticOptions options;
};

// Adds the simulation options shared by `simulate` and `demo` to `command`,
// bound to `options` (whose values are the defaults shown in --help), and
// --static with the options of a static scan, bound to `staticScan`. The
// options both kinds take (--lines, --points, --range-noise, --seed, --fault)
// go to the static options when --static is given; an option of the other
// kind, or a fault of the other kind, is a usage error.
void addSimulationFlags(CLI::App& command, qnworld::sim::SimulationOptions& options,
                        StaticScanArgs& staticScan);

}  // namespace qnworld::app
