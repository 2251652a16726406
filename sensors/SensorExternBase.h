#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "qnworld/qns/QNrgb.h"
#include "sensorfile/TimingFaults.h"
#include "sensors/NearestSearch.h"
#include "sensors/PoseInterpolator.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SyncDataTime.h"

class QNSLinebyline;
class SensorDataBase;
class SyncDataBase;

namespace qnworld {
class PoseSource;
class SampleStore;
}  // namespace qnworld

// A track: one sensor's samples in ascending time, with the sync object that
// turns the reader's current point into a time in the sensor's time base.
// Owns its sync object. Owns its sample array and every sample in it, or,
// once shareSamples() gave it a store, reads the store's: tracks bound from
// one parse of a file (one per reader) share their samples read-only. A
// track made by DynamicInstall or ReadSensors holds samples of its own, so
// a host that edits them in place changes only its own reader's.
// Invariant: 0 <= sampleCount <= sampleCapacity; entries below sampleCount
// are non-null, the others null.
//
// Fixed by the host interface: the class name, and the names, types and
// order of the public data members below (tests/sensors/HostLayoutTest.cpp);
// what the track keeps for itself follows them.
class SensorExternBase {
public:
    SensorExternBase();
    SensorExternBase(const SensorExternBase&) = delete;
    SensorExternBase& operator=(const SensorExternBase&) = delete;
    ~SensorExternBase();

    // Frees the samples held so far, then makes room for n samples with
    // sampleCount 0 (and for the lookup's copy of their times). An
    // allocation failure propagates, the track left empty.
    void reserveSamples(std::int32_t n);
    // Deletes the samples and the array, or lets go of a shared store;
    // counts become 0.
    void freeSamples();
    // Frees the samples held so far and reads those of `store` (not null)
    // from then on: the same array, never written through this track.
    // Makes room for the lookup's copy of their times, the one thing each
    // track keeps of its own. An allocation failure propagates, the track
    // left empty. appendSample() then refuses, as the room is full.
    void shareSamples(std::shared_ptr<const qnworld::SampleStore> store);
    // Takes ownership of `sample` and stores it at index sampleCount. When
    // the reserved room is full (or `sample` is null) the sample is deleted
    // and the result is false.
    bool appendSample(SensorDataBase* sample);
    // Applies the sample nearest in time to the reader's current point and
    // sets currentTime and currentIndex; while the track interpolates
    // (interpolatePoses), the pose interpolated at the point's time instead
    // where PoseInterpolator.h says so, currentIndex still the nearest. A track that is not in use
    // or has no sync object changes nothing; an empty track sets currentIndex -1. A point time
    // equal to lastTime (-1.0, never changed) keeps the previous currentIndex without a lookup.
    // Allocates nothing. Always true.
    bool evaluate(QNSLinebyline* reader, double& x, double& y, double& z);
    // The colour side of evaluate(): lets the sample nearest in time to the
    // reader's current point recolour `colour`, by the same lookup, which
    // sets currentIndex but not currentTime; flags and the PPS window come
    // from the nearest sample whether or not the track interpolates. A track
    // that is not in use or has no sync object changes nothing. Allocates
    // nothing.
    void evaluateColour(QNSLinebyline* reader, QNrgb& colour);
    // True when the lookup has read this track's samples and every one was
    // exactly a SensorDataMatrix; false after samplesChanged().
    bool matrixSamples() const { return search_.matrices(samples, sampleCount); }
    // The time `sync` (not null) gives the reader's current point: when it
    // is exactly a SyncDataTime, by its pointTime() in place of the virtual
    // getTime(), which gives the same bits.
    double pointTime(QNSLinebyline* reader);
    // The lookup step both evaluations share: unless `time` equals lastTime
    // exactly, sets currentIndex to findNearest over the whole track (-1
    // when it is empty), found through the track's NearestSearch. Returns
    // the sample at currentIndex, null when the index is outside the
    // samples. Allocates nothing.
    SensorDataBase* locate(double time);
    // Index of the sample nearest to `time` among first..last
    // (first <= last < sampleCount; samples in ascending time):
    // - a sample whose time equals `time` exactly at a bisection midpoint is
    //   taken at once;
    // - otherwise, while last - first >= 20, the range is halved around its
    //   midpoint (the midpoint kept on both sides), then the samples are
    //   scanned from `first` until the distance grows strictly;
    // - so equal distances (a point halfway, or duplicate times) go to the
    //   later sample, a time before all samples gives `first` and one after
    //   all gives `last`, and a NaN time gives `last`;
    // - with times out of order the scan stops at the first local minimum.
    // This search defines the result; locate() reaches the same index faster
    // where it can show that it is the same (see NearestSearch).
    std::int32_t findNearest(double time, std::int32_t last, std::int32_t first) const;
    // Call after changing a sample's time in place or putting another sample
    // (of whatever class) into `samples`, so that the next lookup reads the
    // times, and which classes the samples are, afresh; appendSample(),
    // reserveSamples() and freeSamples() call it themselves. Until then the
    // evaluations may apply the samples as the classes they were read as.
    // The track stops interpolating (the poses were made from the samples
    // as they were) until interpolatePoses is called again.
    void samplesChanged();
    // Of a combined track: what its file says of the motion (null for any
    // other track). Setting it applies the file's rule: the track
    // interpolates, with the default gap bound, when the file asks for it
    // and its samples allow it (PoseStore::build). Call once the samples
    // are in place.
    void setPoseSource(std::shared_ptr<const qnworld::PoseSource> source);
    const std::shared_ptr<const qnworld::PoseSource>& poseSource() const { return poseSource_; }
    // The run's rule, over the file's: interpolate (`linear`) with the gap
    // bound `gapBoundSeconds` (not a positive number: 3 times the median
    // sample interval), or take the nearest sample. False when asked to
    // interpolate and it cannot (no pose source, or samples that do not
    // allow it): the nearest rule then stays.
    bool interpolatePoses(bool linear, double gapBoundSeconds);
    const qnworld::PoseInterpolator& poseInterpolator() const { return interpolator_; }
    // The last rule set (by the file or interpolatePoses) asked to
    // interpolate, whether or not the track does.
    bool interpolationAsked() const { return interpolationAsked_; }
    // Stores the sync settings, lets createSync make the sync object, and
    // sets syncOffset from it (0.0 without one).
    void setSync(const std::string& name, QNSLinebyline* reader, std::int32_t hours,
                 std::int32_t minutes, double seconds, bool pps);

