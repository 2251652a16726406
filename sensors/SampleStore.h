#pragma once
#include <cstdint>
#include <memory>

class SensorDataBase;
class SensorExternBase;

namespace qnworld {

// The samples of one track, made once and then only read: what several
// tracks, one per reader, share when they are bound from one parse of a
// sensor position file. It owns its array and every sample in it; nothing
// changes them once the store is made, so tracks on several threads may
// read them at once.
class SampleStore {
public:
    // Takes over the samples of `track` (which must hold them itself, not
    // share them), leaving it without samples. An allocation failure
    // propagates, the track left empty.
    static std::shared_ptr<const SampleStore> takeFrom(SensorExternBase& track);

    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;
    ~SampleStore();

    SensorDataBase* const* samples() const { return samples_; }
    std::int32_t count() const { return count_; }

private:
    SampleStore(SensorDataBase** samples, std::int32_t count);

    SensorDataBase** samples_;
    std::int32_t count_;
};

}  // namespace qnworld
