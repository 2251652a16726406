#pragma once
#include <cstdint>
#include <vector>

#include "common/WorldPoint.h"
#include "georef/Interval.h"
#include "georef/LineTally.h"
#include "georef/StrictOptions.h"
#include "georef/TrajectoryChecks.h"
#include "qnworld/plugin/Georeferencing.h"

class DynamicWorld;
class QNSLinebyline;

namespace qnworld::georef {

// The samples' span (sensor time base) that points before and after are
// counted against, and the holes in it whose points are counted.
struct SampleSpan {
    Interval time;
    std::vector<TrajectoryHole> holes;
};

// Reads the lines of a scan as world points through a reader whose
// dynamic world is installed and settled. One thread at a time, like the
// reader; the reader and world must outlive it.
class WorldLineReader {
public:
    // `samples`: the span and holes points are counted against. Moves the
    // reader to its first line.
    // The world's pose rule must be set (applyMotion) before: whether its
    // points in a gap are counted is decided here.
    WorldLineReader(QNSLinebyline& reader, const DynamicWorld& world, const StrictOptions& strict,
                    const SampleSpan& samples);

    // Moves onto `line`: by one line from the line before, otherwise
    // directly. False when the reader does not get there; it then stays
    // where it was.
    bool moveTo(std::int32_t line);
    // Appends to `points` the points of the line the reader stands on that
    // the run keeps, and what the line holds to `tally`.
    void readLine(std::vector<WorldPoint>& points, LineTally& tally);

private:
    void countInHole(double sensorTime, LineTally& tally) const;

    QNSLinebyline& reader_;
    const DynamicWorld& world_;
    const bool interpolating_;
    const StrictOptions& strict_;
    const SampleSpan samples_;
    PointClock clock_;
};

}  // namespace qnworld::georef
