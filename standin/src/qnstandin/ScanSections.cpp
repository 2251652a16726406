// The framing both .qns file kinds share. Layout and caps:
// docs/qns-format.md and ScanFileFormat.h. Every array is sized only after
// the bytes it will be filled from are known to exist.
#include "ScanSections.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/LittleEndian.h"

namespace qnworld::standin::qns {
namespace {

namespace le = qnworld::le;

// Pairs are split by single spaces with none at the ends: the bytes 0A FF give "0A FF", and `n` of
// 0 gives an empty string.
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

// One byte outside printable ASCII turns the whole tag to hex, so a damaged tag can't put control
// characters into the error line.
std::string tagText(const std::uint8_t* tag) {
    for (int i = 0; i < 4; ++i) {
        if (tag[i] < 0x20 || tag[i] > 0x7E) return hexBytes(tag, 4);
    }
    return "\"" + std::string(reinterpret_cast<const char*>(tag), 4) + "\"";
}

// The leading space lets the result be joined straight onto the number; an unknown kind adds
// nothing, leaving the number alone in the message.
const char* kindName(std::uint16_t kind) {
    switch (kind) {
        case kKindScan:
            return " (scan)";
        case kKindPart:
            return " (part)";
        default:
            return "";
    }
}

}  // namespace

std::string hex32(std::uint32_t value) {
    // The longest result, "0xFFFFFFFF", takes 10 characters and the terminator, so it is never
    // cut.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

bool parseFileHeader(Cursor& in, std::uint16_t expectedKind) {
    // This test comes first because the magic is compared straight from the cursor's bytes, and
    // the reads after it are not tested one by one. The fixed offsets in the errors (0, 4, 6, 8)
    // take the header to be at the start of the file.
    if (in.left() < kFileHeaderSize) {
        return in.fail(0, "file header", std::to_string(kFileHeaderSize) + " bytes",
                       std::to_string(in.left()));
    }
    if (std::memcmp(in.here(), kMagic, 4) != 0) {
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
    if (fileSize != in.end()) {
        return in.fail(8, "file size", std::to_string(fileSize) + " bytes (as declared)",
                       std::to_string(in.end()));
    }
    return true;
}

// On success the cursor is confined to the payload until leaveSection lifts the limit, so the two
// calls must be paired. An `exactLength` of 0 means any length, so it can't be used to demand an
// empty section.
bool enterSection(Cursor& in, const char* tag, std::uint64_t exactLength) {
    // Kept because the cursor moves on: the tag lies at `at` and the length field at `at + 4`,
    // which is where the errors must point.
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
    // Compared as 64 bits before the cast to size_t below, so a huge declared length is refused
    // here rather than cut down to a small one.
    if (length > in.left()) {
        return in.fail(at + 4, what, "at most " + std::to_string(in.left()) + " (bytes left)",
                       std::to_string(length));
    }
    in.enter(std::size_t(length), std::string("section ") + tag);
    return true;
}

// Inside a section left() counts only its payload, so surplus bytes are an error rather than
// skipped. The limit is lifted only on success.
bool leaveSection(Cursor& in, const char* tag) {
    if (in.left() != 0) {
        return in.fail(in.pos(), std::string("end of section ") + tag, "no more bytes",
                       std::to_string(in.left()) + " more");
    }
    in.leave();
    return true;
}

// Both bounds are inclusive. The 64-bit parameters take signed and unsigned 32-bit fields without
// wrapping, and `at` is passed in because the cursor is already past the value.
bool checkRange(Cursor& in, std::size_t at, const char* what, std::int64_t value, std::int64_t lo,
                std::int64_t hi) {
    if (value >= lo && value <= hi) return true;
    return in.fail(at, what, std::to_string(lo) + ".." + std::to_string(hi), std::to_string(value));
}

// The counts must be non-negative before the call, as parsePartFile ensures with checkRange; a
// negative one would become huge in the unsigned products below. Nothing is appended until the
// section's length has been found right.
bool parseLines(Cursor& in, std::int32_t lineCount, std::int32_t recordSize, std::int32_t pixels,
                std::uint32_t flags, const LineArrays* arrays, std::uint64_t& linesAt) {
    const std::size_t headerAt = in.pos();
    if (!enterSection(in, "LINE")) return false;
    const std::uint64_t stride = lineStride(recordSize, pixels, flags);
    // Each line is its record, then 4 bytes a point for range, 4 for intensity and 3 for colour,
    // as flagged. With 10 points and all three flags a line takes recordSize + 110 bytes, so 3
    // lines need 3 * (recordSize + 110).
    const std::uint64_t expected = stride * std::uint64_t(lineCount);
    if (in.left() != expected) {
        return in.fail(headerAt + 4, "section LINE length",
                       std::to_string(lineCount) + " lines * " + std::to_string(stride) +
                           " bytes = " + std::to_string(expected),
                       std::to_string(in.left()));
    }
    // Taken after the section header, so it is the offset of the first line's record;
    // readScanFiles stores it in the slice for this file.
    linesAt = in.pos();
    if (arrays == nullptr) {
        // The buffer may end at the LINE header here, since readHead stops there, so the payload
        // is stepped over without touching its bytes.
        in.pass(in.left(), "lines");
        return leaveSection(in, "LINE");
    }
    const LineArrays& out = *arrays;
    // The section's bytes are all there, so these sizes are backed by data.
    const std::size_t points = std::size_t(lineCount) * std::size_t(pixels);
    // The current size is added because parts are appended to what the arrays already hold.
    out.records->reserve(out.records->size() + std::size_t(lineCount) * std::size_t(recordSize));
    if (flags & kFlagRange) out.range->reserve(out.range->size() + points);
    if (flags & kFlagIntensity) out.intensity->reserve(out.intensity->size() + points);
    if (flags & kFlagColour) out.colour->reserve(out.colour->size() + points);
    // The length check above covers every line, so each block is taken from
    // the cursor once and its points are read straight from it.
    auto readFloats = [&](std::vector<float>& to) {
        // Reads one line's block at the cursor, then moves past it, so successive calls must
        // follow the order of the blocks in the file.
        const std::uint8_t* p = in.here();
        for (std::int32_t j = 0; j < pixels; ++j, p += 4) {
            to.push_back(le::loadF32(p));
        }
        in.skip(4 * std::size_t(pixels), "points");
    };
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

// Meant for after the last leaveSection: with a section still entered, left() would count only
// that section's payload.
bool atEnd(Cursor& in) {
    if (in.left() == 0) return true;
    return in.fail(in.pos(), "end of file", "no more bytes", std::to_string(in.left()) + " more");
}

}  // namespace qnworld::standin::qns
