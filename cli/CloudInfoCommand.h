#pragma once
#include <string>

#include "cli/Console.h"

namespace qnworld::app {

// `info` on the LAS or PLY file at `path`: its header as text, or as JSON
// with `json`; returns an ExitCode.
int runCloudInfo(const std::string& path, bool json, Console& console);

}  // namespace qnworld::app
