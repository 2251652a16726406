/*
 * Judges a trajectory by its sample times and by the speeds between samples. findHoles derives the
 * typical interval and lists the much longer ones; holeAt then looks a time up in such a list and
 * relies on its ascending order. implausibleMotion works apart from these two: it compares step
 * rates with plausible limits and words its lines by the unit the file declares, since a wrong
 * unit scales every speed.
 */
#include "georef/TrajectoryChecks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/Angles.h"
#include "common/NumberText.h"
#include "common/PrintableText.h"
#include "common/StepRates.h"

namespace qnworld::georef {

namespace {

std::string fixed(double value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

// False for equal times and for NaN or infinity, so such steps count neither towards the median
// nor as holes.
bool rises(double before, double after) {
    return std::isfinite(before) && std::isfinite(after) && after > before;
}

const SensorReport* declared(const SensorFileReport& report, const std::string& id) {
    for (const SensorReport& sensor : report.sensors)
        if (sensor.known && sensor.use && sensor.id == id) return &sensor;
    return nullptr;
}

bool inDegrees(const SensorReport& sensor) {
    return sensor.unit == "deg" || sensor.unit == "DEG" || sensor.unit == "decree";
}

// Step i runs from pose i to pose i + 1, so `step` must be below poses.size() - 1.
std::string stepText(const std::vector<TrackPose>& poses, std::size_t step) {
    return "between the samples at " + fixed(poses[step].time, 3) + " and " +
           fixed(poses[step + 1].time, 3) + " s";
}

}  // namespace

TrajectoryHoles findHoles(const std::vector<TrackPose>& poses) {
    TrajectoryHoles found;
    std::vector<double> intervals;
    for (std::size_t i = 1; i < poses.size(); ++i) {
        // One falling time ends the search with no holes at all, because holeAt needs their starts
        // to ascend. NaN compares false here and is skipped by rises instead.
        if (poses[i].time < poses[i - 1].time) return found;
        if (rises(poses[i - 1].time, poses[i].time))
            intervals.push_back(poses[i].time - poses[i - 1].time);
    }
    if (intervals.empty()) return found;
    std::vector<double> sorted = intervals;
    // For an even count this takes the upper of the two middle intervals: of 1, 2, 3 and 4 s it
    // picks 3 s.
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    found.medianInterval = *middle;
    // With a factor of 3, intervals of 0.1, 0.1, 0.1 and 0.5 s give a median of 0.1 s and a bound
    // of 0.3 s, so only the last is a hole. An interval equal to the bound is not one.
    const double bound = kHoleFactor * found.medianInterval;
    for (std::size_t i = 1; i < poses.size(); ++i) {
        if (!rises(poses[i - 1].time, poses[i].time)) continue;
        const double length = poses[i].time - poses[i - 1].time;
        if (length > bound) found.holes.push_back({poses[i - 1].time, length});
    }
    return found;
}

std::int64_t holeAt(const std::vector<TrajectoryHole>& holes, double sensorTime) {
    // Written as a negated comparison so that a NaN time also gives -1. It further ensures that a
    // hole starts before the time, without which `after - 1` would step before the beginning.
    if (holes.empty() || !(sensorTime > holes.front().start)) return -1;
    const auto after = std::upper_bound(
        holes.begin(), holes.end(), sensorTime,
        [](double time, const TrajectoryHole& hole) { return time <= hole.start; });
    // The last hole starting strictly before the time is the only candidate, and both its ends are
    // excluded. With holes from 10 to 12 s and 20 to 21 s, 11 gives 0, while 12 and 20 give -1,
    // being samples themselves.
    const TrajectoryHole& hole = *(after - 1);
    if (sensorTime < hole.start + hole.length) return after - 1 - holes.begin();
    return -1;
}

std::vector<std::string> implausibleMotion(const std::vector<TrackPose>& poses,
                                           const SensorFileReport& report,
                                           const std::string& scanPath, const std::string& path) {
    const SensorReport* position = declared(report, "PosXYZ");
    const SensorReport* heading = declared(report, "AngleZ");
    std::vector<double> times;
    std::vector<std::array<double, 3>> positions;
    std::vector<double> headings;
    for (const TrackPose& pose : poses) {
        times.push_back(pose.time);
        if (position != nullptr) positions.push_back({pose.x, pose.y, pose.z});
        if (heading != nullptr) headings.push_back(pose.heading);
    }
    // `times` has one entry per pose, so a step number in the result can be used to index `poses`.
    const StepRates rates = stepRates(times, positions, headings);
    const std::string where =
        printableText(scanPath) + ": sensor position file " + printableText(path) + ": ";
    std::vector<std::string> lines;
    if (position != nullptr) {
        const std::string unit = "\"" + printableText(position->unit) + "\"";
        const bool smallUnit = position->unit == "mm" || position->unit == "MM" ||
                               position->unit == "milimeter" || position->unit == "cm" ||
                               position->unit == "CM" || position->unit == "centimeter";
        // Millimetres declared as "m" turn 1 m/s into 1000 m/s. When a small unit is already
        // declared, that mistake is ruled out, so the line questions the unit itself. The opposite
        // case below needs a speed above zero, so a platform standing still is not reported.
        if (rates.speed.stepsOver > 0) {
            lines.push_back(
                where + "the platform moves at up to " + fixed(rates.speed.fastest, 1) + " m/s " +
                stepText(poses, rates.speed.fastestStep) + " (" +
                std::to_string(rates.speed.stepsOver) + " steps above 100 m/s): " +
                (smallUnit ? "are the positions in " + unit + " at all?"
                           : "positions in millimetres or centimetres declared as " + unit + "?"));
        } else if (smallUnit && rates.speed.fastest > 0.0 &&
                   rates.speed.fastest < kSlowestPlausibleMotion) {
            lines.push_back(where + "the platform never moves faster than " +
                            fixed(rates.speed.fastest, 4) +
                            " m/s: positions in metres declared as " + unit + "?");
        }
    }
    // Degrees read as radians inflate the rate by about 57: a true 5 degrees a second appears as
    // about 286, above the limit of 180.
    if (heading != nullptr && rates.turn.stepsOver > 0) {
        lines.push_back(
            where + "the heading turns at up to " + fixed(rates.turn.fastest * kRadToDeg, 1) +
            " degrees a second " + stepText(poses, rates.turn.fastestStep) + " (" +
            std::to_string(rates.turn.stepsOver) + " steps above 180): " +
            (inDegrees(*heading)
                 ? "are the angles in \"" + printableText(heading->unit) + "\" at all?"
                 : "angles in degrees declared as \"" + printableText(heading->unit) + "\"?"));
    }
    return lines;
}

}  // namespace qnworld::georef
