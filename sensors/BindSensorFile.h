#pragma once
#include <memory>
#include <string>

#include "sensorfile/SensorFileContent.h"

class QNSLinebyline;
class SensorExternBase;

// Binding a sensor position file's Content to a scan: the one place that
// builds the combined track, gives it its time base and so moves the reader.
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

struct Binding {
    // The combined track; null when the content is refused (its sensors
    // would read their groups again far more often than the file holds
    // samples).
    std::unique_ptr<SensorExternBase> track;
    // The track's time base was configured, from the first used sensor or
    // from the PPS element: its syncOffset is the scan's.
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
