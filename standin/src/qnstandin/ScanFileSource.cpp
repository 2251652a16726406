// The reader over a .qns file: the structure is checked up front from the
// files' heads and sizes (readScanFiles, ScanPartsReader.cpp), and the lines are read on
// demand, a block of them at a time, so that what is held does not grow
// with the scan.
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include "PastLastRecord.h"
#include "ScanFileFormat.h"
#include "common/InputFile.h"
#include "common/LittleEndian.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qnstandin/ScanSource.h"
#include "qnworld/qnstandin/SourceReader.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::standin {
namespace {

namespace le = qnworld::le;
using namespace qns;

// Bytes read at once when the lines a block holds run out; one line at
// least.
constexpr std::uint64_t kBlockBytes = 1 << 20;

// `n` little-endian floats from `from`. On a little-endian host the file's
// bytes are the values' own, so they are copied whole. A line without
// points has no storage to copy to (`to` may be null), and memcpy must not
// be handed a null pointer even for no bytes.
void loadFloats(const std::uint8_t* from, std::size_t n, float* to) {
    if (n == 0) return;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(to, from, n * sizeof(float));
#else
    for (std::size_t j = 0; j < n; ++j) to[j] = le::loadF32(from + 4 * j);
#endif
}

// One line decoded from the file.
struct LineBuffer {
    std::vector<std::uint8_t> record;
    std::vector<float> range, intensity;
    std::vector<QNrgb> colour;

    LineView view() const {
        LineView v;
        v.record = record.data();
        v.recordSize = static_cast<std::int32_t>(record.size());
        v.range = range.empty() ? nullptr : range.data();
        v.intensity = intensity.empty() ? nullptr : intensity.data();
        v.colour = colour.empty() ? nullptr : colour.data();
        return v;
    }
};

}  // namespace

// The files of one scan as they were opened and checked.
class OpenedScan {
public:
    OpenedScan(ScanProperties scanProperties, ScanLayout scanLayout, QNWideString name)
        : properties(std::move(scanProperties)),
          layout(std::move(scanLayout)),
          fileName(std::move(name)) {}

    const ScanProperties properties;
    const ScanLayout layout;
    const QNWideString fileName;
};

namespace {

class FileSource : public ScanSource {
public:
    explicit FileSource(std::shared_ptr<const OpenedScan> scan)
        : scan_(std::move(scan)),
          properties_(scan_->properties),
          layout_(scan_->layout),
          fileName_(scan_->fileName) {}

    // Reads what the reader shows after the last line; false with `error`.
    bool prepare(std::string& error) {
        const std::int32_t lines = properties_.description.lineCount;
        if (lines <= 0 || properties_.description.lineRecordSize <= 0) return true;
        const std::int32_t size = properties_.description.lineRecordSize;
        LineBuffer last, beforeLast;
        if (!decode(lines - 1, last) || (lines > 1 && !decode(lines - 2, beforeLast))) {
            error = failure_;
            return false;
        }
        pastLast_.make(last.record.data(), lines > 1 ? beforeLast.record.data() : nullptr, size);
        return true;
    }

    const ScanProperties& properties() const override { return properties_; }
    const QNWideString& fileName() const override { return fileName_; }

    bool load(std::int32_t line, LineView& current, LineView& next) override {
        const std::int32_t lines = properties_.description.lineCount;
        const bool hasNext = line + 1 < lines;
        if (shown_ >= 0 && line == shown_ + 1) {
            // Moving on by one: the line after becomes the current one.
            if (hasNext && !decode(line + 1, spare_[0])) return false;
            std::swap(current_, next_);
            if (hasNext) std::swap(next_, spare_[0]);
        } else if (line != shown_) {
            if (!decode(line, spare_[0]) || (hasNext && !decode(line + 1, spare_[1]))) {
                return false;
            }
            std::swap(current_, spare_[0]);
            if (hasNext) std::swap(next_, spare_[1]);
        }
        shown_ = line;
        current = current_.view();
        if (hasNext) {
            next = next_.view();
        } else {
            next = pastLast_.view();
        }
        return true;
    }

private:
    // Decodes line `line` into `to`; false with failure_ set.
    bool decode(std::int32_t line, LineBuffer& to) {
        const std::uint8_t* bytes = lineBytes(line);
        if (bytes == nullptr) return false;
        const ScanDescription& d = properties_.description;
        const std::size_t pixels = static_cast<std::size_t>(d.pixelsPerLine);
        const std::size_t recordSize = static_cast<std::size_t>(d.lineRecordSize);
        to.record.assign(bytes, bytes + recordSize);
        bytes += recordSize;
        const auto floats = [&](bool present, std::vector<float>& values) {
            values.resize(present ? pixels : 0);
            if (!present) return;
            loadFloats(bytes, pixels, values.data());
            bytes += 4 * pixels;
        };
        floats((layout_.flags & kFlagRange) != 0, to.range);
        floats((layout_.flags & kFlagIntensity) != 0, to.intensity);
        // Three channel bytes per point, as QNrgb holds them.
        static_assert(sizeof(QNrgb) == 3);
        to.colour.resize((layout_.flags & kFlagColour) != 0 ? pixels : 0);
        if (!to.colour.empty()) std::memcpy(to.colour.data(), bytes, 3 * pixels);
        return true;
    }

