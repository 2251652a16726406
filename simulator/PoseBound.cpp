/*
 * Computes how large a point error linear interpolation between pose samples can cause in a
 * simulated run. The run's motion, on a road or in a tunnel, is wrapped as a function from time to
 * position and rotation; measure() samples it with finite differences for its largest derivatives
 * and for the jumps where path pieces meet. Those maxima, the sample interval and the reach of the
 * scanner then combine into one bound.
 */
#include "simulator/PoseBound.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "simulator/RoadPath.h"
#include "simulator/RoadRun.h"
#include "simulator/ScanParts.h"
#include "simulator/Scene.h"

namespace qnworld::sim {

namespace {

// Differences over this step resolve the motion's derivatives far below the
// bound's millimetres, and keep rounding (positions of some 1e3 m) below
// 1e-6 of them.
constexpr double kDelta = 1e-3;
// Six-decimal positions and times, ten-decimal angles and single-precision
// ranges round a point by a few micrometres.
constexpr double kRounding = 1e-5;

using PoseAt = std::function<void(double t, Eigen::Vector3d& p, Eigen::Matrix3d& r)>;

Eigen::Vector3d position(const PoseAt& pose, double t) {
    Eigen::Vector3d p;
    Eigen::Matrix3d r;
    pose(t, p, r);
    return p;
}

Eigen::Matrix3d rotation(const PoseAt& pose, double t) {
    Eigen::Vector3d p;
    Eigen::Matrix3d r;
    pose(t, p, r);
    return r;
}

// Body angular velocity at t from the rotation over [t - kDelta, t + kDelta].
Eigen::Vector3d angularVelocity(const PoseAt& pose, double t) {
    // The transposed earlier rotation times the later one is the turn between them in body
    // coordinates. A turn of 0.002 rad over the 0.002 s window gives 1 rad/s.
    const Eigen::AngleAxisd turn(rotation(pose, t - kDelta).transpose() *
                                 rotation(pose, t + kDelta));
    return turn.axis() * turn.angle() / (2.0 * kDelta);
}

Eigen::Vector3d velocity(const PoseAt& pose, double t) {
    return (position(pose, t + kDelta) - position(pose, t - kDelta)) / (2.0 * kDelta);
}

// The differences in measure() reach up to 2 kDelta from t, so a margin of 4 kDelta keeps them on
// one side of a break. Across a break they would report a false peak: a velocity jump of 0.1 m/s
// would look like 0.1 / 0.001 = 100 m/s^2.
bool nearBreak(double t, const std::vector<double>& breaks) {
    return std::any_of(breaks.begin(), breaks.end(),
                       [t](double b) { return std::abs(t - b) < 4.0 * kDelta; });
}

// Raises the maxima in `b` and never lowers them. Breaks are treated apart: the smooth derivatives
// skip their surroundings, and the jumps are measured only there.
void measure(const PoseAt& pose, const std::vector<double>& breaks, double from, double to,
             PoseBound& b) {
    const double step = 0.005;
    for (double t = from; t <= to; t += step) {
        // Taken before the break test because the angular velocity stays bounded at a kink; only
        // its derivative does not.
        b.angularRate = std::max(b.angularRate, angularVelocity(pose, t).norm());
        if (nearBreak(t, breaks)) continue;
        const Eigen::Vector3d a =
            (position(pose, t + kDelta) - 2.0 * position(pose, t) + position(pose, t - kDelta)) /
            (kDelta * kDelta);
        b.acceleration = std::max(b.acceleration, a.norm());
        const Eigen::Vector3d wDot =
            (angularVelocity(pose, t + kDelta) - angularVelocity(pose, t - kDelta)) /
            (2.0 * kDelta);
        b.angularAcceleration = std::max(b.angularAcceleration, wDot.norm());
    }
    for (double t : breaks) {
        if (t < from || t > to) continue;
        // Each velocity is a difference over kDelta to either side, so centres 2 kDelta away keep
        // both windows clear of the break itself.
        const double before = t - 2.0 * kDelta, after = t + 2.0 * kDelta;
        b.velocityJump =
            std::max(b.velocityJump, (velocity(pose, after) - velocity(pose, before)).norm());
        b.angularJump = std::max(
            b.angularJump, (angularVelocity(pose, after) - angularVelocity(pose, before)).norm());
    }
}

}  // namespace

PoseBound interpolatedPoseBound(const SimulationOptions& requested) {
    const SimulationOptions o = parts::effectiveOptions(requested);
    const std::vector<double> lineTime = parts::lineTimes(o);
    const double from = -parts::kSampleMargin, to = lineTime.back() + parts::kSampleMargin;
    PoseBound b;
    // Two neighbouring samples may be shifted in opposite directions, each by the jitter: at 200
    // Hz with 0.5 ms of jitter, h is 5 + 1 = 6 ms.
    b.interval = 1.0 / o.sampleRate + 2.0 * o.timingJitter;
    std::vector<double> breaks;
    if (o.road) {
        // The differences look a few kDelta beyond the ends of the time span; the extra metre at
        // each end keeps those positions on the path.
        const RoadPath path(Eigen::Vector3d(2500.0, 1500.0, 121.8), 0.0, o.speed * from - 1.0,
                            o.speed * to + 1.0);
        // Breaks are given as distances along the path; at constant speed, dividing by it gives
        // their times. measure() ignores those outside the span.
        for (double s : RoadPath::breaks()) breaks.push_back(s / o.speed);
        const PoseAt pose = [&](double t, Eigen::Vector3d& p, Eigen::Matrix3d& r) {
            const RoadPose at = path.pose(o.speed * t);
            p = at.position;
            r = platformRotation(at.heading, at.pitch, at.roll);
        };
        measure(pose, breaks, from, to, b);
        const road::MountingTruth m = road::mounting();
        // By the triangle inequality, no point at section radius from the scanner is farther from
        // the platform's reference than this sum.
        b.reach = road::kSectionRadius + m.lever.norm();
    } else {
        const Scene scene = makeDefaultScene(parts::kStartS, parts::kStartS + o.speed * to);
        for (const PathPiece& piece : scene.pieces)
            breaks.push_back((piece.s0 - parts::kStartS) / o.speed);
        const PoseAt pose = [&](double t, Eigen::Vector3d& p, Eigen::Matrix3d& r) {
            const ScenePose at = scene.pose(parts::kStartS + o.speed * t);
            p = at.position;
            r = Eigen::AngleAxisd(at.heading, Eigen::Vector3d::UnitZ()).toRotationMatrix();
        };
        measure(pose, breaks, from, to, b);
        b.reach = scene.tunnelRadius;
        // Half the travel in one line, widened by the lever arm in curves: 2 m/s, 50 lines/s,
        // radius 3 and arc 300 give 0.02 * 1.01 = 0.0202 m. Road runs leave this term at 0.
        if (o.encoder)
            b.encoder =
                0.5 * o.speed / o.lineRate * (1.0 + scene.tunnelRadius / scene.smallestArcRadius());
    }
    // For h = 0.01 s, an acceleration of 2 m/s^2 adds 0.025 mm and a velocity jump of 0.1 m/s adds
    // 0.25 mm, so kinks can outweigh the smooth motion.
    const double h = b.interval;
    // Linear interpolation of f over h leaves at most h^2/8 max|f''| inside
    // a smooth piece and h/4 |jump of f'| across a kink; the attitude's
    // rotation vector follows w to within a factor 1 + |w| h.
    const double positionError = h * h / 8.0 * b.acceleration + h / 4.0 * b.velocityJump;
    const double angleError =
        (1.0 + b.angularRate * h) * (h * h / 8.0 * b.angularAcceleration + h / 4.0 * b.angularJump);
    // The reach turns the angle error from radians into metres at the farthest point. The terms
    // are added in full, as for a worst case in which they coincide.
    b.bound = positionError + b.reach * angleError + b.encoder + 6.0 * o.rangeNoise + kRounding;
    return b;
}

}  // namespace qnworld::sim
