#pragma once
// The parts of a .qns file both file kinds share, read through a Cursor:
// the file header, the section frame, value checks and the LINE section; and
// the parse of a scan's first file. Each failure is one line in the
// cursor's error naming the file, the offset, what was expected and what
// was found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ScanCursor.h"
#include "ScanFileFormat.h"
#include "qnworld/qnstandin/ScanData.h"

namespace qnworld::standin::qns {

// `value` as "0x..." in upper-case hex digits.
std::string hex32(std::uint32_t value);

// The 16-byte file header, checked against the actual size.
bool parseFileHeader(Cursor& in, std::uint16_t expectedKind);

// A section header with tag `tag`; limits the cursor to its payload, which
// must be `exactLength` bytes when that is not 0 (a fixed-size section).
bool enterSection(Cursor& in, const char* tag, std::uint64_t exactLength = 0);
// Every byte of the section used.
bool leaveSection(Cursor& in, const char* tag);

// `value`, read at `at`, lies in lo..hi.
bool checkRange(Cursor& in, std::size_t at, const char* what, std::int64_t value, std::int64_t lo,
                std::int64_t hi);

// A LINE section with `lineCount` lines; appends them to `arrays`, or,
// without `arrays`, only checks its length and gives where its lines start.
bool parseLines(Cursor& in, std::int32_t lineCount, std::int32_t recordSize, std::int32_t pixels,
                std::uint32_t flags, const LineArrays* arrays, std::uint64_t& linesAt);

// No byte left in the file.
bool atEnd(Cursor& in);

// A scan's first file; `flags` gets its DESC flags word. Without
// `holdLines` the lines are not read, only where they start (`linesAt`).
// Defined with parseScan.
bool parseScanFile(Cursor& in, ScanData& scan, std::uint32_t& flags, bool holdLines,
                   std::uint64_t& linesAt);

}  // namespace qnworld::standin::qns
