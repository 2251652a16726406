#include "PluginScan.h"

namespace plugintest {

qnstandin::ScanData makeScan(std::int32_t recordSize, std::int32_t lines, std::int32_t pixels,
                             double wayStep) {
    qnstandin::ScanData scan;
    scan.description.typeWord = 16;
    scan.description.lineRecordSize = recordSize;
    scan.description.lineCount = lines;
    scan.description.pixelsPerLine = pixels;
    scan.model.startAngle = 0.0;
    scan.model.angleStep = 0.1;
    scan.model.wayStep = wayStep;
    scan.allocate(false, false);
    for (std::int32_t line = 0; line < lines; ++line) {
        std::uint8_t* record = scan.recordOf(line);
        for (std::int32_t i = 0; i < recordSize; ++i) {
            record[i] = static_cast<std::uint8_t>(0x30 + line);
        }
    }
    for (float& r : scan.range) r = 2.0f;
    return scan;
}

}  // namespace plugintest
