#pragma once
#include <cstdint>
#include <cstring>

#include "qnworld/qns/QNLineAccess.h"

// Fields of a line's raw record (offsets in qns/ScanFields.h), read in
// the host's byte order. A field that
// does not lie wholly inside the record the access holds (or an access
// without record) reads as 0.
namespace qnworld::linefield {

inline std::uint32_t readU32(const QNLineAccess* access, int offset) {
    if (access == nullptr || access->lineRecord == nullptr || offset < 0 ||
        access->recordSize < offset + 4) {
        return 0;
    }
    std::uint32_t value;
    std::memcpy(&value, access->lineRecord + offset, sizeof value);
    return value;
}

inline std::int32_t readI32(const QNLineAccess* access, int offset) {
    return static_cast<std::int32_t>(readU32(access, offset));
}

}  // namespace qnworld::linefield
