#pragma once
#include <cstdint>
#include <vector>

#include "qnworld/qns/QNrgb.h"
#include "support/ScanBuilder.h"
#include "support/TestSupport.h"

namespace sensortest {

using testsupport::openReader;
using testsupport::readFile;
using testsupport::ScanBuilder;
using testsupport::TempDir;
using testsupport::wide;
using testsupport::writeFile;

// The colour of every point in the sensor tests' coloured scans.
inline constexpr QNrgb kScanColour{200, 100, 50};

// A profiler scan of `stamps.size()` lines with `pixels` points each: every
// range 2 m, start angle 0, angle step 0.25 rad, no way step. Line i's time
// stamp (record offset 28) is stamps[i]; scanner type 16.
ScanBuilder timedScan(const std::vector<std::uint32_t>& stamps, std::int32_t pixels);

}  // namespace sensortest
