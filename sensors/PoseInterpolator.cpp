/*
 * Starts and ends a track's use of a shared store, which store_ keeps alive while nodes_ points at
 * its nodes.
 */
#include "sensors/PoseInterpolator.h"

#include <utility>

namespace qnworld {

void PoseInterpolator::start(std::shared_ptr<const PoseStore> store, double gapBoundSeconds) {
    store_ = std::move(store);
    nodes_ = store_->nodes();
    count_ = store_->count();
    // NaN also fails this comparison; a median of 0.01 s then gives 0.03 s.
    gapBound_ = gapBoundSeconds > 0.0 ? gapBoundSeconds : 3.0 * store_->medianInterval();
    pointsInGap_ = 0;
}

void PoseInterpolator::stop() {
    store_.reset();
    nodes_ = nullptr;
    count_ = 0;
    gapBound_ = 0.0;
    pointsInGap_ = 0;
}

}  // namespace qnworld
