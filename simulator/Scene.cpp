/*
 * Models a tunnel of circular section with a flat floor, swept along a level path of straights and
 * arcs, with ribs and flat targets placed on the straights. The path's pieces, ribs and targets
 * are collected first; finish then checks them and works out the placements that the queries read,
 * so it must succeed before any query and run again after a change. castRay gives the range a
 * scanner at an arclength would measure, and distance gives how far a point lies from the nearest
 * surface. Both work in section coordinates, u to the left of the path and w up from it.
 */
#include "simulator/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Angles.h"

namespace qnworld::sim {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Eigen::Vector2d tangent(double heading) { return {std::cos(heading), std::sin(heading)}; }
Eigen::Vector2d leftNormal(double heading) { return {-std::sin(heading), std::cos(heading)}; }
// Positive when b lies counter-clockwise from a, which gives localise the direction of its angle.
double cross(const Eigen::Vector2d& a, const Eigen::Vector2d& b) {
    return a.x() * b.y() - a.y() * b.x();
}

// Cross-section geometry in (u, w).
// Distance to the arc {|q| = radius, q.w >= floor}.
double distanceToArc(double u, double w, double radius, double floor) {
    const double r = std::hypot(u, w);
    // The centre has no direction to scale along, and the division below would be 0 / 0.
    if (r == 0.0) return radius;
    // The point is pushed radially onto the circle; if it lands above the floor, the radial
    // distance is the answer. Otherwise the nearest point is an end of the arc. For radius 3 and
    // floor -1.8 the ends are at u = +-2.4, so the point (0, -1) would land at -3 and is measured
    // to an end: about 2.53.
    if (w * radius / r >= floor) return std::abs(r - radius);
    const double end = std::sqrt(radius * radius - floor * floor);
    return std::min(std::hypot(u - end, w - floor), std::hypot(u + end, w - floor));
}

// Distance to the segment from (a, h) to (b, h), a <= b.
double distanceToSegment(double u, double w, double a, double b, double h) {
    const double du = u < a ? a - u : (u > b ? u - b : 0.0);
    return std::hypot(du, w - h);
}

}  // namespace

// Only the length is known here; finish sets the start and the heading.
void Scene::addLine(double length) {
    PathPiece piece;
    piece.length = length;
    pieces.push_back(piece);
}

// A positive angle turns left, a negative one right, and the radius stays positive. An angle of
// zero gives a piece without length, which finish rejects.
void Scene::addArc(double radius, double angle) {
    PathPiece piece;
    piece.arc = true;
    piece.radius = radius;
    piece.turn = angle < 0.0 ? -1.0 : 1.0;
    piece.length = radius * std::abs(angle);
    pieces.push_back(piece);
}

// For radius 3 and depth 1.8 this is 2.4. The root needs the radius to exceed the depth, which
// finish checks.
double Scene::floorHalfWidth() const {
    return std::sqrt(tunnelRadius * tunnelRadius - floorDepth * floorDepth);
}

double Scene::smallestArcRadius() const {
    double smallest = kInf;
    for (const PathPiece& piece : pieces)
        if (piece.arc) smallest = std::min(smallest, piece.radius);
    return smallest;
}

