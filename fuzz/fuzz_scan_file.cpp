// Fuzz target for the .qns parser: the bytes are parsed as a scan's first
// file and, separately, as a part file. A scan that parses is turned into a
// reader and every point of every line is visited, so whatever the parser
// accepts must also be safe to read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qnstandin/ScanFileFormat.h"
#include "qnstandin/ScanIO.h"

namespace {

// Visits points until `budget` is spent: points without measurements cost
// no bytes, so a small input may declare many of them.
void walk(QNSLinebyline& reader, std::int64_t budget) {
    for (std::int32_t line = reader.SkipTo(0, false); line >= 0 && budget > 0;
         line = reader.advanceLines(1)) {
        for (std::int32_t pixel = 0; pixel < reader.Pixel() && budget-- > 0; ++pixel) {
            double x, y, z;
            QNrgb rgb;
            reader.GetXYZ(pixel, x, y, z);
            reader.GetRGB(pixel, rgb);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large inputs only slow the search down; the format has no state that
    // needs more than a few lines to reach.
    if (size > (1u << 16)) return 0;
    std::string error;
    qnstandin::ScanData scan;
    if (qnstandin::parseScan(data, size, "fuzz.qns", scan, error)) {
        std::unique_ptr<QNSLinebyline> reader =
            qnstandin::makeReader(std::move(scan), u"fuzz.qns", error);
        if (reader) walk(*reader, 1 << 16);
    }

    namespace qns = qnstandin::qns;
    const qns::PartExpectation expected{1, 3, 4, 2, 72, 3, qns::kMeasurementFlags};
    std::vector<std::uint8_t> records;
    std::vector<float> range, intensity;
    std::vector<QNrgb> colour;
    qns::parsePart(data, size, "fuzz.part.qns", expected, {&records, &range, &intensity, &colour},
                   error);
    return 0;
}
