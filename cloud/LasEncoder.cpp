#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "cloud/BlockOutput.h"
#include "cloud/CloudEncoder.h"
#include "cloud/LasCrsRecords.h"
#include "cloud/LasExactPoints.h"
#include "cloud/LasLayout.h"
#include "cloud/LasRunRecords.h"
#include "common/LittleEndian.h"
#include "common/Rounding.h"

namespace qnworld::cloud {

namespace {

constexpr double kScale = 0.001;
constexpr std::uint16_t kWktBit = 1u << 4;  // required for formats 6 to 10
constexpr const char* kAxisNames[3] = {"x", "y", "z"};
// The stored X, Y, Z integers, at the start of each record.
constexpr std::size_t kCoordinateBytes = 12;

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
    // Offset of the extra bytes (scan line, point index), 0 for none.
    std::size_t extra;
};

constexpr Layout kLas14{4, 7, kLasHeaderSize14, 36 + kLasExtraFieldBytes, 14, 22, 30, 0x11, 36};
constexpr Layout kLas12{2, 3, kLasHeaderSize12, 34, 14, 20, 28, 0x09, 0};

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

std::uint16_t wideColour(std::uint8_t channel) { return static_cast<std::uint16_t>(channel * 257); }

// 0..1 to the full 16 bits; outside values are clamped, NaN is 0.
std::uint16_t wideIntensity(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 65535;
    return static_cast<std::uint16_t>(roundHalfAway(static_cast<double>(value) * 65535.0));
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
// only when every point is in. Each point is therefore stored at once in its
// final form, X, Y, Z quantised against a guess of the offsets: the floor of
// the smallest value so far. On a survey the smallest value comes early, so
// the guess is soon the final offset and nothing written after it is touched
// again. end() patches the records of older guesses in place: against an
// offset lower by D metres the stored integer is larger by exactly 1000 * D
// (see kTieMargin), except near a rounding tie, where the exact coordinates
// kept aside give the value anew.
class LasEncoder : public CloudEncoder {
public:
    explicit LasEncoder(CloudOptions options)
        : options_(std::move(options)),
          layout_(options_.lasVersion == CloudOptions::LasVersion::eV12 ? kLas12 : kLas14),
          perBlock_(BlockOutput::kBlockBytes / layout_.recordLength) {}

    bool begin(StagedFile& file, std::uint64_t maxPoints, std::string& error) override {
        if (layout_.minor < 4 && maxPoints > std::numeric_limits<std::uint32_t>::max()) {
            error = file.target() + ": LAS 1.2 holds at most " +
                    std::to_string(std::numeric_limits<std::uint32_t>::max()) + " points";
            return false;
        }
        if (options_.crs && !makeLasCrsRecords(*options_.crs, layout_.minor, crsRecords_, error)) {
            error.insert(0, file.target() + ": ");
            return false;
        }
        std::vector<std::uint8_t> room(layout_.headerSize, 0);
        room.insert(room.end(), crsRecords_.bytes.begin(), crsRecords_.bytes.end());
        records_ = crsRecords_.count;
        if (layout_.extra != 0) {
            const std::vector<std::uint8_t> run = makeLasRunRecords(options_);
            room.insert(room.end(), run.begin(), run.end());
            records_ += 2;
        }
        dataOffset_ = room.size();
        return file.write(room.data(), room.size(), error);
    }

    bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
             std::string& error) override {
        for (std::size_t i = 0; i < count;) {
            const std::size_t run = std::min(count - i, perBlock_);
            const WorldPoint* first = points + i;
            for (const WorldPoint* p = first; p != first + run; ++p) {
                note(p->x, 0);
                note(p->y, 1);
                note(p->z, 2);
            }
            settleGuess();
            char* out = output_.reserve(run * layout_.recordLength, file, error);
            if (out == nullptr) return false;
            auto* record = reinterpret_cast<std::uint8_t*>(out);
            for (const WorldPoint* p = first; p != first + run; ++p) {
                storeTail(record, *p);
                if (!storeCoordinates(record, *p, file, error)) return false;
                record += layout_.recordLength;
                ++added_;
            }
            output_.commit(reinterpret_cast<char*>(record));
            i += run;
        }
        return true;
    }

    bool end(StagedFile& file, std::uint64_t count, std::string& error) override {
        if (!output_.flush(file, error)) return false;
        AxisFrame axes[3];
        if (!frame(file, count, axes, error) || !finalise(file, axes, error)) return false;
        le::Buffer header;
        writeHeader(header, layout_, count, axes, static_cast<std::uint32_t>(dataOffset_),
                    records_);
        return file.writeAt(0, header.bytes().data(), header.size(), error);
    }

private:
    // Records from `first` up to the next run's first, stored against
    // `guess`; `low` and `high` are the stored integers' extremes per axis.
    struct Run {
        std::uint64_t first;
        double guess[3];
        std::int32_t low[3];
        std::int32_t high[3];
        bool exact;  // a point's integer did not fit 32 bits against the guess
    };
    // At most this many runs: a later guess then stays as it is, which
    // costs patching but is as exact.
    static constexpr std::size_t kMaxRuns = 1 << 16;
    // With P the guess and O the final offset, the computed quotients
    // (v - P) / 0.001 and (v - O) / 0.001 are 1000 * (P - O) apart to within
    // 2^-19 while both stay below 2^31 in size (a few roundings of 2^-53
    // relative each, and 0.001 inexact as a double). Unless the first lies
    // nearer than this to a half, both round to integers exactly
    // 1000 * (P - O) apart.
    static constexpr double kTieMargin = 1.0 / (1 << 14);
    // Records patched per read and write.
    static constexpr std::size_t kPatchBytes = std::size_t{8} << 20;

    void note(double v, int axis) {
        if (!std::isfinite(v)) nonFinite_[axis] = true;
        low_[axis] = std::min(low_[axis], v);
        high_[axis] = std::max(high_[axis], v);
    }

    bool anyNonFinite() const { return nonFinite_[0] || nonFinite_[1] || nonFinite_[2]; }

    // A new run when the floor of the smallest values moved.
    void settleGuess() {
        if (anyNonFinite()) return;  // the file will be refused
        double guess[3];
        for (int a = 0; a < 3; ++a) guess[a] = std::floor(low_[a]);
        if (!runs_.empty() && (runs_.size() == kMaxRuns || (guess[0] == runs_.back().guess[0] &&
                                                            guess[1] == runs_.back().guess[1] &&
                                                            guess[2] == runs_.back().guess[2]))) {
            return;
        }
        Run run{added_, {guess[0], guess[1], guess[2]}, {}, {}, false};
        for (int a = 0; a < 3; ++a) {
            run.low[a] = std::numeric_limits<std::int32_t>::max();
            run.high[a] = std::numeric_limits<std::int32_t>::min();
        }
        runs_.push_back(run);
    }

    // X, Y, Z against the current run's guess; the exact coordinates go
    // aside when one of them is near a tie or beyond 32 bits.
    bool storeCoordinates(std::uint8_t* record, const WorldPoint& p, const StagedFile& file,
                          std::string& error) {
        if (anyNonFinite()) return true;
        Run& run = runs_.back();
        const double v[3] = {p.x, p.y, p.z};
        bool aside = false;
        for (std::size_t a = 0; a < 3; ++a) {
            const double quotient = (v[a] - run.guess[a]) / kScale;
            std::int32_t stored = 0;
            if (std::fabs(quotient) < 2147483647.0) {
                const std::int64_t q = roundHalfAway(quotient);
                stored = static_cast<std::int32_t>(q);
                aside = aside || std::fabs(quotient - static_cast<double>(q)) > 0.5 - kTieMargin;
                run.low[a] = std::min(run.low[a], stored);
                run.high[a] = std::max(run.high[a], stored);
            } else {
                aside = true;
                run.exact = true;
            }
            le::store32(record + 4 * a, static_cast<std::uint32_t>(stored));
        }
        if (aside && !exact_.add({added_, {v[0], v[1], v[2]}}, file.target(), error)) {
            error.insert(0, file.target() + ": ");
            return false;
        }
        return true;
    }

    // The final record without X, Y, Z.
    void storeTail(std::uint8_t* record, const WorldPoint& p) const {
        std::memset(record + kCoordinateBytes, 0, layout_.recordLength - kCoordinateBytes);
        le::store16(record + 12, wideIntensity(p.intensity));
        record[layout_.returns] = layout_.singleReturn;
        // Adding a zero offset would turn a time of -0 into +0.
        le::storeF64(record + layout_.time,
                     options_.lasTimeOffset == 0.0 ? p.time : p.time + options_.lasTimeOffset);
        const std::uint8_t rgb[3] = {p.r, p.g, p.b};
        for (std::size_t i = 0; i < 3; ++i)
            le::store16(record + layout_.rgb + 2 * i, wideColour(rgb[i]));
        if (layout_.extra != 0) {
            le::store32(record + layout_.extra, static_cast<std::uint32_t>(p.line));
            le::store32(record + layout_.extra + 4, static_cast<std::uint32_t>(p.pixel));
        }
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

    // Brings the runs stored against an older guess to the final offsets.
    // The header's bounds are those of the stored integers, so a reader
    // that checks every point against them finds them all inside.
    bool finalise(StagedFile& file, AxisFrame (&axes)[3], std::string& error) {
        for (AxisFrame& a : axes) {
            a.min = std::numeric_limits<std::int32_t>::max();
            a.max = std::numeric_limits<std::int32_t>::min();
        }
        if (!exact_.rewind(error)) {
            error.insert(0, file.target() + ": ");
            return false;
        }
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const Run& run = runs_[r];
            const std::uint64_t last = r + 1 < runs_.size() ? runs_[r + 1].first : added_;
            std::int64_t shift[3];
            for (int a = 0; a < 3; ++a)
                shift[a] = static_cast<std::int64_t>(run.guess[a] - axes[a].offset) * 1000;
            if (run.exact || shift[0] != 0 || shift[1] != 0 || shift[2] != 0) {
                if (!patch(file, run.first, last, shift, axes, error)) return false;
                continue;
            }
            // Stored against the final offsets: near ties included.
            for (int a = 0; a < 3; ++a) {
                axes[a].min = std::min(axes[a].min, run.low[a]);
                axes[a].max = std::max(axes[a].max, run.high[a]);
            }
            if (!skipExact(last, file, error)) return false;
        }
        return true;
    }

    // Records [first, last) shifted; those kept aside quantised anew.
    bool patch(StagedFile& file, std::uint64_t first, std::uint64_t last,
               const std::int64_t (&shift)[3], AxisFrame (&axes)[3], std::string& error) {
        const std::size_t length = layout_.recordLength;
        const std::size_t perPatch = kPatchBytes / length;
        patchBlock_.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(last - first, perPatch)) * length);
        for (std::uint64_t done = first; done < last;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(last - done, perPatch));
            const std::uint64_t at = dataOffset_ + done * length;
            if (!file.readAt(at, patchBlock_.data(), n * length, error)) return false;
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t* record = patchBlock_.data() + i * length;
                const LasExactPoints::Entry* exact = exact_.current();
                const bool anew = exact != nullptr && exact->index == done + i;
                for (std::size_t a = 0; a < 3; ++a) {
                    const std::int32_t q =
                        anew
                            ? quantise(exact->xyz[a], axes[a])
                            : static_cast<std::int32_t>(
                                  static_cast<std::int32_t>(le::load32(record + 4 * a)) + shift[a]);
                    le::store32(record + 4 * a, static_cast<std::uint32_t>(q));
                    axes[a].min = std::min(axes[a].min, q);
                    axes[a].max = std::max(axes[a].max, q);
                }
                if (anew && !exact_.next(error)) {
                    error.insert(0, file.target() + ": ");
                    return false;
                }
            }
            if (!file.writeAt(at, patchBlock_.data(), n * length, error)) return false;
            done += n;
        }
        return true;
    }

    // Passes the entries kept aside for records before `last`.
    bool skipExact(std::uint64_t last, const StagedFile& file, std::string& error) {
        while (exact_.current() != nullptr && exact_.current()->index < last) {
            if (!exact_.next(error)) {
                error.insert(0, file.target() + ": ");
                return false;
            }
        }
        return true;
    }

    const CloudOptions options_;
    const Layout layout_;
    const std::size_t perBlock_;
    LasCrsRecords crsRecords_;
    std::uint32_t records_ = 0;  // variable-length records before the points
    std::size_t dataOffset_ = 0;
    BlockOutput output_;
    std::uint64_t added_ = 0;
    std::vector<Run> runs_;
    LasExactPoints exact_;
    std::vector<std::uint8_t> patchBlock_;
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

}  // namespace qnworld::cloud
