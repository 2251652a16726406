// Fuzz target for the sensor position file reader: the bytes are put in a
// file and read by DynamicWorld::ReadSensors against a small scan with
// PPS counters; whatever the reader accepts is then evaluated at every
// point, coordinates and colour. Seeds: corpus/sensor_file/.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qntools/QNConvert.h"

namespace {

std::unique_ptr<QNSLinebyline> makeScanReader() {
    qnworld::standin::ScanData scan;
    scan.description.lineCount = 6;
    scan.description.pixelsPerLine = 5;
    scan.description.acquisitionMode = 14;
    scan.model.angleStep = 0.3;
    scan.allocate(false, true);
    for (float& r : scan.range) r = 3.0f;
    for (std::int32_t line = 0; line < 6; ++line) {
        std::uint8_t* record = scan.recordOf(line);
        qnworld::standin::putU32(record, scan.description.lineRecordSize,
                                 qnworld::standin::record::kTimeStamp,
                                 1000u * static_cast<std::uint32_t>(line));
        qnworld::standin::putI32(record, scan.description.lineRecordSize,
                                 qnworld::standin::record::kPpsCount, line < 3 ? 1 : 2);
    }
    scan.header.SetLong(11334, 1);
    std::string error;
    return qnworld::standin::makeReader(std::move(scan), u"fuzz.qns", error);
}

// The input lives in an anonymous memory file, reached by its /proc path:
// nothing is left on disk, however the process ends.
class InputFile {
public:
    InputFile() : fd_(::memfd_create("fuzz.user.qnpos", MFD_CLOEXEC)) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Replaces the contents with `size` bytes; false when that fails.
    bool write(const std::uint8_t* data, std::size_t size) const {
        if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return false;
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A sensor file's structure shows within a few kilobytes; the reader's
    // size cap is tested elsewhere.
    if (size > (1u << 16)) return 0;
    static const InputFile input;
    if (!input.write(data, size)) return 0;
    static const std::string path = input.path();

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
