// The .qns reader and its validation. Layout and caps: docs/qns-format.md
// and ScanFileFormat.h. Every read goes through a bounded cursor, and every
// array is sized only after the bytes it will be filled from are known to
// exist.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "ScanFileFormat.h"
#include "common/InputFile.h"
#include "common/LittleEndian.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnstandin {
namespace {

using namespace qns;
namespace le = qnworld::le;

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
        if (tag[i] < 0x20 || tag[i] > 0x7E) return hexBytes(tag, 4);
    }
    return "\"" + std::string(reinterpret_cast<const char*>(tag), 4) + "\"";
}

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Little-endian reads over [pos, end) of a file of `size` bytes whose first
// `available` bytes are in `bytes` (all of them, or only its head when the
// lines are not held). A read that would pass `end` fails with a message and
// leaves the cursor where it was; so does one past what is available, which
// the head's reader rules out.
class Cursor {
public:
    Cursor(const std::uint8_t* bytes, std::size_t available, std::size_t size,
           const std::string& name, std::string& error)
        : bytes_(bytes), available_(available), end_(size), name_(name), error_(error) {}

    std::size_t pos() const { return pos_; }
    std::size_t end() const { return end_; }
    std::size_t left() const { return end_ - pos_; }
    const std::uint8_t* here() const { return bytes_ + pos_; }

    bool fail(std::size_t offset, const std::string& what, const std::string& expected,
              const std::string& found) {
        error_ = name_ + ": offset " + std::to_string(offset) + ": " + what + ": expected " +
                 expected + ", found " + found;
        return false;
    }

    bool need(std::size_t n, const std::string& what) {
        if (n > left()) {
            return fail(pos_, what, std::to_string(n) + " bytes",
                        std::to_string(left()) + " left in " + scope_);
        }
        if (n > available_ - std::min(pos_, available_)) {
            return fail(pos_, what, std::to_string(n) + " bytes", "a part of the file not read");
        }
        return true;
    }
    // Moves past `n` bytes without reading them.
    bool pass(std::size_t n, const std::string& what) {
        if (n > left()) return need(n, what);
        pos_ += n;
        return true;
    }

    // Limits reads to the next `length` bytes (a section's payload).
    void enter(std::size_t length, std::string scope) {
        outerEnd_ = end_;
        end_ = pos_ + length;
        scope_ = std::move(scope);
    }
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
        v = le::load16(bytes_ + pos_);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v, const std::string& what) {
        if (!need(4, what)) return false;
        v = le::load32(bytes_ + pos_);
        pos_ += 4;
        return true;
    }
    bool i32(std::int32_t& v, const std::string& what) {
        std::uint32_t u = 0;
        if (!u32(u, what)) return false;
        v = std::int32_t(u);
        return true;
    }
    bool u64(std::uint64_t& v, const std::string& what) {
        if (!need(8, what)) return false;
        v = le::load64(bytes_ + pos_);
        pos_ += 8;
        return true;
    }
    bool f64(double& v, const std::string& what) {
        std::uint64_t u = 0;
        if (!u64(u, what)) return false;
        std::memcpy(&v, &u, sizeof v);
        return true;
    }
    bool text(std::string& v, std::size_t n, const std::string& what) {
        if (!need(n, what)) return false;
        v.assign(reinterpret_cast<const char*>(bytes_ + pos_), n);
        pos_ += n;
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t available_;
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
            return "";
    }
}

