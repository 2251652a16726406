// The reader of a scan's first file and its validation. Layout and caps:
// docs/qns-format.md and ScanFileFormat.h; the framing it shares with the
// part files: ScanSections.h.
#include <cstring>
#include <set>
#include <utility>

#include "ScanFileFormat.h"
#include "ScanSections.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace qnworld::standin {

namespace qns {
namespace {

// The seven reads take 4 bytes each, which makes up the 28 asked of enterSection(), so their
// results are not tested one by one. The values are judged only afterwards, once all are read.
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
    // The offsets in messages point at the field itself: lineRecordSize is the second word (at +
    // 4), points per line the fifth (at + 16), the line count the sixth (at + 20).
    if (!checkRange(in, at + 4, "lineRecordSize", d.lineRecordSize, kMinLineRecordSize,
                    kMaxLineRecordSize) ||
        !checkRange(in, at + 16, "points per line", d.pixelsPerLine, 0, kMaxPixelsPerLine) ||
        !checkRange(in, at + 20, "line count", d.lineCount, 0, INT32_MAX)) {
        return false;
    }
    // A bit outside the five known flags fails the parse instead of being ignored.
    if (flags & ~kScanFlags) {
        return in.fail(at + 24, "flags", "only bits " + hex32(kScanFlags), hex32(flags));
    }
    scan.hasHeader = (flags & kFlagHeader) != 0;
    scan.wayMode = (flags & kFlagWayMode) != 0;
    return leaveSection(in, "DESC");
}

bool parseHeaderItems(Cursor& in, ScanData& scan) {
    if (!enterSection(in, "HEAD")) return false;
    // The payload follows a 4-byte tag and an 8-byte length, so the length field starts 8 bytes
    // before it.
    const std::size_t lengthAt = in.pos() - 8;
    std::uint32_t count = 0;
    if (!in.u32(count, "header item count")) return false;
    // Computed in 64 bits because 16 times a 32-bit count can pass 32 bits. Three items give 4 +
    // 48 = 52; the count itself is already read, hence the 4 added to left(). The match also
    // bounds the loop below by the bytes really in the section.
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
        // The first two results can go untested: a read that fails leaves the cursor in place, so
        // too few bytes for the id or type are too few for the 8-byte value as well.
        in.i32(id, "header item id");
        in.u32(type, "header item type");
        if (!in.u64(value, "header item value")) return false;
        // Looked up before anything is stored, so a repeated id is an error and does not replace
        // the first value.
        if (scan.header.Find(id)) {
            return in.fail(at, "header item id", "a new id", "a second item " + std::to_string(id));
        }
        if (type == 0) {
            scan.header.SetLong(id, std::int64_t(value));
        } else if (type == 1) {
            // The 64 bits read are the double's own representation, so they are copied, not
            // converted as a number.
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

// Reports the start of the name as the offset and the NUL's place within it separately: "ab", NUL,
// "c" gives byte 2.
bool checkName(Cursor& in, std::size_t at, const char* what, const std::string& name) {
    if (name.find('\0') == std::string::npos) return true;
    return in.fail(at, what, "no NUL byte", "one at byte " + std::to_string(name.find('\0')));
}

bool parseModel(Cursor& in, ScanData& scan) {
    if (!enterSection(in, "MODL")) return false;
    const std::size_t at = in.pos();
    std::uint32_t nameLength = 0;
    // The order matters: the length is checked against its cap before text() uses it, and each
    // step reads from where the one before left the cursor. The name starts 4 bytes after its
    // length, hence at + 4.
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
    // 128 bytes are 16 doubles of 8 bytes, stored in the order of the array.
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
    // Names are compared byte for byte, so two that differ only in letter case count as different.
    std::set<std::string> names;
    // 64 bits, since up to 65536 counts of up to INT32_MAX each would overflow 32.
    std::int64_t lines = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = in.pos();
        PartInfo part;
        std::uint32_t nameLength = 0;
        const std::string which = "part " + std::to_string(i);
        // An entry is the line count (at), the name length (at + 4) and the name (at + 8); the
        // offsets in the messages follow from that. The length must be 1 to 255 before that many
        // bytes are read.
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
    // A scan without parts has nothing to sum, as its lines are in this same file; with parts, the
    // counts must account for exactly the lines that DESC declares.
    if (count > 0 && lines != scan.description.lineCount) {
        return in.fail(countAt, "sum of part line counts",
                       std::to_string(scan.description.lineCount) + " (the line count)",
                       std::to_string(lines));
    }
    return leaveSection(in, "PART");
}

}  // namespace

// Expects the sections in one fixed order: DESC, HEAD, MODL, REGI, PART, then LINE if no parts are
// listed. All is parsed into a local `result` and moved to `scan` only at the end, so a failure
// leaves `scan` as it was. `flags` has no such protection and may already be set when this returns
// false.
bool parseScanFile(Cursor& in, ScanData& scan, std::uint32_t& flags, bool holdLines,
                   std::uint64_t& linesAt) {
    ScanData result;
    if (!parseFileHeader(in, kKindScan) || !parseDescription(in, result, flags) ||
        !parseHeaderItems(in, result) || !parseModel(in, result) ||
        !parseRegistration(in, result) || !parseParts(in, result)) {
        return false;
    }
    // When parts are listed, the lines are in the part files: no LINE section is parsed here and
    // `linesAt` keeps the caller's value.
    if (result.parts.empty()) {
        const ScanDescription& d = result.description;
        const LineArrays arrays{&result.lineRecords, &result.range, &result.intensity,
                                &result.colour};
        // A null array pointer stands for lines that are not to be held; the caller then works
        // from `linesAt`.
        if (!parseLines(in, d.lineCount, d.lineRecordSize, d.pixelsPerLine,
                        flags & kMeasurementFlags, holdLines ? &arrays : nullptr, linesAt)) {
            return false;
        }
    }
    if (!atEnd(in)) return false;
    scan = std::move(result);
    return true;
}

}  // namespace qns

bool parseScan(const std::uint8_t* bytes, std::size_t size, const std::string& name, ScanData& scan,
               std::string& error) {
    // The whole file is in memory, so the available bytes equal its size. Listed part files are
    // not opened here: such a scan comes back with its parts named but its line arrays empty.
    qns::Cursor in(bytes, size, size, name, error);
    std::uint32_t flags = 0;
    std::uint64_t linesAt = 0;
    return qns::parseScanFile(in, scan, flags, true, linesAt);
}

}  // namespace qnworld::standin
