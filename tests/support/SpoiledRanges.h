#pragma once
// Scans damaged on purpose, for the tests of what a run makes of ranges it
// cannot use.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "qnworld/qnstandin/ScanIO.h"

namespace testsupport {

// Ranges a scan cannot use: NaN, infinite, zero, negative, and whole lines
// of them, among good ones.
inline void spoilRanges(const std::string& scan) {
    qnworld::standin::ScanData data;
    std::string error;
    ASSERT_TRUE(qnworld::standin::readScan(scan, data, error)) << error;
    const std::int32_t pixels = data.description.pixelsPerLine;
    for (std::size_t i = 0; i < data.range.size(); ++i) {
        const std::int32_t line = static_cast<std::int32_t>(i / pixels);
        if (line % 11 == 3) data.range[i] = std::numeric_limits<float>::quiet_NaN();
        if (line % 13 == 5) data.range[i] = 0.0f;
        if (i % 7 == 0) data.range[i] = std::numeric_limits<float>::quiet_NaN();
        if (i % 17 == 0) data.range[i] = std::numeric_limits<float>::infinity();
        if (i % 19 == 0) data.range[i] = -1.0f;
    }
    ASSERT_TRUE(qnworld::standin::writeScan(scan, data, error)) << error;
}

}  // namespace testsupport
