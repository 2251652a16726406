// Fuzz target for the sensor position file reader: the bytes are written to
// a file and read by DynamicWorld::ReadSensors against a small scan with
// PPS counters; whatever the reader accepts is then evaluated at every
// point, coordinates and colour. Seeds: corpus/sensor_file/.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "plugin/DynamicWorld.h"
#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"

namespace {

std::unique_ptr<QNSLinebyline> makeScanReader() {
    qnstandin::ScanData scan;
    scan.description.lineCount = 6;
    scan.description.pixelsPerLine = 5;
    scan.description.acquisitionMode = 14;
    scan.model.angleStep = 0.3;
    scan.allocate(false, true);
    for (float& r : scan.range) r = 3.0f;
    for (std::int32_t line = 0; line < 6; ++line) {
        std::uint8_t* record = scan.recordOf(line);
        qnstandin::putU32(record, scan.description.lineRecordSize, qnstandin::record::kTimeStamp,
                          1000u * static_cast<std::uint32_t>(line));
        qnstandin::putI32(record, scan.description.lineRecordSize, qnstandin::record::kPpsCount,
                          line < 3 ? 1 : 2);
    }
    scan.header.SetLong(11334, 1);
    std::string error;
    return qnstandin::makeReader(std::move(scan), u"fuzz.qns", error);
}

std::string inputPath() {
    return "/tmp/qnworld-fuzz-sensor-" + std::to_string(::getpid()) + ".user.qnpos";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A sensor file's structure shows within a few kilobytes; the reader's
    // size cap is tested elsewhere.
    if (size > (1u << 16)) return 0;
    static const std::string path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::unique_ptr<QNSLinebyline> reader = makeScanReader();
    if (!reader) return 0;
    DynamicWorld world(reader.get(), false);
    QNWideString name;
    qnsdll::QNConvert::UTF8_to_UTF16(path, name);
    world.recordSample = true;
    if (world.ReadSensors(name, reader.get(), 0)) {
        for (std::int32_t line = reader->SkipTo(0, false); line >= 0;
             line = reader->advanceLines(1)) {
            for (std::int32_t pixel = 0; pixel < reader->Pixel(); ++pixel) {
                reader->Set(pixel, 0);
                double x = 1.0, y = 2.0, z = 3.0;
                QNrgb rgb{200, 100, 50};
                world.sensorData(reader.get(), x, y, z);
                world.sensorRGB(reader.get(), rgb);
            }
        }
    }
    return 0;
}