// Chains the pieces from the origin, then ties each rib and target to its straight. A false return
// can leave the derived data half filled, so the scene must not be queried then.
bool Scene::finish() {
    // The path is continued beyond both ends along its outer pieces, which only works if they are
    // straight.
    if (pieces.empty() || pieces.front().arc || pieces.back().arc) return false;
    if (!(tunnelRadius > floorDepth) || !(floorDepth > 0.0)) return false;
    double s = 0.0;
    Eigen::Vector2d start = origin.head<2>();
    double h = heading;
    for (PathPiece& piece : pieces) {
        if (!(piece.length > 0.0) || !std::isfinite(piece.length)) return false;
        // A tighter arc would let the section reach past the arc's centre, where a point no longer
        // has one place along the path.
        if (piece.arc && !(piece.radius > tunnelRadius)) return false;
        piece.s0 = s;
        piece.start = start;
        piece.heading0 = h;
        if (piece.arc) {
            // The centre is to the left for a left turn and to the right for a right one. The
            // heading is advanced between the two uses of the normal, so the second gives the
            // arc's end.
            piece.centre = start + piece.turn * piece.radius * leftNormal(h);
            h += piece.turn * piece.length / piece.radius;
            start = piece.centre - piece.turn * piece.radius * leftNormal(h);
        } else {
            start += piece.length * tangent(h);
        }
        s += piece.length;
    }
    // Needs a loop of its own, because pose searches the pieces and all of them must be placed
    // first. At a joint pieceAt picks the piece that ends there.
    pieceEnd_.clear();
    for (const PathPiece& piece : pieces)
        pieceEnd_.push_back(pose(piece.s0 + piece.length).position.head<2>());
    // Finds the straight that holds the whole interval, or -1 if it lies on an arc or crosses a
    // joint. The outer ends of the first and last piece set no limit, as the path runs on there.
    const auto straightHolding = [this](double from, double to) {
        const int index = pieceAt(0.5 * (from + to));
        const PathPiece& piece = pieces[static_cast<std::size_t>(index)];
        if (piece.arc) return -1;
        const bool first = index == 0, last = index + 1 == static_cast<int>(pieces.size());
        if ((!first && from < piece.s0) || (!last && to > piece.s0 + piece.length)) return -1;
        return index;
    };
    ribPiece_.clear();
    for (const Rib& rib : ribs) {
        const double inner = tunnelRadius - rib.depth;
        // The rib's inner circle must still cut the floor, or the root of inner and floor depth in
        // ribDistance and distance would have no real value.
        if (!(rib.s1 > rib.s0) || !(rib.depth > 0.0) || !(inner > floorDepth)) return false;
        ribPiece_.push_back(straightHolding(rib.s0, rib.s1));
        if (ribPiece_.back() < 0) return false;
    }
    targetPiece_.clear();
    targetFrame_.clear();
    for (const Target& target : targets) {
        const double half = 0.5 * target.width;
        if (!(target.width > 0.0) || !(target.height > 0.0)) return false;
        // The full width is reserved along the path whatever the yaw, which is the most a turned
        // target can take up.
        targetPiece_.push_back(straightHolding(target.s - half, target.s + half));
        if (targetPiece_.back() < 0) return false;
        const PathPiece& piece = pieces[static_cast<std::size_t>(targetPiece_.back())];
        const double yaw = piece.heading0 + target.yaw;
        const Eigen::Vector2d n = leftNormal(piece.heading0);
        TargetFrame frame;
        frame.centre = pose(target.s).position + Eigen::Vector3d(n.x(), n.y(), 0.0) * target.u +
                       Eigen::Vector3d(0.0, 0.0, target.w);
        // With a yaw of zero the normal points along the path; the target always stands upright,
        // so its height runs along z.
        frame.normal = {std::cos(yaw), std::sin(yaw), 0.0};
        frame.across = {-std::sin(yaw), std::cos(yaw), 0.0};
        targetFrame_.push_back(frame);
    }
    return true;
}

// A joint belongs to the earlier piece. Values before the start give the first piece, and values
// past the end the last.
int Scene::pieceAt(double s) const {
    const int count = static_cast<int>(pieces.size());
    for (int i = 0; i < count; ++i)
        if (s <=
            pieces[static_cast<std::size_t>(i)].s0 + pieces[static_cast<std::size_t>(i)].length)
            return i;
    return count - 1;
}

// On a straight the offset from s0 is not limited, so an s before the start or past the end
// continues the line. The height stays that of the origin throughout.
ScenePose Scene::pose(double s) const {
    const PathPiece& piece = pieces[static_cast<std::size_t>(pieceAt(s))];
    ScenePose result;
    Eigen::Vector2d xy;
    if (piece.arc) {
        result.heading = piece.heading0 + piece.turn * (s - piece.s0) / piece.radius;
        xy = piece.centre - piece.turn * piece.radius * leftNormal(result.heading);
    } else {
        result.heading = piece.heading0;
        xy = piece.start + (s - piece.s0) * tangent(piece.heading0);
    }
    result.position = {xy.x(), xy.y(), origin.z()};
    return result;
}

