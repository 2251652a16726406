#pragma once
#include <string>

#include "cli/Console.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct InfoArgs {
    std::string scan;
    bool json = false;
};

// Adds `info` with its options, bound to `args`.
CLI::App* addInfoCommand(CLI::App& app, InfoArgs& args);

// Describes a scan and its sensor position file; a LAS or PLY file (by its
// first bytes) is described as a cloud (runCloudInfo). Returns an ExitCode.
int runInfo(const InfoArgs& args, Console& console);

}  // namespace qnworld::app
