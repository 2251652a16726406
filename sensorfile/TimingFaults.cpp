/*
 * Counts, in one pass per group, the sample times that are not finite and the steps back in time.
 */
#include "sensorfile/TimingFaults.h"

#include <cmath>

namespace qnworld::sensorfile {
namespace {

template <class Sample>
GroupTiming timingOfSamples(const Group<Sample>& group) {
    GroupTiming timing;
    bool seen = false;
    double previous = 0.0;
    for (const Sample& s : group.samples) {
        if (!std::isfinite(s.time)) {
            ++timing.notFinite;
            // Leaves `previous` alone, so in 5, NaN, 3 the 3 still counts as out of order.
            continue;
        }
        // Compares with the last finite time, not the largest: 1, 5, 3, 4 counts one. Equal times
        // pass.
        if (seen && s.time < previous) ++timing.outOfOrder;
        previous = s.time;
        seen = true;
    }
    return timing;
}

}  // namespace

GroupTiming timingOf(const Group<AngleSample>& group) { return timingOfSamples(group); }
GroupTiming timingOf(const Group<PositionSample>& group) { return timingOfSamples(group); }
GroupTiming timingOf(const Group<FlagSample>& group) { return timingOfSamples(group); }

}  // namespace qnworld::sensorfile