// The index must be that of a straight; s and u are not clamped to the piece.
void Scene::lineFrame(int index, const Eigen::Vector3d& p, double& s, double& u) const {
    const PathPiece& piece = pieces[static_cast<std::size_t>(index)];
    const Eigen::Vector2d d = p.head<2>() - piece.start;
    s = piece.s0 + d.dot(tangent(piece.heading0));
    u = d.dot(leftNormal(piece.heading0));
}

// The pieces' domains (half-spaces behind and ahead of the joints, wedges
// of the arcs) cover the neighbourhood of the centreline; in its domain a
// piece's cross-section is the scene's cross-section through p.
Scene::Local Scene::localise(const Eigen::Vector3d& p) const {
    Local best, fallback;
    double bestOffset = kInf, fallbackDistance = kInf;
    const int count = static_cast<int>(pieces.size());
    const Eigen::Vector2d q = p.head<2>();
    for (int i = 0; i < count; ++i) {
        const PathPiece& piece = pieces[static_cast<std::size_t>(i)];
        Local local;
        local.piece = i;
        local.w = p.z() - origin.z();
        bool inside = false;
        double clamped = kInf;
        if (piece.arc) {
            const Eigen::Vector2d radial0 = piece.start - piece.centre;
            const Eigen::Vector2d radial = q - piece.centre;
            const double rho = radial.norm();
            // The angle travelled from the arc's start, positive in the direction of travel for
            // either turn.
            const double phi = piece.turn * std::atan2(cross(radial0, radial), radial0.dot(radial));
            const double sweep = piece.length / piece.radius;
            local.s = piece.s0 + piece.radius * phi;
            // Left is positive: on a left turn of radius 40, a point 39 from the centre has u = 1;
            // on a right turn the same distance gives -1.
            local.u = piece.turn * (piece.radius - rho);
            inside = phi >= 0.0 && phi <= sweep;
            if (!inside)
                clamped =
                    (q - (phi < 0.0 ? piece.start : pieceEnd_[static_cast<std::size_t>(i)])).norm();
        } else {
            lineFrame(i, p, local.s, local.u);
            const double t = local.s - piece.s0;
            const bool first = i == 0, last = i + 1 == count;
            inside = (first || t >= 0.0) && (last || t <= piece.length);
            if (!inside)
                clamped =
                    (q - (t < 0.0 ? piece.start : pieceEnd_[static_cast<std::size_t>(i)])).norm();
        }
        // Where several pieces claim the point, the one whose centreline is nearest sideways wins.
        // If none does, the piece with the nearest end is taken.
        if (inside && std::abs(local.u) < bestOffset) {
            bestOffset = std::abs(local.u);
            best = local;
        } else if (!inside && clamped < fallbackDistance) {
            fallbackDistance = clamped;
            fallback = local;
        }
    }
    return best.piece >= 0 ? best : fallback;
}

double Scene::ribDistance(const Rib& rib, int piece, const Eigen::Vector3d& p) const {
    double s = 0.0, u = 0.0;
    lineFrame(piece, p, s, u);
    const double w = p.z() - origin.z();
    const double f = -floorDepth;
    const double inner = tunnelRadius - rib.depth;
    const double halfInner = std::sqrt(inner * inner - floorDepth * floorDepth);
    const double halfOuter = floorHalfWidth();
    const double r = std::hypot(u, w);
    const bool inSection = r >= inner && r <= tunnelRadius && w >= f;
    const double ds = std::max({rib.s0 - s, s - rib.s1, 0.0});
    // Inside the rib only its two end faces and its inner face count; its back and its foot lie
    // against wall and floor and are no surfaces.
    if (ds == 0.0 && inSection) return std::min({s - rib.s0, rib.s1 - s, r - inner});
    // In-plane distance to the rib's section, bounded by two arcs and two strips of floor. With
    // radius 3, floor depth 1.8 and rib depth 0.4 the strips run from about 1.88 to 2.4 on either
    // side.
    const double toSection =
        inSection ? 0.0
                  : std::min({distanceToArc(u, w, inner, f), distanceToArc(u, w, tunnelRadius, f),
                              distanceToSegment(u, w, -halfOuter, -halfInner, f),
                              distanceToSegment(u, w, halfInner, halfOuter, f)});
    const double innerFace = std::hypot(ds, distanceToArc(u, w, inner, f));
    return std::min(
        {innerFace, std::hypot(s - rib.s0, toSection), std::hypot(s - rib.s1, toSection)});
}

