#pragma once
#include "cli/SimulationCommands.h"

namespace CLI {
class App;
}

namespace qnworld::app {

// Adds the simulation options shared by `simulate` and `demo` to `command`,
// bound to `options` (whose values are the defaults shown in --help), and
// --static with the options of a static scan, bound to `staticScan`. The
// options both kinds take (--lines, --points, --range-noise, --seed, --fault)
// go to the static options when --static is given; an option of the other
// kind, or a fault of the other kind, is a usage error.
void addSimulationFlags(CLI::App& command, qnsim::SimulationOptions& options,
                        StaticScanArgs& staticScan);

}  // namespace qnworld::app