    // The `stride` bytes of line `line`, from the block, which is refilled
    // from the line's file when it does not hold them.
    const std::uint8_t* lineBytes(std::int32_t line) {
        const auto slice =
            std::upper_bound(layout_.slices.begin(), layout_.slices.end(), line,
                             [](std::int32_t l, const LineSlice& s) { return l < s.firstLine; });
        if (slice == layout_.slices.begin()) {
            fail("no file holds line " + std::to_string(line));
            return nullptr;
        }
        const std::size_t index = static_cast<std::size_t>(slice - layout_.slices.begin()) - 1;
        const LineSlice& s = layout_.slices[index];
        const std::uint64_t at =
            s.linesAt + static_cast<std::uint64_t>(line - s.firstLine) * layout_.stride;
        if (index != blockSlice_ || at < blockStart_ || at + layout_.stride > blockEnd_) {
            if (!fill(index, at)) return nullptr;
        }
        return block_.data() + (at - blockStart_);
    }

    bool fill(std::size_t index, std::uint64_t at) {
        const LineSlice& s = layout_.slices[index];
        std::string reason;
        if (!s.file->sameSize()) {
            return fail(s.path + ": cannot read: the file changed size since it was checked");
        }
        const std::uint64_t linesEnd =
            s.linesAt + static_cast<std::uint64_t>(s.lineCount) * layout_.stride;
        // Whole lines only, so that a line never straddles two blocks.
        const std::uint64_t perBlock = std::max<std::uint64_t>(1, kBlockBytes / layout_.stride);
        const std::uint64_t size = std::min(linesEnd - at, perBlock * layout_.stride);
        block_.resize(static_cast<std::size_t>(size));
        blockSlice_ = kNone;
        if (!s.file->readAt(at, block_.data(), block_.size(), reason)) {
            return fail(s.path + ": cannot read: " + reason);
        }
        blockSlice_ = index;
        blockStart_ = at;
        blockEnd_ = at + size;
        return true;
    }

    bool fail(std::string what) {
        failure_ = std::move(what);
        return false;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const std::shared_ptr<const OpenedScan> scan_;
    const ScanProperties& properties_;
    const ScanLayout& layout_;
    const QNWideString& fileName_;
    PastLastRecord pastLast_;
    std::vector<std::uint8_t> block_;
    std::size_t blockSlice_ = kNone;
    std::uint64_t blockStart_ = 0, blockEnd_ = 0;
    LineBuffer current_, next_, spare_[2];
    std::int32_t shown_ = -1;
    std::string failure_;
};

}  // namespace

std::shared_ptr<const OpenedScan> openScanFiles(const std::string& utf8Path, std::string& error) {
    ScanData properties;
    ScanLayout layout;
    if (!qns::readScanFiles(utf8Path, false, properties, layout, error)) return nullptr;
    QNWideString wide;
    if (!qnsdll::QNConvert::UTF8_to_UTF16(utf8Path, wide)) {
        error = utf8Path + ": the path is not valid UTF-8";
        return nullptr;
    }
    std::ostringstream why;
    if (!qns::checkProperties(properties, why)) {
        error = "scan \"" + utf8Path + "\": " + why.str();
        return nullptr;
    }
    return std::make_shared<const OpenedScan>(std::move(static_cast<ScanProperties&>(properties)),
                                              std::move(layout), std::move(wide));
}

std::unique_ptr<QNSLinebyline> readerOf(const std::shared_ptr<const OpenedScan>& scan,
                                        std::string& error) {
    auto source = std::make_unique<FileSource>(scan);
    if (!source->prepare(error)) return nullptr;
    error.clear();
    return std::make_unique<SourceReader>(std::move(source));
}

bool unchangedSinceOpened(const OpenedScan& scan, std::string& error) {
    for (const LineSlice& slice : scan.layout.slices) {
        if (!slice.file->unchanged()) {
            error = slice.path + ": cannot read: the file changed while it was read";
            return false;
        }
    }
    return true;
}

std::unique_ptr<QNSLinebyline> openScan(const std::string& utf8Path, std::string& error) {
    const std::shared_ptr<const OpenedScan> scan = openScanFiles(utf8Path, error);
    return scan ? readerOf(scan, error) : nullptr;
}

}  // namespace qnworld::standin
