#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "georef/GeorefOptions.h"
#include "georef/Interval.h"
#include "georef/LineOutput.h"
#include "georef/LineTally.h"
#include "georef/WorldLineReader.h"
#include "qnworld/plugin/ParsedSensorFile.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::georef {

// A scan whose main reader and world are installed and settled, as a split
// read starts from.
struct SplitScan {
    std::string path;  // as the run names the scan
    const GeorefOptions* options = nullptr;
    std::int32_t lines = 0;
    std::int32_t pixels = 0;
    SampleSpan sampleTime;
    // The parse the main world was installed from; every worker's world is
    // installed from it too, so that no worker reads the file.
    std::shared_ptr<const ParsedSensorFile> sensors;
    // The scan's files as the main reader opened them: every worker reads
    // through the same descriptors, so all see one scan whatever happens to
    // the names.
    std::shared_ptr<const qnworld::standin::OpenedScan> files;
    std::uint64_t trackSamples = 0;  // samples of the main world's combined track
};

// Scans of fewer points gain too little from worker threads to pay for
// setting them up.
constexpr std::uint64_t kWorthwhileSplitPoints = std::uint64_t{2} << 20;
// The workers share the parse's samples, but each world's track keeps its
// own copy of the sample times for its nearest-sample search: 8 bytes a
// sample a worker. The workers' copies together take at most this many
// bytes, so that the memory a split adds stays bounded however long the
// recording is.
constexpr std::uint64_t kSplitTimesBudget = std::uint64_t{64} << 20;
constexpr std::uint64_t kSampleTimeBytes = sizeof(double);

// The worker threads a read of `scan` is split among; 0 to read it on the
// calling thread. Follows options.threads, bounded by the chunks there are;
// with options.threadsWhereWorthwhile only for scans of at least
// kWorthwhileSplitPoints points, and with no more workers than
// kSplitTimesBudget holds copies of scan.trackSamples sample times.
int splitWorkers(const SplitScan& scan);

// Reads every line of `scan` as readInOrder(main, 0, ...) does, with the
// same points, tally, progress and error, but with `workers` threads each
// computing chunks of lines through a reader and world of its own (a reader
// over scan.files, its world installed with the log off from
// scan.sensors, the main world's parse); the calling thread hands the
// chunks to `output` in line order. At most two chunks per worker are held
// at once.
//
// A worker that cannot start (no thread, no memory, no reader or world)
// leaves its chunks to the others. When a worker cannot compute a chunk (it
// runs out of memory or cannot move its reader), the calling thread reads
// on from that chunk's first line with `main`, having walked it there line
// by line as an in-order read does, so that an unreachable line is the one
// an in-order read would fail on. Either way the cloud is the one thread's;
// a read that succeeds with fewer workers than asked appends one warning
// to `warnings` naming how many failed and the first one's cause.
bool readSplit(const SplitScan& scan, int workers, WorldLineReader& main, LineOutput& output,
               LineTally& tally, std::vector<std::string>& warnings, std::string& error);

}  // namespace qnworld::georef
