#pragma once
#include <Eigen/Core>
#include <vector>

namespace qnworld::sim {

// A room scanned from one place: the scene of a static scan.
//
// Room frame: origin at the south-west corner of the floor, x along the
// room's length, y along its width, z up, metres. The room is the box
// [0, length] x [0, width] x [0, height]; solid boxes (a pillar, a table, a
// cabinet) stand in it. The instrument's centre is at `instrument`.
//
// Level frame: origin at the instrument's centre, z up, the room's x axis
// turned `yaw` radians counter-clockwise from the level frame's x axis.
// This is the frame a correct levelling gives the scan's points, so the
// floor lies at z = -instrument.z() there.
struct RoomBox {
    Eigen::Vector3d min, max;  // room frame
};

enum class RoomSurface { eWall, eFloor, eCeiling, eFurniture };

struct StaticScene {
    double length = 9.0, width = 6.5, height = 3.2;
    double yaw = 0.0;
    Eigen::Vector3d instrument{0.0, 0.0, 0.0};
    std::vector<RoomBox> boxes;

    // The instrument inside the room and outside every box, sizes positive.
    bool usable() const;
    // Distance from the instrument's centre along the unit `direction`
    // (level frame) to the first surface, and what it is.
    double castRay(const Eigen::Vector3d& direction, RoomSurface& surface) const;
    // Height of the floor in the level frame.
    double floorLevel() const { return -instrument.z(); }
    // Horizontal distance from the instrument to the farthest floor corner:
    // no floor point lies farther out.
    double farthestFloorDistance() const;
};

// The room of `qnworld simulate --static` (docs/simulated-scene.md).
StaticScene makeDefaultRoom();

}  // namespace qnworld::sim
