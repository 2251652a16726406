/*
 * Builds the sensor tests' common scan; callers can chain further settings before they call
 * build().
 */
#include "SensorScan.h"

namespace sensortest {

ScanBuilder timedScan(const std::vector<std::uint32_t>& stamps, std::int32_t pixels) {
    ScanBuilder scan(static_cast<std::int32_t>(stamps.size()), pixels);
    scan.angles(0.0, 0.25).range(2.0f).stamps(stamps);
    return scan;
}

}  // namespace sensortest