double Scene::targetDistance(std::size_t index, const Eigen::Vector3d& p) const {
    const Target& target = targets[index];
    const TargetFrame& frame = targetFrame_[index];
    const Eigen::Vector3d d = p - frame.centre;
    const double a = d.dot(frame.across), b = d.z(), c = d.dot(frame.normal);
    // Both excesses are zero in front of the rectangle, which leaves the distance to its plane;
    // beyond an edge they add the way to that edge or corner.
    const double da = std::max(std::abs(a) - 0.5 * target.width, 0.0);
    const double db = std::max(std::abs(b) - 0.5 * target.height, 0.0);
    return std::sqrt(da * da + db * db + c * c);
}

bool Scene::targetHit(std::size_t index, const Eigen::Vector3d& from, const Eigen::Vector3d& dir,
                      double& range) const {
    const Target& target = targets[index];
    const TargetFrame& frame = targetFrame_[index];
    const double denominator = frame.normal.dot(dir);
    // A ray parallel to the target's plane never meets it. That is the case for a target of yaw
    // zero, since castRay's rays lie in the plane across the path.
    if (std::abs(denominator) < 1e-12) return false;
    // The result is a range only because the direction has unit length; range is left untouched on
    // a miss.
    const double t = frame.normal.dot(frame.centre - from) / denominator;
    if (!(t > 0.0)) return false;
    const Eigen::Vector3d q = from + t * dir - frame.centre;
    if (std::abs(q.dot(frame.across)) > 0.5 * target.width || std::abs(q.z()) > 0.5 * target.height)
        return false;
    range = t;
    return true;
}

// The ray lies in the plane across the path at s: alpha 0 points left and pi / 2 up. A rib at s
// replaces the wall by its smaller radius before the floor is tested.
double Scene::castRay(double s, double alpha, SurfaceKind* kind) const {
    const int index = pieceAt(s);
    double radius = tunnelRadius;
    SurfaceKind hit = SurfaceKind::eWall;
    for (std::size_t i = 0; i < ribs.size(); ++i) {
        if (ribPiece_[i] == index && s >= ribs[i].s0 && s <= ribs[i].s1) {
            radius = tunnelRadius - ribs[i].depth;
            hit = SurfaceKind::eRib;
        }
    }
    const double sine = std::sin(alpha), cosine = std::cos(alpha);
    double range = radius;
    // With radius 3 and depth 1.8 the floor begins where the sine falls below -0.6. There the
    // range is 1.8 / 0.6 = 3, equal to the wall's, and straight down it is 1.8.
    if (radius * sine < -floorDepth) {
        range = floorDepth / -sine;
        hit = SurfaceKind::eFloor;
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        // No part of a target lies further along the path than half its width, so this skips no
        // possible hit.
        if (targetPiece_[i] != index || std::abs(target.s - s) > 0.5 * target.width) continue;
        const ScenePose at = pose(s);
        const Eigen::Vector2d n = leftNormal(at.heading);
        const Eigen::Vector3d dir(n.x() * cosine, n.y() * cosine, sine);
        double t = 0.0;
        // The nearest surface wins, so a target behind the wall or below the floor does not show.
        if (targetHit(i, at.position, dir, t) && t < range) {
            range = t;
            hit = SurfaceKind::eTarget;
        }
    }
    if (kind) *kind = hit;
    return range;
}

