#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "cli/BlockOutput.h"
#include "cli/CloudEncoder.h"
#include "cli/LasCrsRecords.h"
#include "common/LittleEndian.h"

namespace qnworld::app {

namespace {

constexpr double kScale = 0.001;
constexpr std::uint16_t kWktBit = 1u << 4;  // required for formats 6 to 10
constexpr const char* kAxisNames[3] = {"x", "y", "z"};
// The stored X, Y, Z integers; a provisional record holds the exact
// coordinates as doubles in their place.
constexpr std::size_t kCoordinateBytes = 12;
constexpr std::size_t kProvisionalExtra = 3 * 8 - kCoordinateBytes;

// The two layouts the tool writes: the same fields in the order of each
// point data record format.
struct Layout {
    std::uint8_t minor;
    std::uint8_t format;
    std::uint16_t headerSize;
    std::uint16_t recordLength;
    // Offsets in the record of the fields after X, Y, Z.
    std::size_t returns, time, rgb;
    std::uint8_t singleReturn;  // return 1 of 1 in the format's bit fields
};

constexpr Layout kLas14{4, 7, 375, 36, 14, 22, 30, 0x11};
constexpr Layout kLas12{2, 3, 227, 34, 14, 20, 28, 0x09};

struct AxisFrame {
    double offset = 0.0;
    std::int32_t min = 0;
    std::int32_t max = 0;
};

std::int32_t quantise(double value, const AxisFrame& frame) {
    return static_cast<std::int32_t>(std::llround((value - frame.offset) / kScale));
}

double dequantise(std::int32_t stored, const AxisFrame& frame) {
    return stored * kScale + frame.offset;
}

void storeDouble(std::uint8_t* at, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    le::store64(at, bits);
}

std::uint16_t wideColour(std::uint8_t channel) { return static_cast<std::uint16_t>(channel * 257); }

// 0..1 to the full 16 bits; outside values are clamped, NaN is 0.
std::uint16_t wideIntensity(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 65535;
    return static_cast<std::uint16_t>(std::lround(static_cast<double>(value) * 65535.0));
}

void writeHeader(le::Buffer& h, const Layout& layout, std::uint64_t count,
                 const AxisFrame (&axes)[3], std::uint32_t dataOffset, std::uint32_t records) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const bool v14 = layout.minor == 4;

    h.fixedText("LASF", 4);
    h.u16(0);                  // file source id
    h.u16(v14 ? kWktBit : 0);  // global encoding; GPS week time
    h.fixedText("", 16);       // project GUID
    h.u8(1);
    h.u8(layout.minor);
    h.fixedText("qnworld", 32);
    h.fixedText("qnworld " QNWORLD_VERSION, 32);
    h.u16(static_cast<std::uint16_t>(utc.tm_yday + 1));
    h.u16(static_cast<std::uint16_t>(utc.tm_year + 1900));
    h.u16(layout.headerSize);
    h.u32(dataOffset);
    h.u32(records);  // variable-length records
    h.u8(layout.format);
    h.u16(layout.recordLength);
    // Legacy counts: 0 for formats above 5, the counts themselves in 1.2.
    const std::uint32_t legacy = v14 ? 0 : static_cast<std::uint32_t>(count);
    h.u32(legacy);
    h.u32(legacy);  // every point is return 1 of 1
    for (int i = 1; i < 5; ++i) h.u32(0);
    for (int i = 0; i < 3; ++i) h.f64(kScale);
    for (const AxisFrame& a : axes) h.f64(a.offset);
    for (const AxisFrame& a : axes) {
        h.f64(count ? dequantise(a.max, a) : 0.0);
        h.f64(count ? dequantise(a.min, a) : 0.0);
    }
    if (!v14) return;
    h.u64(0);  // start of waveform data
    h.u64(0);  // start of first EVLR
    h.u32(0);  // number of EVLRs
    h.u64(count);
    h.u64(count);  // every point is return 1 of 1
    for (int i = 1; i < 15; ++i) h.u64(0);
}

// The offsets (the smallest value of each axis, in whole metres) are known
// only when every point is in, so each point first goes out as a
// provisional record: its exact coordinates as doubles, then the record's
// other fields already final. end() turns the records into their final
// form, moving them down over the extra bytes, and writes the header.
class LasEncoder : public CloudEncoder {
public:
    explicit LasEncoder(CloudOptions options)
        : options_(std::move(options)),
          layout_(options_.lasVersion == CloudOptions::LasVersion::V12 ? kLas12 : kLas14),
          provisional_(layout_.recordLength + kProvisionalExtra),
          perBlock_(BlockOutput::kBlockBytes / provisional_) {}

    bool begin(StagedFile& file, std::uint64_t maxPoints, std::string& error) override {
        if (layout_.minor < 4 && maxPoints > std::numeric_limits<std::uint32_t>::max()) {
            error = file.target() + ": LAS 1.2 holds at most " +
                    std::to_string(std::numeric_limits<std::uint32_t>::max()) + " points";
            return false;
        }
        if (options_.crs && !makeLasCrsRecords(*options_.crs, layout_.minor, crsRecords_, error)) {
            error = file.target() + ": " + error;
            return false;
        }
        std::vector<std::uint8_t> room(layout_.headerSize, 0);
        room.insert(room.end(), crsRecords_.bytes.begin(), crsRecords_.bytes.end());
        dataOffset_ = room.size();
        return file.write(room.data(), room.size(), error);
    }

    bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
             std::string& error) override {
        for (std::size_t i = 0; i < count;) {
            const std::size_t run = std::min(count - i, perBlock_);
            char* out = output_.reserve(run * provisional_, file, error);
            if (out == nullptr) return false;
            auto* record = reinterpret_cast<std::uint8_t*>(out);
            for (const WorldPoint* p = points + i; p != points + i + run; ++p) {
                note(p->x, 0);
                note(p->y, 1);
                note(p->z, 2);
                storeDouble(record, p->x);
                storeDouble(record + 8, p->y);
                storeDouble(record + 16, p->z);
                storeTail(record + kProvisionalExtra, *p);
                record += provisional_;
            }
            output_.commit(reinterpret_cast<char*>(record));
            i += run;
        }
        return true;
    }

    bool end(StagedFile& file, std::uint64_t count, std::string& error) override {
        if (!output_.flush(file, error)) return false;
        AxisFrame axes[3];
        if (!frame(file, count, axes, error) || !finalise(file, count, axes, error)) return false;
        le::Buffer header;
        writeHeader(header, layout_, count, axes, static_cast<std::uint32_t>(dataOffset_),
                    crsRecords_.count);
        return file.writeAt(0, header.bytes().data(), header.size(), error);
    }

private:
    void note(double v, int axis) {
        if (!std::isfinite(v)) nonFinite_[axis] = true;
        low_[axis] = std::min(low_[axis], v);
        high_[axis] = std::max(high_[axis], v);
    }

    // The final record without X, Y, Z, at `record` + 12.
    void storeTail(std::uint8_t* record, const WorldPoint& p) const {
        std::memset(record + kCoordinateBytes, 0, layout_.recordLength - kCoordinateBytes);
        le::store16(record + 12, wideIntensity(p.intensity));
        record[layout_.returns] = layout_.singleReturn;
        // Adding a zero offset would turn a time of -0 into +0.
        storeDouble(record + layout_.time,
                    options_.lasTimeOffset == 0.0 ? p.time : p.time + options_.lasTimeOffset);
        const std::uint8_t rgb[3] = {p.r, p.g, p.b};
        for (int i = 0; i < 3; ++i) le::store16(record + layout_.rgb + 2 * i, wideColour(rgb[i]));
    }

    // Offset in whole metres at or below the smallest value, so that every
    // stored integer times 0.001 plus the offset is the value to the
    // millimetre; the axes are checked in order, as their errors are named.
    bool frame(const StagedFile& file, std::uint64_t count, AxisFrame (&axes)[3],
               std::string& error) const {
        for (int i = 0; i < 3; ++i) {
            if (nonFinite_[i]) {
                error = file.target() + ": point with a non-finite " + kAxisNames[i] +
                        " cannot be stored in LAS";
                return false;
            }
            if (count == 0) continue;
            axes[i].offset = std::floor(low_[i]);
            const double span = std::round((high_[i] - axes[i].offset) / kScale);
            if (span > std::numeric_limits<std::int32_t>::max()) {
                error = file.target() + ": extent in " + kAxisNames[i] + " of " +
                        std::to_string(high_[i] - low_[i]) + " m exceeds what LAS holds at 0.001 m";
                return false;
            }
        }
        return true;
    }

    // Rewrites every provisional record as the final one, each block at its
    // final place (never past what is still to be read), then cuts the
    // file's tail. The header's bounds are those of the stored integers, so
    // a reader that checks every point against them finds them all inside.
    bool finalise(StagedFile& file, std::uint64_t count, AxisFrame (&axes)[3],
                  std::string& error) const {
        for (AxisFrame& a : axes) {
            a.min = std::numeric_limits<std::int32_t>::max();
            a.max = std::numeric_limits<std::int32_t>::min();
        }
        const std::size_t finalSize = layout_.recordLength;
        std::vector<std::uint8_t> block(std::min<std::uint64_t>(count, perBlock_) * provisional_);
        for (std::uint64_t done = 0; done < count;) {
            const std::size_t run =
                static_cast<std::size_t>(std::min<std::uint64_t>(count - done, perBlock_));
            if (!file.readAt(dataOffset_ + done * provisional_, block.data(), run * provisional_,
                             error))
                return false;
            for (std::size_t r = 0; r < run; ++r)
                finaliseRecord(block.data() + r * provisional_, block.data() + r * finalSize, axes);
            if (!file.writeAt(dataOffset_ + done * finalSize, block.data(), run * finalSize, error))
                return false;
            done += run;
        }
        return count == 0 ||
               file.cut(dataOffset_ + count * finalSize, count * kProvisionalExtra, error);
    }

    // `to` is at or before `from` in the same block.
    void finaliseRecord(const std::uint8_t* from, std::uint8_t* to, AxisFrame (&axes)[3]) const {
        std::int32_t q[3];
        for (int i = 0; i < 3; ++i) {
            q[i] = quantise(le::loadF64(from + 8 * i), axes[i]);
            axes[i].min = std::min(axes[i].min, q[i]);
            axes[i].max = std::max(axes[i].max, q[i]);
        }
        std::memmove(to + kCoordinateBytes, from + kProvisionalExtra + kCoordinateBytes,
                     layout_.recordLength - kCoordinateBytes);
        for (int i = 0; i < 3; ++i) le::store32(to + 4 * i, static_cast<std::uint32_t>(q[i]));
    }

    const CloudOptions options_;
    const Layout layout_;
    const std::size_t provisional_;
    const std::size_t perBlock_;
    LasCrsRecords crsRecords_;
    std::size_t dataOffset_ = 0;
    BlockOutput output_;
    bool nonFinite_[3] = {false, false, false};
    double low_[3] = {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity()};
    double high_[3] = {-std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};
};

}  // namespace

std::unique_ptr<CloudEncoder> makeLasEncoder(const CloudOptions& options) {
    return std::make_unique<LasEncoder>(options);
}

}  // namespace qnworld::app
