#include "SensorScan.h"

namespace sensortest {

qnstandin::ScanData timedScan(const std::vector<std::uint32_t>& stamps, std::int32_t pixels,
                              bool colour) {
    qnstandin::ScanData scan;
    scan.description.typeWord = 16;
    scan.description.lineCount = static_cast<std::int32_t>(stamps.size());
    scan.description.pixelsPerLine = pixels;
    scan.model.startAngle = 0.0;
    scan.model.angleStep = 0.25;
    scan.model.wayStep = 0.0;
    scan.allocate(false, colour);
    for (float& r : scan.range) r = 2.0f;
    for (QNrgb& c : scan.colour) c = QNrgb{200, 100, 50};
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        qnstandin::putU32(scan.recordOf(static_cast<std::int32_t>(i)),
                          scan.description.lineRecordSize, qnstandin::record::kTimeStamp,
                          stamps[i]);
    }
    return scan;
}

void setCounters(qnstandin::ScanData& scan, int offset, const std::vector<std::int32_t>& counters) {
    for (std::size_t i = 0; i < counters.size(); ++i) {
        qnstandin::putI32(scan.recordOf(static_cast<std::int32_t>(i)),
                          scan.description.lineRecordSize, offset, counters[i]);
    }
}

}  // namespace sensortest
