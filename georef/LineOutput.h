#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/WorldPoint.h"
#include "georef/PointSink.h"

namespace qnworld::georef {

// Hands a run's lines to the sink, one call a line, with the progress
// calls, as they are done in line order.
class LineOutput {
public:
    // `lines` > 0: the run's line count.
    LineOutput(PointSink& sink, const LineProgress& progress, std::int32_t lines)
        : sink_(sink), progress_(progress), lines_(lines) {}
    // The points of line `line`, 0 <= line < lines; false with `error` when
    // the sink refuses.
    bool take(std::int32_t line, const WorldPoint* points, std::size_t count, std::string& error);

private:
    PointSink& sink_;
    const LineProgress& progress_;
    const std::int32_t lines_;
};

}  // namespace qnworld::georef
