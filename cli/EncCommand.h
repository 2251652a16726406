#pragma once
#include <string>

#include "cli/Console.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct EncArgs {
    std::string scan;
    std::string suffix;
};

// Adds `enc` with its options, bound to `args`.
CLI::App* addEncCommand(CLI::App& app, EncArgs& args);

// Writes the encoder values of the scan's parts; returns an ExitCode.
int runEnc(const EncArgs& args, Console& console);

}  // namespace qnworld::app
