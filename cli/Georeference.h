#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cli/StrictOptions.h"
#include "common/WorldPoint.h"

namespace qnworld::app {

// A closed interval; empty (both NaN) until the first value is added.
struct Interval {
    double first = std::numeric_limits<double>::quiet_NaN();
    double last = std::numeric_limits<double>::quiet_NaN();
    bool empty() const { return !(first <= last); }
    // Inline: every point of a scan adds to four intervals.
    void add(double value) {
        if (empty()) {
            first = last = value;
            return;
        }
        first = std::min(first, value);
        last = std::max(last, value);
    }
    // As if every value added to `later` were added here now, in the same
    // order: of equal values (0.0 and -0.0) the one added first stays.
    void merge(const Interval& later);
};

struct Bounds {
    Interval x, y, z;
};

// What one georeferencing run found; times in seconds. The scan time base
// counts from the scan's first line; the sensor time base is the one of the
// samples in the sensor position file.
struct GeorefSummary {
    std::string scan;
    std::string output;  // set by the caller that writes the cloud
    std::int32_t lines = 0;
    std::int32_t pointsPerLine = 0;
    std::uint64_t points = 0;                    // written to the cloud
    std::uint64_t pointsWithoutRange = 0;        // no return: left out
    std::uint64_t pointsWithNonFiniteRange = 0;  // of those, a NaN or infinite range
    std::uint64_t linesWithoutRanges = 0;        // lines that hold no ranges at all
    std::uint64_t pointsRejected = 0;            // the reader gave no coordinates, or not finite
    std::string sensorFile;                      // UTF-8; empty when none was read
    std::uint64_t samples = 0;                   // combined sensor samples
    std::string syncKind = "none";               // "clock", "pps" or "none"
    double syncOffset = 0.0;                     // sensor time minus scan time
    Interval scanTime;                           // of the written points, scan time base
    Interval sampleTime;                         // first and last sample, sensor time base
    std::uint64_t pointsBeforeFirstSample = 0;
    std::uint64_t pointsAfterLastSample = 0;
    // Largest |point time - time of the sample that moved it|; NaN when no
    // sample moved any point.
    double largestSampleGap = std::numeric_limits<double>::quiet_NaN();
    // The gap limit the run had (infinite: none) and the points it left out.
    double maxGap = std::numeric_limits<double>::infinity();
    std::uint64_t pointsBeyondMaxGap = 0;
    Bounds bounds;
};

struct GeorefOptions {
    bool log = false;  // the plug-in's log beside the scan
    StrictOptions strict;
    // Threads that read the scan: 1, the calling thread reads every line.
    // More: threads - 1 workers, each with a reader and plug-in object of
    // its own (log off), compute runs of lines while the calling thread
    // hands them to the sink in line order; points, summary, warnings,
    // errors, log and progress are those of one thread, but for a sensor
    // position file that changes during the run, which fails it (readSplit
    // in cli/SplitLines.h).
    int threads = 1;
    // `threads` as a ceiling, used only for a scan that gains from the split
    // (splitWorkers in cli/SplitLines.h) instead of always.
    bool threadsWhereWorthwhile = false;
    // Points a worker computes at a time (whole lines, one at least); 0: a
    // default that keeps the memory small and the hand-overs rare.
    std::size_t chunkPoints = 0;
};

// Called now and then with the lines done so far and the scan's lines.
using LineProgress = std::function<void(std::size_t linesDone, std::size_t totalLines)>;

// Takes the points of a run as they come, one scan line's at a time.
class PointSink {
public:
    virtual ~PointSink() = default;
    // Once, before any point, when the scan has been found fit to read: no
    // more than `maxPoints` will come. False (with one line in `error`)
    // stops the run.
    virtual bool begin(std::uint64_t maxPoints, std::string& error) = 0;
    // A run of points in scan order (possibly none). False (with one line
    // in `error`) stops the run.
    virtual bool take(const WorldPoint* points, std::size_t count, std::string& error) = 0;
};

// Opens the scan with the stand-in reader, installs the dynamic-world
// plug-in on it and reads every point of every line through the reader, so
// that the plug-in's hooks turn it into world coordinates. Points without a
// range are left out, and so are points beyond the gap limit. False with
// one line in `error` (naming the scan) when the scan cannot be read, does
// not qualify for the plug-in, breaks a rule of `options.strict`
// (cli/StrictRules.h) or has no point left; `points` and `summary` are then
// unspecified. `warnings` receives remarks worth a user's attention (what
// the strict rules let pass, a log asked for that could not be opened).
// The points go to `sink` as each line is done, so that memory does not
// grow with the scan; a false result may come after some points went.
bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options, PointSink& sink,
                      GeorefSummary& summary, std::vector<std::string>& warnings,
                      std::string& error, const LineProgress& progress = {});

// The same, with the points gathered in `points`.
bool georeferenceScan(const std::string& scanPath, const GeorefOptions& options,
                      std::vector<WorldPoint>& points, GeorefSummary& summary,
                      std::vector<std::string>& warnings, std::string& error,
                      const LineProgress& progress = {});

}  // namespace qnworld::app
