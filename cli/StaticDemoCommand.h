#pragma once
#include "cli/Console.h"
#include "cli/DemoCommand.h"

namespace qnworld::app {

// demo --static: simulate a static scan, level it, check the floor;
// returns an ExitCode.
int runStaticDemo(const DemoArgs& args, Console& console);

}  // namespace qnworld::app
