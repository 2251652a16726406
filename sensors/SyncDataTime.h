#pragma once
#include <cstdint>

#include "qnworld/qns/QNSLinebyline.h"
#include "sensors/SyncDataBase.h"

class QNSHeader;

// Time synchronisation from the line time stamps (uint32 milliseconds at
// record offset 28; differences taken modulo 2^32).
//
// Scan time of a point = lineStartTime + CurrentPixel * pixelStep, where
// lineStartTime = (its line's stamp - first line's stamp) / 1000 and
// pixelStep = ((next line's stamp - first line's stamp) / 1000
// - lineStartTime) / Pixel, each stamp difference taken modulo 2^32 on its
// own. Sensor time = scan time + timeOffset.
//
// timeOffset is fixed at construction:
// - clock form (pps false): the scan's clock (header items 11333-11335,
//   hour, minute, whole second; 0 when absent or without header) minus the
//   sensor's clock (hours, minutes, seconds);
// - PPS form (pps true): `seconds` minus the scan time of the first line
//   whose PPS counter (record offset 8 in acquisition modes 14 and 16,
//   offset 44 in 114-116 and 214-216) differs from the first line's; 0.0
//   when no such line exists or the mode has no counter.
//
// The constructor moves the reader: to line 0, and in the PPS form on to the
// line where the counter changed, or to the last line when it never did. It
// does not move it back. Record fields outside the record the reader holds
// read as 0. `reader` must not be null.
//
// Final, so that a caller that finds a sync object to be exactly this class
// may call pointTime() in place of the virtual getTime().
class SyncDataTime final : public SyncDataBase {
public:
    SyncDataTime(QNSLinebyline* reader, std::int32_t hours, std::int32_t minutes, double seconds,
                 bool pps);

    // pointTime(*reader).
    double getTime(QNSLinebyline* reader) override;
    double getOffset() override;

    // The sensor time of the reader's current point. Refreshes the per-line
    // cache when the reader's line differs from the cached one (forward or
    // back); nothing is allocated. Inline, as it runs for every point.
    double pointTime(const QNSLinebyline& reader) {
        const std::int32_t line = reader.CurrentLine();
        if (line != cachedLine) {
            cacheLine(reader, line);
        }
        return reader.CurrentPixel() * pixelStep + lineStartTime + timeOffset;
    }

    // The clock form's timeOffset for a scan with `header` (null: no
    // header), without constructing a time base or moving a reader.
    static double clockOffset(const QNSHeader* header, std::int32_t hours, std::int32_t minutes,
                              double seconds);

    std::int32_t cachedLine = -1;
    double lineStartTime = -1.0;
    std::uint32_t firstLineStamp = 0xFFFFFFFFu;
    double pixelStep = -1.0;
    double timeOffset = 0.0;

private:
    // Fills the per-line cache for `line`, the reader's current line.
    void cacheLine(const QNSLinebyline& reader, std::int32_t line);
};
