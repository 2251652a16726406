#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qnworld/qns/QNSHeader.h"
#include "qnworld/qns/QNWide.h"
#include "qnworld/qns/QNrgb.h"
#include "qnworld/qns/ScanFields.h"

namespace qnworld::standin {

// Model names the stand-in host knows; any other name is rejected.
inline constexpr const char* kProfilerModelName = "Profiler";
inline constexpr const char* kProfilerEncModelName = "Orvex 7311 Profilermode enc";

// The line-record fields (offsets in qns/ScanFields.h).
namespace record = qnworld::record;

struct ScanDescription {
    std::uint32_t typeWord = 16;
    std::int32_t lineRecordSize = record::kFullSize;
    std::int32_t infoWord = 0;
    std::int32_t acquisitionMode = 0;
    std::int32_t pixelsPerLine = 0;
    std::int32_t lineCount = 0;
};

struct ProfilerParameters {
    double startAngle = 0.0;  // radians
    double angleStep = 0.0;   // radians per point
    double wayStep = 0.0;     // metres per line
};

// One file part, as listed in the first file of a multi-part scan.
struct PartInfo {
    std::string fileName;  // UTF-8 path, relative to the first file's folder
    std::int32_t lineCount = 0;
};

// Everything a scan holds but its lines.
struct ScanProperties {
    ScanDescription description;
    bool hasHeader = true;
    QNSHeader header;
    std::string modelName = kProfilerModelName;
    ProfilerParameters model;
    double registration[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool wayMode = false;
    // Empty: the scan is one part, its own file. Otherwise the parts in line
    // order; their line counts add up to lineCount.
    std::vector<PartInfo> parts;
};

// A whole scan in memory: what a .qns file holds and what a reader is made
// from. Line i's record is lineRecords[i * lineRecordSize ...]; point j of
// line i is entry i * pixelsPerLine + j of range, intensity and colour
// (each either empty or lineCount * pixelsPerLine long).
struct ScanData : ScanProperties {
    std::vector<std::uint8_t> lineRecords;
    std::vector<float> range;
    std::vector<float> intensity;
    std::vector<QNrgb> colour;

    // Resizes records and measurements to the description (new bytes 0).
    void allocate(bool withIntensity, bool withColour);
    std::uint8_t* recordOf(std::int32_t line);
    const std::uint8_t* recordOf(std::int32_t line) const;
};

// Little-endian field access inside one record; writes and reads outside
// `size` bytes do nothing / give 0.
void putU32(std::uint8_t* recordBytes, std::int32_t size, int offset, std::uint32_t value);
void putI32(std::uint8_t* recordBytes, std::int32_t size, int offset, std::int32_t value);
std::uint32_t getU32(const std::uint8_t* recordBytes, std::int32_t size, int offset);
std::int32_t getI32(const std::uint8_t* recordBytes, std::int32_t size, int offset);

}  // namespace qnworld::standin
