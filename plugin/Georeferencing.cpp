/*
 * Reports how points are timed against the combined track, the last in the world's list.
 * summariseTrack describes that track as a whole, while PointClock gives the times of the point
 * just read. Its lastPoint takes them from the track's current state when the track times points,
 * and otherwise computes them from the line's timing.
 */
#include "qnworld/plugin/Georeferencing.h"

#include <cmath>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "sensors/LineTiming.h"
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

}  // namespace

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

// The timed track is chosen once, here, so a later change to the track list, use or sync is not
// noticed. The world deletes its tracks and must therefore outlive the clock.
PointClock::PointClock(const DynamicWorld& world, QNSLinebyline& reader)
    : world_(world), timedTrack_(timedTrack(world)) {
    // This moves the reader to the start, because line times are computed from the stamp taken
    // there; create the clock before reading points.
    reader.SkipTo(0, false);
    firstLineStamp_ = qnworld::linetiming::currentStamp(reader);
}

PointTiming PointClock::lastPoint(const QNSLinebyline& reader) {
    PointTiming timing;
    if (timedTrack_ == nullptr) {
        // Line timing is worked out again only when the line number changes, so keep passing the
        // reader the clock was built with.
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
    // The offset leads from scan time to sensor time: 105.0 with an offset of 100.0 gives a scan
    // time of 5.0.
    timing.scanTime = track.currentTime - world_.trackSyncOffset;
    timing.sensorTime = track.currentTime;
    const std::int32_t index = track.currentIndex;
    // With an index outside the samples, the sample fields keep their defaults.
    if (index >= 0 && index < track.sampleCount) {
        timing.sampleIndex = index;
        timing.sampleTime = track.samples[index]->time;
        timing.sampleGap = std::fabs(timing.sensorTime - timing.sampleTime);
    }
    return timing;
}

}  // namespace qnworld
