#pragma once
#include "simulator/Simulator.h"

namespace CLI {
class App;
}

namespace qnworld::app {

// Adds the simulation options shared by `simulate` and `demo` to `command`,
// bound to `options` (whose values are the defaults shown in --help).
void addSimulationFlags(CLI::App& command, qnsim::SimulationOptions& options);

}  // namespace qnworld::app
