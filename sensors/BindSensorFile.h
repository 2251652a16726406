#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "sensorfile/SensorFileContent.h"

class QNSHeader;
class QNSLinebyline;
class SensorExternBase;

// Binding a sensor position file's Content to a scan: the one place that
// builds the combined track, gives it its time base and so moves the reader.
// The two steps apart: the fold needs no reader, so that one fold can serve
// every reader of the file; the time base is each reader's own.
namespace qnworld::sensorfile {

// What the binding reports while it works, in file order.
class BindObserver {
public:
    // One log line (the text of one entry, without line end).
    virtual void logLine(const std::string& line) = 0;
    // A used sensor, after its samples are read and before they are folded
    // into the combined track. The sensor carries its settings (id,
    // resolution, unit, use, sync name and clock, and the syncOffset its
    // clock gives) but no sync object: only the combined track has a time
    // base. It holds its samples as objects when wantsSamples is true, and
    // none otherwise (the fold then needs no per-sensor copy of them).
    virtual void sensorRead(SensorExternBase& sensor) = 0;
    virtual bool wantsSamples() const = 0;

protected:
    ~BindObserver() = default;
};

// How the combined track's time base is made, as the file settles it.
struct TimeBase {
    // From the first used sensor or from the PPS element: the track's
    // syncOffset is then the scan's.
    bool configured = false;
    // The PPS element re-bases the time (the PPS form of SyncDataTime).
    bool pps = false;
    std::string syncName;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    double seconds = 0.0;
};

struct FoldedTrack {
    // The combined track without sync object; null when the content is
    // refused (its sensors would read their groups again far more often
    // than the file holds samples).
    std::unique_ptr<SensorExternBase> track;
    TimeBase timeBase;
};

// Everything of bind() but the time base, in the same order and with the
// same log lines; `header` (null: none) gives the observed sensors their
// syncOffset.
FoldedTrack fold(const Content& content, const QNSHeader* header, BindObserver& observer);

// Gives `track` the time base `timeBase` describes, made on `reader`, and
// sets its syncOffset; moves the reader (see SyncDataTime). Nothing for a
// time base that is not configured.
void giveTimeBase(SensorExternBase& track, const TimeBase& timeBase, QNSLinebyline* reader);

struct Binding {
    // The combined track; null when the content is refused.
    std::unique_ptr<SensorExternBase> track;
    // The track's time base was configured: its syncOffset is the scan's.
    bool syncConfigured = false;
    // The PPS element re-based the time.
    bool ppsRebased = false;
};

// Builds the combined track of `content` for `reader`:
// - every known sensor, used or not, is logged ("Sensor %s found => use =
//   %s"); a used one without sync element is logged ("No sync info for
//   sensor %s");
// - the first used sensor (document order) gives the number of combined
//   samples and, unless the PPS element re-bases the time, the time base;
//   every used sensor's sample i is merged into combined sample i, and a
//   later sensor's samples beyond the combined track's are dropped with a
//   log line;
// - the PPS element, when effective, marks the samples inside its window
//   and, with useTime, gives the time base (PPS form) instead;
// - timing faults (TimingFaults.h) are logged as they are met, after the
//   lines of the sensor they belong to, with counts: "Warning: sensor %s:
//   the seconds of its clock are not a finite number", "Warning: sensor %s:
//   sample times that are not finite numbers: %d", "Warning: sensor %s:
//   sample times earlier than the one before: %d" (each data group once),
//   then "Warning: the PPS window's start or stop is not a finite number";
//   the combined track keeps their counts. A file without them logs none;
// - the combined track keeps the content's parseError (empty or not).
// At most one time base is made, so the reader is moved at most once (see
// SyncDataTime). Allocation failures propagate as exceptions.
Binding bind(const Content& content, QNSLinebyline* reader, BindObserver& observer);

}  // namespace qnworld::sensorfile
