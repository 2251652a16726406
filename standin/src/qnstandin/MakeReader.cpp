/*
 * Builds readers over scans held in memory. makeReader passes the scan to makeSource, which checks
 * that sizes, model name and parts agree before a MemorySource takes the data over; a SourceReader
 * then shows that source. Because the checks come first, loading a line can index the arrays
 * without testing again. The part list is worked out from the properties alone, so it serves other
 * kinds of source as well.
 */
#include <sstream>
#include <utility>

#include "PastLastRecord.h"
#include "ScanFileFormat.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qnstandin/ScanSource.h"
#include "qnworld/qnstandin/SourceReader.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::standin {
namespace {

// The view of line `line` of an in-memory scan, measurements included.
LineView viewOf(const ScanData& data, std::int32_t line) {
    const std::size_t first =
        static_cast<std::size_t>(line) * static_cast<std::size_t>(data.description.pixelsPerLine);
    LineView view;
    view.record = data.recordOf(line);
    view.recordSize = view.record == nullptr ? 0 : data.description.lineRecordSize;
    // An empty array means the scan lacks this measurement, which the view shows as null.
    view.range = data.range.empty() ? nullptr : data.range.data() + first;
    view.intensity = data.intensity.empty() ? nullptr : data.intensity.data() + first;
    view.colour = data.colour.empty() ? nullptr : data.colour.data() + first;
    return view;
}

// A scan held whole in memory; its lines never fail to load.
class MemorySource : public ScanSource {
public:
    MemorySource(ScanData data, QNWideString fileName)
        : data_(std::move(data)), fileName_(std::move(fileName)) {
        const std::int32_t lines = data_.description.lineCount;
        // An empty scan asks for line -1 here and relies on getting null, which leaves pastLast_
        // without a record.
        const std::uint8_t* last = data_.recordOf(lines - 1);
        if (last == nullptr) return;
        // Stamps 100 and 140 on the last two lines give 180. A single line has no line before it
        // and keeps its own stamp.
        pastLast_.make(last, data_.recordOf(lines - 2), data_.description.lineRecordSize);
    }

    const ScanProperties& properties() const override { return data_; }
    const QNWideString& fileName() const override { return fileName_; }

    // The caller keeps `line` within the scan; it is not tested here.
    bool load(std::int32_t line, LineView& current, LineView& next) override {
        current = viewOf(data_, line);
        if (line + 1 < data_.description.lineCount) {
            next = viewOf(data_, line + 1);
        } else {
            next = pastLast_.view();
        }
        return true;
    }

private:
    // The views point into these arrays, so they must not be changed or resized while the source
    // is in use.
    ScanData data_;
    QNWideString fileName_;
    PastLastRecord pastLast_;
};

// Checks that an array has either no entries or one per point.
bool checkPerPoint(std::size_t have, std::int64_t points, const char* what,
                   std::ostringstream& why) {
    // For 4 lines of 3 pixels, 0 or 12 entries pass. A scan without points accepts only an empty
    // array.
    if (have == 0 || static_cast<std::int64_t>(have) == points) return true;
    why << what << " holds " << have << " entries, expected 0 or " << points << " (one per point)";
    return false;
}

bool checkScan(const ScanData& scan, std::ostringstream& why) {
    const ScanDescription& d = scan.description;
    // Must come before the products below, where two negative sizes would make a plausible
    // positive one: -2 lines of -8 bytes give 16.
    if (d.lineCount < 0 || d.pixelsPerLine < 0 || d.lineRecordSize < 0) {
        why << "negative size: lineCount " << d.lineCount << ", pixelsPerLine " << d.pixelsPerLine
            << ", lineRecordSize " << d.lineRecordSize;
        return false;
    }
    // Multiplied in 64 bits: 100000 lines of 50000 bytes are 5000000000 bytes, too many for 32.
    const std::int64_t recordBytes = static_cast<std::int64_t>(d.lineCount) * d.lineRecordSize;
    if (static_cast<std::int64_t>(scan.lineRecords.size()) != recordBytes) {
        why << "lineRecords holds " << scan.lineRecords.size() << " bytes, expected " << recordBytes
            << " (lineCount " << d.lineCount << " x lineRecordSize " << d.lineRecordSize << ")";
        return false;
    }
    const std::int64_t points = static_cast<std::int64_t>(d.lineCount) * d.pixelsPerLine;
    // Stops at the first array that does not fit, so `why` holds a single message.
    if (!checkPerPoint(scan.range.size(), points, "range", why) ||
        !checkPerPoint(scan.intensity.size(), points, "intensity", why) ||
        !checkPerPoint(scan.colour.size(), points, "colour", why)) {
        return false;
    }
    return qns::checkProperties(scan, why);
}

}  // namespace

