/*
 * Traces rays from an instrument in a box-shaped room to the surface they meet first. castRay
 * turns a level-frame direction into the room frame, finds where the ray leaves the room, then
 * lets entry() offer a nearer hit on each solid box. It relies on what usable() tests: an
 * instrument strictly inside the room and in no box. makeDefaultRoom supplies a scene that meets
 * this.
 */
#include "simulator/StaticScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Angles.h"

namespace qnworld::sim {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Distance along the ray from `origin` to where it enters the solid box, or
// infinity when it misses it or starts inside it.
double entry(const RoomBox& box, const Eigen::Vector3d& origin, const Eigen::Vector3d& d) {
    // Slab method: near is the last entry into the three slabs and far the first exit, so the ray
    // meets the box only if near <= far.
    double near = -kInfinity, far = kInfinity;
    for (int k = 0; k < 3; ++k) {
        // Parallel to this slab: dividing could give 0/0, so the ray either misses or this axis
        // sets no limit.
        if (d[k] == 0.0) {
            if (origin[k] < box.min[k] || origin[k] > box.max[k]) return kInfinity;
            continue;
        }
        double a = (box.min[k] - origin[k]) / d[k], b = (box.max[k] - origin[k]) / d[k];
        if (a > b) std::swap(a, b);
        near = std::max(near, a);
        far = std::min(far, b);
    }
    return near > 0.0 && near <= far ? near : kInfinity;
}

}  // namespace

bool StaticScene::usable() const {
    const auto inside = [&](const Eigen::Vector3d& p, const RoomBox& b) {
        return (p.array() > b.min.array()).all() && (p.array() < b.max.array()).all();
    };
    // Written as a negated test so that a NaN size is refused too.
    if (!(length > 0.0 && width > 0.0 && height > 0.0) || !std::isfinite(yaw)) return false;
    if (!inside(instrument, RoomBox{Eigen::Vector3d::Zero(), {length, width, height}}))
        return false;
    for (const RoomBox& box : boxes)
        if (!(box.min.array() < box.max.array()).all() || inside(instrument, box)) return false;
    return true;
}

double StaticScene::castRay(const Eigen::Vector3d& direction, RoomSurface& surface) const {
    // Into the room frame: turn by -yaw about z.
    const double c = std::cos(yaw), s = std::sin(yaw);
    const Eigen::Vector3d d(c * direction.x() + s * direction.y(),
                            -s * direction.x() + c * direction.y(), direction.z());
    const Eigen::Vector3d size(length, width, height);
    double best = kInfinity;
    int axis = 0;
    for (int k = 0; k < 3; ++k) {
        if (d[k] == 0.0) continue;
        // From inside, only the face the ray heads for counts; straight down from a height of 1.55
        // gives (0 - 1.55) / -1 = 1.55.
        const double t = ((d[k] > 0.0 ? size[k] : 0.0) - instrument[k]) / d[k];
        if (t < best) best = t, axis = k;
    }
    surface = axis != 2     ? RoomSurface::eWall
              : d.z() < 0.0 ? RoomSurface::eFloor
                            : RoomSurface::eCeiling;
    for (const RoomBox& box : boxes) {
        const double t = entry(box, instrument, d);
        if (t < best) best = t, surface = RoomSurface::eFurniture;
    }
    return best;
}

double StaticScene::farthestFloorDistance() const {
    // For the default room max(3.6, 5.4) and max(2.7, 3.8) give hypot(5.4, 3.8), about 6.60 m.
    const double dx = std::max(instrument.x(), length - instrument.x());
    const double dy = std::max(instrument.y(), width - instrument.y());
    return std::hypot(dx, dy);
}

StaticScene makeDefaultRoom() {
    StaticScene room;
    room.length = 9.0;
    room.width = 6.5;
    room.height = 3.2;
    room.yaw = 20.0 * qnworld::kDegToRad;
    room.instrument = {3.6, 2.7, 1.55};
    room.boxes = {{{6.3, 4.0, 0.0}, {6.8, 4.5, 3.2}},   // pillar
                  {{1.0, 4.6, 0.0}, {2.4, 5.4, 0.75}},  // table
                  {{5.0, 0.0, 0.0}, {6.8, 0.6, 2.0}}};  // cabinet against the south wall
    return room;
}

}  // namespace qnworld::sim
