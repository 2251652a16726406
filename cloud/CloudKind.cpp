/*
 * Tells LAS and PLY files apart by their leading bytes. The path version reads just enough of the
 * file for the longest signature and leaves the decision to the version that works on bytes.
 */
#include "cloud/CloudKind.h"

#include <algorithm>
#include <cstring>

#include "common/InputFile.h"

namespace qnworld::cloud {

namespace {
constexpr std::size_t kLongestSignature = 5;  // "ply\r\n"
}

CloudKind cloudKindOf(const std::uint8_t* bytes, std::size_t size) {
    const auto startsWith = [&](const char* signature) {
        const std::size_t n = std::strlen(signature);
        // The size test comes first, so memcmp never reads past a short buffer.
        return size >= n && std::memcmp(bytes, signature, n) == 0;
    };
    if (startsWith("LASF")) return CloudKind::eLas;
    if (startsWith("ply\n") || startsWith("ply\r\n")) return CloudKind::ePly;
    return CloudKind::eNone;
}

CloudKind cloudKindOfFile(const std::string& path) {
    InputFile file;
    std::string reason;
    if (!file.open(path, reason)) return CloudKind::eNone;
    std::uint8_t first[kLongestSignature];
    // A file shorter than five bytes is read whole: one holding only "ply" gives n = 3, matches no
    // signature and ends as eNone.
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(file.size(), static_cast<std::uint64_t>(sizeof first)));
    if (!file.readAt(0, first, n, reason)) return CloudKind::eNone;
    return cloudKindOf(first, n);
}

const char* cloudKindName(CloudKind kind) {
    switch (kind) {
        case CloudKind::eLas:
            return "LAS";
        case CloudKind::ePly:
            return "PLY";
        case CloudKind::eNone:
            break;
    }
    return nullptr;
}

}  // namespace qnworld::cloud
