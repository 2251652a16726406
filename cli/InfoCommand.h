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

// Describes a scan and its sensor position file. By its first bytes
// (FileKind.h), a LAS or PLY file is described as a cloud (runCloudInfo), a
// sensor position file by what it declares, and a trajectory table is named
// in one line. Returns an ExitCode.
int runInfo(const InfoArgs& args, Console& console);

}  // namespace qnworld::app
