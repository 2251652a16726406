#pragma once
#include <cstdint>
#include <string>

#include "georef/GeorefOptions.h"
#include "georef/Interval.h"
#include "georef/LineOutput.h"
#include "georef/LineTally.h"
#include "georef/WorldLineReader.h"
#include "qnworld/plugin/Georeferencing.h"

namespace qnworld::georef {

// A scan whose main reader and world are installed and settled, as a split
// read starts from.
struct SplitScan {
    std::string path;  // as the run names the scan
    const GeorefOptions* options = nullptr;
    std::int32_t lines = 0;
    std::int32_t pixels = 0;
    // The main world: its tracks stay as they are while the read lasts.
    const DynamicWorld* world = nullptr;
    Interval sampleTime;
    std::string sensorFile;  // the name the main world read its track from
};

// Scans of fewer points gain too little from worker threads to pay for
// setting them up.
constexpr std::uint64_t kWorthwhileSplitPoints = std::uint64_t{2} << 20;
// Every worker reads the sensor position file again (and holds its track):
// worthwhile only while that read is a small part of the scan's work.
constexpr std::uint64_t kSplitSensorBytesPerPoint = 2;
// The workers' tracks together take about this many bytes of sensor file at
// most, so that the memory a split adds stays bounded however long the
// recording is: a track holds a little more than its file's size.
constexpr std::uint64_t kSplitSensorBudget = std::uint64_t{64} << 20;

// The worker threads a read of `scan` is split among; 0 to read it on the
// calling thread. Follows options.threads, bounded by the chunks there are;
// with options.threadsWhereWorthwhile only for scans of at least
// kWorthwhileSplitPoints points whose sensor position file has at most
// kSplitSensorBytesPerPoint bytes a point, and with no more workers than
// kSplitSensorBudget holds copies of that file.
int splitWorkers(const SplitScan& scan, std::uint64_t sensorFileBytes);

// Reads every line of `scan` as readInOrder(main, 0, ...) does, with the
// same points, tally, progress and error, but with `workers` threads each
// computing chunks of lines through a reader and world of its own (the
// scan opened again, installed with the log off, settled as the main world
// was); the calling thread hands the chunks to `output` in line order. At
// most two chunks per worker are held at once.
//
// When a worker cannot compute a chunk (it cannot open, install or move its
// reader), the calling thread reads on from that chunk's first line with
// `main`, having walked it there line by line as an in-order read does, so
// that an unreachable line is the one an in-order read would fail on.
// Fails, naming the file, when a worker's world gets other tracks from the
// sensor position file than the main world did (sameTracks: the file
// changed between the reads).
bool readSplit(const SplitScan& scan, int workers, WorldLineReader& main, LineOutput& output,
               LineTally& tally, std::string& error);

}  // namespace qnworld::georef
