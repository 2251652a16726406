/*
 * Bisects for the nearest sample and keeps what the faster walk in the header needs. find() falls
 * back to findAfresh() when the array is new or the walk gives no index; the result stored there
 * is where the next walk starts.
 */
#include "sensors/NearestSearch.h"

#include <typeinfo>

#include "sensors/SensorDataMatrix.h"

namespace qnworld::nearestsample {

std::int32_t bisect(const SensorDataBase* const* samples, double time, std::int32_t last,
                    std::int32_t first) {
    return bisectBy([samples](std::int32_t i) { return samples[i]->time; }, time, last, first);
}

bool walkable(const double* times, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const double t = times[i];
        if (!std::isfinite(t) || (i > 0 && t < times[i - 1])) {
            return false;
        }
    }
    return true;
}

}  // namespace qnworld::nearestsample

namespace qnworld {

void NearestSearch::reserve(std::int32_t n) {
    reset();
    // The old array goes and room_ drops to 0 before the allocation, so a throwing new leaves an
    // object that still works, without room.
    times_.reset();
    room_ = 0;
    if (n > 0) {
        times_.reset(new double[static_cast<std::size_t>(n)]);
        room_ = n;
    }
}

void NearestSearch::reset() {
    samples_ = nullptr;
    count_ = -1;
    walkable_ = false;
    matrices_ = false;
}

std::int32_t NearestSearch::findAfresh(const SensorDataBase* const* samples, std::int32_t count,
                                       double time) {
    const bool flat = count <= room_;
    if (samples != samples_ || count != count_) {
        samples_ = samples;
        count_ = count;
        matrices_ = true;
        for (std::int32_t i = 0; i < count; ++i) {
            if (flat) {
                times_[static_cast<std::size_t>(i)] = samples[i]->time;
            }
            // One sample of another class, even one derived from SensorDataMatrix, turns this
            // false for the whole array.
            matrices_ = matrices_ && typeid(*samples[i]) == typeid(SensorDataMatrix);
        }
        // Testing flat first keeps walkable() off times_ when the array was too long to be copied
        // there.
        walkable_ = flat && qnworld::nearestsample::walkable(times_.get(), count);
    }
    lastTime_ = time;
    if (flat) {
        const double* times = times_.get();
        lastIndex_ = qnworld::nearestsample::bisectBy([times](std::int32_t i) { return times[i]; },
                                                      time, count - 1, 0);
    } else {
        lastIndex_ = qnworld::nearestsample::bisect(samples, time, count - 1, 0);
    }
    return lastIndex_;
}

}  // namespace qnworld
