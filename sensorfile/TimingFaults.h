#pragma once
#include <cstdint>

#include "sensorfile/SensorFileContent.h"

// Timing in a sensor position file that no time base can place a point by,
// and that would otherwise pass in silence: the point lookup bisects sample
// times it takes to ascend, so a NaN, an infinity or a step back sends
// points to the wrong sample, and a NaN clock or PPS bound makes every
// point's time NaN.
namespace qnworld::sensorfile {

struct GroupTiming {
    std::int64_t notFinite = 0;   // sample times that are NaN or infinite
    std::int64_t outOfOrder = 0;  // finite times earlier than the finite one before
};

// Over the group's samples in file order (an unset time, -1, is a time).
GroupTiming timingOf(const Group<AngleSample>& group);
GroupTiming timingOf(const Group<PositionSample>& group);
GroupTiming timingOf(const Group<FlagSample>& group);

// What the used sensors of one file read, each data group counted once.
struct TimingFaults {
    // Used sensors with a "time" clock whose seconds are NaN or infinite.
    std::int32_t clocksNotFinite = 0;
    std::int64_t timesNotFinite = 0;
    std::int64_t timesOutOfOrder = 0;
    // The PPS element marks a window (and may re-base the time) with a
    // start or stop that is NaN or infinite.
    bool ppsBoundsNotFinite = false;

    bool any() const {
        return clocksNotFinite > 0 || timesNotFinite > 0 || timesOutOfOrder > 0 ||
               ppsBoundsNotFinite;
    }
};

}  // namespace qnworld::sensorfile
