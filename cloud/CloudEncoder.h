#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cloud/CloudFormat.h"
#include "cloud/CloudOptions.h"
#include "common/AtomicFile.h"
#include "common/WorldPoint.h"

namespace qnworld::cloud {

// One format's bytes, for CloudFile. begin() writes what goes before the
// points (with room for header fields known only at the end), add() the
// records of a run of points, end() what is left and the header's final
// fields. Calls come in that order on a freshly opened file. Errors are one
// line that starts with the file's target name, as StagedFile's do.
class CloudEncoder {
public:
    virtual ~CloudEncoder() = default;
    virtual bool begin(StagedFile& file, std::uint64_t maxPoints, std::string& error) = 0;
    virtual bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
                     std::string& error) = 0;
    // `count`: the points added in all.
    virtual bool end(StagedFile& file, std::uint64_t count, std::string& error) = 0;
};

std::unique_ptr<CloudEncoder> makePlyEncoder(const CloudOptions& options);
std::unique_ptr<CloudEncoder> makeLasEncoder(const CloudOptions& options);
std::unique_ptr<CloudEncoder> makeTextEncoder(CloudFormat format);

}  // namespace qnworld::cloud
