#include "sensors/NearestSearch.h"

#include <cmath>

#include "sensors/SensorDataBase.h"
#include "sensors/SensorExternBase.h"

void NearestSearch::reset() {
    samples_ = nullptr;
    count_ = -1;
    walkable_ = false;
    hasLast_ = false;
}

std::int32_t NearestSearch::find(const SensorExternBase& track, double time) {
    if (track.samples != samples_ || track.sampleCount != count_) {
        reset();
        samples_ = track.samples;
        count_ = track.sampleCount;
        walkable_ = nearestwalk::walkable(samples_, count_);
    } else if (hasLast_ && time == lastTime_) {
        return lastIndex_;
    }
    std::int32_t index = -1;
    if (walkable_ && hasLast_) {
        index = nearestwalk::walk(samples_, count_, time, lastIndex_, kMaxWalk);
    }
    if (index < 0) {
        index = track.findNearest(time, count_ - 1, 0);
    }
    hasLast_ = true;
    lastTime_ = time;
    lastIndex_ = index;
    return index;
}

namespace nearestwalk {

bool walkable(const SensorDataBase* const* samples, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const double t = samples[i]->time;
        if (!std::isfinite(t) || (i > 0 && t < samples[i - 1]->time)) {
            return false;
        }
    }
    return true;
}

std::int32_t walk(const SensorDataBase* const* samples, std::int32_t count, double time,
                  std::int32_t start, std::int32_t maxSteps) {
    if (!std::isfinite(time)) {
        return -1;
    }
    std::int32_t k = start;
    double dk = std::fabs(time - samples[k]->time);
    std::int32_t steps = 0;
    // Whether the sample after k is strictly farther than k (or there is none).
    bool rightFarther = true;
    while (k + 1 < count) {
        const double e = std::fabs(time - samples[k + 1]->time);
        if (e > dk) {
            break;
        }
        if (++steps > maxSteps) {
            return -1;
        }
        ++k;
        dk = e;
    }
    while (k > 0) {
        const double e = std::fabs(time - samples[k - 1]->time);
        if (e > dk) {
            break;
        }
        if (++steps > maxSteps) {
            return -1;
        }
        --k;
        rightFarther = dk > e;
        dk = e;
    }
    return rightFarther ? k : -1;
}

}  // namespace nearestwalk
