#pragma once
#include <cmath>
#include <cstdint>
#include <memory>

#include "sensors/SensorDataBase.h"

// The nearest-sample search of a track, over its array of samples: the
// bisection that defines the result, and a faster way to the same index.
namespace qnworld::nearestsample {

// The defining search over the times timeAt(0) .. timeAt(last):
// SensorExternBase::findNearest(time, last, first), whose header states how
// it resolves ties, NaN and samples out of order. Any two sources of the
// same times give the same index.
template <class TimeAt>
std::int32_t bisectBy(const TimeAt& timeAt, double time, std::int32_t last, std::int32_t first) {
    for (;;) {
        const std::int32_t mid = first + (last - first) / 2;
        if (timeAt(mid) == time) {
            return mid;
        }
        if (last - first < 20) {
            break;
        }
        if (timeAt(mid) > time) {
            last = mid;
        } else {
            first = mid;
        }
    }
    double d = std::fabs(time - timeAt(first));
    for (std::int32_t i = first + 1; i <= last; ++i) {
        const double e = std::fabs(time - timeAt(i));
        if (e > d) {
            return i - 1;
        }
        d = e;
    }
    return last;
}

// bisectBy over the times of `samples`.
std::int32_t bisect(const SensorDataBase* const* samples, double time, std::int32_t last,
                    std::int32_t first);

// True when each of the `count` times is finite and none is below the one
// before it: the times on which walk() may be used.
bool walkable(const double* times, std::int32_t count);

// On times that walkable() accepts: the index bisectBy(times, time,
// count - 1, 0) returns, reached by walking from `start` (0 <= start <
// count) over at most `maxSteps` times; -1 when `time` is not finite, the
// walk is longer, or the nearest time is not unique.
//
// Why it is bisect's index: let d(i) = |time - times[i]|, computed as bisect
// does. With finite times that never fall and a finite `time`, time - t(i)
// never rises with i (rounding is monotonic), so d first never rises and
// then never falls, and the indices where d is smallest form one run. On
// such times each bisection step keeps a smallest d in its range, the final
// scan stops on a smallest d and an exact match is one (d = 0), so bisect
// returns an index of that run. Walking downhill from any index also ends in
// the run, whichever side it starts on, since equal distances are walked
// over in both directions; when both neighbours of where it ends are
// strictly farther, the run is that one index, and bisect must return it.
// Ties (duplicate times, a point halfway between two samples, distances that
// round alike) are left to bisect.
inline std::int32_t walk(const double* times, std::int32_t count, double time, std::int32_t start,
                         std::int32_t maxSteps) {
    if (!std::isfinite(time)) {
        return -1;
    }
    std::int32_t k = start;
    double dk = std::fabs(time - times[k]);
    std::int32_t steps = 0;
    // Whether the time after k is strictly farther than k, or there is none.
    bool rightFarther = true;
    while (k + 1 < count) {
        const double e = std::fabs(time - times[k + 1]);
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
        const double e = std::fabs(time - times[k - 1]);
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

}  // namespace qnworld::nearestsample

namespace qnworld {

// One track's lookups: bisect(samples, time, count - 1, 0) for every array
// and every time, found by walk() from the last result where the sample
// times allow it, by the bisection otherwise. The same time asked again of
// unchanged samples gives the index found before, as bisect depends on
// nothing but the time and the sample times.
//
// The sample times are read when an array is first searched, and again after
// reset(); a different array or count is noticed without it. They are read
// into a flat copy, so that the walk reads one contiguous array, when the
// room made by reserve() holds them; otherwise every lookup bisects the
// samples themselves. While reading them it also notes whether every sample
// is exactly a SensorDataMatrix (matrices()). Code that changes a sample's
// time in place, or puts another sample into the array, calls reset().
// Nothing but reserve() allocates.
class NearestSearch {
public:
    // Longest walk, in samples, before the bisection is quicker.
    static constexpr std::int32_t kMaxWalk = 32;

    // Makes room for the times of up to n samples (none for n <= 0), so that
    // reading them allocates nothing, and forgets what was read. An
    // allocation failure propagates and leaves no room.
    void reserve(std::int32_t n);
    // Forgets the sample times, the sample classes and the last lookup; the
    // room stays.
    void reset();
    // The index bisect(samples, time, count - 1, 0) gives; count >= 1.
    std::int32_t find(const SensorDataBase* const* samples, std::int32_t count, double time) {
        // count >= 1, so an equal count_ means the times were read and a
        // lookup made since.
        if (samples == samples_ && count == count_) {
            if (time == lastTime_) {
                return lastIndex_;
            }
            if (walkable_) {
                const std::int32_t index =
                    qnworld::nearestsample::walk(times_.get(), count, time, lastIndex_, kMaxWalk);
                if (index >= 0) {
                    lastTime_ = time;
                    lastIndex_ = index;
                    return index;
                }
            }
        }
        return findAfresh(samples, count, time);
    }
    // True when `samples` and `count` are the array last searched and every
    // one of its samples was exactly a SensorDataMatrix when the times were
    // read; false after reset().
    bool matrices(const SensorDataBase* const* samples, std::int32_t count) const {
        return matrices_ && samples == samples_ && count == count_;
    }

private:
    // find() by the bisection, reading the sample times first when they are
    // new.
    std::int32_t findAfresh(const SensorDataBase* const* samples, std::int32_t count, double time);

    // Only reserve() sets the room, and it forgets the times read, so
    // times_ holds the `count_` times read exactly when count_ <= room_.
    std::unique_ptr<double[]> times_;
    std::int32_t room_ = 0;
    const SensorDataBase* const* samples_ = nullptr;
    std::int32_t count_ = -1;  // -1: no sample times read
    bool walkable_ = false;
    bool matrices_ = false;
    double lastTime_ = 0.0;
    std::int32_t lastIndex_ = 0;
};

}  // namespace qnworld
