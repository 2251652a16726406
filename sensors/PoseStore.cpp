/*
 * Turns a track's matrix samples into nodes holding what spherical interpolation between
 * neighbours needs. Tracks that cannot interpolate are rejected first; then every node gets its
 * time, position and quaternion, and only after that are the intervals filled. The last node
 * starts no interval, so its interval fields stay zero.
 */
#include "sensors/PoseStore.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "sensors/Attitude.h"
#include "sensors/SensorDataMatrix.h"

namespace qnworld {
namespace {

bool interpolable(const SensorDataBase* const* samples, std::int32_t count) {
    if (count < 2) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        // The exact type is what makes the static_cast in build valid. Equal times pass and give a
        // span of 0.
        if (samples[i] == nullptr || typeid(*samples[i]) != typeid(SensorDataMatrix) ||
            !std::isfinite(samples[i]->time) ||
            (i > 0 && samples[i]->time < samples[i - 1]->time)) {
            return false;
        }
    }
    return true;
}

// Makes `next` lie on the shorter arc from `node`, then fills the node's
// interval from the two.
void fillInterval(PoseNode& node, PoseNode& next) {
    double dot = 0.0;
    for (int k = 0; k < 4; ++k) dot += node.q[k] * next.q[k];
    if (dot < 0.0) {
        for (double& value : next.q) value = -value;
        dot = -dot;
    }
    // The part of next.q orthogonal to node.q, whose length is the sine of the angle. With q (1,
    // 0, 0, 0) and next (-0.6, 0, 0, 0.8), the flip gives dot 0.6, perp (0, 0, 0, -0.8) and omega
    // about 0.927.
    double perp[4];
    double perpNorm = 0.0;
    for (int k = 0; k < 4; ++k) {
        perp[k] = next.q[k] - dot * node.q[k];
        perpNorm += perp[k] * perp[k];
    }
    perpNorm = std::sqrt(perpNorm);
    // atan2 of the two components keeps small angles exact, where acos of
    // the dot product would lose them.
    node.omega = perpNorm > 0.0 ? std::atan2(perpNorm, dot) : 0.0;
    for (int k = 0; k < 4; ++k) node.qPerp[k] = perpNorm > 0.0 ? perp[k] / perpNorm : 0.0;
    node.span = next.time - node.time;
    node.invSpan = node.span > 0.0 ? 1.0 / node.span : 0.0;
}

}  // namespace

std::shared_ptr<const PoseStore> PoseStore::build(const SensorDataBase* const* samples,
                                                  std::int32_t count) {
    if (!interpolable(samples, count)) return nullptr;
    auto store = std::shared_ptr<PoseStore>(new PoseStore());
    store->nodes_.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const auto& sample = static_cast<const SensorDataMatrix&>(*samples[i]);
        double m[16];
        sample.transform.GetTRMatrix4x4(m);
        const double r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        PoseNode& node = store->nodes_[static_cast<std::size_t>(i)];
        node = PoseNode{};
        node.time = sample.time;
        node.p[0] = m[3];
        node.p[1] = m[7];
        node.p[2] = m[11];
        attitude::quaternion(r, node.q);
    }
    std::vector<double> spans(static_cast<std::size_t>(count - 1));
    // Must run in ascending order: fillInterval may negate the later quaternion, and the next
    // interval has to start from that sign.
    for (std::size_t i = 0; i + 1 < store->nodes_.size(); ++i) {
        fillInterval(store->nodes_[i], store->nodes_[i + 1]);
        spans[i] = store->nodes_[i].span;
    }
    // For an even number of spans this takes the upper middle one: 1, 2, 3, 4 gives 3.
    const auto middle = spans.begin() + static_cast<std::ptrdiff_t>(spans.size() / 2);
    std::nth_element(spans.begin(), middle, spans.end());
    store->medianInterval_ = *middle;
    return store;
}

}  // namespace qnworld
