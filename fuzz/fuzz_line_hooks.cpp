// Fuzz target for the per-line path: a scan with arbitrary line records and
// header items, and arbitrary bytes as the sensor position file beside it,
// goes through DynamicInstall; then every line passes the line hook and
// every point the coordinate and colour hooks, as a host drives them.
//
// Input (little-endian):
//   0      scanner type, an index into kScannerTypes
//   1      the type word's top byte (ignored by the scanner type)
//   2      flags: 0x01 header, 0x02 way mode, 0x04 log, 0x08 encoder model,
//          0x10 recordSample, 0x20 colour, 0x40 intensity, 0x80 move back
//          one line after every line
//   3      acquisition mode, an index into kAcquisitionModes
//   4      line record size (0 stands for the full 72 bytes)
//   5, 6   lines (1 to 32), points per line (1 to 8)
//   7      header items n (0 to 15), then n items of 10 bytes: an index
//          into kHeaderIds, the type (bit 0: real), the 64-bit value
//   then   every line's record, then the sensor position file (none when
//          no bytes are left)
// Short inputs read as zeros past their end. The scan and its sensor file
// lie in a scratch folder of the process, so the plug-in finds the file and
// writes its log beside the scan as it would for a host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ScratchFolder.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qns/ScanFields.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qntools/QNConvert.h"

namespace {

constexpr std::uint32_t kScannerTypes[] = {16, 114, 115, 116, 214, 215, 216, 14, 17, 113};
constexpr std::int32_t kAcquisitionModes[] = {0, 14, 16, 114, 214, 1};
namespace item = qnworld::headeritem;
constexpr std::int32_t kHeaderIds[] = {
    item::kScanKind,       item::kPpsSync,       item::kEncoderEnabled,
    item::kEncoderDivisor, item::kEncoderFactor, item::kScanHours,
    item::kScanMinutes,    item::kScanSeconds,   item::kInclinationCount};

template <class T, std::size_t N>
constexpr std::size_t count(const T (&)[N]) {
    return N;
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    void bytes(std::uint8_t* to, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) to[i] = byte();
    }
    const std::uint8_t* rest() const { return data_ + (at_ < size_ ? at_ : size_); }
    std::size_t restSize() const { return at_ < size_ ? size_ - at_ : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

qnworld::standin::ScanData makeScan(Input& in, std::uint8_t& flags) {
    qnworld::standin::ScanData scan;
    qnworld::standin::ScanDescription& d = scan.description;
    const std::uint8_t type = in.byte();
    d.typeWord =
        kScannerTypes[type % count(kScannerTypes)] | (static_cast<std::uint32_t>(in.byte()) << 24);
    flags = in.byte();
    d.acquisitionMode = kAcquisitionModes[in.byte() % count(kAcquisitionModes)];
    const std::uint8_t recordSize = in.byte();
    d.lineRecordSize = recordSize == 0 ? qnworld::record::kFullSize : recordSize;
    d.lineCount = in.byte() % 32 + 1;
    d.pixelsPerLine = in.byte() % 8 + 1;
    scan.hasHeader = (flags & 0x01) != 0;
    scan.wayMode = (flags & 0x02) != 0;
    if (flags & 0x08) scan.modelName = qnworld::standin::kProfilerEncModelName;
    scan.model.startAngle = -1.0;
    scan.model.angleStep = 0.25;
    scan.model.wayStep = 0.1;

    const int items = in.byte() % 16;
    for (int i = 0; i < items; ++i) {
        const std::int32_t id = kHeaderIds[in.byte() % count(kHeaderIds)];
        const bool real = (in.byte() & 1) != 0;
        std::uint8_t value[8];
        in.bytes(value, sizeof value);
        if (real) {
            double v;
            std::memcpy(&v, value, sizeof v);
            scan.header.SetDouble(id, v);
        } else {
            std::int64_t v;
            std::memcpy(&v, value, sizeof v);
            scan.header.SetLong(id, v);
        }
    }

    scan.allocate((flags & 0x40) != 0, (flags & 0x20) != 0);
    in.bytes(scan.lineRecords.data(), scan.lineRecords.size());
    for (std::size_t i = 0; i < scan.range.size(); ++i)
        scan.range[i] = 1.5f + 0.25f * static_cast<float>(i % 7);
    for (std::size_t i = 0; i < scan.intensity.size(); ++i)
        scan.intensity[i] = static_cast<float>(i % 5) / 4.0f;
    for (std::size_t i = 0; i < scan.colour.size(); ++i)
        scan.colour[i] = QNrgb{static_cast<std::uint8_t>(i), 128, 255};
    return scan;
}

void visitLine(QNSLinebyline& reader) {
    for (std::int32_t pixel = 0; pixel < reader.Pixel(); ++pixel) {
        double x = 0.0, y = 0.0, z = 0.0;
        QNrgb rgb{};
        reader.GetXYZ(pixel, x, y, z);
        reader.GetRGB(pixel, rgb);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    Input in(data, size);
    std::uint8_t flags = 0;
    qnworld::standin::ScanData scan = makeScan(in, flags);

    const fuzzsupport::ScratchFolder& folder = fuzzsupport::ScratchFolder::get();
    folder.clear();
    if (in.restSize() > 0 && !folder.put("scan.user.qnpos", in.rest(), in.restSize())) return 0;

    QNWideString name;
    qnsdll::QNConvert::UTF8_to_UTF16(folder.file("scan.qns"), name);
    std::string error;
    std::unique_ptr<QNSLinebyline> reader =
        qnworld::standin::makeReader(std::move(scan), name, error);
    if (!reader) std::abort();  // the scan is consistent by construction

    DynamicWorld* world = DynamicInstall(reader.get(), (flags & 0x04) != 0);
    if (world != nullptr) {
        world->recordSample = (flags & 0x10) != 0;
        if (DynamicInstall(reader.get(), false) != world) std::abort();
    }
    const bool back = (flags & 0x80) != 0;
    for (std::int32_t line = reader->SkipTo(0, false); line >= 0; line = reader->advanceLines(1)) {
        visitLine(*reader);
        if (back && line > 0) {
            reader->SkipTo(-1, true);
            visitLine(*reader);
            reader->advanceLines(1);
        }
    }
    reader.reset();
    folder.clear();
    return 0;
}
