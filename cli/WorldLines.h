#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cli/Georeference.h"
#include "cli/StrictOptions.h"
#include "common/WorldPoint.h"
#include "qnworld/plugin/Georeferencing.h"

class DynamicWorld;
class QNSLinebyline;

namespace qnworld::app {

// What reading lines adds to a run's summary. The tallies of consecutive
// runs of lines, merged in line order, are the tally of all their lines,
// field for field, as if one reader had read them.
struct LineTally {
    std::uint64_t points = 0;
    std::uint64_t pointsWithoutRange = 0;
    std::uint64_t pointsWithNonFiniteRange = 0;
    std::uint64_t linesWithoutRanges = 0;
    std::uint64_t pointsRejected = 0;
    std::uint64_t pointsBeforeFirstSample = 0;
    std::uint64_t pointsAfterLastSample = 0;
    std::uint64_t pointsBeyondMaxGap = 0;
    // Largest finite gap; NaN while none was seen.
    double largestSampleGap = std::numeric_limits<double>::quiet_NaN();
    Interval scanTime;
    Bounds bounds;

    // `later`'s lines come after this tally's.
    void merge(const LineTally& later);
    // Sets the summary's fields that reading lines gives.
    void copyTo(GeorefSummary& summary) const;
};

// Reads the lines of a scan as world points through a reader whose
// dynamic world is installed and settled. One thread at a time, like the
// reader; the reader and world must outlive it.
class WorldLineReader {
public:
    // `sampleTime`: the samples' span (sensor time base) that points before
    // and after are counted against. Moves the reader to its first line.
    WorldLineReader(QNSLinebyline& reader, const DynamicWorld& world, const StrictOptions& strict,
                    const Interval& sampleTime);

    // Moves onto `line`: by one line from the line before, otherwise
    // directly. False when the reader does not get there; it then stays
    // where it was.
    bool moveTo(std::int32_t line);
    // Appends to `points` the points of the line the reader stands on that
    // the run keeps, and what the line holds to `tally`.
    void readLine(std::vector<WorldPoint>& points, LineTally& tally);

private:
    QNSLinebyline& reader_;
    const StrictOptions& strict_;
    const Interval sampleTime_;
    PointClock clock_;
};

// Hands a run's lines to the sink, one call a line, with the progress
// calls, as they are done in line order.
class LineOutput {
public:
    LineOutput(PointSink& sink, const LineProgress& progress, std::int32_t lines)
        : sink_(sink), progress_(progress), lines_(lines) {}
    // The points of line `line`; false with `error` when the sink refuses.
    bool take(std::int32_t line, const WorldPoint* points, std::size_t count, std::string& error);

private:
    PointSink& sink_;
    const LineProgress& progress_;
    const std::int32_t lines_;
};

// The error of a reader that cannot move to `line` of the scan.
std::string unreachableLine(const std::string& scanPath, std::int32_t line);

// Moves the reader line by line from line 0 to `last` (none for -1), as
// reading in order does, without reading the points: for a reader that
// must stand where an in-order read would. False with the error of the
// first line it cannot reach.
bool walkTo(WorldLineReader& reader, std::int32_t last, const std::string& scanPath,
            std::string& error);

// Reads lines `first` .. `lines` - 1 in order and hands each to `output`;
// the reader stands on line `first` - 1 unless `first` is 0. False with
// the error of the first line the reader cannot reach or the sink refuses.
bool readInOrder(WorldLineReader& reader, std::int32_t first, std::int32_t lines,
                 const std::string& scanPath, LineOutput& output, LineTally& tally,
                 std::string& error);

}  // namespace qnworld::app
