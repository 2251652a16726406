/*
 * Writes world points as a binary little-endian PLY file: a text header followed by packed vertex
 * records of fixed size. begin() has to come first, then the add() calls, then end(), which
 * compares the final header with the length begin() stored. Points pass through an output block
 * shared by the add() calls, and end() flushes what is left in it. The header's property list, the
 * record size and both branches that store a record have to agree byte for byte.
 */
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "cloud/BlockOutput.h"
#include "cloud/CloudEncoder.h"
#include "common/LittleEndian.h"

namespace qnworld::cloud {

namespace {

// 24 + 3 + 8 + 8 + 4 = 47 bytes without padding; the intensity at offset 43 is the last field.
constexpr std::size_t kRecordBytes = 3 * 8 + 3 + 2 * 4 + 8 + 4;

// The WKT is one line, as a comment must be.
std::string header(std::uint64_t count, const CloudOptions& options) {
    return "ply\n"
           "format binary_little_endian 1.0\n"
           "comment qnworld " QNWORLD_VERSION
           " world cloud; time: seconds since the scan's first line\n" +
           (options.crs ? "comment crs " + options.crs->wkt + "\n" : std::string()) +
           "element vertex " + std::to_string(count) +
           "\n"
           "property double x\n"
           "property double y\n"
           "property double z\n"
           "property uchar red\n"
           "property uchar green\n"
           "property uchar blue\n"
           "property int line\n"
           "property int point\n"
           "property double time\n"
           "property float intensity\n"
           "end_header\n";
}

// One vertex as the header declares it.
void storeRecord(std::uint8_t* record, const WorldPoint& p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The point's own bytes are the file's: x to blue, line and point, and
    // time lie in the same order in both, so four copies make the record.
    static_assert(offsetof(WorldPoint, r) == 24 && offsetof(WorldPoint, g) == 25 &&
                  offsetof(WorldPoint, b) == 26 &&
                  offsetof(WorldPoint, pixel) == offsetof(WorldPoint, line) + 4);
    const auto* from = reinterpret_cast<const std::uint8_t*>(&p);
    std::memcpy(record, from, 27);
    std::memcpy(record + 27, from + offsetof(WorldPoint, line), 8);
    std::memcpy(record + 35, &p.time, 8);
    std::memcpy(record + 43, &p.intensity, 4);
#else
    // Gives the same bytes as the copies above, field by field, for hosts not known to be
    // little-endian.
    le::storeF64(record, p.x);
    le::storeF64(record + 8, p.y);
    le::storeF64(record + 16, p.z);
    record[24] = p.r;
    record[25] = p.g;
    record[26] = p.b;
    le::store32(record + 27, static_cast<std::uint32_t>(p.line));
    le::store32(record + 31, static_cast<std::uint32_t>(p.pixel));
    le::storeF64(record + 35, p.time);
    le::storeF32(record + 43, p.intensity);
#endif
}

// The header goes first with the largest count; end() rewrites it with the
// true one, moving the points down when that count is shorter.
class PlyEncoder : public CloudEncoder {
public:
    explicit PlyEncoder(CloudOptions options) : options_(std::move(options)) {}

    bool begin(StagedFile& file, std::uint64_t maxPoints, std::string& error) override {
        const std::string text = header(maxPoints, options_);
        reserved_ = text.size();
        return file.write(text, error);
    }

    bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
             std::string& error) override {
        for (std::size_t i = 0; i < count;) {
            // Splits the points into runs of whole records that fit one block. The block has to
            // hold at least 47 bytes, or the run would be 0 and the loop would not advance.
            const std::size_t run = std::min(count - i, BlockOutput::kBlockBytes / kRecordBytes);
            char* out = output_.reserve(run * kRecordBytes, file, error);
            if (out == nullptr) return false;
            auto* record = reinterpret_cast<std::uint8_t*>(out);
            for (const WorldPoint* p = points + i; p != points + i + run; ++p) {
                storeRecord(record, *p);
                record += kRecordBytes;
            }
            output_.commit(reinterpret_cast<char*>(record));
            i += run;
        }
        return true;
    }

    bool end(StagedFile& file, std::uint64_t count, std::string& error) override {
        if (!output_.flush(file, error)) return false;
        const std::string text = header(count, options_);
        // The flush comes first so that all points are in the file before they move. With 1000000
        // reserved and 950 written, the count is 4 digits shorter, so 4 bytes are cut from the
        // front and the new header ends exactly where the points begin. The count must not exceed
        // the one given to begin(), as a longer header would overwrite the first points.
        if (text.size() < reserved_ && !file.cut(0, reserved_ - text.size(), error)) return false;
        return file.writeAt(0, text.data(), text.size(), error);
    }

private:
    // Constant, so that both headers differ only in the digits of the count.
    const CloudOptions options_;
    BlockOutput output_;
    std::size_t reserved_ = 0;
};

}  // namespace

std::unique_ptr<CloudEncoder> makePlyEncoder(const CloudOptions& options) {
    return std::make_unique<PlyEncoder>(options);
}

}  // namespace qnworld::cloud
