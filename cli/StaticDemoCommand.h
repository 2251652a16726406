#pragma once
#include <string>

#include "cli/Console.h"
#include "simulator/StaticSimulator.h"

namespace qnworld::app {

// demo --static: simulate a static scan of `options` into `outDir`, level
// it, check the floor; returns an ExitCode.
int runStaticDemo(const std::string& outDir, const qnworld::sim::StaticOptions& options,
                  bool progress, Console& console);

}  // namespace qnworld::app
