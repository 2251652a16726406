#include "simulator/RoadPath.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Angles.h"

namespace qnworld::sim {

namespace {

// Five-point Gauss-Legendre nodes and weights on [-1, 1]: exact for
// polynomials of degree 9, so a metre of the plan's cos/sin of a heading
// that turns by at most 0.007 rad per metre is integrated to far below a
// nanometre.
constexpr double kNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                              0.9061798459386640};
constexpr double kWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};

constexpr double kSpiralEnd = RoadPath::kSpiralStart + RoadPath::kSpiralLength;
constexpr double kCurveEnd = kSpiralEnd + RoadPath::kCurveLength;
constexpr double kExitEnd = kCurveEnd + RoadPath::kSpiralLength;
constexpr double kVerticalLength = RoadPath::kGrade * RoadPath::kVerticalRadius;

// The integral of a function that is 0 before a, rises linearly to 1 at
// b, stays 1 to c, falls linearly to 0 at d, and 0 after: the shape of the
// curvature, the grade and the bank along their pieces.
double rampIntegral(double s, double a, double b, double c, double d) {
    double total = 0.0;
    if (s > a) total += 0.5 * (std::min(s, b) - a) * (std::min(s, b) - a) / (b - a);
    if (s > b) total += std::min(s, c) - b;
    if (s > c) {
        const double u = std::min(s, d) - c;
        total += u - 0.5 * u * u / (d - c);
    }
    return total;
}

double ramp(double s, double a, double b, double c, double d) {
    if (s <= a || s >= d) return 0.0;
    if (s < b) return (s - a) / (b - a);
    if (s <= c) return 1.0;
    return (d - s) / (d - c);
}

// The plan's heading turned from the start by the curvature's integral.
double turnAt(double s) {
    return rampIntegral(s, RoadPath::kSpiralStart, kSpiralEnd, kCurveEnd, kExitEnd) /
           RoadPath::kCurveRadius;
}

}  // namespace

Eigen::Matrix3d platformRotation(double heading, double pitch, double roll) {
    return (Eigen::AngleAxisd(heading, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(-pitch, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(roll, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

double RoadPath::curvature(double s) {
    return ramp(s, kSpiralStart, kSpiralEnd, kCurveEnd, kExitEnd) / kCurveRadius;
}

double RoadPath::grade(double s) {
    return kGrade * ramp(s, kSagStart, kSagStart + kVerticalLength, kCrestStart,
                         kCrestStart + kVerticalLength);
}

double RoadPath::roll(double s) {
    return -kBankDeg * qnworld::kDegToRad * ramp(s, kSpiralStart, kSpiralEnd, kCurveEnd, kExitEnd);
}

std::vector<double> RoadPath::breaks() {
    return {kSpiralStart, kSpiralEnd,
            kCurveEnd,    kExitEnd,
            kSagStart,    kSagStart + kVerticalLength,
            kCrestStart,  kCrestStart + kVerticalLength};
}

RoadPath::RoadPath(Eigen::Vector3d origin, double heading, double sMin, double sMax)
    : origin_(std::move(origin)), heading_(heading), sMin_(std::min(std::floor(sMin), 0.0)) {
    const auto count = static_cast<std::size_t>(std::ceil(std::max(sMax, 0.0)) - sMin_) + 2;
    nodes_.reserve(count);
    // Before s = 0 the plan is straight; from there whole metres, which is
    // where the scenario's pieces begin, so that each step integrates a
    // smooth heading.
    nodes_.emplace_back(sMin_ * std::cos(heading_), sMin_ * std::sin(heading_));
    for (std::size_t i = 1; i < count; ++i) {
        const double mid = sMin_ + static_cast<double>(i) - 0.5;
        Eigen::Vector2d step(0.0, 0.0);
        for (int k = 0; k < 5; ++k) {
            const double a = headingAt(mid + 0.5 * kNodes[k]);
            step += 0.5 * kWeights[k] * Eigen::Vector2d(std::cos(a), std::sin(a));
        }
        nodes_.push_back(nodes_.back() + step);
    }
}

double RoadPath::headingAt(double s) const { return heading_ + turnAt(s); }

double RoadPath::heightAt(double s) const {
    return origin_.z() + kGrade * rampIntegral(s, kSagStart, kSagStart + kVerticalLength,
                                               kCrestStart, kCrestStart + kVerticalLength);
}

Eigen::Vector2d RoadPath::planAt(double s) const {
    const double offset =
        std::clamp(std::floor(s - sMin_), 0.0, static_cast<double>(nodes_.size()) - 2.0);
    const double from = sMin_ + offset;
    const double half = 0.5 * (s - from);
    Eigen::Vector2d plan = nodes_[static_cast<std::size_t>(offset)];
    for (int k = 0; k < 5; ++k) {
        const double a = headingAt(from + half * (1.0 + kNodes[k]));
        plan += half * kWeights[k] * Eigen::Vector2d(std::cos(a), std::sin(a));
    }
    return plan;
}

RoadPose RoadPath::pose(double s) const {
    RoadPose pose;
    const Eigen::Vector2d plan = planAt(s);
    pose.position = Eigen::Vector3d(origin_.x() + plan.x(), origin_.y() + plan.y(), heightAt(s));
    pose.heading = headingAt(s);
    pose.pitch = std::atan(grade(s));
    pose.roll = roll(s);
    return pose;
}

}  // namespace qnworld::sim
