#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qnstandin/ScanData.h"
#include "support/ScanBuilder.h"
#include "support/TestSupport.h"

namespace plugintest {

using testsupport::openReader;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::wide;
using testsupport::writeFile;

// A small profiler scan: `lines` lines of `pixels` points, every range 2 m,
// start angle 0 and angle step 0.1 rad, `wayStep` metres per line. Each
// record's bytes are filled with the line's own filler byte (0x30 + line),
// so a read that runs past a record picks up the next line's filler.
qnworld::standin::ScanData makeScan(std::int32_t recordSize, std::int32_t lines = 3,
                                    std::int32_t pixels = 2, double wayStep = 0.0);

}  // namespace plugintest