// Looks at the properties alone and needs no line data, so a source that does not hold its lines
// can be checked with it too.
bool qns::checkProperties(const ScanProperties& scan, std::ostringstream& why) {
    const ScanDescription& d = scan.description;
    if (scan.modelName != kProfilerModelName && scan.modelName != kProfilerEncModelName) {
        why << "unknown model name \"" << scan.modelName << "\", expected \"" << kProfilerModelName
            << "\" or \"" << kProfilerEncModelName << "\"";
        return false;
    }
    std::int64_t partLines = 0;
    for (std::size_t i = 0; i < scan.parts.size(); ++i) {
        const PartInfo& part = scan.parts[i];
        // ScanSource::parts takes the first character of each part name, so an empty one must be
        // refused here.
        if (part.lineCount < 0 || part.fileName.empty()) {
            why << "part " << i << " (\"" << part.fileName << "\") has "
                << (part.fileName.empty() ? "no file name" : "a negative line count");
            return false;
        }
        partLines += part.lineCount;
    }
    // A scan without parts is a single file and has nothing to add up. Otherwise the counts must
    // match exactly, as 3 and 2 do for 5 lines; this also keeps the 32-bit running sum in
    // ScanSource::parts within range.
    if (!scan.parts.empty() && partLines != d.lineCount) {
        why << "the parts hold " << partLines << " lines, expected lineCount " << d.lineCount;
        return false;
    }
    return true;
}

namespace {

// The folder of `fileName` including its last '/', or empty.
QNWideString folderOf(const QNWideString& fileName) {
    // "a/b.qns" gives "a/", and a bare "b.qns" gives an empty folder.
    const std::size_t slash = fileName.find_last_of(u'/');
    return slash == QNWideString::npos ? QNWideString() : fileName.substr(0, slash + 1);
}

}  // namespace

QNScanParts ScanSource::parts() const {
    const ScanProperties& scan = properties();
    const QNWideString& fileName = this->fileName();
    QNScanParts result;
    // Without a part list the source's own file stands as one part with all the lines.
    if (scan.parts.empty()) {
        QNScanPart whole;
        whole.fileName = qnsdll::FileName(fileName);
        whole.lineCount = scan.description.lineCount;
        result.parts.push_back(std::move(whole));
    } else {
        const QNWideString folder = folderOf(fileName);
        std::int32_t first = 0;
        for (const PartInfo& info : scan.parts) {
            QNScanPart part;
            // Beside "/d/a.qns", the part "b.qns" becomes "/d/b.qns", while "/e/b.qns" is kept as
            // it is.
            const bool absolute = info.fileName.front() == '/';
            part.fileName = qnsdll::FileName(absolute ? QNWideString() : folder);
            part.fileName += info.fileName;
            part.firstLine = first;
            part.lineCount = info.lineCount;
            first += info.lineCount;
            result.parts.push_back(std::move(part));
        }
    }
    result.first = 0;
    // One past the last part, so two parts give the range 0 to 2.
    result.end = static_cast<std::int32_t>(result.parts.size());
    return result;
}

std::unique_ptr<ScanSource> makeSource(ScanData scan, const QNWideString& fileName,
                                       std::string& error) {
    std::ostringstream why;
    // Checked before the move below, because MemorySource reads records by these sizes as soon as
    // it is constructed.
    if (!checkScan(scan, why)) {
        error = "scan \"" + qnsdll::QNConvert::UTF16_to_UTF8(fileName) + "\": " + why.str();
        return nullptr;
    }
    // Drops a message left from an earlier call, so that text in `error` goes with a null result.
    error.clear();
    return std::make_unique<MemorySource>(std::move(scan), fileName);
}

std::unique_ptr<QNSLinebyline> makeReader(ScanData scan, const QNWideString& fileName,
                                          std::string& error) {
    std::unique_ptr<ScanSource> source = makeSource(std::move(scan), fileName, error);
    // The message is already in `error`, set by makeSource.
    if (!source) return nullptr;
    return std::make_unique<SourceReader>(std::move(source));
}

}  // namespace qnworld::standin
