/*
 * Manages what a track holds: its sample array, the lookup and pose interpolation derived from it,
 * and the sync object. The array is either owned or borrowed from a shared store, and
 * sharedSamples_ being set tells which. Changing the samples through these methods also drops the
 * derived state, so poses have to be set up after the samples are in place.
 */
#include "sensors/SensorExternBase.h"

#include <cmath>
#include <memory>

#include "sensors/PoseSource.h"
#include "sensors/SampleStore.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SyncDataTime.h"

SensorExternBase::SensorExternBase() = default;

SensorExternBase::~SensorExternBase() {
    freeSamples();
    delete sync;
}

void SensorExternBase::freeSamples() {
    search_.reserve(0);
    interpolator_.stop();
    // A borrowed array belongs to the store, which other tracks may still be reading, so the track
    // lets go of its reference instead of deleting the samples.
    if (sharedSamples_ != nullptr) {
        sharedSamples_.reset();
    } else if (samples != nullptr) {
        for (std::int32_t i = 0; i < sampleCount; ++i) {
            delete samples[i];
        }
        delete[] samples;
    }
    samples = nullptr;
    sampleCount = 0;
    sampleCapacity = 0;
}

void SensorExternBase::reserveSamples(std::int32_t n) {
    freeSamples();
    if (n <= 0) {
        return;
    }
    // The array stays in the unique_ptr until search_.reserve() has succeeded; if that throws, the
    // array is released and the members still describe an empty track.
    std::unique_ptr<SensorDataBase*[]> room(new SensorDataBase*[static_cast<std::size_t>(n)]());
    search_.reserve(n);
    samples = room.release();
    sampleCapacity = n;
}

void SensorExternBase::shareSamples(std::shared_ptr<const qnworld::SampleStore> store) {
    freeSamples();
    search_.reserve(store->count());
    // The host-fixed member is not const; nothing of the track writes
    // through it.
    samples = const_cast<SensorDataBase**>(store->samples());
    sampleCount = store->count();
    sampleCapacity = store->count();
    sharedSamples_ = std::move(store);
}

bool SensorExternBase::appendSample(SensorDataBase* sample) {
    if (sample == nullptr || sampleCount >= sampleCapacity) {
        delete sample;
        return false;
    }
    samples[sampleCount++] = sample;
    search_.reset();
    interpolator_.stop();
    return true;
}

std::int32_t SensorExternBase::findNearest(double time, std::int32_t last,
                                           std::int32_t first) const {
    return qnworld::nearestsample::bisect(samples, time, last, first);
}

void SensorExternBase::samplesChanged() {
    search_.reset();
    interpolator_.stop();
}

void SensorExternBase::setPoseSource(std::shared_ptr<const qnworld::PoseSource> source) {
    poseSource_ = std::move(source);
    interpolatePoses(poseSource_ != nullptr && poseSource_->motion().linear, 0.0);
}

bool SensorExternBase::interpolatePoses(bool linear, double gapBoundSeconds) {
    interpolator_.stop();
    interpolationAsked_ = linear;
    if (!linear) return true;
    if (poseSource_ == nullptr) return false;
    std::shared_ptr<const qnworld::PoseStore> store = poseSource_->store(samples, sampleCount);
    // evaluate() passes currentIndex to the interpolator as well, so the poses must match the
    // samples in number.
    if (store == nullptr || store->count() != sampleCount) return false;
    interpolator_.start(std::move(store), gapBoundSeconds);
    return true;
}

void SensorExternBase::setSync(const std::string& name, QNSLinebyline* reader, std::int32_t hours,
                               std::int32_t minutes, double seconds, bool pps) {
    syncName = name;
    syncHours = hours;
    syncMinutes = minutes;
    syncSeconds = seconds;
    createSync(this, name, reader, hours, minutes, seconds, pps);
    // With a name other than "time" an earlier sync object survives createSync(), and the offset
    // is then that object's.
    syncOffset = sync != nullptr ? sync->getOffset() : 0.0;
}

void createSync(SensorExternBase* track, const std::string& name, QNSLinebyline* reader,
                std::int32_t hours, std::int32_t minutes, double seconds, bool pps) {
    if (name != "time") {
        return;
    }
    // Constructed before the old object is deleted, so an exception here leaves the track with its
    // previous sync object.
    SyncDataBase* made = new SyncDataTime(reader, hours, minutes, seconds, pps);
    delete track->sync;
    track->sync = made;
}
