/*
 * Gathers the findings on one sensor position file into a flat list: name and unit errors first,
 * then the notes on names, then at most one line for all holes, then the lines on implausible
 * motion. Names are judged from the parse's report, holes from the poses taken out of the world,
 * and motion from both.
 */
#include "georef/SensorFileFindings.h"

#include <utility>

#include "common/NumberText.h"
#include "common/PrintableText.h"
#include "georef/SensorNameChecks.h"
#include "georef/TrajectoryChecks.h"
#include "qnworld/plugin/TrackPoses.h"

namespace qnworld::georef {

namespace {

std::string fixed(double value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

std::string holesLine(const TrajectoryHoles& found, const std::string& scanPath,
                      const std::string& path) {
    // Needs at least one hole, since front() is the first candidate; the caller checks that. The
    // strict comparison keeps the earliest of equally long holes.
    const TrajectoryHole* longest = &found.holes.front();
    for (const TrajectoryHole& hole : found.holes)
        if (hole.length > longest->length) longest = &hole;
    return printableText(scanPath) + ": sensor position file " + printableText(path) + ": " +
           std::to_string(found.holes.size()) +
           " holes in the trajectory longer than 3 x the median sample interval of " +
           fixed(found.medianInterval, 4) + " s, the longest " + fixed(longest->length, 4) +
           " s after the sample at " + fixed(longest->start, 3) + " s";
}

}  // namespace

std::vector<std::string> sensorFileFindings(const DynamicWorld& world,
                                            const SensorFileReport& report,
                                            const std::string& scanPath, const std::string& path) {
    SensorNameFindings names = checkSensorNames(report, scanPath, path);
    std::vector<std::string> lines = std::move(names.errors);
    lines.insert(lines.end(), names.notes.begin(), names.notes.end());
    // Both trajectory checks work on this one list, so the sample times they name agree.
    const std::vector<TrackPose> poses = trackPoses(world);
    const TrajectoryHoles found = findHoles(poses);
    if (!found.holes.empty()) lines.push_back(holesLine(found, scanPath, path));
    for (std::string& line : implausibleMotion(poses, report, scanPath, path))
        lines.push_back(std::move(line));
    return lines;
}

}  // namespace qnworld::georef