    SyncDataBase* sync = nullptr;
    double lastTime = -1.0;
    std::int32_t currentIndex = -1;
    std::int32_t unit = 0;
    std::string id;
    std::string extraText1;
    std::string extraText2;
    std::string resolution;
    std::vector<std::string> extraTexts;
    bool use = true;
    SensorDataBase** samples = nullptr;
    std::int32_t sampleCapacity = 0;
    std::int32_t sampleCount = 0;
    std::string syncName;
    std::int32_t syncHours = 0;
    std::int32_t syncMinutes = 0;
    double syncSeconds = 0.0;
    double syncOffset = 0.0;
    double currentTime = 0.0;
    // Of a combined track: the timing faults of the file it was bound from
    // (none for any other track).
    qnworld::sensorfile::TimingFaults timingFaults;
    // Of a combined track: the XML parser's description of where the file
    // it was bound from stops being well formed, empty when the file is well
    // formed to its end. Unset for any other track. Kept so that whether
    // the file was read completely needs no second parse of it.
    std::optional<std::string> parseError;

private:
    qnworld::NearestSearch search_;
    // The store whose samples `samples` points at; null when the track owns
    // them.
    std::shared_ptr<const qnworld::SampleStore> sharedSamples_;
    std::shared_ptr<const qnworld::PoseSource> poseSource_;
    qnworld::PoseInterpolator interpolator_;
    bool interpolationAsked_ = false;
};

inline SensorDataBase* SensorExternBase::locate(double time) {
    if (!(time == lastTime)) {
        currentIndex = sampleCount == 0 ? -1 : search_.find(samples, sampleCount, time);
    }
    return currentIndex >= 0 && currentIndex < sampleCount ? samples[currentIndex] : nullptr;
}

inline double SensorExternBase::pointTime(QNSLinebyline* reader) {
    // The type_info objects are compared by address: one address is one
    // class for certain, and a copy of the class's type_info elsewhere only
    // costs the virtual call; comparing them by name costs a load per point.
    if (&typeid(*sync) == &typeid(SyncDataTime)) {
        return static_cast<SyncDataTime*>(sync)->pointTime(*reader);
    }
    return sync->getTime(reader);
}

// The per-point operations are inline, so that the reader's hooks compile
// them into the point's path.
inline bool SensorExternBase::evaluate(QNSLinebyline* reader, double& x, double& y, double& z) {
    if (!use || sync == nullptr) {
        return true;
    }
    currentTime = pointTime(reader);
    if (SensorDataBase* sample = locate(currentTime)) {
        if (interpolator_.active() && interpolator_.apply(currentTime, currentIndex, x, y, z)) {
            return true;
        }
        if (matrixSamples()) {
            static_cast<SensorDataMatrix*>(sample)->applyToPoint(x, y, z);
        } else {
            sample->applyToPoint(x, y, z);
        }
    }
    return true;
}

inline void SensorExternBase::evaluateColour(QNSLinebyline* reader, QNrgb& colour) {
    if (!use || sync == nullptr) {
        return;
    }
    if (SensorDataBase* sample = locate(pointTime(reader))) {
        if (matrixSamples()) {
            static_cast<SensorDataMatrix*>(sample)->applyToColour(colour);
        } else {
            sample->applyToColour(colour);
        }
    }
}

// Gives `track` a new SyncDataTime when `name` is exactly "time" (deleting
// the one it replaces); any other name leaves the track's sync as it is.
void createSync(SensorExternBase* track, const std::string& name, QNSLinebyline* reader,
                std::int32_t hours, std::int32_t minutes, double seconds, bool pps);
