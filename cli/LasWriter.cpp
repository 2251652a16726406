#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "cli/BlockOutput.h"
#include "cli/CloudEncoder.h"
#include "common/LittleEndian.h"

namespace qnworld::app {

namespace {

constexpr double kScale = 0.001;
constexpr std::uint16_t kHeaderSize = 375;
constexpr std::uint16_t kRecordLength = 36;  // point data record format 7
constexpr std::uint16_t kWktBit = 1u << 4;   // required for formats 6 to 10
constexpr std::size_t kRecordsPerBlock = BlockOutput::kBlockBytes / kRecordLength;
constexpr const char* kAxisNames[3] = {"x", "y", "z"};

struct AxisFrame {
    double offset = 0.0;
    std::int32_t min = 0;
    std::int32_t max = 0;
};

// What a point's LAS record needs before the offsets are known: its exact
// coordinates and time, and its colour, in the record's own 36 bytes.
struct Provisional {
    static void store(std::uint8_t* at, const WorldPoint& p) {
        storeDouble(at, p.x);
        storeDouble(at + 8, p.y);
        storeDouble(at + 16, p.z);
        storeDouble(at + 24, p.time);
        at[32] = p.r;
        at[33] = p.g;
        at[34] = p.b;
        at[35] = 0;
    }
    static void storeDouble(std::uint8_t* at, double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        le::store64(at, bits);
    }
};

std::int32_t quantise(double value, const AxisFrame& frame) {
    return static_cast<std::int32_t>(std::llround((value - frame.offset) / kScale));
}

double dequantise(std::int32_t stored, const AxisFrame& frame) {
    return stored * kScale + frame.offset;
}

void writeHeader(le::Buffer& h, std::uint64_t count, const AxisFrame (&axes)[3]) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);

    h.fixedText("LASF", 4);
    h.u16(0);             // file source id
    h.u16(kWktBit);       // global encoding; GPS week time
    h.fixedText("", 16);  // project GUID
    h.u8(1);
    h.u8(4);
    h.fixedText("qnworld", 32);
    h.fixedText("qnworld " QNWORLD_VERSION, 32);
    h.u16(static_cast<std::uint16_t>(utc.tm_yday + 1));
    h.u16(static_cast<std::uint16_t>(utc.tm_year + 1900));
    h.u16(kHeaderSize);
    h.u32(kHeaderSize);  // offset to point data: no VLRs
    h.u32(0);            // number of VLRs
    h.u8(7);             // point data record format
    h.u16(kRecordLength);
    h.u32(0);  // legacy point count: 0 for formats above 5
    for (int i = 0; i < 5; ++i) h.u32(0);
    for (int i = 0; i < 3; ++i) h.f64(kScale);
    for (const AxisFrame& a : axes) h.f64(a.offset);
    for (const AxisFrame& a : axes) {
        h.f64(count ? dequantise(a.max, a) : 0.0);
        h.f64(count ? dequantise(a.min, a) : 0.0);
    }
    h.u64(0);  // start of waveform data
    h.u64(0);  // start of first EVLR
    h.u32(0);  // number of EVLRs
    h.u64(count);
    h.u64(count);  // every point is return 1 of 1
    for (int i = 1; i < 15; ++i) h.u64(0);
}

std::uint16_t wideColour(std::uint8_t channel) { return static_cast<std::uint16_t>(channel * 257); }

// The offsets (the smallest value of each axis, in whole metres) are known
// only when every point is in, so the points first go out provisionally
// with their exact values, and end() turns each record into its final form
// in place and writes the header.
class LasEncoder : public CloudEncoder {
public:
    bool begin(StagedFile& file, std::uint64_t, std::string& error) override {
        const std::vector<char> room(kHeaderSize, 0);
        return file.write(room.data(), room.size(), error);
    }

    bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
             std::string& error) override {
        for (std::size_t i = 0; i < count;) {
            const std::size_t run = std::min(count - i, kRecordsPerBlock);
            char* out = output_.reserve(run * kRecordLength, file, error);
            if (out == nullptr) return false;
            auto* record = reinterpret_cast<std::uint8_t*>(out);
            for (const WorldPoint* p = points + i; p != points + i + run; ++p) {
                note(p->x, 0);
                note(p->y, 1);
                note(p->z, 2);
                Provisional::store(record, *p);
                record += kRecordLength;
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
        writeHeader(header, count, axes);
        return file.writeAt(0, header.bytes().data(), header.size(), error);
    }

private:
    void note(double v, int axis) {
        if (!std::isfinite(v)) nonFinite_[axis] = true;
        low_[axis] = std::min(low_[axis], v);
        high_[axis] = std::max(high_[axis], v);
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

    // Rewrites every provisional record as the final one. The header's
    // bounds are those of the stored integers, so a reader that checks every
    // point against them finds them all inside.
    bool finalise(StagedFile& file, std::uint64_t count, AxisFrame (&axes)[3],
                  std::string& error) const {
        for (AxisFrame& a : axes) {
            a.min = std::numeric_limits<std::int32_t>::max();
            a.max = std::numeric_limits<std::int32_t>::min();
        }
        std::vector<std::uint8_t> block(std::min<std::uint64_t>(count, kRecordsPerBlock) *
                                        kRecordLength);
        for (std::uint64_t done = 0; done < count;) {
            const std::size_t run =
                static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kRecordsPerBlock));
            const std::uint64_t at = kHeaderSize + done * kRecordLength;
            const std::size_t bytes = run * kRecordLength;
            if (!file.readAt(at, block.data(), bytes, error)) return false;
            for (std::uint8_t* record = block.data(); record != block.data() + bytes;
                 record += kRecordLength) {
                finaliseRecord(record, axes);
            }
            if (!file.writeAt(at, block.data(), bytes, error)) return false;
            done += run;
        }
        return true;
    }

    static void finaliseRecord(std::uint8_t* record, AxisFrame (&axes)[3]) {
        std::int32_t q[3];
        for (int i = 0; i < 3; ++i) {
            q[i] = quantise(le::loadF64(record + 8 * i), axes[i]);
            axes[i].min = std::min(axes[i].min, q[i]);
            axes[i].max = std::max(axes[i].max, q[i]);
        }
        std::uint8_t time[8];
        std::memcpy(time, record + 24, sizeof time);
        const std::uint8_t rgb[3] = {record[32], record[33], record[34]};
        for (int i = 0; i < 3; ++i) le::store32(record + 4 * i, static_cast<std::uint32_t>(q[i]));
        le::store16(record + 12, 0);  // intensity
        record[14] = 0x11;            // return 1 of 1
        record[15] = 0;               // classification flags, channel, direction, edge
        record[16] = 0;               // classification: never classified
        record[17] = 0;               // user data
        le::store16(record + 18, 0);  // scan angle
        le::store16(record + 20, 0);  // point source id
        std::memcpy(record + 22, time, sizeof time);
        for (int i = 0; i < 3; ++i) le::store16(record + 30 + 2 * i, wideColour(rgb[i]));
    }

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

std::unique_ptr<CloudEncoder> makeLasEncoder() { return std::make_unique<LasEncoder>(); }

}  // namespace qnworld::app
