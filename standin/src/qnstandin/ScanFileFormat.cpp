// Helpers of the .qns format that reading and writing share.
#include <filesystem>

#include "ScanFileFormat.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::standin::qns {

// With a 16-byte record, 100 points, range and colour: 16 + 400 + 300 = 716 bytes. A negative size
// or count adds nothing, and the sum is kept in 64 bits.
std::uint64_t lineStride(std::int32_t lineRecordSize, std::int32_t pixelsPerLine,
                         std::uint32_t measurementFlags) {
    const std::uint64_t pixels = pixelsPerLine > 0 ? std::uint64_t(pixelsPerLine) : 0;
    std::uint64_t stride = lineRecordSize > 0 ? std::uint64_t(lineRecordSize) : 0;
    if (measurementFlags & kFlagRange) stride += 4 * pixels;
    if (measurementFlags & kFlagIntensity) stride += 4 * pixels;
    if (measurementFlags & kFlagColour) stride += 3 * pixels;
    return stride;
}

std::string partNameProblem(const std::string& name) {
    if (name.empty()) return "an empty name";
    if (name.size() > kMaxPartNameBytes) return std::to_string(name.size()) + " bytes";
    if (name == "." || name == "..") return "\"" + name + "\"";
    for (char c : name) {
        if (c == '\0') return "a NUL byte";
        if (c == '/' || c == '\\') return "a path separator";
    }
    // The converted text is dropped; the conversion serves only as the UTF-8 check.
    QNWideString wide;
    if (!qnsdll::QNConvert::UTF8_to_UTF16(name, wide)) return "invalid UTF-8";
    return {};
}

std::string partPath(const std::string& scanPath, const std::string& partName) {
    // u8path() reads both texts as UTF-8 whatever the platform's narrow encoding is. A scan path
    // without a directory gives an empty parent, so the result is the bare part name.
    return (std::filesystem::u8path(scanPath).parent_path() / std::filesystem::u8path(partName))
        .u8string();
}

}  // namespace qnworld::standin::qns
