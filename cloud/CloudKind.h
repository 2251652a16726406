#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qnworld::cloud {

// Point-cloud files told apart by their first bytes: LAS starts "LASF", PLY
// "ply" and a line end. Anything else (a scan, a text cloud) is eNone.
enum class CloudKind { eNone, eLas, ePly };

CloudKind cloudKindOf(const std::uint8_t* bytes, std::size_t size);
// The kind of the regular file at `path`; eNone when it cannot be opened or read.
CloudKind cloudKindOfFile(const std::string& path);
// "LAS", "PLY"; null for eNone.
const char* cloudKindName(CloudKind kind);

}  // namespace qnworld::cloud
