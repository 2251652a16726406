#pragma once
#include <string>

#include "cli/Console.h"
#include "georef/BatchOptions.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct BatchPlanArgs {
    std::string manifest;
    std::size_t pieces = 1;
    std::string plan;
    georef::BatchOptions options;
    std::string lasVersion = "1.4";
};

// Adds `batch-plan` with its options, bound to `args`.
CLI::App* addBatchPlanCommand(CLI::App& app, BatchPlanArgs& args);

// Reads the manifest, and when it holds no fault writes the plan of its scans in pieces
// balanced by size (georef/BatchPlan.h). Every fault of the manifest is one message line;
// returns an ExitCode.
int runBatchPlan(const BatchPlanArgs& args, Console& console);

}  // namespace qnworld::app
