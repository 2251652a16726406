#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudOptions.h"
#include "common/AtomicFile.h"
#include "common/WorldPoint.h"

namespace qnworld::cloud {

class CloudEncoder;

// One cloud file written as the points come, in constant memory: open(),
// add() any number of times, close(). The file appears complete at close()
// or not at all (see StagedFile); header fields that depend on every point
// (counts, bounds, the LAS offsets) are settled at close(). A CloudFile
// destroyed before close() leaves nothing behind. Errors are one line
// naming the file.
class CloudFile {
public:
    explicit CloudFile(std::string path, CloudOptions options = {});
    ~CloudFile();
    CloudFile(const CloudFile&) = delete;
    CloudFile& operator=(const CloudFile&) = delete;

    // `maxPoints`: no more points will be added than this. The PLY header
    // is written with room for that count; a final count with fewer digits
    // costs close() one copy of the file to close the gap. False for an
    // unknown extension or when the temporary cannot be created.
    bool open(std::uint64_t maxPoints, std::string& error);
    // False on a write error, or when more than `maxPoints` are added.
    bool add(const WorldPoint* points, std::size_t count, std::string& error);
    // False (and no file) when the points cannot be represented (LAS:
    // non-finite coordinates, extent beyond the 32-bit integer range at
    // 0.001 m) or on a write error.
    bool close(std::string& error);

private:
    CloudOptions options_;
    StagedFile file_;
    std::unique_ptr<CloudEncoder> encoder_;
    std::uint64_t maxPoints_ = 0;
    std::uint64_t added_ = 0;
};

// Writes the points to `path` through a CloudFile.
bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points, std::string& error);
bool writeCloud(const std::string& path, const std::vector<WorldPoint>& points,
                const CloudOptions& options, std::string& error);

}  // namespace qnworld::cloud
