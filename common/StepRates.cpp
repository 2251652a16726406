/*
 * Measures speed and turn rate between neighbouring samples in a single pass, keeping for both the
 * largest value, where it occurred and how many steps exceed the bound. A list whose length
 * differs from that of the times is left out.
 */
#include "common/StepRates.h"

#include <cmath>

namespace qnworld {

namespace {

void count(StepRate& rate, double value, std::size_t step, double bound) {
    if (!std::isfinite(value)) return;
    // The strict comparison keeps the first of several equally fast steps.
    if (value > rate.fastest) {
        rate.fastest = value;
        rate.fastestStep = step;
    }
    if (value > bound) ++rate.stepsOver;
}

}  // namespace

StepRates stepRates(const std::vector<double>& times,
                    const std::vector<std::array<double, 3>>& positions,
                    const std::vector<double>& headings) {
    StepRates rates;
    const bool moves = positions.size() == times.size();
    const bool turns = headings.size() == times.size();
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double span = times[i] - times[i - 1];
        // Drops rates already gathered too. A NaN span passes this test and is skipped by the
        // next.
        if (span < 0.0) return {};
        if (!std::isfinite(span) || !(span > 0.0)) continue;
        if (moves) {
            const std::array<double, 3>& a = positions[i - 1];
            const std::array<double, 3>& b = positions[i];
            count(rates.speed, std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]) / span, i - 1,
                  kPlausibleSpeed);
        }
        if (turns) {
            // Headings 3.1 and -3.1 differ by -6.2, which remainder turns into about 0.083.
            const double turn = std::remainder(headings[i] - headings[i - 1], 2.0 * kPi);
            count(rates.turn, std::fabs(turn) / span, i - 1, kPlausibleTurnRate);
        }
    }
    return rates;
}

}  // namespace qnworld
