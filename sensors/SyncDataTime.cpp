/*
 * Turns a scan position into sensor time by fixing one offset at construction and adding it to the
 * time elapsed since the first line. The offset comes from comparing two clocks or from finding
 * the line where a PPS counter changes. Afterwards cacheLine() computes a line's start and pixel
 * step once, and the points of that line reuse them.
 */
#include "sensors/SyncDataTime.h"

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/ScanFields.h"
#include "sensors/LineRecordField.h"
#include "sensors/LineTiming.h"

namespace {

// a - b in 32-bit two's complement, as the clock difference is defined.
std::int32_t wrappingDifference(std::int32_t a, std::int32_t b) {
    // Unsigned subtraction wraps where signed overflow would be undefined: -2147483648 minus 1
    // gives 2147483647.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool modeHasPpsCount(std::int32_t mode) { return mode == 14 || mode == 16; }

bool modeHasPpsCountExt(std::int32_t mode) {
    return (mode >= 114 && mode <= 116) || (mode >= 214 && mode <= 216);
}

}  // namespace

double SyncDataTime::clockOffset(const QNSHeader* header, std::int32_t hours, std::int32_t minutes,
                                 double seconds) {
    std::int32_t scanHours = 0;
    std::int32_t scanMinutes = 0;
    std::int32_t scanSeconds = 0;
    if (header != nullptr) {
        scanHours = header->GetLong(qnworld::headeritem::kScanHours, 0);
        scanMinutes = header->GetLong(qnworld::headeritem::kScanMinutes, 0);
        scanSeconds = header->GetLong(qnworld::headeritem::kScanSeconds, 0);
    }
    // A scan clock of 10:30:15 against a sensor clock of 10:29:50.5 gives 60 + 0 - 35.5 = 24.5
    // seconds.
    return wrappingDifference(scanMinutes, minutes) * 60.0 +
           wrappingDifference(scanHours, hours) * 3600.0 + (scanSeconds - seconds);
}

SyncDataTime::SyncDataTime(QNSLinebyline* reader, std::int32_t hours, std::int32_t minutes,
                           double seconds, bool pps) {
    std::int32_t line = reader->SkipTo(0, false);
    firstLineStamp = qnworld::linetiming::currentStamp(*reader);

    if (!pps) {
        timeOffset = clockOffset(reader->header, hours, minutes, seconds);
        return;
    }

    const std::int32_t lines = reader->Lines();
    if (line >= lines) {
        return;
    }
    const std::int32_t mode = reader->acquisitionMode;
    bool first = true;
    std::int32_t reference = 0;
    std::int32_t counter = 0;
    while (line != -1) {
        if (modeHasPpsCount(mode)) {
            counter = qnworld::linefield::readI32(reader->lineAccess, qnworld::record::kPpsCount);
        } else if (modeHasPpsCountExt(mode)) {
            counter =
                qnworld::linefield::readI32(reader->lineAccess, qnworld::record::kPpsCountExt);
        }
        // In a mode without a counter the value stays 0 on every line, so no change is seen and
        // the offset keeps its initial 0.0.
        if (first) {
            reference = counter;
            first = false;
        } else if (counter != reference) {
            const std::uint32_t stamp =
                qnworld::linefield::readU32(reader->lineAccess, qnworld::record::kTimeStamp);
            // If the counter changes on a line stamped 1500 ms after the first and seconds is
            // 40.0, the offset is 38.5, which puts the start of that line at 40.0.
            timeOffset = seconds - qnworld::linetiming::stampSeconds(stamp, firstLineStamp);
            return;
        }
        line = reader->advanceLines(1);
        if (line >= lines) {
            return;
        }
    }
}

void SyncDataTime::cacheLine(const QNSLinebyline& reader, std::int32_t line) {
    const qnworld::linetiming::LineTiming timing = qnworld::linetiming::of(reader, firstLineStamp);
    lineStartTime = timing.lineStart;
    cachedLine = line;
    pixelStep = timing.pixelStep;
}

double SyncDataTime::getTime(QNSLinebyline* reader) { return pointTime(*reader); }

double SyncDataTime::getOffset() { return timeOffset; }
