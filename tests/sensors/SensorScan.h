#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qns/QNSLinebyline.h"
#include "qns/QNWide.h"
#include "qnstandin/ScanData.h"
#include "support/TestSupport.h"

namespace sensortest {

using testsupport::openReader;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::wide;
using testsupport::writeFile;

// A profiler scan of `stamps.size()` lines with `pixels` points each: every
// range 2 m, start angle 0, angle step 0.25 rad, no way step. Line i's time
// stamp (record offset 28) is stamps[i]; scanner type 16. With `colour`
// every point is coloured (200, 100, 50).
qnstandin::ScanData timedScan(const std::vector<std::uint32_t>& stamps, std::int32_t pixels,
                              bool colour = false);

// Sets the PPS counter of every line at `offset` (8 or 44).
void setCounters(qnstandin::ScanData& scan, int offset, const std::vector<std::int32_t>& counters);

}  // namespace sensortest
