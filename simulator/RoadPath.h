#pragma once
#include <Eigen/Core>
#include <Eigen/Geometry>
#include <vector>

namespace qnworld::sim {

// The platform's pose on the road: position (metres), heading
// counter-clockwise from the world x axis, pitch positive nose up, roll
// positive right side down (radians).
struct RoadPose {
    Eigen::Vector3d position;
    double heading = 0.0, pitch = 0.0, roll = 0.0;
};

// The platform's rotation, platform frame (x forward, y left, z up) to
// world: R = Rz(heading) * Ry(-pitch) * Rx(roll), right-handed elementary
// rotations; roll is applied first, heading last.
Eigen::Matrix3d platformRotation(double heading, double pitch, double roll);

// The road run's fixed scenario (docs/simulated-scene.md), by the
// horizontal arclength s from its start (negative before it, where the
// first straight extends backwards):
//   plan:    straight to s = 60, a transition spiral of 60 m into a left curve
//            of radius 150 m, 100 m of curve, a spiral of 60 m out of it, then
//            straight;
//   bank:    the roll grows linearly along each spiral from 0 to 4 degrees
//            into the curve (left side down: -4 degrees) and back;
//   profile: level to s = 40, a sag curve of radius 1500 m up to a grade of
//            6 %, the grade to s = 190, a crest curve of radius 1500 m back to
//            level, then level;
// with the pitch atan(grade) and the heading the plan's tangent.
class RoadPath {
public:
    static constexpr double kSpiralStart = 60.0, kSpiralLength = 60.0, kCurveLength = 100.0;
    static constexpr double kCurveRadius = 150.0;
    static constexpr double kBankDeg = 4.0;
    static constexpr double kSagStart = 40.0, kCrestStart = 190.0, kVerticalRadius = 1500.0;
    static constexpr double kGrade = 0.06;

    // The path from s = sMin to s = sMax (both may lie beyond the scenario;
    // it is held from s = 0 at the latest).
    RoadPath(Eigen::Vector3d origin, double heading, double sMin, double sMax);

    RoadPose pose(double s) const;
    // Curvature of the plan (1/m, positive to the left), the grade and the
    // roll at s, as the scenario defines them.
    static double curvature(double s);
    static double grade(double s);
    static double roll(double s);
    // Arclengths where a derivative of the pose jumps: the ends of the
    // spirals and of the vertical curves.
    static std::vector<double> breaks();

private:
    double headingAt(double s) const;
    double heightAt(double s) const;
    Eigen::Vector2d planAt(double s) const;

    Eigen::Vector3d origin_;
    double heading_;
    double sMin_;
    std::vector<Eigen::Vector2d> nodes_;  // plan positions at whole metres from sMin_
};

}  // namespace qnworld::sim