// The 16-byte file header, checked against the actual size.
bool parseFileHeader(Cursor& in, std::uint16_t expectedKind) {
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

// A section header with tag `tag`; limits the cursor to its payload, which
// must be `exactLength` bytes when that is not 0 (a fixed-size section).
bool enterSection(Cursor& in, const char* tag, std::uint64_t exactLength = 0) {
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
    if (length > in.left()) {
        return in.fail(at + 4, what, "at most " + std::to_string(in.left()) + " (bytes left)",
                       std::to_string(length));
    }
    in.enter(std::size_t(length), std::string("section ") + tag);
    return true;
}

// Every byte of the section used.
bool leaveSection(Cursor& in, const char* tag) {
    if (in.left() != 0) {
        return in.fail(in.pos(), std::string("end of section ") + tag, "no more bytes",
                       std::to_string(in.left()) + " more");
    }
    in.leave();
    return true;
}

bool checkRange(Cursor& in, std::size_t at, const char* what, std::int64_t value, std::int64_t lo,
                std::int64_t hi) {
    if (value >= lo && value <= hi) return true;
    return in.fail(at, what, std::to_string(lo) + ".." + std::to_string(hi), std::to_string(value));
}

bool parseDescription(Cursor& in, ScanData& scan, std::uint32_t& flags) {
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
    if (!checkRange(in, at + 4, "lineRecordSize", d.lineRecordSize, kMinLineRecordSize,
                    kMaxLineRecordSize) ||
        !checkRange(in, at + 16, "points per line", d.pixelsPerLine, 0, kMaxPixelsPerLine) ||
        !checkRange(in, at + 20, "line count", d.lineCount, 0, INT32_MAX)) {
        return false;
    }
    if (flags & ~kScanFlags) {
        return in.fail(at + 24, "flags", "only bits " + hex32(kScanFlags), hex32(flags));
    }
    scan.hasHeader = (flags & kFlagHeader) != 0;
    scan.wayMode = (flags & kFlagWayMode) != 0;
    return leaveSection(in, "DESC");
}

bool parseHeaderItems(Cursor& in, ScanData& scan) {
    if (!enterSection(in, "HEAD")) return false;
    const std::size_t lengthAt = in.pos() - 8;
    std::uint32_t count = 0;
    if (!in.u32(count, "header item count")) return false;
    const std::uint64_t expected = 4 + 16 * std::uint64_t(count);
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
        if (scan.header.Find(id)) {
            return in.fail(at, "header item id", "a new id", "a second item " + std::to_string(id));
        }
        if (type == 0) {
            scan.header.SetLong(id, std::int64_t(value));
        } else if (type == 1) {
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
    if (!enterSection(in, "REGI", 128)) return false;
    for (double& value : scan.registration) in.f64(value, "registration");
    return leaveSection(in, "REGI");
}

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
        const std::string problem = partNameProblem(part.fileName);
        if (!problem.empty()) {
            return in.fail(at + 8, which + " name", "a plain file name", problem);
        }
        if (!names.insert(part.fileName).second) {
            return in.fail(at + 8, which + " name", "a name not listed before",
                           "\"" + part.fileName + "\" again");
        }
        lines += part.lineCount;
        scan.parts.push_back(std::move(part));
    }
    if (count > 0 && lines != scan.description.lineCount) {
        return in.fail(countAt, "sum of part line counts",
                       std::to_string(scan.description.lineCount) + " (the line count)",
                       std::to_string(lines));
    }
    return leaveSection(in, "PART");
}

