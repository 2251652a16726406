#pragma once
#include <cstdint>

// Where the scan's data lives: byte offsets of the line-record fields and the
// ids of the scan header items that the plug-in, the stand-in host and the
// simulator read or write. The numbers are fixed by the host interface.
namespace qnworld {

// Line-record fields; all little-endian.
namespace record {
inline constexpr int kPpsCount = 8;       // int32, PPS counter, acquisition modes 14 and 16
inline constexpr int kValue10 = 10;       // int8, decoded when the record has 44 bytes or more
inline constexpr int kValue11 = 11;       // int8
inline constexpr int kTimeStamp = 28;     // uint32, milliseconds, wraps modulo 2^32
inline constexpr int kEnc2 = 32;          // int32, second encoder
inline constexpr int kEnc3 = 36;          // int32, third encoder
inline constexpr int kPpsCountExt = 44;   // int32, PPS counter, modes 114-116 and 214-216
inline constexpr int kEncoderCount = 48;  // int32, encoder count of the distance
inline constexpr int kValue56 = 56;       // 64 bits, decoded when the record has 72 bytes or more
inline constexpr int kValue64 = 64;       // 64 bits
// The size that holds every field above.
inline constexpr std::int32_t kFullSize = 72;
}  // namespace record

// Scan header item ids.
namespace headeritem {
inline constexpr std::int32_t kInclinationCount = 1;  // number of inclination readings
inline constexpr std::int32_t kScanKind = 18;         // 2: moving-platform profiler scan
inline constexpr std::int32_t kScanHours = 11333;     // scanner clock at the first line
inline constexpr std::int32_t kScanMinutes = 11334;
inline constexpr std::int32_t kScanSeconds = 11335;
inline constexpr std::int32_t kInclinationSet0 = 22020;  // roll, pitch, yaw at +0, +1, +2
inline constexpr std::int32_t kInclinationSet1 = 22120;
inline constexpr std::int32_t kInclinationSet2 = 22220;
inline constexpr std::int32_t kAxisAngle = 22960;  // degrees
inline constexpr std::int32_t kYawOffset = 22961;  // degrees
inline constexpr std::int32_t kEncoderEnabled = 23000;
inline constexpr std::int32_t kPpsSync = 23001;
inline constexpr std::int32_t kEncoderDivisor = 23100;
inline constexpr std::int32_t kEncoderFactor = 23101;
}  // namespace headeritem

}  // namespace qnworld
