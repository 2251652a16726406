#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class SensorDataBase;

// The combined track's poses in double precision, with what interpolating
// between two neighbouring samples needs made once per interval: made from
// the combined samples (their transforms, never the single-precision
// copies kept for hosts), then only read, so that tracks on several threads
// may share it.
//
// Between node i and i + 1 (u = (t - time) / span in [0, 1)):
//   position = p + u * (p of node i + 1 - p)
//   attitude = cos(u * omega) * q + sin(u * omega) * qPerp
// which is the spherical interpolation of q and the next node's quaternion
// on the shorter arc (the next one's sign chosen so that their dot product
// is not negative): qPerp is the unit quaternion orthogonal to q in their
// plane and omega (0 to pi / 2) the half angle between them.
//
// 120 bytes a sample.
namespace qnworld {

struct PoseNode {
    double time;
    double span;     // to the next node's time; 0 for the last
    double invSpan;  // 1 / span; 0 when span is 0
    double omega;
    double p[3];
    double
        q[4];  // unit, w >= 0 for the first node, then each on the shorter arc from the one before
    double qPerp[4];
};

class PoseStore {
public:
    // Null unless `count` >= 2, every sample is exactly a SensorDataMatrix
    // and the times are finite and never fall back: only such a track
    // interpolates. Allocation failures propagate.
    static std::shared_ptr<const PoseStore> build(const SensorDataBase* const* samples,
                                                  std::int32_t count);

    const PoseNode* nodes() const { return nodes_.data(); }
    std::int32_t count() const { return static_cast<std::int32_t>(nodes_.size()); }
    // The median of the spans between neighbouring samples, seconds.
    double medianInterval() const { return medianInterval_; }

private:
    std::vector<PoseNode> nodes_;
    double medianInterval_ = 0.0;
};

}  // namespace qnworld
