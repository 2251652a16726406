#pragma once
#include <cstdint>

class QNSLinebyline;

// A point's time in the scan's own time base, seconds since the first
// line, from the line time stamps (uint32 milliseconds at record offset 28,
// differences taken modulo 2^32):
//   time = CurrentPixel * pixelStep + lineStart, where
//   lineStart = (current line's stamp - first line's stamp) / 1000 and
//   pixelStep = ((next line's stamp - first line's stamp) / 1000
//               - lineStart) / Pixel.
namespace qnworld::linetiming {

struct LineTiming {
    double lineStart = -1.0;
    double pixelStep = -1.0;
};

// Seconds from `first` to `later`, counting the stamps modulo 2^32.
double stampSeconds(std::uint32_t later, std::uint32_t first);

// The reader's current line against `firstLineStamp`.
LineTiming of(const QNSLinebyline& reader, std::uint32_t firstLineStamp);

// The stamp of the line the reader stands on; 0 without a record.
std::uint32_t currentStamp(const QNSLinebyline& reader);

}  // namespace qnworld::linetiming
