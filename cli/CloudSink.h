#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/CloudWriter.h"
#include "cli/Georeference.h"

namespace qnworld::app {

// A georeferencing run written straight into a cloud file, which the
// caller closes once the run has succeeded.
class CloudSink : public PointSink {
public:
    explicit CloudSink(CloudFile& cloud) : cloud_(cloud) {}
    bool begin(std::uint64_t maxPoints, std::string& error) override {
        return cloud_.open(maxPoints, error);
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        return cloud_.add(points, count, error);
    }

private:
    CloudFile& cloud_;
};

}  // namespace qnworld::app
