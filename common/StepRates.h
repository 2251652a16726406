#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "common/Angles.h"

// How fast a trajectory moves and turns from one sample to the next: what
// gives a unit mistake away (millimetres read as metres move the platform a
// thousand times too fast, degrees read as radians spin it).
namespace qnworld {

// A platform faster than this between two samples, m/s, or turning faster,
// rad/s, is taken for a unit mistake rather than for motion.
inline constexpr double kPlausibleSpeed = 100.0;
inline constexpr double kPlausibleTurnRate = kPi;
// A platform that never moves faster than this, m/s, between samples given in
// millimetres or centimetres, is taken for metres read as the smaller unit.
inline constexpr double kSlowestPlausibleMotion = 0.1;

struct StepRate {
    double fastest = 0.0;         // the largest rate between two samples
    std::size_t fastestStep = 0;  // from sample fastestStep to the next
    std::size_t stepsOver = 0;    // steps above the plausible bound
};

struct StepRates {
    StepRate speed;  // m/s (in the positions' units per second)
    StepRate turn;   // rad/s, each step's turn taken on the shorter way round
};

// Over the steps between neighbouring samples whose times are finite and
// rise; `positions` or `headings` may be empty (no speed, no turn), else
// they hold one value for each time. Steps over kPlausibleSpeed and
// kPlausibleTurnRate are counted. Times that fall back anywhere leave the
// neighbours unknown: no rates (all zero).
StepRates stepRates(const std::vector<double>& times,
                    const std::vector<std::array<double, 3>>& positions,
                    const std::vector<double>& headings);

}  // namespace qnworld
