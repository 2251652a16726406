/*
 * Turns the millisecond stamps of the reader's current and next line into that line's start time
 * and its time step per pixel.
 */
#include "sensors/LineTiming.h"

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/ScanFields.h"
#include "sensors/LineRecordField.h"

namespace qnworld::linetiming {
double stampSeconds(std::uint32_t later, std::uint32_t first) {
    // The unsigned difference survives a wrap of the counter: first 4294967290 and later 5 give
    // 11, so 0.011 s. Subtracting as doubles would give a large negative time.
    return static_cast<std::uint32_t>(later - first) / 1000.0;
}

LineTiming of(const QNSLinebyline& reader, std::uint32_t firstLineStamp) {
    const std::uint32_t stamp =
        qnworld::linefield::readU32(reader.lineAccess, qnworld::record::kTimeStamp);
    const std::uint32_t next =
        qnworld::linefield::readU32(reader.nextLineAccess, qnworld::record::kTimeStamp);
    LineTiming timing;
    timing.lineStart = stampSeconds(stamp, firstLineStamp);
    timing.pixelStep = (stampSeconds(next, firstLineStamp) - timing.lineStart) / reader.Pixel();
    return timing;
}

std::uint32_t currentStamp(const QNSLinebyline& reader) {
    return qnworld::linefield::readU32(reader.lineAccess, qnworld::record::kTimeStamp);
}

}  // namespace qnworld::linetiming
