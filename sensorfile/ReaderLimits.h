#pragma once
#include <cstddef>
#include <cstdint>

// What a sensor position file may hold before the reader refuses it
// (ParseSensorFile.h, docs/sensor-position-file.md): the one statement of
// these bounds, for the reader that enforces them and for every writer that
// must stay within them.
namespace qnworld::sensorfile::limits {

// Elements on one path from the top, the innermost included.
inline constexpr std::int32_t kMaxDepth = 128;
// Attributes of one element.
inline constexpr std::int32_t kMaxAttributes = 64;
// Nodes (elements, attributes, text runs, comments and other constructs)
// the XML parser is given: the whole document when it is read whole, the
// skeleton around the data groups on the fast path.
inline constexpr std::int64_t kMaxNodes = 16'000'000;
// Samples of one data group, and of all groups, read on the fast path.
inline constexpr std::size_t kMaxGroupSamples = std::size_t{1} << 24;
inline constexpr std::size_t kMaxSamplesHeld = std::size_t{1} << 25;
// A document read whole (or the skeleton the fast path parses), and a file.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxMappedBytes = std::size_t{1} << 36;
// A value of a sample field in the plain form (PlainSamples.h).
inline constexpr std::size_t kMaxPlainValueBytes = 63;

// The most samples each of `groups` (>= 1) data groups of one length may
// hold in a file the fast path reads: a file in the plain form, each number
// at most kMaxPlainValueBytes long, within kMaxMappedBytes.
constexpr std::size_t maxPlainSamplesPerGroup(std::size_t groups) {
    return kMaxSamplesHeld / groups < kMaxGroupSamples ? kMaxSamplesHeld / groups
                                                       : kMaxGroupSamples;
}

}  // namespace qnworld::sensorfile::limits
