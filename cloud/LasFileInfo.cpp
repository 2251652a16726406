// The LAS public header block, its variable-length records and, in 1.4, its
// extended ones, read only as far as the file's bytes go.
#include <cstring>

#include "cloud/CloudFileInfo.h"
#include "cloud/LasCrsRecords.h"
#include "cloud/LasLayout.h"
#include "cloud/LasRunRecords.h"
#include "common/InputFile.h"
#include "common/LittleEndian.h"

namespace qnworld::cloud {

namespace {

// A CRS record is text or a short table; anything longer is not read.
constexpr std::uint64_t kLongestCrsRecord = 1 << 20;

// The shortest record a format allows and its fields in record order, X, Y and Z included.
// pointFormat() fills it only for a known format and leaves it as it was otherwise.
struct PointFormat {
    std::size_t size;
    std::vector<CloudFileInfo::Field> fields;
};

// Formats 0 to 10: the record's fields after X, Y, Z.
bool pointFormat(int format, PointFormat& out) {
    using F = CloudFileInfo::Field;
    const std::vector<F> legacy = {
        {"intensity", "uint16"},     {"return, returns, direction, edge", "uint8 bits"},
        {"classification", "uint8"}, {"scan angle rank", "int8"},
        {"user data", "uint8"},      {"point source id", "uint16"}};
    const std::vector<F> extended = {{"intensity", "uint16"},
                                     {"return, returns", "uint8 bits"},
                                     {"flags, channel, direction, edge", "uint8 bits"},
                                     {"classification", "uint8"},
                                     {"user data", "uint8"},
                                     {"scan angle", "int16"},
                                     {"point source id", "uint16"},
                                     {"gps time", "float64"}};
    const F time{"gps time", "float64"};
    const std::vector<F> rgb = {{"red", "uint16"}, {"green", "uint16"}, {"blue", "uint16"}};
    const F nir{"nir", "uint16"};
    const std::vector<F> wave = {{"wave packet index", "uint8"},
                                 {"waveform offset", "uint64"},
                                 {"waveform size", "uint32"},
                                 {"return point location", "float32"},
                                 {"dx", "float32"},
                                 {"dy", "float32"},
                                 {"dz", "float32"}};
    std::vector<F> fields = {{"x", "int32 scaled"}, {"y", "int32 scaled"}, {"z", "int32 scaled"}};
    const auto add = [&](const std::vector<F>& more) {
        fields.insert(fields.end(), more.begin(), more.end());
    };
    // Indexed by format; each size is the sum of the fields listed for it. Format 3 takes 12 bytes
    // of coordinates, 8 of the other legacy fields, 8 of time and 6 of colour, 34 in all. A change
    // to a field list has to keep this sum.
    static const std::size_t kSizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
    if (format < 0 || format > 10) return false;
    if (format <= 5) {
        add(legacy);
        if (format == 1 || format >= 3) fields.push_back(time);
        if (format == 2 || format == 3 || format == 5) add(rgb);
        if (format == 4 || format == 5) add(wave);
    } else {
        add(extended);
        // Format 9 is format 6 with wave packets: no colour.
        if (format == 7 || format == 8 || format == 10) add(rgb);
        if (format == 8 || format == 10) fields.push_back(nir);
        if (format >= 9) add(wave);
    }
    out.size = kSizes[format];
    out.fields = std::move(fields);
    return true;
}

std::string trimmedText(const std::vector<std::uint8_t>& bytes) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// The projected, geographic and vertical codes of a GeoTIFF key directory
// whose values sit in the key entries themselves.
void readGeoKeys(const std::vector<std::uint8_t>& bytes, CloudFileInfo& info) {
    if (bytes.size() < 8) return;
    const std::size_t keys = le::load16(bytes.data() + 6);
    // The announced key count is only an upper limit; an entry is read only when all 8 of its
    // bytes are in the payload. With 24 bytes and 5 announced keys, two entries are read. When a
    // key repeats, the last entry that holds its own value wins.
    for (std::size_t k = 0; k < keys && 8 + 8 * (k + 1) <= bytes.size(); ++k) {
        const std::uint8_t* entry = bytes.data() + 8 + 8 * k;
        if (le::load16(entry + 2) != 0) continue;  // value held elsewhere
        const int value = le::load16(entry + 6);
        switch (le::load16(entry)) {
            case kGeoProjectedCsKey:
                info.crsProjectedEpsg = value;
                break;
            case kGeoGeographicCsKey:
                info.crsGeographicEpsg = value;
                break;
            case kGeoVerticalCsKey:
                info.crsVerticalEpsg = value;
                break;
            default:
                break;
        }
    }
}

// The open input together with the caller's path and error strings, which have to outlive it.
// Failing calls set the error and return false, so callers can pass the result straight up. open()
// has to succeed before read() is used.
class LasFile {
public:
    LasFile(const std::string& path, std::string& error) : path_(path), error_(error) {}

