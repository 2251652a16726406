// The .qns writer: the bytes of the first file and the part files, and
// their staging, so that a scan is replaced whole or not at all.
#include <filesystem>
#include <set>
#include <utility>

#include "ScanFileFormat.h"
#include "common/AtomicFile.h"
#include "common/LittleEndian.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace fs = std::filesystem;

namespace qnworld::standin {
namespace {

using namespace qns;

// A file's bytes with the format's framing: the file header and sections,
// whose sizes are filled in once their content is known.
class Output : public qnworld::le::Buffer {
public:
    // Writes 4 + 2 + 2 + 8 = 16 bytes, the kFileHeaderSize of the format. It must come first,
    // because finish() patches the size at a fixed offset.
    void fileHeader(std::uint16_t kind) {
        raw(kMagic, 4);
        u16(kVersion);
        u16(kind);
        u64(0);  // patched by finish()
    }
    // Leaves a zero length after the tag for endSection() to fill in. Only one start is
    // remembered, so sections cannot be nested and each must be ended before the next begins.
    void beginSection(const char* tag) {
        raw(tag, 4);
        sectionStart_ = size();
        u64(0);
    }
    // The length counts the payload alone, without its own 8 bytes. With the tag at 16, the length
    // field is at 20 and the payload at 28; after 128 payload bytes size() is 156, and 156 - 20 -
    // 8 = 128.
    void endSection() { patch64(sectionStart_, size() - sectionStart_ - 8); }
    std::vector<std::uint8_t> finish() {
        // Offset 8 is the size field, behind magic, version and kind. The size covers the whole
        // file, header included, so this must follow the last section.
        patch64(8, size());
        return take();
    }

private:
    // Offset of the open section's length field, not of its tag.
    std::size_t sectionStart_ = 0;
};

// A measurement counts as present when its array has elements. A scan with no lines or no points
// therefore sets none of these flags, even if allocate() was asked for intensity or colour.
std::uint32_t measurementFlags(const ScanData& scan) {
    std::uint32_t flags = 0;
    if (!scan.range.empty()) flags |= kFlagRange;
    if (!scan.intensity.empty()) flags |= kFlagIntensity;
    if (!scan.colour.empty()) flags |= kFlagColour;
    return flags;
}

// Lines first .. first + count - 1 as a LINE section.
void writeLines(Output& out, const ScanData& scan, std::int32_t first, std::int32_t count) {
    // The casts and the indexing below rely on checkWritable() having refused negative sizes and
    // arrays of the wrong length. Indexes are formed as size_t, since lines times points can pass
    // 32 bits.
    const std::size_t recordSize = std::size_t(scan.description.lineRecordSize);
    const std::size_t pixels = std::size_t(scan.description.pixelsPerLine);
    out.beginSection("LINE");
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
                // The channels are written by name, so the file's order of red, green, blue does
                // not hang on the layout of QNrgb.
                const std::uint8_t rgb[3] = {c.red, c.green, c.blue};
                out.raw(rgb, 3);
            }
        }
    }
    out.endSection();
}

// Builds the first file in memory, with sections in the order parseScanFile() expects. A field
// added or moved here needs the same change there, including the fixed section lengths and error
// offsets.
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
    // The header and way mode bits come from the scan's own switches, the measurement bits from
    // which arrays are filled.
    out.u32((scan.hasHeader ? kFlagHeader : 0) | (scan.wayMode ? kFlagWayMode : 0) |
            measurementFlags(scan));
    out.endSection();

    out.beginSection("HEAD");
    out.u32(std::uint32_t(scan.header.Items().size()));
    // Each item takes 4 + 4 + 8 = 16 bytes whichever kind it is, which the reader's length check
    // depends on.
    for (const auto& [id, item] : scan.header.Items()) {
        out.i32(id);
        out.u32(item.isReal ? 1 : 0);
        if (item.isReal) {
            out.f64(item.real);
        } else {
            // A negative integer goes out as its two's complement bits, and the reader's cast back
            // to int64 restores it.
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

    // With parts, the lines go to the part files and this file ends after PART.
    if (scan.parts.empty()) writeLines(out, scan, 0, d.lineCount);
    return out.finish();
}

// `firstLine` is the scan-wide number of the part's first line, the sum of the line counts of the
// parts before it. PINF repeats the index, count, sizes and flags so that a part can be checked
// against what the first file says.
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
    // Only measurement bits go into a part; the header and way mode bits stay in the first file.
    out.u32(measurementFlags(scan));
    out.endSection();
    writeLines(out, scan, firstLine, part.lineCount);
    return out.finish();
}

