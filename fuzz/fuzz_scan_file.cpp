// Fuzz target for the .qns parser: the bytes are parsed as a scan's first
// file and, separately, as a part file. A scan that parses is turned into a
// reader and every point of every line is visited, so whatever the parser
// accepts must also be safe to read. The same bytes, as a file, are opened
// by the reader that reads lines on demand: it must accept and refuse what
// the whole-file parse does, with the same message, and show the same lines.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qnstandin/ScanFileFormat.h"
#include "qnworld/qnstandin/ScanIO.h"

namespace {

// Visits points until `budget` is spent: points without measurements cost
// no bytes, so a small input may declare many of them.
void walk(QNSLinebyline& reader, std::int64_t budget) {
    for (std::int32_t line = reader.SkipTo(0, false); line >= 0 && budget > 0;
         line = reader.advanceLines(1)) {
        for (std::int32_t pixel = 0; pixel < reader.Pixel() && budget-- > 0; ++pixel) {
            double x, y, z;
            QNrgb rgb;
            reader.GetXYZ(pixel, x, y, z);
            reader.GetRGB(pixel, rgb);
        }
    }
}

// The input as a file without a name on disk: an anonymous memory file,
// opened through its /proc path.
std::string asFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz.qns", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

bool sameLine(const QNLineAccess& a, const QNLineAccess& b) {
    const std::size_t pixels = a.pixels > 0 ? static_cast<std::size_t>(a.pixels) : 0;
    const auto same = [](const void* x, const void* y, std::size_t n) {
        return (x == nullptr) == (y == nullptr) && (x == nullptr || std::memcmp(x, y, n) == 0);
    };
    return a.line == b.line && a.pixels == b.pixels && a.recordSize == b.recordSize &&
           same(a.lineRecord, b.lineRecord, a.recordSize > 0 ? std::size_t(a.recordSize) : 0) &&
           same(a.range, b.range, pixels * 4) && same(a.intensity, b.intensity, pixels * 4) &&
           same(a.colour, b.colour, pixels * 3);
}

// The reader over the file against the reader over the parsed scan.
void compareOnDemand(const std::uint8_t* data, std::size_t size) {
    const std::string path = asFile(data, size);
    std::string parseError, openError;
    qnworld::standin::ScanData scan;
    const bool parsed = qnworld::standin::parseScan(data, size, path, scan, parseError);
    // Part files would be looked for beside /proc/self/fd: not comparable.
    if (parsed && !scan.parts.empty()) return;
    std::unique_ptr<QNSLinebyline> memory;
    if (parsed) memory = qnworld::standin::makeReader(std::move(scan), u"", parseError);
    std::unique_ptr<QNSLinebyline> file = qnworld::standin::openScan(path, openError);
    if ((memory == nullptr) != (file == nullptr)) std::abort();
    if (!memory) {
        // makeReader names the scan by the wide name it was given.
        if (parsed) return;
        if (parseError != openError) std::abort();
        return;
    }
    std::int64_t budget = 1 << 12;
    for (std::int32_t line = 0; line < memory->Lines() && budget > 0; ++line) {
        budget -= memory->Pixel() + 1;
        if (memory->SkipTo(line, false) != file->SkipTo(line, false) ||
            !sameLine(*memory->lineAccess, *file->lineAccess) ||
            !sameLine(*memory->nextLineAccess, *file->nextLineAccess)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large inputs only slow the search down; the format has no state that
    // needs more than a few lines to reach.
    if (size > (1u << 16)) return 0;
    std::string error;
    qnworld::standin::ScanData scan;
    if (qnworld::standin::parseScan(data, size, "fuzz.qns", scan, error)) {
        std::unique_ptr<QNSLinebyline> reader =
            qnworld::standin::makeReader(std::move(scan), u"fuzz.qns", error);
        if (reader) walk(*reader, 1 << 16);
    }

    compareOnDemand(data, size);

    namespace qns = qnworld::standin::qns;
    const qns::PartExpectation expected{1, 3, 4, 2, 72, 3, qns::kMeasurementFlags};
    std::vector<std::uint8_t> records;
    std::vector<float> range, intensity;
    std::vector<QNrgb> colour;
    qns::parsePart(data, size, "fuzz.part.qns", expected, {&records, &range, &intensity, &colour},
                   error);
    return 0;
}
