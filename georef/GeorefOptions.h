#pragma once
#include <cstddef>

#include "georef/MotionOptions.h"
#include "georef/StrictOptions.h"

namespace qnworld::georef {

struct GeorefOptions {
    bool log = false;  // the plug-in's log beside the scan
    StrictOptions strict;
    MotionOptions motion;
    // Threads that read the scan: 1, the calling thread reads every line.
    // More: threads - 1 workers, each with a reader and plug-in object of
    // its own (log off, installed from the run's one parse of the sensor
    // position file), compute runs of lines while the calling thread hands
    // them to the sink in line order; points, summary, warnings, errors,
    // log and progress are those of one thread (readSplit in
    // georef/ParallelRead.h).
    int threads = 1;
    // `threads` as a ceiling, used only for a scan that gains from the split
    // (splitWorkers in georef/ParallelRead.h) instead of always.
    bool threadsWhereWorthwhile = false;
    // Points a worker computes at a time (whole lines, one at least); 0: a
    // default that keeps the memory small and the hand-overs rare.
    std::size_t chunkPoints = 0;
    // Keep the trajectory the cloud's points lie along in the summary
    // (GeorefSummary::trackPath), for a picture of the run.
    bool keepTrackPath = false;
};

}  // namespace qnworld::georef
