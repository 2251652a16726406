#pragma once
#include <cstddef>
#include <cstdint>

namespace qnworld::cloud {

// Sizes the LAS format fixes, which the tool's LAS writer and the LAS reader
// of `info` both rely on.
inline constexpr std::uint16_t kLasHeaderSize12 = 227;   // the public header of LAS 1.2
inline constexpr std::uint16_t kLasHeaderSize14 = 375;   // and of LAS 1.4
inline constexpr std::size_t kLasRecordHeaderSize = 54;  // a variable-length record's header
inline constexpr std::size_t kLasExtendedRecordHeaderSize = 60;  // and an extended one's

}  // namespace qnworld::cloud
