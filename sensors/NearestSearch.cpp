#include "sensors/NearestSearch.h"

namespace nearestsample {

std::int32_t bisect(const SensorDataBase* const* samples, double time, std::int32_t last,
                    std::int32_t first) {
    for (;;) {
        const std::int32_t mid = first + (last - first) / 2;
        if (samples[mid]->time == time) {
            return mid;
        }
        if (last - first < 20) {
            break;
        }
        if (samples[mid]->time > time) {
            last = mid;
        } else {
            first = mid;
        }
    }
    double d = std::fabs(time - samples[first]->time);
    for (std::int32_t i = first + 1; i <= last; ++i) {
        const double e = std::fabs(time - samples[i]->time);
        if (e > d) {
            return i - 1;
        }
        d = e;
    }
    return last;
}

bool walkable(const SensorDataBase* const* samples, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const double t = samples[i]->time;
        if (!std::isfinite(t) || (i > 0 && t < samples[i - 1]->time)) {
            return false;
        }
    }
    return true;
}

}  // namespace nearestsample

void NearestSearch::reset() {
    samples_ = nullptr;
    count_ = -1;
    walkable_ = false;
    hasLast_ = false;
}

std::int32_t NearestSearch::findAfresh(const SensorDataBase* const* samples, std::int32_t count,
                                       double time) {
    if (samples != samples_ || count != count_) {
        samples_ = samples;
        count_ = count;
        walkable_ = nearestsample::walkable(samples, count);
    }
    hasLast_ = true;
    lastTime_ = time;
    lastIndex_ = nearestsample::bisect(samples, time, count - 1, 0);
    return lastIndex_;
}
