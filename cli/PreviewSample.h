#pragma once
#include <cstddef>
#include <vector>

#include "common/WorldPoint.h"

namespace qnworld::app {

// A sample of a cloud that comes point by point, in bounded memory: every
// point while there are at most `capacity`, after that every stride-th (the
// points whose index is a multiple of the stride), the stride doubling
// whenever the sample fills. What a preview of any size of cloud can draw.
class PreviewSample {
public:
    explicit PreviewSample(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    void add(const WorldPoint& point) {
        const std::size_t index = seen_++;
        if (index % stride_ != 0) return;
        if (points_.size() == capacity_) thin();
        if (index % stride_ == 0) points_.push_back(point);
    }
    const std::vector<WorldPoint>& points() const { return points_; }
    std::size_t stride() const { return stride_; }

private:
    // Keeps the points at a multiple of the doubled stride: every other one.
    void thin() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
        points_.resize(kept);
        stride_ *= 2;
    }

    std::size_t capacity_;
    std::vector<WorldPoint> points_;
    std::size_t seen_ = 0;
    std::size_t stride_ = 1;
};

}  // namespace qnworld::app
