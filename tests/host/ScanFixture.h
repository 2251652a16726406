#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qnstandin/ScanIO.h"

// Builds small in-memory scans for the host tests: line i has time stamp
// stamps[i] (or 1000 + 100 * i), byte (i + 1) at offset 0 as a marker, and
// point j of line i has range 1 + i + j / 10.
namespace hosttest {

inline qnstandin::ScanData makeScan(std::int32_t lines, std::int32_t pixels,
                                    std::vector<std::uint32_t> stamps = {}) {
    qnstandin::ScanData scan;
    scan.description.lineCount = lines;
    scan.description.pixelsPerLine = pixels;
    scan.allocate(false, false);
    const std::int32_t size = scan.description.lineRecordSize;
    for (std::int32_t i = 0; i < lines; ++i) {
        std::uint8_t* record = scan.recordOf(i);
        record[0] = static_cast<std::uint8_t>(i + 1);
        const std::uint32_t stamp =
            i < static_cast<std::int32_t>(stamps.size()) ? stamps[i] : 1000u + 100u * i;
        qnstandin::putU32(record, size, qnstandin::record::kTimeStamp, stamp);
        for (std::int32_t j = 0; j < pixels; ++j) {
            scan.range[static_cast<std::size_t>(i * pixels + j)] = 1.0f + i + j / 10.0f;
        }
    }
    return scan;
}

inline std::unique_ptr<QNSLinebyline> readerOf(qnstandin::ScanData scan,
                                               const QNWideString& name = u"/data/run/scan.qns") {
    std::string error;
    auto reader = qnstandin::makeReader(std::move(scan), name, error);
    EXPECT_NE(reader, nullptr) << error;
    return reader;
}

}  // namespace hosttest
