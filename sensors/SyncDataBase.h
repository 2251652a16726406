#pragma once

class QNSLinebyline;

// A track's time base: turns the reader's current point into a time in the
// sensor's time base (seconds). Each track owns at most one.
class SyncDataBase {
public:
    SyncDataBase() = default;
    SyncDataBase(const SyncDataBase&) = delete;
    SyncDataBase& operator=(const SyncDataBase&) = delete;

    // Sensor time of the reader's current line and point, seconds.
    // Allocates nothing; may refresh a per-line cache.
    virtual double getTime(QNSLinebyline* reader) = 0;
    // Seconds added to a point's scan time (seconds since the first line)
    // to give its sensor time.
    virtual double getOffset() = 0;
    // Declared after the two operations so that they keep the first slots.
    virtual ~SyncDataBase() = default;
};
