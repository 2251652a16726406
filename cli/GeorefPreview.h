#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/PreviewSample.h"
#include "georef/GeorefSummary.h"
#include "georef/PointSink.h"

namespace qnworld::app {

// Hands every point on to `next` and keeps a bounded sample of them
// (PreviewSample) for a picture of the run.
class PreviewingSink : public georef::PointSink {
public:
    static constexpr std::size_t kPreviewPoints = std::size_t{1} << 20;

    explicit PreviewingSink(georef::PointSink& next) : next_(next), sample_(kPreviewPoints) {}
    bool begin(std::uint64_t maxPoints, std::string& error) override {
        return next_.begin(maxPoints, error);
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        for (const WorldPoint* p = points; p != points + count; ++p) sample_.add(*p);
        return next_.take(points, count, error);
    }
    const std::vector<WorldPoint>& sample() const { return sample_.points(); }

private:
    georef::PointSink& next_;
    PreviewSample sample_;
};

// The top view of a run's cloud (simulator/Preview.h) at `pngPath`: the
// sample of its points, the count of `summary`, the track's path the run
// kept (GeorefOptions::keepTrackPath) and the scan's file name in the
// title. False with a one-line error naming the file.
bool writeRunPreview(const std::string& pngPath, const std::vector<WorldPoint>& sample,
                     const georef::GeorefSummary& summary, std::string& error);

}  // namespace qnworld::app
