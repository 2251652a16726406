#include "PluginScan.h"

#include <algorithm>

namespace plugintest {

qnworld::standin::ScanData makeScan(std::int32_t recordSize, std::int32_t lines,
                                    std::int32_t pixels, double wayStep) {
    return testsupport::ScanBuilder(lines, pixels)
        .recordSize(recordSize)
        .angles(0.0, 0.1)
        .wayStep(wayStep)
        .range(2.0f)
        .records([](std::int32_t line, std::uint8_t* record, std::int32_t size) {
            std::fill(record, record + size, static_cast<std::uint8_t>(0x30 + line));
        })
        .build();
}

}  // namespace plugintest
