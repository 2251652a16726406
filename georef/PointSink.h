#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/WorldPoint.h"

namespace qnworld::georef {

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

}  // namespace qnworld::georef