    bool open() {
        std::string reason;
        if (!file_.open(path_, reason)) return fail("cannot open: " + reason);
        return true;
    }
    std::uint64_t size() const { return file_.size(); }

    bool read(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& to,
              const std::string& what) {
        // The offset is tested first so that the subtraction cannot wrap, and nothing is allocated
        // for a range outside the file. In a file of 300 bytes, 54 bytes at offset 250 are refused
        // because only 50 are left.
        if (offset > size() || n > size() - offset)
            return fail("cut short: " + what + " needs bytes " + std::to_string(offset) + " to " +
                        std::to_string(offset + n) + ", the file has " + std::to_string(size()));
        to.resize(n);
        std::string reason;
        if (!file_.readAt(offset, to.data(), n, reason)) return fail("cannot read: " + reason);
        return true;
    }

    bool fail(const std::string& what) {
        error_ = path_ + ": " + what;
        return false;
    }

    // One CRS record (WKT or GeoTIFF keys), extra bytes record or time base
    // record into `info`; others are skipped.
    bool record(const char* userId, std::uint16_t recordId, std::uint64_t at, std::uint64_t length,
                CloudFileInfo& info) {
        // The 16-byte field holds the name and NULs after it.
        const auto user = [&](const char* name, std::size_t size) {
            // For "LASF_Spec" the size is 10, its terminating NUL included, so a longer user id
            // that merely begins with that name does not match.
            return std::memcmp(userId, name, size) == 0;
        };
        if (user(kLasSpecUser, sizeof kLasSpecUser) && recordId == kLasExtraBytesRecord)
            return extraBytes(at, length, info);
        if (user(kLasQnworldUser, sizeof kLasQnworldUser) && recordId == kLasTimeBaseRecord)
            return timeBaseRecord(at, length, info);
        if (!user(kLasProjectionUser, sizeof kLasProjectionUser)) return true;
        if (recordId != kLasWktRecord && recordId != kLasGeoKeyRecord) return true;
        // Checked before the bytes are allocated. An ordinary record's 16-bit length cannot exceed
        // 65535, so this limit of 1048576 bytes matters only for extended records, whose 64-bit
        // length comes from the file.
        if (length > kLongestCrsRecord)
            return fail("CRS record " + std::to_string(recordId) + " of " + std::to_string(length) +
                        " bytes is too long to be one");
        std::vector<std::uint8_t> bytes;
        if (!read(at, static_cast<std::size_t>(length), bytes,
                  "CRS record " + std::to_string(recordId)))
            return false;
        if (recordId == kLasWktRecord) {
            info.crsWkt = trimmedText(bytes);
        } else {
            readGeoKeys(bytes, info);
        }
        return true;
    }

private:
    // The described extra fields in place of the schema's "extra bytes",
    // when they take exactly those bytes; otherwise the schema stays.
    bool extraBytes(std::uint64_t at, std::uint64_t length, CloudFileInfo& info) {
        if (length > kLongestCrsRecord)
            return fail("extra bytes record of " + std::to_string(length) + " bytes is too long");
        std::vector<std::uint8_t> bytes;
        if (!read(at, static_cast<std::size_t>(length), bytes, "the extra bytes record"))
            return false;
        const LasExtraFields extra = readLasExtraBytes(bytes);
        // The placeholder was appended by readPublicHeader(), so that has to run before any record
        // is read. A format 7 record of 44 bytes leaves a placeholder of "8 bytes"; two int32
        // descriptors also add up to 8 and take its place, while descriptors adding up to 12 would
        // leave the schema as it is and still count as success.
        if (info.schema.empty() || info.schema.back().name != "extra bytes" ||
            info.schema.back().type != std::to_string(extra.bytes) + " bytes")
            return true;
        info.schema.pop_back();
        info.schema.insert(info.schema.end(), extra.fields.begin(), extra.fields.end());
        return true;
    }

    bool timeBaseRecord(std::uint64_t at, std::uint64_t length, CloudFileInfo& info) {
        if (length > kLongestCrsRecord)
            return fail("time base record of " + std::to_string(length) + " bytes is too long");
        std::vector<std::uint8_t> bytes;
        if (!read(at, static_cast<std::size_t>(length), bytes, "the time base record"))
            return false;
        // A payload without a base line is not an error here, so the result is not used.
        readLasTimeBase(bytes, info);
        return true;
    }

