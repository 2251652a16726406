#pragma once
#include <string>
#include <vector>

#include "cli/Console.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct BatchMergeArgs {
    std::vector<std::string> reports;
    std::string merged;
};

// Adds `batch-merge` with its options, bound to `args`.
CLI::App* addBatchMergeCommand(CLI::App& app, BatchMergeArgs& args);

// Merges the pieces' reports of a batch run into one (georef/BatchReport.h): totals, the
// failures with their reasons, what each piece did and its wall time. One message line per
// failed scan and per piece without a report; returns an ExitCode: a data error unless every
// piece reported and no scan failed.
int runBatchMerge(const BatchMergeArgs& args, Console& console);

}  // namespace qnworld::app
