/*
 * Calls runApp with a built argument list and string streams, then hands back the exit code and
 * both texts without starting a process.
 */
#pragma once
// Runs the tool's main function in-process with captured streams.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/App.h"

namespace clitest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream s(err);
        for (std::string line; std::getline(s, line);) lines.push_back(line);
        return lines;
    }
};

inline RunResult runTool(std::vector<std::string> args) {
    // The program name goes first, as in a real argv.
    args.insert(args.begin(), "qnworld");
    std::vector<const char*> argv;
    // The pointers refer into args, so args must not change from here on.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    RunResult r;
    r.exitCode = qnworld::app::runApp(static_cast<int>(argv.size()), argv.data(), out, err, false);
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace clitest
