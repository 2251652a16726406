#pragma once
#include <cstdint>

class SensorDataBase;
class SensorExternBase;

// A faster way to the index that SensorExternBase::findNearest(time,
// sampleCount - 1, 0) gives, for every track and every time: findNearest
// stays the definition, and whatever this cannot show to be equal to it is
// answered by findNearest itself.
//
// Why the walk gives the same index: let d(i) = |time - time of sample i|,
// as findNearest computes it. When the sample times are finite and never
// fall, and `time` is finite, time - t(i) never rises with i (rounding is
// monotonic), so d first never rises and then never falls, and the indices
// where d is smallest are one run. On such samples each bisection step of
// findNearest keeps a smallest d in its range, its final scan stops on a
// smallest d and an exact match is a smallest d (0), so findNearest returns
// an index of that run. Walking downhill from any index also ends in the run;
// when both neighbours of where it ends are strictly farther, the run is that
// one index and findNearest must return it. Ties (duplicate times, a point
// halfway between two samples, distances that round alike), a NaN or
// infinite time, samples that are out of order or not finite, and walks
// longer than kMaxWalk go to findNearest.
//
// The same time asked again of an unchanged track returns the index found
// before: findNearest depends on nothing but the time and the sample times.
//
// Sample times are read when a track is first searched, and after each
// reset(): the track resets its search whenever it reserves, frees or
// appends samples, and sees a changed sample array or count by itself; code
// that changes a sample's time in place, or swaps a sample in the array,
// calls reset(). Allocates nothing.
class NearestSearch {
public:
    // Longest walk, in samples, before the bisection is quicker.
    static constexpr std::int32_t kMaxWalk = 32;

    // Forgets the sample times and the last lookup.
    void reset();
    // findNearest(time, track.sampleCount - 1, 0) of `track`, which holds at
    // least one sample.
    std::int32_t find(const SensorExternBase& track, double time);

private:
    const SensorDataBase* const* samples_ = nullptr;
    std::int32_t count_ = -1;  // -1: the sample times are not known
    bool walkable_ = false;
    bool hasLast_ = false;
    double lastTime_ = 0.0;
    std::int32_t lastIndex_ = 0;
};

namespace nearestwalk {

// True when each of the `count` sample times is finite and none is below the
// one before it: the samples on which walk() may be used.
bool walkable(const SensorDataBase* const* samples, std::int32_t count);

// On samples that walkable() accepts: the index findNearest(time, count - 1,
// 0) returns, reached by walking from `start` (0 <= start < count) over at
// most `maxSteps` samples; -1 when `time` is not finite, the walk is longer,
// or the nearest sample is not unique.
std::int32_t walk(const SensorDataBase* const* samples, std::int32_t count, double time,
                  std::int32_t start, std::int32_t maxSteps);

}  // namespace nearestwalk
