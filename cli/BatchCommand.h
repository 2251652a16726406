#pragma once
#include <string>

#include "cli/Console.h"

namespace CLI {
class App;
}

namespace qnworld::app {

struct BatchArgs {
    std::string plan;
    std::string shard;  // "K/N"; empty: the whole plan in this process
    int jobs = 1;
    int threads = 1;
    bool skipDone = false;
    std::string report;  // the piece's report (JSON); empty: none
};

// Adds `batch` with its options, bound to `args`.
CLI::App* addBatchCommand(CLI::App& app, BatchArgs& args);

// Makes the clouds of one piece of a plan (georef/BatchRun.h), or of the whole plan without
// --shard. One message line per failed scan, one result line; returns an ExitCode: a data
// error when any scan failed.
int runBatch(const BatchArgs& args, Console& console);

}  // namespace qnworld::app
