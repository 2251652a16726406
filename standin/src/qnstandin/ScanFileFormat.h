#pragma once
// Layout constants and the part-file parser of the .qns format
// (docs/qns-format.md). Internal to the stand-in host: its reader and writer,
// their tests and the fuzz target use it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/InputFile.h"
#include "qnworld/qns/QNrgb.h"
#include "qnworld/qnstandin/ScanData.h"

namespace qnworld::standin::qns {

inline constexpr std::uint8_t kMagic[4] = {'Q', 'N', 'S', 'F'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint16_t kKindScan = 1;
inline constexpr std::uint16_t kKindPart = 2;
inline constexpr std::size_t kFileHeaderSize = 16;     // magic, version, kind, file size
inline constexpr std::size_t kSectionHeaderSize = 12;  // tag, payload length

// Flags word of the DESC and PINF sections.
inline constexpr std::uint32_t kFlagHeader = 1u << 0;
inline constexpr std::uint32_t kFlagWayMode = 1u << 1;
inline constexpr std::uint32_t kFlagRange = 1u << 2;
inline constexpr std::uint32_t kFlagIntensity = 1u << 3;
inline constexpr std::uint32_t kFlagColour = 1u << 4;
inline constexpr std::uint32_t kMeasurementFlags = kFlagRange | kFlagIntensity | kFlagColour;
inline constexpr std::uint32_t kScanFlags = kFlagHeader | kFlagWayMode | kMeasurementFlags;

// Caps. Anything beyond them is rejected by the reader and the writer.
// A record takes at least one byte so that every line is backed by bytes of
// the file and the line count cannot exceed the file size.
inline constexpr std::int32_t kMinLineRecordSize = 1;
inline constexpr std::int32_t kMaxLineRecordSize = 64 * 1024;
inline constexpr std::int32_t kMaxPixelsPerLine = 1 << 20;
inline constexpr std::uint32_t kMaxModelNameBytes = 256;
inline constexpr std::uint32_t kMaxPartNameBytes = 255;
inline constexpr std::uint32_t kMaxParts = 65536;

// Bytes one line takes in a LINE section: its record, then per point the
// range (float32), intensity (float32) and colour (3 bytes), each present
// only when its flag is set.
std::uint64_t lineStride(std::int32_t lineRecordSize, std::int32_t pixelsPerLine,
                         std::uint32_t measurementFlags);

// What the first file says a part file must hold.
struct PartExpectation {
    std::uint32_t partIndex = 0;
    std::uint32_t partCount = 0;
    std::int32_t firstLine = 0;
    std::int32_t lineCount = 0;
    std::int32_t lineRecordSize = 0;
    std::int32_t pixelsPerLine = 0;
    std::uint32_t measurementFlags = 0;
};

// The lines of one part, appended to the scan's arrays.
struct LineArrays {
    std::vector<std::uint8_t>* records;
    std::vector<float>* range;
    std::vector<float>* intensity;
    std::vector<QNrgb>* colour;
};

// Parses the bytes of one part file against what the first file listed and
// appends its lines to `out`. On failure `out` is unchanged and `error` holds
// one line naming `name`, the offset, what was expected and what was found.
bool parsePart(const std::uint8_t* bytes, std::size_t size, const std::string& name,
               const PartExpectation& expected, const LineArrays& out, std::string& error);

// Where the lines of one file of a scan lie: lines firstLine ..
// firstLine + lineCount - 1, each `stride` bytes (ScanLayout), from byte
// `linesAt` of the file at `path` (named in messages), opened once for the
// check: its lines are read through that descriptor, never through the name
// again, and never past the size it had then.
struct LineSlice {
    std::string path;
    std::shared_ptr<const qnworld::InputFile> file;
    std::uint64_t linesAt = 0;
    std::int32_t firstLine = 0;
    std::int32_t lineCount = 0;
};

// What a scan's files hold besides the properties: the DESC flags word, the
// bytes per line, and each file's lines in line order.
struct ScanLayout {
    std::uint32_t flags = 0;
    std::uint64_t stride = 0;
    std::vector<LineSlice> slices;
};

// Section headers a parse may read: the first file's six (DESC, HEAD, MODL,
// REGI, PART, LINE), a part file's two (PINF, LINE).
inline constexpr std::size_t kScanSections = 6;
inline constexpr std::size_t kPartSections = 2;

// Reads and checks a scan and every part file it lists, with the checks and
// messages of readScan. With `holdLines` the lines go into `scan` as well;
// without, only the file heads are read and the lines' places go into
// `layout` (its slices are filled in both cases).
bool readScanFiles(const std::string& utf8Path, bool holdLines, ScanData& scan, ScanLayout& layout,
                   std::string& error);

// The checks a reader makes of a scan's properties (model name, parts);
// false with the reason appended to `why`. Defined with makeReader.
bool checkProperties(const ScanProperties& scan, std::ostringstream& why);

// Checks one part file name: a single path component of 1 to 255 bytes of
// valid UTF-8 without NUL, '/' or '\', and neither "." nor "..". Returns an
// empty text when it is fine, else what is wrong with it.
std::string partNameProblem(const std::string& name);

// The path of part file `partName` of the scan at `scanPath`: beside it.
std::string partPath(const std::string& scanPath, const std::string& partName);

}  // namespace qnworld::standin::qns
