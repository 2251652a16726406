#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloud/CloudFileInfo.h"
#include "cloud/CloudOptions.h"

namespace qnworld::cloud {

// What a run knows beyond the point formats' own fields, as LAS 1.4
// variable-length records (docs/user-guide.md, "What a LAS file records"):
//
// - the extra bytes record (user id "LASF_Spec", record 4): one 192-byte
//   descriptor per extra field of the point record, so that any reader of
//   LAS 1.4 finds the scan line ("scan_line") and the point index in the
//   line ("point_index"), both int32, in the 8 bytes after format 7's 36;
// - the time base record (user id "qnworld", record 1): ASCII lines
//   "base=scan" or "base=sensor", then "offset=S", the seconds added to the
//   scan time (seconds since the scan's first line) to give the GPS time
//   field, in the shortest text that reads back as the same double.
inline constexpr char kLasSpecUser[] = "LASF_Spec";
inline constexpr std::uint16_t kLasExtraBytesRecord = 4;
inline constexpr char kLasQnworldUser[] = "qnworld";
inline constexpr std::uint16_t kLasTimeBaseRecord = 1;
inline constexpr std::size_t kLasExtraBytesDescriptorSize = 192;
// The extra fields the writer appends to a format 7 record, in order.
inline constexpr const char* kLasExtraFieldNames[2] = {"scan_line", "point_index"};
inline constexpr std::uint16_t kLasExtraFieldBytes = 8;

// Both records, whole (54-byte record headers and payloads), to follow the
// CRS records; two records.
std::vector<std::uint8_t> makeLasRunRecords(const CloudOptions& options);

// The payload of a time base record into `info` (runTimeBase,
// runTimeOffset); false when it holds no "base=" line.
bool readLasTimeBase(const std::vector<std::uint8_t>& payload, CloudFileInfo& info);

// The fields an extra bytes record describes, in record order, and the bytes
// they take; descriptors past the payload's end are not read.
struct LasExtraFields {
    std::vector<CloudFileInfo::Field> fields;
    std::size_t bytes = 0;
};
LasExtraFields readLasExtraBytes(const std::vector<std::uint8_t>& payload);

}  // namespace qnworld::cloud
