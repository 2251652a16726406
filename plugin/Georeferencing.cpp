#include "qnworld/plugin/Georeferencing.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "sensors/LineTiming.h"
#include "sensors/SensorDataBase.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"

namespace qnworld {
namespace {

const SensorExternBase* combinedTrack(const DynamicWorld& world) {
    return world.tracks.empty() ? nullptr : world.tracks.back();
}

// The combined track when it times points: in use and with a time base.
const SensorExternBase* timedTrack(const DynamicWorld& world) {
    const SensorExternBase* track = combinedTrack(world);
    return track != nullptr && track->use && track->sync != nullptr ? track : nullptr;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameSummary(const TrackSummary& a, const TrackSummary& b) {
    return a.sampleCount == b.sampleCount && sameBits(a.firstSampleTime, b.firstSampleTime) &&
           sameBits(a.lastSampleTime, b.lastSampleTime) && a.sync == b.sync &&
           sameBits(a.syncOffset, b.syncOffset) && a.clocksNotFinite == b.clocksNotFinite &&
           a.sampleTimesNotFinite == b.sampleTimesNotFinite &&
           a.sampleTimesOutOfOrder == b.sampleTimesOutOfOrder &&
           a.ppsBoundsNotFinite == b.ppsBoundsNotFinite;
}

bool sameMatrix(const SensorDataMatrix& a, const SensorDataMatrix& b) {
    double ma[16], mb[16];
    a.transform.GetTRMatrix4x4(ma);
    b.transform.GetTRMatrix4x4(mb);
    return std::memcmp(ma, mb, sizeof ma) == 0 && a.flagState == b.flagState &&
           sameBits(a.redScale, b.redScale) && sameBits(a.greenScale, b.greenScale) &&
           sameBits(a.blueScale, b.blueScale);
}

bool sameSample(const SensorDataBase* a, const SensorDataBase* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (typeid(*a) != typeid(*b) || !sameBits(a->time, b->time) || a->extraValue != b->extraValue ||
        a->show != b->show) {
        return false;
    }
    const auto* matrix = dynamic_cast<const SensorDataMatrix*>(a);
    return matrix == nullptr || sameMatrix(*matrix, static_cast<const SensorDataMatrix&>(*b));
}

bool sameSamples(const SensorExternBase& a, const SensorExternBase& b) {
    if (a.sampleCount != b.sampleCount) return false;
    for (std::int32_t i = 0; i < a.sampleCount; ++i) {
        if (!sameSample(a.samples[i], b.samples[i])) return false;
    }
    return true;
}

}  // namespace

bool sameTracks(const DynamicWorld& a, const DynamicWorld& b) {
    if (!sameSummary(summariseTrack(a), summariseTrack(b)) || a.tracks.size() != b.tracks.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.tracks.size(); ++i) {
        if ((a.tracks[i] == nullptr) != (b.tracks[i] == nullptr)) return false;
        if (a.tracks[i] != nullptr && !sameSamples(*a.tracks[i], *b.tracks[i])) return false;
    }
    return true;
}

TrackSummary summariseTrack(const DynamicWorld& world) {
    TrackSummary summary;
    const SensorExternBase* track = combinedTrack(world);
    if (track == nullptr) {
        return summary;
    }
    summary.sampleCount = track->sampleCount;
    const qnworld::sensorfile::TimingFaults& faults = track->timingFaults;
    summary.clocksNotFinite = faults.clocksNotFinite;
    summary.sampleTimesNotFinite = faults.timesNotFinite;
    summary.sampleTimesOutOfOrder = faults.timesOutOfOrder;
    summary.ppsBoundsNotFinite = faults.ppsBoundsNotFinite;
    if (track->sampleCount > 0) {
        summary.firstSampleTime = track->samples[0]->time;
        summary.lastSampleTime = track->samples[track->sampleCount - 1]->time;
    }
    if (timedTrack(world) != nullptr) {
        summary.sync = world.ppsSync ? SyncKind::ePps : SyncKind::eClock;
        summary.syncOffset = world.trackSyncOffset;
    }
    return summary;
}

PointClock::PointClock(const DynamicWorld& world, QNSLinebyline& reader)
    : world_(world), timedTrack_(timedTrack(world)) {
    reader.SkipTo(0, false);
    firstLineStamp_ = qnworld::linetiming::currentStamp(reader);
}

PointTiming PointClock::lastPoint(const QNSLinebyline& reader) {
    PointTiming timing;
    if (timedTrack_ == nullptr) {
        if (reader.CurrentLine() != cachedLine_) {
            const qnworld::linetiming::LineTiming line =
                qnworld::linetiming::of(reader, firstLineStamp_);
            cachedLine_ = reader.CurrentLine();
            lineStart_ = line.lineStart;
            pixelStep_ = line.pixelStep;
        }
        timing.scanTime = reader.CurrentPixel() * pixelStep_ + lineStart_;
        return timing;
    }
    const SensorExternBase& track = *timedTrack_;
    timing.scanTime = track.currentTime - world_.trackSyncOffset;
    timing.sensorTime = track.currentTime;
    const std::int32_t index = track.currentIndex;
    if (index >= 0 && index < track.sampleCount) {
        timing.sampleIndex = index;
        timing.sampleTime = track.samples[index]->time;
        timing.sampleGap = std::fabs(timing.sensorTime - timing.sampleTime);
    }
    return timing;
}

}  // namespace qnworld
