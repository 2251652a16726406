#pragma once
#include <functional>
#include <string>

#include "georef/BatchPlan.h"
#include "georef/BatchReport.h"

namespace qnworld::georef {

struct BatchRunSettings {
    std::size_t piece = 0;
    int jobs = 1;     // scans of the piece made at once
    int threads = 1;  // GeorefOptions::threads of each scan
    // Leave alone a scan whose cloud and done record agree with its inputs and the plan's
    // options (redoReason empty); every other scan is made again.
    bool skipDone = false;
};

// Called once per scan as it ends, from the thread that made it, one at a time.
using ScanEnded = std::function<void(const ScanOutcome&)>;

// Makes the scans of one piece of `plan`: each through georeferenceScan into its cloud (its
// folder made when missing), then
// its done record beside it, both complete or not at all. A scan that fails fails alone. A
// piece killed at any moment leaves every cloud old or whole, and a cloud without a record that
// agrees is made again by the next run; two runs making one scan at once write the same bytes.
// The report lists the scans in the order they were taken up.
PieceReport runBatchPiece(const BatchPlan& plan, const BatchRunSettings& settings,
                          const ScanEnded& ended = {});

}  // namespace qnworld::georef
