// The loading of a whole scan: its first file and every part file it
// lists, each checked against what the first file says of it, with their
// lines held or only their places noted. Layout and caps:
// docs/qns-format.md and ScanFileFormat.h.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "ScanFileFormat.h"
#include "ScanSections.h"
#include "common/InputFile.h"
#include "common/LittleEndian.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::standin {

namespace qns {
namespace {

namespace le = qnworld::le;

// The whole file, into the heap in one piece: no stack buffer, so any
// thread can open a scan.
bool readAll(const qnworld::InputFile& file, std::vector<std::uint8_t>& bytes,
             std::string& reason) {
    bytes.resize(static_cast<std::size_t>(file.size()));
    return file.readAt(0, bytes.data(), bytes.size(), reason);
}

// The head of a file: every byte a parse reads when it does not hold the
// lines. That is the file header and, section by section, each header and
// payload up to the header of the LINE section (or of a section the parse
// will refuse before it reads its payload: one whose length passes the end),
// at most `maxSections` section headers.
bool readHead(const qnworld::InputFile& file, std::size_t maxSections,
              std::vector<std::uint8_t>& head, std::string& reason) {
    const std::uint64_t size = file.size();
    std::uint64_t end = std::min<std::uint64_t>(size, kFileHeaderSize);
    for (std::size_t k = 0; k < maxSections && end < size; ++k) {
        if (size - end < kSectionHeaderSize) {
            end = size;
            break;
        }
        std::uint8_t header[kSectionHeaderSize];
        if (!file.readAt(end, header, sizeof header, reason)) return false;
        const std::uint64_t length = le::load64(header + 4);
        const bool lines = std::memcmp(header, "LINE", 4) == 0;
        if (lines || length > size - end - kSectionHeaderSize) {
            end += kSectionHeaderSize;
            break;
        }
        end += kSectionHeaderSize + length;
    }
    head.resize(static_cast<std::size_t>(end));
    return file.readAt(0, head.data(), head.size(), reason);
}

bool parsePartFile(Cursor& in, const PartExpectation& expected, const LineArrays* out,
                   std::uint64_t& linesAt) {
    if (!parseFileHeader(in, kKindPart) || !enterSection(in, "PINF", 28)) return false;
    const std::size_t at = in.pos();
    struct Field {
        const char* what;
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
    if (out == nullptr) {
        return parseLines(in, lineCount, recordSize, pixels, flags, nullptr, linesAt) && atEnd(in);
    }
    // Parse into scratch arrays so a bad part leaves `out` as it was.
    std::vector<std::uint8_t> records;
    std::vector<float> range, intensity;
    std::vector<QNrgb> colour;
    const LineArrays scratch{&records, &range, &intensity, &colour};
    if (!parseLines(in, lineCount, recordSize, pixels, flags, &scratch, linesAt) || !atEnd(in)) {
        return false;
    }
    out->records->insert(out->records->end(), records.begin(), records.end());
    out->range->insert(out->range->end(), range.begin(), range.end());
    out->intensity->insert(out->intensity->end(), intensity.begin(), intensity.end());
    out->colour->insert(out->colour->end(), colour.begin(), colour.end());
    return true;
}

// The bytes of one file that a parse reads: all of them when the lines are
// held, else the head.
bool loadFile(const std::string& path, bool holdLines, std::size_t maxSections,
              std::vector<std::uint8_t>& bytes, std::shared_ptr<qnworld::InputFile>& opened,
              std::string& error, const std::string& context = {}) {
    opened = std::make_shared<qnworld::InputFile>();
    const qnworld::InputFile& file = *opened;
    std::string reason;
    if (!opened->open(path, reason)) {
        error = path + ": cannot open" + context + ": " + reason;
        return false;
    }
    const bool read =
        holdLines ? readAll(file, bytes, reason) : readHead(file, maxSections, bytes, reason);
    if (!read) error = path + ": cannot read" + context + ": " + reason;
    return read;
}

}  // namespace

bool parsePart(const std::uint8_t* bytes, std::size_t size, const std::string& name,
               const PartExpectation& expected, const LineArrays& out, std::string& error) {
    Cursor in(bytes, size, size, name, error);
    std::uint64_t linesAt = 0;
    return parsePartFile(in, expected, &out, linesAt);
}

bool readScanFiles(const std::string& utf8Path, bool holdLines, ScanData& scan, ScanLayout& layout,
                   std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<qnworld::InputFile> file;
    ScanData result;
    ScanLayout where;
    std::uint64_t linesAt = 0;
    if (!loadFile(utf8Path, holdLines, kScanSections, bytes, file, error)) return false;
    {
        Cursor in(bytes.data(), bytes.size(), file->size(), utf8Path, error);
        if (!parseScanFile(in, result, where.flags, holdLines, linesAt)) return false;
    }
    const ScanDescription& d = result.description;
    where.stride = lineStride(d.lineRecordSize, d.pixelsPerLine, where.flags & kMeasurementFlags);
    if (result.parts.empty()) {
        where.slices.push_back({utf8Path, file, linesAt, 0, d.lineCount});
    }
    std::int32_t firstLine = 0;
    for (std::size_t i = 0; i < result.parts.size(); ++i) {
        const PartInfo& part = result.parts[i];
        const std::string path = partPath(utf8Path, part.fileName);
        const std::string context = " (part " + std::to_string(i) + " of " + utf8Path + ")";
        if (!loadFile(path, holdLines, kPartSections, bytes, file, error, context)) return false;
        const PartExpectation expected{std::uint32_t(i),
                                       std::uint32_t(result.parts.size()),
                                       firstLine,
                                       part.lineCount,
                                       d.lineRecordSize,
                                       d.pixelsPerLine,
                                       where.flags & kMeasurementFlags};
        const LineArrays arrays{&result.lineRecords, &result.range, &result.intensity,
                                &result.colour};
        Cursor in(bytes.data(), bytes.size(), file->size(), path, error);
        if (!parsePartFile(in, expected, holdLines ? &arrays : nullptr, linesAt)) return false;
        where.slices.push_back({path, file, linesAt, firstLine, part.lineCount});
        firstLine += part.lineCount;
    }
    scan = std::move(result);
    layout = std::move(where);
    return true;
}

}  // namespace qns

bool readScan(const std::string& utf8Path, ScanData& scan, std::string& error) {
    qns::ScanLayout ignored;
    return qns::readScanFiles(utf8Path, true, scan, ignored, error);
}

}  // namespace qnworld::standin
