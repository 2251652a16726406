/*
 * Moves a track's sample array into a shared owner, which deletes the samples and then the array.
 */
#include "sensors/SampleStore.h"

#include "sensors/SensorDataBase.h"
#include "sensors/SensorExternBase.h"

namespace qnworld {

std::shared_ptr<const SampleStore> SampleStore::takeFrom(SensorExternBase& track) {
    std::unique_ptr<SampleStore> store(new SampleStore(track.samples, track.sampleCount));
    // The store owns the array now; the track must forget it before freeSamples, or it could be
    // deleted twice.
    track.samples = nullptr;
    track.sampleCount = 0;
    track.sampleCapacity = 0;
    track.freeSamples();
    return std::shared_ptr<const SampleStore>(std::move(store));
}

SampleStore::SampleStore(SensorDataBase** samples, std::int32_t count)
    : samples_(samples), count_(count) {}

SampleStore::~SampleStore() {
    for (std::int32_t i = 0; i < count_; ++i) delete samples_[i];
    delete[] samples_;
}

}  // namespace qnworld
