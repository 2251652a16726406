#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qnstandin/ScanData.h"
#include "support/ScanBuilder.h"

// The host and stand-in tests' scan: line i has time stamp stamps[i] (or 1000 + 100 * i),
// byte (i + 1) at offset 0 as a marker, and point j of line i has range
// 1 + i + j / 10.
namespace hosttest {

inline qnworld::standin::ScanData makeScan(std::int32_t lines, std::int32_t pixels,
                                           std::vector<std::uint32_t> stamps = {}) {
    for (std::int32_t i = static_cast<std::int32_t>(stamps.size()); i < lines; ++i) {
        stamps.push_back(1000u + 100u * static_cast<std::uint32_t>(i));
    }
    return testsupport::ScanBuilder(lines, pixels)
        .range([](std::int32_t line, std::int32_t pixel) {
            return 1.0f + static_cast<float>(line) + static_cast<float>(pixel) / 10.0f;
        })
        .records([](std::int32_t line, std::uint8_t* record, std::int32_t size) {
            if (size > 0) record[0] = static_cast<std::uint8_t>(line + 1);
        })
        .stamps(std::move(stamps))
        .build();
}

// A reader over `scan` named like a scan in a data folder.
inline std::unique_ptr<QNSLinebyline> readerOf(qnworld::standin::ScanData scan,
                                               const QNWideString& name = u"/data/run/scan.qns") {
    return testsupport::openReader(std::move(scan), name);
}

}  // namespace hosttest
