/*
 * Sizes the flat arrays of a scan, locates one line's record in them, and reads or writes 32-bit
 * little-endian fields inside a record. allocate() works from the counts in `description`, so
 * those must be set first; recordOf() then gives the pointer that the get and put functions take
 * together with the record size. With a null record or a field not wholly inside it, a put does
 * nothing and a get returns 0.
 */
#include "qnworld/qnstandin/ScanData.h"

#include <utility>

#include "common/LittleEndian.h"

namespace qnworld::standin {
namespace {

std::size_t nonNegative(std::int32_t v) { return v < 0 ? 0u : static_cast<std::size_t>(v); }

// True when bytes offset .. offset + 3 lie inside the record.
bool fieldInside(const std::uint8_t* bytes, std::int32_t size, int offset) {
    // The sum is taken in 64 bits so that a large offset cannot overflow; a record of 8 bytes
    // admits offsets 0 to 4.
    return bytes != nullptr && offset >= 0 &&
           static_cast<std::int64_t>(offset) + 4 <= static_cast<std::int64_t>(size);
}

}  // namespace

// resize() fills only the elements it adds, so a repeated call keeps earlier values at the same
// flat index.
void ScanData::allocate(bool withIntensity, bool withColour) {
    const std::size_t lines = nonNegative(description.lineCount);
    const std::size_t points = lines * nonNegative(description.pixelsPerLine);
    lineRecords.resize(lines * nonNegative(description.lineRecordSize), 0);
    range.resize(points, 0.0f);
    if (withIntensity) {
        intensity.resize(points, 0.0f);
    } else {
        intensity.clear();
    }
    if (withColour) {
        colour.resize(points, QNrgb{});
    } else {
        colour.clear();
    }
}

const std::uint8_t* ScanData::recordOf(std::int32_t line) const {
    if (line < 0 || line >= description.lineCount || description.lineRecordSize <= 0) {
        return nullptr;
    }
    const std::size_t size = static_cast<std::size_t>(description.lineRecordSize);
    const std::size_t start = static_cast<std::size_t>(line) * size;
    // `description` may have changed since the arrays were sized.
    if (start + size > lineRecords.size()) return nullptr;
    return lineRecords.data() + start;
}

std::uint8_t* ScanData::recordOf(std::int32_t line) {
    return const_cast<std::uint8_t*>(std::as_const(*this).recordOf(line));
}

void putU32(std::uint8_t* recordBytes, std::int32_t size, int offset, std::uint32_t value) {
    if (!fieldInside(recordBytes, size, offset)) return;
    qnworld::le::store32(recordBytes + offset, value);
}

void putI32(std::uint8_t* recordBytes, std::int32_t size, int offset, std::int32_t value) {
    putU32(recordBytes, size, offset, static_cast<std::uint32_t>(value));
}

std::uint32_t getU32(const std::uint8_t* recordBytes, std::int32_t size, int offset) {
    if (!fieldInside(recordBytes, size, offset)) return 0;
    return qnworld::le::load32(recordBytes + offset);
}

std::int32_t getI32(const std::uint8_t* recordBytes, std::int32_t size, int offset) {
    return static_cast<std::int32_t>(getU32(recordBytes, size, offset));
}

}  // namespace qnworld::standin