// A LINE section with `lineCount` lines; appends them to `out`, or, without
// `out`, only checks its length and gives where its lines start.
bool parseLines(Cursor& in, std::int32_t lineCount, std::int32_t recordSize, std::int32_t pixels,
                std::uint32_t flags, const LineArrays* arrays, std::uint64_t& linesAt) {
    const std::size_t headerAt = in.pos();
    if (!enterSection(in, "LINE")) return false;
    const std::uint64_t stride = lineStride(recordSize, pixels, flags);
    const std::uint64_t expected = stride * std::uint64_t(lineCount);
    if (in.left() != expected) {
        return in.fail(headerAt + 4, "section LINE length",
                       std::to_string(lineCount) + " lines * " + std::to_string(stride) +
                           " bytes = " + std::to_string(expected),
                       std::to_string(in.left()));
    }
    linesAt = in.pos();
    if (arrays == nullptr) {
        in.pass(in.left(), "lines");
        return leaveSection(in, "LINE");
    }
    const LineArrays& out = *arrays;
    // The section's bytes are all there, so these sizes are backed by data.
    const std::size_t points = std::size_t(lineCount) * std::size_t(pixels);
    out.records->reserve(out.records->size() + std::size_t(lineCount) * std::size_t(recordSize));
    if (flags & kFlagRange) out.range->reserve(out.range->size() + points);
    if (flags & kFlagIntensity) out.intensity->reserve(out.intensity->size() + points);
    if (flags & kFlagColour) out.colour->reserve(out.colour->size() + points);
    // The length check above covers every line, so each block is taken from
    // the cursor once and its points are read straight from it.
    auto readFloats = [&](std::vector<float>& to) {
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

bool atEnd(Cursor& in) {
    if (in.left() == 0) return true;
    return in.fail(in.pos(), "end of file", "no more bytes", std::to_string(in.left()) + " more");
}

// A scan's first file; `flags` gets its DESC flags word. Without `arrays`
// the lines are not read, only where they start (`linesAt`).
bool parseScanFile(Cursor& in, ScanData& scan, std::uint32_t& flags, bool holdLines,
                   std::uint64_t& linesAt) {
    ScanData result;
    if (!parseFileHeader(in, kKindScan) || !parseDescription(in, result, flags) ||
        !parseHeaderItems(in, result) || !parseModel(in, result) ||
        !parseRegistration(in, result) || !parseParts(in, result)) {
        return false;
    }
    if (result.parts.empty()) {
        const ScanDescription& d = result.description;
        const LineArrays arrays{&result.lineRecords, &result.range, &result.intensity,
                                &result.colour};
        if (!parseLines(in, d.lineCount, d.lineRecordSize, d.pixelsPerLine,
                        flags & kMeasurementFlags, holdLines ? &arrays : nullptr, linesAt)) {
            return false;
        }
    }
    if (!atEnd(in)) return false;
    scan = std::move(result);
    return true;
}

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

}  // namespace

namespace qns {

namespace {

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

}  // namespace

bool parsePart(const std::uint8_t* bytes, std::size_t size, const std::string& name,
               const PartExpectation& expected, const LineArrays& out, std::string& error) {
    Cursor in(bytes, size, size, name, error);
    std::uint64_t linesAt = 0;
    return parsePartFile(in, expected, &out, linesAt);
}

namespace {

// The bytes of one file that a parse reads: all of them when the lines are
// held, else the head.
bool loadFile(const std::string& path, bool holdLines, std::size_t maxSections,
              std::vector<std::uint8_t>& bytes, std::uint64_t& size, std::string& error,
              const std::string& context = {}) {
    qnworld::InputFile file;
    std::string reason;
    if (!file.open(path, reason)) {
        error = path + ": cannot open" + context + ": " + reason;
        return false;
    }
    size = file.size();
    const bool read =
        holdLines ? readAll(file, bytes, reason) : readHead(file, maxSections, bytes, reason);
    if (!read) error = path + ": cannot read" + context + ": " + reason;
    return read;
}

}  // namespace

bool readScanFiles(const std::string& utf8Path, bool holdLines, ScanData& scan, ScanLayout& layout,
                   std::string& error) {
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    ScanData result;
    ScanLayout where;
    std::uint64_t linesAt = 0;
    if (!loadFile(utf8Path, holdLines, kScanSections, bytes, size, error)) return false;
    {
        Cursor in(bytes.data(), bytes.size(), size, utf8Path, error);
        if (!parseScanFile(in, result, where.flags, holdLines, linesAt)) return false;
    }
    const ScanDescription& d = result.description;
    where.stride = lineStride(d.lineRecordSize, d.pixelsPerLine, where.flags & kMeasurementFlags);
    if (result.parts.empty()) where.slices.push_back({utf8Path, size, linesAt, 0, d.lineCount});
    std::int32_t firstLine = 0;
    for (std::size_t i = 0; i < result.parts.size(); ++i) {
        const PartInfo& part = result.parts[i];
        const std::string path = partPath(utf8Path, part.fileName);
        const std::string context = " (part " + std::to_string(i) + " of " + utf8Path + ")";
        if (!loadFile(path, holdLines, kPartSections, bytes, size, error, context)) return false;
        const PartExpectation expected{std::uint32_t(i),
                                       std::uint32_t(result.parts.size()),
                                       firstLine,
                                       part.lineCount,
                                       d.lineRecordSize,
                                       d.pixelsPerLine,
                                       where.flags & kMeasurementFlags};
        const LineArrays arrays{&result.lineRecords, &result.range, &result.intensity,
                                &result.colour};
        Cursor in(bytes.data(), bytes.size(), size, path, error);
        if (!parsePartFile(in, expected, holdLines ? &arrays : nullptr, linesAt)) return false;
        where.slices.push_back({path, size, linesAt, firstLine, part.lineCount});
        firstLine += part.lineCount;
    }
    scan = std::move(result);
    layout = std::move(where);
    return true;
}

}  // namespace qns

bool parseScan(const std::uint8_t* bytes, std::size_t size, const std::string& name, ScanData& scan,
               std::string& error) {
    Cursor in(bytes, size, size, name, error);
    std::uint32_t flags = 0;
    std::uint64_t linesAt = 0;
    return parseScanFile(in, scan, flags, true, linesAt);
}

bool readScan(const std::string& utf8Path, ScanData& scan, std::string& error) {
    ScanLayout ignored;
    return qns::readScanFiles(utf8Path, true, scan, ignored, error);
}

}  // namespace qnstandin
