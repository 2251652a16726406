// The .qns reader and writer. Layout and caps: docs/qns-format.md and
// ScanFileFormat.h. Every read goes through a bounded cursor, and every array
// is sized only after the bytes it will be filled from are known to exist.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "ScanFileFormat.h"
#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"

namespace fs = std::filesystem;

namespace qnstandin {
namespace qns {

// Bytes one line takes in a file: the record, 4 per range, 4 per intensity and 3 per colour. A
// 64-byte record with 100 pixels and all three measurements takes 64 + 400 + 400 + 300 = 1164.
// parseLines uses it to check a section's length before reserving memory.
std::uint64_t lineStride(std::int32_t lineRecordSize, std::int32_t pixelsPerLine,
                         std::uint32_t measurementFlags) {
    // Negative values count as 0; converted straight to unsigned they would become huge.
    const std::uint64_t pixels = pixelsPerLine > 0 ? std::uint64_t(pixelsPerLine) : 0;
    std::uint64_t stride = lineRecordSize > 0 ? std::uint64_t(lineRecordSize) : 0;
    if (measurementFlags & kFlagRange) stride += 4 * pixels;
    if (measurementFlags & kFlagIntensity) stride += 4 * pixels;
    if (measurementFlags & kFlagColour) stride += 3 * pixels;
    return stride;
}

// Says what is wrong with a part name, or returns an empty string when it is acceptable. Reader
// and writer both use it, so they agree on the names. partPath joins the name to the scan's
// folder, and the rules on separators, "." and ".." keep the result a plain entry of that folder.
std::string partNameProblem(const std::string& name) {
    if (name.empty()) return "an empty name";
    if (name.size() > kMaxPartNameBytes) return std::to_string(name.size()) + " bytes";
    if (name == "." || name == "..") return "\"" + name + "\"";
    for (char c : name) {
        if (c == '\0') return "a NUL byte";
        // The backslash is refused as well, although the platform's own separator is '/'.
        if (c == '/' || c == '\\') return "a path separator";
    }
    QNWideString wide;
    // The converted text is dropped; only whether the conversion succeeds matters.
    if (!qnsdll::QNConvert::UTF8_to_UTF16(name, wide)) return "invalid UTF-8";
    return {};
}

}  // namespace qns

namespace {

using namespace qns;

// Bytes 0x0A and 0xFF become "0A FF".
std::string hexBytes(const std::uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string tagText(const std::uint8_t* tag) {
    for (int i = 0; i < 4; ++i) {
        // A tag with a byte outside printable ASCII is shown in hex, so that damaged data does not
        // put control characters into a message.
        if (tag[i] < 0x20 || tag[i] > 0x7E) return hexBytes(tag, 4);
    }
    return "\"" + std::string(reinterpret_cast<const char*>(tag), 4) + "\"";
}

std::string hex32(std::uint32_t value) {
    // The longest text is "0x", eight digits and the terminating NUL, 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Little-endian reads over [pos, end) of one buffer. A read that would pass
// `end` fails with a message and leaves the cursor where it was.
class Cursor {
public:
    // Keeps references to `name` and `error` and a pointer to the bytes, so all three must outlive
    // the cursor.
    Cursor(const std::uint8_t* bytes, std::size_t size, const std::string& name, std::string& error)
        : bytes_(bytes), end_(size), name_(name), error_(error) {}

    std::size_t pos() const { return pos_; }
    std::size_t end() const { return end_; }
    // Cannot wrap as long as pos_ stays at or below end_, which need() ensures before each
    // advance.
    std::size_t left() const { return end_ - pos_; }
    const std::uint8_t* here() const { return bytes_ + pos_; }

    // Stores the message and returns false, so a caller can report and leave in one statement.
    // `offset` counts from the start of the file, even inside a section.
    bool fail(std::size_t offset, const std::string& what, const std::string& expected,
              const std::string& found) {
        error_ = name_ + ": offset " + std::to_string(offset) + ": " + what + ": expected " +
                 expected + ", found " + found;
        return false;
    }

    bool need(std::size_t n, const std::string& what) {
        // Compares with what is left instead of adding n to pos_, since that sum could wrap for a
        // huge n.
        if (n <= left()) return true;
        return fail(pos_, what, std::to_string(n) + " bytes",
                    std::to_string(left()) + " left in " + scope_);
    }

    // Limits reads to the next `length` bytes (a section's payload).
    void enter(std::size_t length, std::string scope) {
        // There is room for one saved end, so sections do not nest: a second enter before leave
        // would lose the file's end. The caller must have checked that `length` fits in what is
        // left.
        outerEnd_ = end_;
        end_ = pos_ + length;
        scope_ = std::move(scope);
    }
    // Restores the file's end without moving the position; leaveSection first makes sure that the
    // payload was used up.
    void leave() {
        end_ = outerEnd_;
        scope_ = "the file";
    }

    bool skip(std::size_t n, const std::string& what) {
        if (!need(n, what)) return false;
        pos_ += n;
        return true;
    }
    bool u16(std::uint16_t& v, const std::string& what) {
        if (!need(2, what)) return false;
        // Low byte first: bytes 34 12 give 0x1234.
        v = std::uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v, const std::string& what) {
        if (!need(4, what)) return false;
        v = load32(bytes_ + pos_);
        pos_ += 4;
        return true;
    }
    bool i32(std::int32_t& v, const std::string& what) {
        std::uint32_t u = 0;
        if (!u32(u, what)) return false;
        // Keeps the bit pattern, so 0xFFFFFFFF reads as -1.
        v = std::int32_t(u);
        return true;
    }
    bool u64(std::uint64_t& v, const std::string& what) {
        if (!need(8, what)) return false;
        v = load64(bytes_ + pos_);
        pos_ += 8;
        return true;
    }
    bool f64(double& v, const std::string& what) {
        std::uint64_t u = 0;
        if (!u64(u, what)) return false;
        // Copying the bytes takes over the bit pattern; a numeric conversion would change the
        // value.
        std::memcpy(&v, &u, sizeof v);
        return true;
    }
    bool text(std::string& v, std::size_t n, const std::string& what) {
        if (!need(n, what)) return false;
        // Takes exactly n bytes, embedded NULs included; callers that must refuse those check
        // afterwards.
        v.assign(reinterpret_cast<const char*>(bytes_ + pos_), n);
        pos_ += n;
        return true;
    }

    static std::uint32_t load32(const std::uint8_t* p) {
        // Each byte is widened to unsigned before its shift, because a byte promoted to int and
        // shifted by 24 could reach the sign bit.
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    static std::uint64_t load64(const std::uint8_t* p) {
        // The first four bytes are the low half.
        return std::uint64_t(load32(p)) | std::uint64_t(load32(p + 4)) << 32;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t pos_ = 0;
    std::size_t end_;
    std::size_t outerEnd_ = 0;
    std::string scope_ = "the file";
    const std::string& name_;
    std::string& error_;
};

const char* kindName(std::uint16_t kind) {
    switch (kind) {
        case kKindScan:
            return " (scan)";
        case kKindPart:
            return " (part)";
        default:
            // An unknown kind adds no text, so the message shows its number alone.
            return "";
    }
}

// The 16-byte file header, checked against the actual size.
bool parseFileHeader(Cursor& in, std::uint16_t expectedKind) {
    // Checked once for the whole header, which is why the results of the reads below can be
    // ignored.
    if (in.left() < kFileHeaderSize) {
        return in.fail(0, "file header", std::to_string(kFileHeaderSize) + " bytes",
                       std::to_string(in.left()));
    }
    if (std::memcmp(in.here(), kMagic, 4) != 0) {
        // The offsets in these messages are fixed by the layout: magic at 0, version at 4, kind at
        // 6, size at 8.
        return in.fail(0, "magic", hexBytes(kMagic, 4) + " (\"QNSF\")", hexBytes(in.here(), 4));
    }
    in.skip(4, "magic");
    std::uint16_t version = 0, kind = 0;
    std::uint64_t fileSize = 0;
    in.u16(version, "version");
    if (version != kVersion) {
        return in.fail(4, "version", std::to_string(kVersion), std::to_string(version));
    }
    in.u16(kind, "file kind");
    if (kind != expectedKind) {
        return in.fail(6, "file kind", std::to_string(expectedKind) + kindName(expectedKind),
                       std::to_string(kind) + kindName(kind));
    }
    in.u64(fileSize, "file size");
    // No section is entered yet, so end() is the size of the whole buffer. A truncated or extended
    // file is refused here, before its sections are looked at.
    if (fileSize != in.end()) {
        return in.fail(8, "file size", std::to_string(fileSize) + " bytes (as declared)",
                       std::to_string(in.end()));
    }
    return true;
}

// A section header with tag `tag`; limits the cursor to its payload, which
// must be `exactLength` bytes when that is not 0 (a fixed-size section).
bool enterSection(Cursor& in, const char* tag, std::uint64_t exactLength = 0) {
    // Remembered for the messages: the tag stands at `at` and the 8-byte length at `at + 4`.
    const std::size_t at = in.pos();
    if (!in.need(kSectionHeaderSize, std::string("section ") + tag + " header")) return false;
    if (std::memcmp(in.here(), tag, 4) != 0) {
        return in.fail(at, "section tag", std::string("\"") + tag + "\"", tagText(in.here()));
    }
    in.skip(4, "section tag");
    std::uint64_t length = 0;
    in.u64(length, "section length");
    const std::string what = std::string("section ") + tag + " length";
    if (exactLength != 0 && length != exactLength) {
        return in.fail(at + 4, what, std::to_string(exactLength), std::to_string(length));
    }
    // Must precede enter(), which would otherwise place the end beyond the buffer. It also makes
    // the conversion to size_t below lossless.
    if (length > in.left()) {
        return in.fail(at + 4, what, "at most " + std::to_string(in.left()) + " (bytes left)",
                       std::to_string(length));
    }
    in.enter(std::size_t(length), std::string("section ") + tag);
    return true;
}

// Every byte of the section used.
bool leaveSection(Cursor& in, const char* tag) {
    // Leftover bytes are an error, so a payload longer than its contents is not passed over in
    // silence.
    if (in.left() != 0) {
        return in.fail(in.pos(), std::string("end of section ") + tag, "no more bytes",
                       std::to_string(in.left()) + " more");
    }
    in.leave();
    return true;
}

// Works in 64 bits so that the signed and the unsigned 32-bit fields can both be compared without
// a change of value.
bool checkRange(Cursor& in, std::size_t at, const char* what, std::int64_t value, std::int64_t lo,
                std::int64_t hi) {
    if (value >= lo && value <= hi) return true;
    return in.fail(at, what, std::to_string(lo) + ".." + std::to_string(hi), std::to_string(value));
}

bool parseDescription(Cursor& in, ScanData& scan, std::uint32_t& flags) {
    // Seven fields of 4 bytes make 28. With the length fixed, the reads below cannot run short and
    // their results are ignored.
    if (!enterSection(in, "DESC", 28)) return false;
    ScanDescription& d = scan.description;
    const std::size_t at = in.pos();
    in.u32(d.typeWord, "typeWord");
    in.i32(d.lineRecordSize, "lineRecordSize");
    in.i32(d.infoWord, "infoWord");
    in.i32(d.acquisitionMode, "acquisitionMode");
    in.i32(d.pixelsPerLine, "points per line");
    in.i32(d.lineCount, "line count");
    in.u32(flags, "flags");
    // The offsets added to `at` are those of the fields in the payload: the second at 4, the fifth
    // at 16, the sixth at 20. These limits come before the values are used for sizes in
    // parseLines.
    if (!checkRange(in, at + 4, "lineRecordSize", d.lineRecordSize, kMinLineRecordSize,
                    kMaxLineRecordSize) ||
        !checkRange(in, at + 16, "points per line", d.pixelsPerLine, 0, kMaxPixelsPerLine) ||
        !checkRange(in, at + 20, "line count", d.lineCount, 0, INT32_MAX)) {
        return false;
    }
    // A bit this reader does not know is refused instead of ignored.
    if (flags & ~kScanFlags) {
        return in.fail(at + 24, "flags", "only bits " + hex32(kScanFlags), hex32(flags));
    }
    // Only these two bits are turned into members here; the measurement bits go back through
    // `flags` to size the lines.
    scan.hasHeader = (flags & kFlagHeader) != 0;
    scan.wayMode = (flags & kFlagWayMode) != 0;
    return leaveSection(in, "DESC");
}

bool parseHeaderItems(Cursor& in, ScanData& scan) {
    if (!enterSection(in, "HEAD")) return false;
    // The length is the 8 bytes just before the payload, and the mismatch below is reported there.
    const std::size_t lengthAt = in.pos() - 8;
    std::uint32_t count = 0;
    if (!in.u32(count, "header item count")) return false;
    // An item takes 4 bytes of id, 4 of type and 8 of value, so 3 items need 4 + 48 = 52 bytes. In
    // 64 bits even the largest count cannot wrap.
    const std::uint64_t expected = 4 + 16 * std::uint64_t(count);
    // The 4 adds back the count that was just read.
    if (expected != in.left() + 4) {
        return in.fail(lengthAt, "section HEAD length",
                       "4 + 16 * " + std::to_string(count) + " = " + std::to_string(expected),
                       std::to_string(in.left() + 4));
    }
    scan.header = QNSHeader();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = in.pos();
        std::int32_t id = 0;
        std::uint32_t type = 0;
        std::uint64_t value = 0;
        in.i32(id, "header item id");
        in.u32(type, "header item type");
        if (!in.u64(value, "header item value")) return false;
        // A second item with the same id would silently replace the first in SetLong or SetDouble.
        if (scan.header.Find(id)) {
            return in.fail(at, "header item id", "a new id", "a second item " + std::to_string(id));
        }
        if (type == 0) {
            scan.header.SetLong(id, std::int64_t(value));
        } else if (type == 1) {
            // The same 8 bytes are taken as a double, matching what scanFileBytes writes through
            // f64.
            double real;
            std::memcpy(&real, &value, sizeof real);
            scan.header.SetDouble(id, real);
        } else {
            return in.fail(at + 4, "header item type", "0 (integer) or 1 (real)",
                           std::to_string(type));
        }
    }
    return leaveSection(in, "HEAD");
}

bool checkName(Cursor& in, std::size_t at, const char* what, const std::string& name) {
    if (name.find('\0') == std::string::npos) return true;
    return in.fail(at, what, "no NUL byte", "one at byte " + std::to_string(name.find('\0')));
}

// The chain stops at the first failure, so the name's length is bounded before its bytes are read.
// Whether the model is a known one is not decided here but in checkProperties, when a source is
// made.
bool parseModel(Cursor& in, ScanData& scan) {
    if (!enterSection(in, "MODL")) return false;
    const std::size_t at = in.pos();
    std::uint32_t nameLength = 0;
    if (!in.u32(nameLength, "model name length") ||
        !checkRange(in, at, "model name length", nameLength, 0, kMaxModelNameBytes) ||
        !in.text(scan.modelName, nameLength, "model name") ||
        !checkName(in, at + 4, "model name", scan.modelName) ||
        !in.f64(scan.model.startAngle, "startAngle") ||
        !in.f64(scan.model.angleStep, "angleStep") || !in.f64(scan.model.wayStep, "wayStep")) {
        return false;
    }
    return leaveSection(in, "MODL");
}

bool parseRegistration(Cursor& in, ScanData& scan) {
    // Sixteen doubles of 8 bytes make 128.
    if (!enterSection(in, "REGI", 128)) return false;
    for (double& value : scan.registration) in.f64(value, "registration");
    return leaveSection(in, "REGI");
}

// Reads the list of part files; parseDescription must have run, because the line counts are
// checked against the scan's. An empty list means that the lines follow in this same file.
bool parseParts(Cursor& in, ScanData& scan) {
    if (!enterSection(in, "PART")) return false;
    const std::size_t countAt = in.pos();
    std::uint32_t count = 0;
    if (!in.u32(count, "part count") ||
        !checkRange(in, countAt, "part count", count, 0, kMaxParts)) {
        return false;
    }
    scan.parts.clear();
    std::set<std::string> names;
    // Summed in 64 bits, since each count alone may reach the largest 32-bit value.
    std::int64_t lines = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = in.pos();
        PartInfo part;
        std::uint32_t nameLength = 0;
        const std::string which = "part " + std::to_string(i);
        if (!in.i32(part.lineCount, which + " line count") ||
            !checkRange(in, at, "part line count", part.lineCount, 0, INT32_MAX) ||
            !in.u32(nameLength, which + " name length") ||
            !checkRange(in, at + 4, "part name length", nameLength, 1, kMaxPartNameBytes) ||
            !in.text(part.fileName, nameLength, which + " name")) {
            return false;
        }
        // Tested here, before readScan builds a path from the name.
        const std::string problem = partNameProblem(part.fileName);
        if (!problem.empty()) {
            return in.fail(at + 8, which + " name", "a plain file name", problem);
        }
        // Keeps one file from being listed as two parts.
        if (!names.insert(part.fileName).second) {
            return in.fail(at + 8, which + " name", "a name not listed before",
                           "\"" + part.fileName + "\" again");
        }
        lines += part.lineCount;
        scan.parts.push_back(std::move(part));
    }
    // Without parts there is no sum to compare, even when the scan has lines.
    if (count > 0 && lines != scan.description.lineCount) {
        return in.fail(countAt, "sum of part line counts",
                       std::to_string(scan.description.lineCount) + " (the line count)",
                       std::to_string(lines));
    }
    return leaveSection(in, "PART");
}

// A LINE section with `lineCount` lines; appends them to `out`.
bool parseLines(Cursor& in, std::int32_t lineCount, std::int32_t recordSize, std::int32_t pixels,
                std::uint32_t flags, const LineArrays& out) {
    // Taken before enterSection moves the cursor, so that a wrong length is reported at the
    // section's length field.
    const std::size_t headerAt = in.pos();
    if (!enterSection(in, "LINE")) return false;
    const std::uint64_t stride = lineStride(recordSize, pixels, flags);
    const std::uint64_t expected = stride * std::uint64_t(lineCount);
    // Must stay ahead of the reservations and of the loops below, which read through raw pointers
    // and rely on this test alone.
    if (in.left() != expected) {
        return in.fail(headerAt + 4, "section LINE length",
                       std::to_string(lineCount) + " lines * " + std::to_string(stride) +
                           " bytes = " + std::to_string(expected),
                       std::to_string(in.left()));
    }
    // The section's bytes are all there, so these sizes are backed by data.
    const std::size_t points = std::size_t(lineCount) * std::size_t(pixels);
    // Reserves on top of what is already there, because the lines are appended.
    out.records->reserve(out.records->size() + std::size_t(lineCount) * std::size_t(recordSize));
    if (flags & kFlagRange) out.range->reserve(out.range->size() + points);
    if (flags & kFlagIntensity) out.intensity->reserve(out.intensity->size() + points);
    if (flags & kFlagColour) out.colour->reserve(out.colour->size() + points);
    // The length check above covers every line, so each block is taken from
    // the cursor once and its points are read straight from it.
    auto readFloats = [&](std::vector<float>& to) {
        const std::uint8_t* p = in.here();
        for (std::int32_t j = 0; j < pixels; ++j, p += 4) {
            const std::uint32_t bits = Cursor::load32(p);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            to.push_back(value);
        }
        // The result can be ignored, as the length test has covered these bytes.
        in.skip(4 * std::size_t(pixels), "points");
    };
    // Within a line the order is record, ranges, intensities, colours. writeLines must keep the
    // same order, as nothing in the data marks where a block begins.
    for (std::int32_t i = 0; i < lineCount; ++i) {
        out.records->insert(out.records->end(), in.here(), in.here() + recordSize);
        in.skip(std::size_t(recordSize), "line record");
        if (flags & kFlagRange) readFloats(*out.range);
        if (flags & kFlagIntensity) readFloats(*out.intensity);
        if (flags & kFlagColour) {
            const std::uint8_t* p = in.here();
            for (std::int32_t j = 0; j < pixels; ++j, p += 3) {
                out.colour->push_back(QNrgb{p[0], p[1], p[2]});
            }
            in.skip(3 * std::size_t(pixels), "colour");
        }
    }
    return leaveSection(in, "LINE");
}

bool atEnd(Cursor& in) {
    if (in.left() == 0) return true;
    return in.fail(in.pos(), "end of file", "no more bytes", std::to_string(in.left()) + " more");
}

// A scan's first file; `flags` gets its DESC flags word.
bool parseScanFile(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                   ScanData& scan, std::uint32_t& flags, std::string& error) {
    // Parsing into a local object leaves the caller's `scan` untouched on failure; `flags` may
    // already have changed by then.
    ScanData result;
    Cursor in(bytes, size, name, error);
    // The sections come in one fixed order and the first failure ends the chain. The description
    // must come early, since parseParts needs its line count and parseLines its sizes.
    if (!parseFileHeader(in, kKindScan) || !parseDescription(in, result, flags) ||
        !parseHeaderItems(in, result) || !parseModel(in, result) ||
        !parseRegistration(in, result) || !parseParts(in, result)) {
        return false;
    }
    // A scan split into parts has no LINE section in its first file; readScan adds those lines
    // from the part files.
    if (result.parts.empty()) {
        const ScanDescription& d = result.description;
        if (!parseLines(in, d.lineCount, d.lineRecordSize, d.pixelsPerLine,
                        flags & kMeasurementFlags,
                        {&result.lineRecords, &result.range, &result.intensity, &result.colour})) {
            return false;
        }
    }
    // Bytes after the last section are an error.
    if (!atEnd(in)) return false;
    scan = std::move(result);
    return true;
}

// Turns an errno value into the system's text.
std::string systemError(int code) { return std::generic_category().message(code); }

// The whole file; it must be a regular file (or a link to one).
bool readFileBytes(const std::string& utf8Path, std::vector<std::uint8_t>& bytes,
                   std::string& error, const std::string& context = {}) {
    const fs::path path = fs::u8path(utf8Path);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Asked before `ec`, so a missing file gets the same message whether or not the library also
    // sets an error for it.
    if (status.type() == fs::file_type::not_found) {
        error = utf8Path + ": cannot open" + context + ": " + systemError(ENOENT);
        return false;
    }
    if (ec) {
        error = utf8Path + ": cannot open" + context + ": " + ec.message();
        return false;
    }
    // Directories, pipes and devices are turned away before opening: opening a pipe can block, and
    // a device need not have an end.
    if (!fs::is_regular_file(status)) {
        error = utf8Path + ": cannot open" + context + ": not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = utf8Path + ": cannot open" + context + ": " + systemError(errno);
        return false;
    }
    // readScan uses one buffer for all its files, so the bytes of the previous file must go.
    bytes.clear();
    std::uint8_t chunk[1 << 16];
    std::size_t n;
    // Reads until nothing more comes instead of asking for the size first; parseFileHeader later
    // compares the count with the declared size.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart.
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may set errno itself.
    const int code = errno;
    std::fclose(file);
    if (failed) {
        error = utf8Path + ": cannot read" + context + ": " + systemError(code);
        return false;
    }
    return true;
}

// ---- writing ---------------------------------------------------------------

class Output {
public:
    // Low byte first, the order that Cursor reads.
    void u16(std::uint16_t v) {
        bytes.push_back(std::uint8_t(v));
        bytes.push_back(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    // Writes the bit pattern, so NaN payloads and signed zeros are kept as they are.
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }

    void fileHeader(std::uint16_t kind) {
        raw(kMagic, 4);
        u16(kVersion);
        u16(kind);
        u64(0);  // patched by finish()
    }
    // Writes a zero length and remembers where it stands, for endSection to fill in. There is one
    // remembered position, so a section must be ended before the next begins.
    void beginSection(const char* tag) {
        raw(tag, 4);
        sectionStart_ = bytes.size();
        u64(0);
    }
    // The 8 bytes of the length itself do not count. After a 28-byte payload the size less
    // sectionStart_ is 36, and 28 is stored.
    void endSection() { patch64(sectionStart_, bytes.size() - sectionStart_ - 8); }
    // The size field stands at 8, after 4 bytes of magic, 2 of version and 2 of kind. This must be
    // the last call, since bytes added later would not be counted.
    void finish() { patch64(8, bytes.size()); }

    std::vector<std::uint8_t> bytes;

private:
    void patch64(std::size_t at, std::uint64_t v) {
        // Overwrites bytes already in the buffer, so the placeholder must have been written
        // before.
        for (int i = 0; i < 8; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
    }
    std::size_t sectionStart_ = 0;
};

// A measurement counts as present when its array is not empty. A scan without points therefore
// gets none of these flags.
std::uint32_t measurementFlags(const ScanData& scan) {
    std::uint32_t flags = 0;
    if (!scan.range.empty()) flags |= kFlagRange;
    if (!scan.intensity.empty()) flags |= kFlagIntensity;
    if (!scan.colour.empty()) flags |= kFlagColour;
    return flags;
}

// Lines first .. first + count - 1 as a LINE section.
void writeLines(Output& out, const ScanData& scan, std::int32_t first, std::int32_t count) {
    // The array sizes are taken on trust from checkWritable, which writeScan runs before any bytes
    // are made.
    const std::size_t recordSize = std::size_t(scan.description.lineRecordSize);
    const std::size_t pixels = std::size_t(scan.description.pixelsPerLine);
    out.beginSection("LINE");
    // A part's lines lie within the scan once the part counts add up to lineCount, so the sum
    // stays in 32 bits.
    for (std::int32_t i = first; i < first + count; ++i) {
        const std::size_t line = std::size_t(i);
        out.raw(scan.lineRecords.data() + line * recordSize, recordSize);
        if (!scan.range.empty()) {
            for (std::size_t j = 0; j < pixels; ++j) out.f32(scan.range[line * pixels + j]);
        }
        if (!scan.intensity.empty()) {
            for (std::size_t j = 0; j < pixels; ++j) out.f32(scan.intensity[line * pixels + j]);
        }
        if (!scan.colour.empty()) {
            for (std::size_t j = 0; j < pixels; ++j) {
                const QNrgb& c = scan.colour[line * pixels + j];
                // The bytes are set out by member name, so the order in the file does not depend
                // on how QNrgb is laid out.
                const std::uint8_t rgb[3] = {c.red, c.green, c.blue};
                out.raw(rgb, 3);
            }
        }
    }
    out.endSection();
}

// Builds the scan's first file in memory. The sections must follow the order that parseScanFile
// expects.
std::vector<std::uint8_t> scanFileBytes(const ScanData& scan) {
    const ScanDescription& d = scan.description;
    Output out;
    out.fileHeader(kKindScan);
    out.beginSection("DESC");
    out.u32(d.typeWord);
    out.i32(d.lineRecordSize);
    out.i32(d.infoWord);
    out.i32(d.acquisitionMode);
    out.i32(d.pixelsPerLine);
    out.i32(d.lineCount);
    out.u32((scan.hasHeader ? kFlagHeader : 0) | (scan.wayMode ? kFlagWayMode : 0) |
            measurementFlags(scan));
    out.endSection();

    // Written even when hasHeader is false, because the reader expects this section in any scan
    // file; the flag alone tells whether the scan has a header.
    out.beginSection("HEAD");
    out.u32(std::uint32_t(scan.header.Items().size()));
    for (const auto& [id, item] : scan.header.Items()) {
        out.i32(id);
        // The type decides how parseHeaderItems takes the 8 value bytes: 1 for a real, 0 for an
        // integer.
        out.u32(item.isReal ? 1 : 0);
        if (item.isReal) {
            out.f64(item.real);
        } else {
            out.u64(std::uint64_t(item.integer));
        }
    }
    out.endSection();

    out.beginSection("MODL");
    out.u32(std::uint32_t(scan.modelName.size()));
    out.raw(scan.modelName.data(), scan.modelName.size());
    out.f64(scan.model.startAngle);
    out.f64(scan.model.angleStep);
    out.f64(scan.model.wayStep);
    out.endSection();

    out.beginSection("REGI");
    for (double value : scan.registration) out.f64(value);
    out.endSection();

    out.beginSection("PART");
    out.u32(std::uint32_t(scan.parts.size()));
    for (const PartInfo& part : scan.parts) {
        out.i32(part.lineCount);
        out.u32(std::uint32_t(part.fileName.size()));
        out.raw(part.fileName.data(), part.fileName.size());
    }
    out.endSection();

    // With parts, the lines go into the files made by partFileBytes instead.
    if (scan.parts.empty()) writeLines(out, scan, 0, d.lineCount);
    out.finish();
    // `bytes` is a member of a local object, which a plain return would copy.
    return std::move(out.bytes);
}

// Builds one part's file. Its PINF section repeats the part's position and the scan's sizes, so
// that parsePart can tell a part belonging to another scan or place. `firstLine` must be the sum
// of the line counts of the earlier parts.
std::vector<std::uint8_t> partFileBytes(const ScanData& scan, std::size_t index,
                                        std::int32_t firstLine) {
    const ScanDescription& d = scan.description;
    const PartInfo& part = scan.parts[index];
    Output out;
    out.fileHeader(kKindPart);
    out.beginSection("PINF");
    out.u32(std::uint32_t(index));
    out.u32(std::uint32_t(scan.parts.size()));
    out.i32(firstLine);
    out.i32(part.lineCount);
    out.i32(d.lineRecordSize);
    out.i32(d.pixelsPerLine);
    // Only measurement bits go into a part; parsePart refuses others.
    out.u32(measurementFlags(scan));
    out.endSection();
    writeLines(out, scan, firstLine, part.lineCount);
    out.finish();
    return std::move(out.bytes);
}

// What the writer refuses: anything the reader would reject.
bool checkWritable(const std::string& path, const ScanData& scan, std::string& error) {
    const ScanDescription& d = scan.description;
    // Returns false so that a check can report and leave in one statement.
    auto bad = [&](const std::string& what, const std::string& expected, const std::string& found) {
        error = path + ": cannot write: " + what + ": expected " + expected + ", found " + found;
        return false;
    };
    // The ranges come before the products below, because a negative value converted to size_t
    // would become huge.
    if (d.lineRecordSize < kMinLineRecordSize || d.lineRecordSize > kMaxLineRecordSize) {
        return bad("lineRecordSize",
                   std::to_string(kMinLineRecordSize) + ".." + std::to_string(kMaxLineRecordSize),
                   std::to_string(d.lineRecordSize));
    }
    if (d.pixelsPerLine < 0 || d.pixelsPerLine > kMaxPixelsPerLine) {
        return bad("points per line", "0.." + std::to_string(kMaxPixelsPerLine),
                   std::to_string(d.pixelsPerLine));
    }
    if (d.lineCount < 0) return bad("line count", "0 or more", std::to_string(d.lineCount));
    const std::size_t records = std::size_t(d.lineCount) * std::size_t(d.lineRecordSize);
    if (scan.lineRecords.size() != records) {
        return bad("line record bytes", std::to_string(records) + " (lines * lineRecordSize)",
                   std::to_string(scan.lineRecords.size()));
    }
    const std::size_t points = std::size_t(d.lineCount) * std::size_t(d.pixelsPerLine);
    const std::pair<const char*, std::size_t> measurements[] = {
        {"range values", scan.range.size()},
        {"intensity values", scan.intensity.size()},
        {"colour values", scan.colour.size()}};
    for (const auto& [what, size] : measurements) {
        // Size 0 stands for an absent measurement, the same meaning that measurementFlags gives
        // it.
        if (size != 0 && size != points) {
            return bad(what, "0 or " + std::to_string(points) + " (lines * points per line)",
                       std::to_string(size));
        }
    }
    if (scan.modelName.size() > kMaxModelNameBytes) {
        return bad("model name", "at most " + std::to_string(kMaxModelNameBytes) + " bytes",
                   std::to_string(scan.modelName.size()));
    }
    if (scan.modelName.find('\0') != std::string::npos) {
        return bad("model name", "no NUL byte", "one");
    }
    if (scan.parts.size() > kMaxParts) {
        return bad("part count", "at most " + std::to_string(kMaxParts),
                   std::to_string(scan.parts.size()));
    }
    // A part with the scan's own name would have the same target, and the file renamed later would
    // replace the earlier one.
    const std::string ownName = fs::u8path(path).filename().u8string();
    std::set<std::string> names;
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        const PartInfo& part = scan.parts[i];
        const std::string which = "part " + std::to_string(i);
        // The test the reader applies, so a name accepted here can be read back.
        const std::string problem = partNameProblem(part.fileName);
        if (!problem.empty()) return bad(which + " name", "a plain file name", problem);
        if (part.fileName == ownName) {
            return bad(which + " name", "a file other than the scan's own", part.fileName);
        }
        if (!names.insert(part.fileName).second) {
            return bad(which + " name", "a name not listed before", part.fileName + " again");
        }
        if (part.lineCount < 0) {
            return bad(which + " line count", "0 or more", std::to_string(part.lineCount));
        }
        // The 64-bit sum cannot wrap while it is being built up from large counts.
        lines += part.lineCount;
    }
    if (!scan.parts.empty() && lines != d.lineCount) {
        return bad("sum of part line counts", std::to_string(d.lineCount) + " (the line count)",
                   std::to_string(lines));
    }
    return true;
}

// A file written under a temporary name beside its target, renamed into
// place by commit(); removed on destruction unless committed.
class StagedFile {
public:
    // Touches no file yet; `displayName` is the path shown in messages.
    StagedFile(fs::path target, std::string displayName)
        : target_(std::move(target)), name_(std::move(displayName)) {}
    // Two copies would both remove the same temporary file.
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Lets writeScan keep these objects in a vector that grows. Clearing the other's pending_
    // keeps its destructor from removing the file that has just changed hands.
    StagedFile(StagedFile&& other) noexcept
        : target_(std::move(other.target_)),
          temp_(std::move(other.temp_)),
          name_(std::move(other.name_)),
          pending_(std::exchange(other.pending_, false)) {}
    ~StagedFile() {
        if (pending_) {
            std::error_code ignored;
            // A destructor has no way to report a failed removal, so the error is dropped.
            fs::remove(temp_, ignored);
        }
    }

    // Creates the temporary file and writes all bytes to it; the target is not touched. On failure
    // the destructor removes what was created.
    bool write(const std::vector<std::uint8_t>& bytes, std::string& error) {
        // Together with the process id it keeps names apart between processes and between calls in
        // one process; it is atomic because calls may come from several threads.
        static std::atomic<unsigned> counter{0};
        std::FILE* file = nullptr;
        for (int attempt = 0; attempt < 100 && !file; ++attempt) {
            temp_ = target_;
            // For the target "a.qns", process 1234 and counter 0 the name is ".a.qns.1234.0.tmp".
            // Staying in the target's folder keeps the final rename within one directory.
            temp_.replace_filename("." + target_.filename().u8string() + "." +
                                   std::to_string(::getpid()) + "." + std::to_string(counter++) +
                                   ".tmp");
            // The "x" makes fopen fail when the name exists, so another file is never overwritten.
            file = std::fopen(temp_.c_str(), "wbx");
            // Another name helps only when this one was taken; a missing folder, for example,
            // would fail the same way each time.
            if (!file && errno != EEXIST) break;
        }
        if (!file) {
            error = name_ + ": cannot create a temporary file beside it: " + systemError(errno);
            return false;
        }
        // Set as soon as the file exists, so that a failed write below still leads to its removal.
        pending_ = true;
        // fflush hands the buffered bytes to the system here, so that an error shows while errno
        // still belongs to it.
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                             std::fflush(file) == 0;
        // Saved because fclose may change errno.
        const int code = errno;
        // fclose stands first in the condition, so the file is closed even when writing failed.
        // The message takes the saved code for a failed write and the current errno for a failed
        // close.
        if (std::fclose(file) != 0 || !written) {
            error = name_ + ": cannot write: " + systemError(written ? errno : code);
            return false;
        }
        return true;
    }

    bool targetIsFree(std::string& error) const {
        std::error_code ec;
        // A query that fails also counts as free, which leaves the error for commit to report.
        if (!fs::is_directory(target_, ec)) return true;
        error = name_ + ": cannot replace: it is a directory";
        return false;
    }

    bool commit(std::string& error) {
        std::error_code ec;
        // Replaces an existing file at the target.
        fs::rename(temp_, target_, ec);
        if (ec) {
            error = name_ + ": cannot replace: " + ec.message();
            // pending_ stays set, so the destructor still removes the temporary file.
            return false;
        }
        pending_ = false;
        return true;
    }

private:
    fs::path target_;
    fs::path temp_;
    std::string name_;
    bool pending_ = false;
};

// "/data/a.qns" with the part "b.qns" gives "/data/b.qns". Reading and writing share this
// function, so they look in the same place.
std::string partPath(const std::string& scanPath, const std::string& partName) {
    return (fs::u8path(scanPath).parent_path() / fs::u8path(partName)).u8string();
}

}  // namespace

namespace qns {

// Reads one part file and appends its lines to `out`. Each PINF field must equal what the scan's
// first file leads to expect, so a part that is valid by itself is still refused when it belongs
// elsewhere.
bool parsePart(const std::uint8_t* bytes, std::size_t size, const std::string& name,
               const PartExpectation& expected, const LineArrays& out, std::string& error) {
    Cursor in(bytes, size, name, error);
    if (!parseFileHeader(in, kKindPart) || !enterSection(in, "PINF", 28)) return false;
    const std::size_t at = in.pos();
    struct Field {
        const char* what;
        // Wide enough to hold the signed and the unsigned 32-bit fields alike.
        std::int64_t expected;
        std::int64_t found;
    };
    std::uint32_t index = 0, count = 0, flags = 0;
    std::int32_t firstLine = 0, lineCount = 0, recordSize = 0, pixels = 0;
    in.u32(index, "part index");
    in.u32(count, "part count");
    in.i32(firstLine, "first line");
    in.i32(lineCount, "line count");
    in.i32(recordSize, "lineRecordSize");
    in.i32(pixels, "points per line");
    in.u32(flags, "flags");
    // Reported first as out of range, so that an impossible value is not described merely as a
    // mismatch.
    if (!checkRange(in, at + 8, "first line", firstLine, 0, INT32_MAX) ||
        !checkRange(in, at + 12, "line count", lineCount, 0, INT32_MAX) ||
        !checkRange(in, at + 16, "lineRecordSize", recordSize, kMinLineRecordSize,
                    kMaxLineRecordSize) ||
        !checkRange(in, at + 20, "points per line", pixels, 0, kMaxPixelsPerLine)) {
        return false;
    }
    if (flags & ~kMeasurementFlags) {
        return in.fail(at + 24, "flags", "only bits " + hex32(kMeasurementFlags), hex32(flags));
    }
    // The rows must keep the order of the fields in the file, because the row number gives the
    // offset: row 3, the line count, is reported at `at + 12`.
    const Field fields[] = {{"part index", expected.partIndex, index},
                            {"part count", expected.partCount, count},
                            {"first line", expected.firstLine, firstLine},
                            {"line count", expected.lineCount, lineCount},
                            {"lineRecordSize", expected.lineRecordSize, recordSize},
                            {"points per line", expected.pixelsPerLine, pixels},
                            {"flags", expected.measurementFlags, flags}};
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        if (fields[i].expected != fields[i].found) {
            return in.fail(at + 4 * i, fields[i].what,
                           std::to_string(fields[i].expected) + " (from the scan's first file)",
                           std::to_string(fields[i].found));
        }
    }
    if (!leaveSection(in, "PINF")) return false;
    // Parse into scratch arrays so a bad part leaves `out` as it was.
    std::vector<std::uint8_t> records;
    std::vector<float> range, intensity;
    std::vector<QNrgb> colour;
    if (!parseLines(in, lineCount, recordSize, pixels, flags,
                    {&records, &range, &intensity, &colour}) ||
        !atEnd(in)) {
        return false;
    }
    // Appending means that the caller must parse the parts in line order. A measurement the flags
    // leave out has an empty scratch array and adds nothing.
    out.records->insert(out.records->end(), records.begin(), records.end());
    out.range->insert(out.range->end(), range.begin(), range.end());
    out.intensity->insert(out.intensity->end(), intensity.begin(), intensity.end());
    out.colour->insert(out.colour->end(), colour.begin(), colour.end());
    return true;
}

}  // namespace qns

// Parses the first file only. For a scan with parts the part list is filled in but the line arrays
// stay empty, since this function opens no files.
bool parseScan(const std::uint8_t* bytes, std::size_t size, const std::string& name, ScanData& scan,
               std::string& error) {
    std::uint32_t flags = 0;
    return parseScanFile(bytes, size, name, scan, flags, error);
}

// Reads the first file and then each listed part, in order, into one set of arrays. The caller's
// `scan` changes only when all of them have been read; on failure `error` names the file
// concerned.
bool readScan(const std::string& utf8Path, ScanData& scan, std::string& error) {
    std::vector<std::uint8_t> bytes;
    ScanData result;
    std::uint32_t flags = 0;
    if (!readFileBytes(utf8Path, bytes, error) ||
        !parseScanFile(bytes.data(), bytes.size(), utf8Path, result, flags, error)) {
        return false;
    }
    const ScanDescription& d = result.description;
    std::int32_t firstLine = 0;
    for (std::size_t i = 0; i < result.parts.size(); ++i) {
        const PartInfo& part = result.parts[i];
        const std::string path = partPath(utf8Path, part.fileName);
        // Added to messages about opening or reading a part, to show which scan asked for it.
        const std::string context = " (part " + std::to_string(i) + " of " + utf8Path + ")";
        if (!readFileBytes(path, bytes, error, context)) return false;
        // The header and way mode bits are masked off at the end, as part files carry only the
        // measurement bits.
        const PartExpectation expected{std::uint32_t(i),
                                       std::uint32_t(result.parts.size()),
                                       firstLine,
                                       part.lineCount,
                                       d.lineRecordSize,
                                       d.pixelsPerLine,
                                       flags & kMeasurementFlags};
        if (!parsePart(bytes.data(), bytes.size(), path, expected,
                       {&result.lineRecords, &result.range, &result.intensity, &result.colour},
                       error)) {
            return false;
        }
        // Stays within 32 bits, because parseParts has checked that the counts add up to the line
        // count.
        firstLine += part.lineCount;
    }
    scan = std::move(result);
    return true;
}

// Works in two phases: every file is first written in full under a temporary name, and only then
// are they renamed into place. An early return destroys `staged`, which removes the temporary
// files not yet renamed.
bool writeScan(const std::string& utf8Path, const ScanData& scan, std::string& error) {
    // Runs before any file is created, and the byte builders rely on the sizes it has checked.
    if (!checkWritable(utf8Path, scan, error)) return false;
    std::vector<StagedFile> staged;
    std::int32_t firstLine = 0;
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        const std::string path = partPath(utf8Path, scan.parts[i].fileName);
        staged.emplace_back(fs::u8path(path), path);
        // The object is put in the list before it writes, so its cleanup is in place if the write
        // fails.
        if (!staged.back().write(partFileBytes(scan, i, firstLine), error)) return false;
        firstLine += scan.parts[i].lineCount;
    }
    // The first file goes last: it is what makes the parts a scan.
    staged.emplace_back(fs::u8path(utf8Path), utf8Path);
    if (!staged.back().write(scanFileBytes(scan), error)) return false;
    // A directory in the way is the usual reason a rename fails; finding it
    // before any rename keeps a failed multi-part write from placing parts.
    for (StagedFile& file : staged) {
        if (!file.targetIsFree(error)) return false;
    }
    // Renames in list order, so the parts are in place before the first file that refers to them.
    for (StagedFile& file : staged) {
        if (!file.commit(error)) return false;
    }
    return true;
}

// Reads a scan from disk and puts a reader on it, or returns null with a message. makeReader adds
// checks that reading does not make, such as whether the model name is known.
std::unique_ptr<QNSLinebyline> openScan(const std::string& utf8Path, std::string& error) {
    ScanData scan;
    if (!readScan(utf8Path, scan, error)) return nullptr;
    QNWideString wide;
    // The reader keeps its file name in UTF-16, so a path that cannot be converted is refused.
    if (!qnsdll::QNConvert::UTF8_to_UTF16(utf8Path, wide)) {
        error = utf8Path + ": the path is not valid UTF-8";
        return nullptr;
    }
    std::unique_ptr<QNSLinebyline> reader = makeReader(std::move(scan), wide, error);
    // makeSource puts the path into its own messages, so the prefix is added only when the path is
    // not there yet.
    if (!reader && error.find(utf8Path) == std::string::npos) {
        error = utf8Path + ": " + error;
    }
    return reader;
}

}  // namespace qnstandin
