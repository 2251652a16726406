#pragma once
#include "cli/Console.h"
#include "cli/InfoCommand.h"

namespace qnworld::app {

// `info` on a LAS or PLY file: its header as text or JSON; returns an
// ExitCode.
int runCloudInfo(const InfoArgs& args, Console& console);

}  // namespace qnworld::app