// What the writer refuses: anything the reader would reject.
bool checkWritable(const std::string& path, const ScanData& scan, std::string& error) {
    const ScanDescription& d = scan.description;
    auto bad = [&](const std::string& what, const std::string& expected, const std::string& found) {
        error = path + ": cannot write: " + what + ": expected " + expected + ", found " + found;
        return false;
    };
    if (d.lineRecordSize < kMinLineRecordSize || d.lineRecordSize > kMaxLineRecordSize) {
        return bad("lineRecordSize",
                   std::to_string(kMinLineRecordSize) + ".." + std::to_string(kMaxLineRecordSize),
                   std::to_string(d.lineRecordSize));
    }
    if (d.pixelsPerLine < 0 || d.pixelsPerLine > kMaxPixelsPerLine) {
        return bad("points per line", "0.." + std::to_string(kMaxPixelsPerLine),
                   std::to_string(d.pixelsPerLine));
    }
    // The negative values are refused before the products below, where a cast to size_t would turn
    // them into huge numbers.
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
        // A measurement is either absent or complete: 10 lines of 100 points allow 0 or 1000
        // values. This is what lets measurementFlags() and writeLines() go by empty() alone.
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
    // Parts are placed beside the scan, so a part with the scan's own file name would lead to the
    // same path and the two would compete for one file.
    const std::string ownName = fs::u8path(path).filename().u8string();
    std::set<std::string> names;
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        const PartInfo& part = scan.parts[i];
        const std::string which = "part " + std::to_string(i);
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
        lines += part.lineCount;
    }
    // Besides matching the reader's rule, this keeps the line ranges that stageScan() hands out
    // within the arrays, as each count is known to be 0 or more.
    if (!scan.parts.empty() && lines != d.lineCount) {
        return bad("sum of part line counts", std::to_string(d.lineCount) + " (the line count)",
                   std::to_string(lines));
    }
    return true;
}

// Stages one file of the scan; false with `error` when it cannot be written.
bool stage(std::vector<qnworld::StagedFile>& files, const std::string& path,
           const std::vector<std::uint8_t>& bytes, std::string& error) {
    // The entry joins the list before it is opened, so after a failure `files` still holds it; a
    // list from a failed call must not be committed.
    files.emplace_back(path);
    qnworld::StagedFile& file = files.back();
    return file.open(error) && file.write(bytes.data(), bytes.size(), error) && file.finish(error);
}

}  // namespace

// True means that the files are staged, not that they are in place: the caller still has to commit
// them. Entries already in `files` are kept, so several scans can share one list.
bool stageScan(const std::string& utf8Path, const ScanData& scan,
               std::vector<qnworld::StagedFile>& files, std::string& error) {
    if (!checkWritable(utf8Path, scan, error)) return false;
    // One entry for each part and one for the first file.
    files.reserve(files.size() + scan.parts.size() + 1);
    std::int32_t firstLine = 0;
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        const std::string path = partPath(utf8Path, scan.parts[i].fileName);
        // The bytes are a temporary, so only one file's content is held at a time beside the scan.
        if (!stage(files, path, partFileBytes(scan, i, firstLine), error)) return false;
        firstLine += scan.parts[i].lineCount;
    }
    // The first file goes last: it is what makes the parts a scan.
    return stage(files, utf8Path, scanFileBytes(scan), error);
}

bool writeScan(const std::string& utf8Path, const ScanData& scan, std::string& error) {
    std::vector<qnworld::StagedFile> files;
    // The commit is reached only when every file was staged, so a failure on any one of them
    // returns before commitTogether() is called.
    return stageScan(utf8Path, scan, files, error) && qnworld::commitTogether(files, error);
}

}  // namespace qnworld::standin
