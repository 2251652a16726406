#pragma once
#include <Eigen/Core>
#include <vector>

namespace qnworld::sim {

// The parametric scene: a tunnel swept along a horizontal centreline made of
// straight and circular pieces joined with a common tangent, with arch ribs
// ("cross walls") and flat target boards on the straight pieces.
//
// Frames. World: x, y horizontal, z up, metres. The centreline lies at the
// height of `origin`; arclength s runs along it from `origin` (s = 0). The
// local frame at s has the tangent T, the left normal N = (-T.y, T.x) and z;
// a point is given there as (s, u, w): u to the left, w up, both from the
// centreline. Headings are counter-clockwise from the world x axis, radians.
//
// Cross-section: a circle of radius `tunnelRadius` about the centreline,
// cut by a flat floor `floorDepth` below it. The first piece extends
// backwards and the last forwards without end.
//
// A rib is solid between the radii (tunnelRadius - depth) and tunnelRadius,
// above the floor, for s0 <= s <= s1. A target is a rectangle of width x
// height centred at (s, u, w), standing vertically, its normal turned by
// `yaw` from T towards N.
struct PathPiece {
    bool arc = false;
    double length = 0.0;  // metres along the centreline
    double radius = 0.0;  // arcs only
    double turn = 0.0;    // arcs only: +1 left, -1 right
    // Derived by Scene::finish.
    double s0 = 0.0;
    Eigen::Vector2d start{0.0, 0.0};
    double heading0 = 0.0;
    Eigen::Vector2d centre{0.0, 0.0};
};

struct Rib {
    double s0 = 0.0, s1 = 0.0, depth = 0.0;
};

struct Target {
    double s = 0.0, u = 0.0, w = 0.0, width = 0.0, height = 0.0, yaw = 0.0;
};

struct ScenePose {
    Eigen::Vector3d position;
    double heading = 0.0;
};

// What a ray hit.
enum class SurfaceKind { eWall, eFloor, eRib, eTarget };

class Scene {
public:
    Eigen::Vector3d origin{0.0, 0.0, 0.0};
    double heading = 0.0;
    double tunnelRadius = 3.0;
    double floorDepth = 1.8;
    std::vector<PathPiece> pieces;
    std::vector<Rib> ribs;        // on straight pieces only, apart from their ends
    std::vector<Target> targets;  // likewise

    void addLine(double length);
    void addArc(double radius, double angle);  // angle > 0 turns left
    // Derives the pieces' start points and headings; call after changing
    // the path. False when the path is not usable (no pieces, a piece of no
    // length, an arc whose radius is not larger than the tunnel radius, the
    // first or last piece not straight, a rib or target off a straight).
    bool finish();

    // Scanner pose on the centreline at arclength s (heading = tangent).
    ScenePose pose(double s) const;
    // Range from the centreline point at s along the direction at angle
    // `alpha` in the cross-section plane (u = r cos alpha, w = r sin alpha).
    double castRay(double s, double alpha, SurfaceKind* kind = nullptr) const;
    // Distance from p to the nearest surface of the scene (tunnel wall and
    // floor where not covered by a rib, rib faces, targets). Exact for points
    // within (smallest arc radius - tunnel radius) of the centreline.
    double distance(const Eigen::Vector3d& p) const;
    // Smallest arc radius (infinity for a path without arcs).
    double smallestArcRadius() const;
    double floorHalfWidth() const;

private:
    struct Local {
        int piece = -1;
        double s = 0.0, u = 0.0, w = 0.0;
    };
    Local localise(const Eigen::Vector3d& p) const;
    int pieceAt(double s) const;
    // (s, u) of p in the frame of a straight piece.
    void lineFrame(int piece, const Eigen::Vector3d& p, double& s, double& u) const;
    double ribDistance(const Rib& rib, int piece, const Eigen::Vector3d& p) const;
    double targetDistance(std::size_t index, const Eigen::Vector3d& p) const;
    bool targetHit(std::size_t index, const Eigen::Vector3d& from, const Eigen::Vector3d& dir,
                   double& range) const;
    struct TargetFrame {
        Eigen::Vector3d centre, normal, across;
    };
    std::vector<int> ribPiece_, targetPiece_;
    std::vector<TargetFrame> targetFrame_;
    std::vector<Eigen::Vector2d> pieceEnd_;
};

// The default scene for a run from arclength startS to endS: 30 m straight,
// a 60 degree left curve of radius 40 m, then straight to past endS; ribs
// and targets by turns every 4.5 m from s = 6 on the straights, keeping 2 m
// from the curve.
Scene makeDefaultScene(double startS, double endS);

}  // namespace qnworld::sim
