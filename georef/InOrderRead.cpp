/*
 * Takes a line reader through a scan in ascending line order, either just to position it or also
 * to pass each line's points to the output, and stops at the first failure.
 */
#include "georef/InOrderRead.h"

#include <vector>

namespace qnworld::georef {

std::string unreachableLine(const std::string& scanPath, std::int32_t line) {
    return scanPath + ": the reader cannot move to line " + std::to_string(line);
}

bool walkTo(WorldLineReader& reader, std::int32_t last, const std::string& scanPath,
            std::string& error) {
    // With `last` = -1 the body never runs and the reader stays where it is.
    for (std::int32_t line = 0; line <= last; ++line) {
        if (!reader.moveTo(line)) {
            error = unreachableLine(scanPath, line);
            return false;
        }
    }
    return true;
}

bool readInOrder(WorldLineReader& reader, std::int32_t first, std::int32_t lines,
                 const std::string& scanPath, LineOutput& output, LineTally& tally,
                 std::string& error) {
    // One line's points at a time: the cloud is never held whole.
    std::vector<WorldPoint> points;
    for (std::int32_t line = first; line < lines; ++line) {
        if (!reader.moveTo(line)) {
            error = unreachableLine(scanPath, line);
            return false;
        }
        points.clear();
        reader.readLine(points, tally);
        // The tally went to readLine before the sink could refuse, so after a failure it may cover
        // a line that was not output.
        if (!output.take(line, points.data(), points.size(), error)) return false;
    }
    return true;
}

}  // namespace qnworld::georef
