/*
 * Turns the step rates of an imported trajectory into warning lines. The positions are repacked
 * for stepRates, and its speed and turn results are then judged separately, so one import can give
 * a speed line, a turn line, both or neither. Nothing is rejected here: an empty list means that
 * no limit was passed.
 */
#include "trajectory/ImportPlausibility.h"

#include <array>

#include "common/NumberText.h"
#include "common/StepRates.h"

namespace qnworld::trajectory {

namespace {

std::string fixed(double value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

// step is the earlier sample of the pair, so step + 1 must still lie inside times: step 4 names
// times[4] and times[5].
std::string stepText(const std::vector<double>& times, std::size_t step) {
    return "between the samples at " + fixed(times[step], 3) + " and " + fixed(times[step + 1], 3) +
           " s";
}

}  // namespace

std::vector<std::string> implausibleImport(const sensorfile::SensorFileContent& content,
                                           const std::string& unit, const std::string& angleUnit,
                                           const std::string& path) {
    std::vector<std::array<double, 3>> positions;
    positions.reserve(content.positions.size());
    for (const Eigen::Vector3d& p : content.positions) positions.push_back({p.x(), p.y(), p.z()});
    const StepRates rates = stepRates(content.times, positions, content.angles);
    std::vector<std::string> lines;
    const bool smallUnit = unit == "mm" || unit == "cm";
    if (rates.speed.stepsOver > 0) {
        lines.push_back(path + ": the platform moves at up to " + fixed(rates.speed.fastest, 1) +
                        " m/s " + stepText(content.times, rates.speed.fastestStep) + " (" +
                        std::to_string(rates.speed.stepsOver) + " steps above 100 m/s): " +
                        (smallUnit ? "are the positions in " + unit + " at all?"
                                   : "positions in millimetres or centimetres read as metres "
                                     "(--unit mm or --unit cm)?"));
    } else if (smallUnit && rates.speed.fastest > 0.0 &&
               rates.speed.fastest < kSlowestPlausibleMotion) {
        // Metres read as millimetres shrink a real 5 m/s to 0.005 m/s, which needs the four
        // decimals to show at all. A platform that stands still throughout has a fastest speed of
        // 0 and gets no line.
        lines.push_back(path + ": the platform never moves faster than " +
                        fixed(rates.speed.fastest, 4) +
                        " m/s: positions in metres read with --unit " + unit + "?");
    }
    if (rates.turn.stepsOver > 0) {
        // The rate is in radians a second until here. Degrees read as radians stand out: a 1
        // degree change in 0.1 s becomes 10 rad/s, shown as 573.0 degrees a second.
        lines.push_back(path + ": the heading turns at up to " +
                        fixed(rates.turn.fastest * kRadToDeg, 1) + " degrees a second " +
                        stepText(content.times, rates.turn.fastestStep) + " (" +
                        std::to_string(rates.turn.stepsOver) + " steps above 180): " +
                        (angleUnit == "rad" ? std::string("headings in degrees read with "
                                                          "--angle-unit rad?")
                                            : std::string("check the heading column")));
    }
    return lines;
}

}  // namespace qnworld::trajectory