double Scene::distance(const Eigen::Vector3d& p) const {
    const Local local = localise(p);
    const double f = -floorDepth;
    const double halfOuter = floorHalfWidth();
    double wall = distanceToArc(local.u, local.w, tunnelRadius, f);
    double floor = distanceToSegment(local.u, local.w, -halfOuter, halfOuter, f);
    // Where a rib stands, the wall behind it and the floor under it are no
    // surfaces: measure to their parts outside the rib.
    for (std::size_t i = 0; i < ribs.size(); ++i) {
        const Rib& rib = ribs[i];
        if (ribPiece_[i] != local.piece || local.s < rib.s0 || local.s > rib.s1) continue;
        // The nearest wall outside the rib is reached by going to its closer end, so that gap is
        // combined with the distance in the section. The floor between the rib's feet stays a
        // surface and is measured directly as well.
        const double gap = std::min(local.s - rib.s0, rib.s1 - local.s);
        const double inner = tunnelRadius - rib.depth;
        const double halfInner = std::sqrt(inner * inner - floorDepth * floorDepth);
        wall = std::hypot(gap, wall);
        floor = std::min(distanceToSegment(local.u, local.w, -halfInner, halfInner, f),
                         std::hypot(gap, floor));
    }
    double best = std::min(wall, floor);
    for (std::size_t i = 0; i < ribs.size(); ++i) {
        double s = 0.0, u = 0.0;
        lineFrame(ribPiece_[i], p, s, u);
        // The distance along the path is a lower bound of the true one, so the rib can be skipped
        // once something nearer is known. The rib's own straight is used, as it may differ from
        // the piece p was assigned to.
        if (std::max(ribs[i].s0 - s, s - ribs[i].s1) >= best) continue;
        best = std::min(best, ribDistance(ribs[i], ribPiece_[i], p));
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        double s = 0.0, u = 0.0;
        lineFrame(targetPiece_[i], p, s, u);
        // A target reaches at most half its width along the path, so taking off the whole width
        // still gives a lower bound.
        if (std::abs(s - targets[i].s) - targets[i].width >= best) continue;
        best = std::min(best, targetDistance(i, p));
    }
    return best;
}

}  // namespace qnworld::sim

namespace qnworld::sim {

using qnworld::kDegToRad;
using qnworld::kPi;

Scene makeDefaultScene(double startS, double endS) {
    (void)startS;
    Scene scene;
    scene.origin = {2500.0, 1500.0, 121.8};
    scene.heading = 25.0 * kDegToRad;
    scene.tunnelRadius = 3.0;
    scene.floorDepth = 1.8;
    const double firstLength = 30.0, radius = 40.0, angle = kPi / 3.0;
    // The arc is 40 * pi / 3 = 41.89 m long, so the second straight begins at about 71.89 m.
    const double secondStart = firstLength + radius * angle;
    scene.addLine(firstLength);
    scene.addArc(radius, angle);
    // The last straight ends at least 10 m past endS, beyond the last rib or target, which starts
    // no later than endS + 3.
    scene.addLine(std::max(30.0, endS - secondStart + 10.0));
    const double clearance = 2.0;
    for (int m = 0;; ++m) {
        // Ribs and targets alternate every 4.5 m: on the first straight the ribs stand at 6, 15
        // and 24 m and the targets at 10.5 and 19.5 m.
        const double s = 6.0 + 4.5 * m;
        if (s > endS + 3.0) break;
        const bool onFirst = s + 0.5 <= firstLength - clearance;
        const bool onSecond = s - 0.5 >= secondStart + clearance;
        // Places on the arc or within 2 m of its ends are left empty, but m still counts them:
        // 28.5 m is dropped because 29 exceeds 28.
        if (!onFirst && !onSecond) continue;
        if (m % 2 == 0) {
            scene.ribs.push_back({s, s + 0.3, 0.4});
        } else {
            // Targets change sides: m = 1 is on the left, m = 3 on the right, each turned by 45
            // degrees so that rays across the path can hit its face.
            const double side = m % 4 == 1 ? 1.0 : -1.0;
            scene.targets.push_back({s, 1.6 * side, 0.0, 1.0, 0.8, side * kPi / 4.0});
        }
    }
    scene.finish();
    return scene;
}

}  // namespace qnworld::sim