    const std::string& path_;
    std::string& error_;
    InputFile file_;
};

// Where the parts of the file lie, as its header gives them.
struct LasExtent {
    std::uint16_t headerSize = 0;
    std::uint32_t pointOffset = 0;
    std::uint32_t recordCount = 0;
    // This and the count below stay zero before LAS 1.4, where readHeaderExtension() is not
    // called, and the loop over extended records then does nothing.
    std::uint64_t extendedStart = 0;
    std::uint32_t extendedCount = 0;
};

// The public header's fields into `info`, up to the point format's schema
// and the bounds; `minor` is the version's minor number.
bool readPublicHeader(LasFile& las, CloudFileInfo& info, LasExtent& extent, int& minor) {
    std::vector<std::uint8_t> h;
    // These 227 bytes cover every fixed offset used below; the last one, the minimum of z, starts
    // at 187 + 32 = 219 and ends at 227. A shorter file is reported as cut short before its
    // signature is looked at.
    if (!las.open() || !las.read(0, kLasHeaderSize12, h, "the LAS 1.2 header")) return false;
    if (std::memcmp(h.data(), "LASF", 4) != 0) return las.fail("not a LAS file (no \"LASF\")");
    const int major = h[24];
    minor = h[25];
    info.version = std::to_string(major) + "." + std::to_string(minor);
    if (major != 1 || minor > 4) return las.fail("LAS version " + info.version + " is unknown");
    const std::uint16_t globalEncoding = le::load16(h.data() + 6);
    info.timeBase = globalEncoding & 1 ? "adjusted standard GPS time" : "GPS week time";
    extent.headerSize = le::load16(h.data() + 94);
    extent.pointOffset = le::load32(h.data() + 96);
    extent.recordCount = le::load32(h.data() + 100);
    // The low six bits are the format and bit 7 marks compression, so 0x83 means compressed format
    // 3. checkPointData() relies on the encoding staying empty for uncompressed files.
    info.pointFormat = h[104] & 0x3F;
    if (h[104] & 0x80) info.encoding = "compressed";
    info.recordLength = le::load16(h.data() + 105);
    info.points = le::load32(h.data() + 107);
    const std::size_t minimumHeader = minor >= 4 ? kLasHeaderSize14 : kLasHeaderSize12;
    // Keeps the first variable-length record from starting inside the header's fixed part, and the
    // point data from starting before the header ends. A LAS 1.4 file with a header size of 227
    // fails here, since 375 is needed.
    if (extent.headerSize < minimumHeader || extent.pointOffset < extent.headerSize)
        return las.fail("header size " + std::to_string(extent.headerSize) +
                        " and point data offset " + std::to_string(extent.pointOffset) +
                        " do not fit LAS " + info.version + " (at least " +
                        std::to_string(minimumHeader) + ")");
    PointFormat format;
    if (!pointFormat(info.pointFormat, format))
        return las.fail("point data record format " + std::to_string(info.pointFormat) +
                        " is unknown (expected 0 to 10)");
    // This also guarantees a record length of at least 20, so checkPointData() can divide by it.
    if (info.recordLength < format.size)
        return las.fail("point record of " + std::to_string(info.recordLength) +
                        " bytes is shorter than format " + std::to_string(info.pointFormat) +
                        " needs (" + std::to_string(format.size) + ")");
    info.schema = std::move(format.fields);
    // Bytes the format does not account for become one last placeholder field: 44 bytes in format
    // 7 leave 44 - 36 = 8. extraBytes() finds it by this exact name and size text, so both places
    // have to change together.
    if (info.recordLength > format.size)
        info.schema.push_back(
            {"extra bytes", std::to_string(info.recordLength - format.size) + " bytes"});
    // Each axis holds its maximum before its minimum, 16 bytes for the pair: x at 179 and 187, y
    // at 195 and 203, z at 211 and 219.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        info.max[axis] = le::loadF64(h.data() + 179 + 16 * axis);
        info.min[axis] = le::loadF64(h.data() + 187 + 16 * axis);
    }
    return true;
}

// LAS 1.4: the extended records' place and the 64-bit point count.
bool readHeaderExtension(LasFile& las, CloudFileInfo& info, LasExtent& extent) {
    std::vector<std::uint8_t> extension;
    if (!las.read(kLasHeaderSize12, kLasHeaderSize14 - kLasHeaderSize12, extension,
                  "the LAS 1.4 header"))
        return false;
    // Offsets here count from byte 227, where the extension begins, so 8, 16 and 20 are bytes 235,
    // 243 and 247 of the file.
    extent.extendedStart = le::load64(extension.data() + 8);
    extent.extendedCount = le::load32(extension.data() + 16);
    const std::uint64_t count = le::load64(extension.data() + 20);
    // A zero legacy count is accepted with any 64-bit count; a nonzero one has to agree. 0 and
    // 5000000000 pass, 10 and 12 do not.
    if (info.points != 0 && info.points != count)
        return las.fail("the legacy point count " + std::to_string(info.points) +
                        " differs from the point count " + std::to_string(count));
    info.points = count;
    return true;
}

// The variable-length records between the header and the point data.
bool readRecords(LasFile& las, CloudFileInfo& info, const LasExtent& extent) {
    // Starts at the header size the file states rather than at a fixed one, so a longer header is
    // stepped over.
    std::uint64_t at = extent.headerSize;
    for (std::uint32_t i = 0; i < extent.recordCount; ++i) {
        std::vector<std::uint8_t> v;
        if (!las.read(at, kLasRecordHeaderSize, v, "variable-length record " + std::to_string(i)))
            return false;
        const std::uint64_t length = le::load16(v.data() + 20);
        // Ending exactly at the point data offset is allowed. The sum cannot overflow, as the
        // position never passes the 32-bit offset and the length has 16 bits. From 375, a payload
        // of 384 bytes ends at 375 + 54 + 384 = 813, where the next record begins.
        if (at + kLasRecordHeaderSize + length > extent.pointOffset)
            return las.fail("variable-length record " + std::to_string(i) +
                            " runs past the point data offset " +
                            std::to_string(extent.pointOffset));
        if (!las.record(reinterpret_cast<const char*>(v.data() + 2), le::load16(v.data() + 18),
                        at + kLasRecordHeaderSize, length, info))
            return false;
        at += kLasRecordHeaderSize + length;
    }
    return true;
}

// The point records the header announces fit in the file.
bool checkPointData(LasFile& las, const CloudFileInfo& info, const LasExtent& extent) {
    // Compressed point data (format bit 7) has no fixed length to check.
    const std::uint64_t records = info.encoding.empty() ? info.points : 0;
    const std::uint64_t pointOffset = extent.pointOffset;
    const std::uint64_t room = las.size() > pointOffset ? las.size() - pointOffset : 0;
    // Divides instead of multiplying, because a count from the header could overflow the product.
    // With room for 1000 bytes and records of 36, 27 fit and 28 fail; bytes left after the last
    // record are allowed.
    if (records <= room / info.recordLength) return true;
    // Only for the message: when offset plus data would pass 64 bits, the exact figure cannot be
    // computed and the text says so instead.
    const bool huge = records > (UINT64_MAX - pointOffset) / info.recordLength;
    return las.fail("cut short: " + std::to_string(info.points) + " points of " +
                    std::to_string(info.recordLength) + " bytes from offset " +
                    std::to_string(pointOffset) + " need " +
                    (huge ? std::string("more than 2^64")
                          : std::to_string(pointOffset + records * info.recordLength)) +
                    " bytes, the file has " + std::to_string(las.size()));
}

// The extended variable-length records (LAS 1.4), wherever the header puts them.
bool readExtendedRecords(LasFile& las, CloudFileInfo& info, const LasExtent& extent) {
    std::uint64_t at = extent.extendedStart;
    for (std::uint32_t i = 0; i < extent.extendedCount; ++i) {
        std::vector<std::uint8_t> v;
        if (!las.read(at, kLasExtendedRecordHeaderSize, v,
                      "extended variable-length record " + std::to_string(i)))
            return false;
        const std::uint64_t length = le::load64(v.data() + 20);
        // The read above proved that the 60-byte header lies within the file, so the subtraction
        // cannot wrap. After the check the next position is at most the file size, and a record
        // count that is too large ends in a failed read.
        if (length > las.size() - at - kLasExtendedRecordHeaderSize)
            return las.fail("cut short: extended variable-length record " + std::to_string(i) +
                            " of " + std::to_string(length) + " bytes at offset " +
                            std::to_string(at) + " runs past the end");
        if (!las.record(reinterpret_cast<const char*>(v.data() + 2), le::load16(v.data() + 18),
                        at + kLasExtendedRecordHeaderSize, length, info))
            return false;
        at += kLasExtendedRecordHeaderSize + length;
    }
    return true;
}

}  // namespace

// Resets info, then fills it stage by stage. On failure the error is set and info keeps what was
// read so far, so it is complete only after true. The path has to be a string outside info, since
// the reset would clear it.
bool readLasFileInfo(const std::string& path, CloudFileInfo& info, std::string& error) {
    info = CloudFileInfo{};
    info.path = path;
    info.kind = CloudKind::eLas;
    LasFile las(path, error);
    LasExtent extent;
    int minor = 0;
    if (!readPublicHeader(las, info, extent, minor)) return false;
    if (minor >= 4 && !readHeaderExtension(las, info, extent)) return false;
    // Taken after the header extension, because in LAS 1.4 the legacy count may be zero while the
    // real one is not. An empty cloud keeps its header's min and max but is marked as having no
    // bounds.
    info.hasBounds = info.points > 0;
    // The first failing stage stops the rest and leaves its message. Extended records come last,
    // so a WKT they hold replaces one from the ordinary records.
    return readRecords(las, info, extent) && checkPointData(las, info, extent) &&
           readExtendedRecords(las, info, extent);
}

}  // namespace qnworld::cloud
