#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qnworld::app {

// Point-cloud files told apart by their first bytes: LAS starts "LASF", PLY
// "ply" and a line end. Anything else (a scan, a text cloud) is None.
enum class CloudKind { None, Las, Ply };

CloudKind cloudKindOf(const std::uint8_t* bytes, std::size_t size);
// The kind of the regular file at `path`; None when it cannot be opened or read.
CloudKind cloudKindOfFile(const std::string& path);
// "LAS", "PLY"; null for None.
const char* cloudKindName(CloudKind kind);

}  // namespace qnworld::app
