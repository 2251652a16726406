#pragma once
#include <string>

#include "cli/Console.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct LevelArgs {
    std::string scan;
    int mode = 0;
    bool force = false;
    double zShift = 0.0;
    bool json = false;
    std::string matrix;        // file for the transform; empty: none
    std::string matrixFormat;  // "text" or "json"; empty: by the file's extension
    std::string output;        // levelled cloud; empty: none
};

// Adds `level` with its options, bound to `args`.
CLI::App* addLevelCommand(CLI::App& app, LevelArgs& args);

// Levels the scan from its header; returns an ExitCode.
int runLevel(const LevelArgs& args, Console& console);

}  // namespace qnworld::app
