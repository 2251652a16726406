#pragma once
#include <cstdint>

#include "qnworld/qns/QNrgb.h"

// Access to one line of the scan as the reader holds it: the raw line record
// and the per-point measurements, plus the point the reader is on.
// The reader owns the object and refills it whenever it moves.
class QNLineAccess {
public:
    QNLineAccess() = default;
    QNLineAccess(const QNLineAccess&) = delete;
    QNLineAccess& operator=(const QNLineAccess&) = delete;
    virtual ~QNLineAccess();

    // An integer of the line: its time stamp (the uint32 at record offset 28)
    // as int32; 0 when there is no record.
    virtual std::int32_t lineValue() const;

    // Raw record, `recordSize` bytes; null before the reader's first move.
    // The reader's next-line access on the last line holds an extrapolated
    // record (see QNSLinebyline).
    const std::uint8_t* lineRecord = nullptr;
    std::int32_t recordSize = 0;
    std::int32_t line = -1;   // line index, -1 for none
    std::int32_t pixel = 0;   // current point index within the line
    std::int32_t pixels = 0;  // points in the line
    // Per-point measurements, `pixels` entries each, or null when absent.
    const float* range = nullptr;      // metres
    const float* intensity = nullptr;  // 0..1
    const QNrgb* colour = nullptr;
};
