#pragma once
#include <cstdint>
#include <string>

#include "georef/LineOutput.h"
#include "georef/LineTally.h"
#include "georef/WorldLineReader.h"

namespace qnworld::georef {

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

}  // namespace qnworld::georef
