#pragma once
#include <cstdint>
#include <limits>

#include "qnworld/Export.h"
#include "qnworld/plugin/Motion.h"

class DynamicWorld;
class QNSLinebyline;
class SensorExternBase;

// What a host can learn about how a DynamicWorld georeferences its scan,
// without reaching into the plug-in's tracks.
//
// Two time bases: the scan's own (seconds since the scan's first line, from
// the line time stamps) and the sensors' (seconds as the sensor position
// file gives its sample times). sensor time = scan time + sync offset.
namespace qnworld {

// How the combined track's time base was set: not at all (no track, no
// time base, or the track is not used: no sample moves a point), from the
// sensors' clock, or from the scan's PPS pulses. PPS whenever the world's
// ppsSync is set (the file's PPS element re-based the time, or header item
// 23001 is non-zero).
enum class SyncKind { eNone, eClock, ePps };

struct TrackSummary {
    // Samples of the combined track (the last one in the world's tracks).
    std::int32_t sampleCount = 0;
    // Times of its first and last sample, sensor time base, as the file
    // gives them (-1.0 for a sample without time); NaN without samples.
    double firstSampleTime = std::numeric_limits<double>::quiet_NaN();
    double lastSampleTime = std::numeric_limits<double>::quiet_NaN();
    SyncKind sync = SyncKind::eNone;
    // Sensor time minus scan time, seconds; 0.0 when sync is eNone.
    double syncOffset = 0.0;
    // Timing in the file the track was read from that places points wrongly
    // (the plug-in logs each as a warning): used sensors whose clock seconds
    // are NaN or infinite; sample times of the used sensors' data groups
    // that are NaN or infinite, and finite ones earlier than the finite one
    // before; a PPS window with a start or stop that is NaN or infinite.
    std::int32_t clocksNotFinite = 0;
    std::int64_t sampleTimesNotFinite = 0;
    std::int64_t sampleTimesOutOfOrder = 0;
    bool ppsBoundsNotFinite = false;

    bool hasTimingFaults() const {
        return clocksNotFinite > 0 || sampleTimesNotFinite > 0 || sampleTimesOutOfOrder > 0 ||
               ppsBoundsNotFinite;
    }
};

QNWORLD_API TrackSummary summariseTrack(const DynamicWorld& world);

// The timing of the point the reader's coordinate hook handled last.
struct PointTiming {
    // Seconds since the scan's first line: the time the track looked up,
    // minus the sync offset, when a synchronised track timed the point;
    // otherwise worked out from the line stamps the same way.
    double scanTime = std::numeric_limits<double>::quiet_NaN();
    // The point's time in the sensor time base; NaN when no synchronised
    // track timed it.
    double sensorTime = std::numeric_limits<double>::quiet_NaN();
    // Index of the combined sample that moved the point, -1 for none.
    std::int32_t sampleIndex = -1;
    // That sample's time and |sensorTime - sampleTime|; NaN without one.
    double sampleTime = std::numeric_limits<double>::quiet_NaN();
    double sampleGap = std::numeric_limits<double>::quiet_NaN();
};

// Reports PointTiming for the points of one reader with a DynamicWorld.
// Allocates nothing per point. One thread at a time, like the reader.
class QNWORLD_API PointClock {
public:
    // Moves `reader` to its first line to learn that line's stamp. `world`
    // and `reader` must outlive the clock; the world's tracks must not
    // change while it is used.
    PointClock(const DynamicWorld& world, QNSLinebyline& reader);

    // Call after the reader's GetXYZ (and GetRGB, if at all) for the point,
    // before it moves on.
    PointTiming lastPoint(const QNSLinebyline& reader);

private:
    const DynamicWorld& world_;
    const SensorExternBase* timedTrack_;
    std::uint32_t firstLineStamp_;
    std::int32_t cachedLine_ = -1;
    double lineStart_ = 0.0;
    double pixelStep_ = 0.0;
};

}  // namespace qnworld
