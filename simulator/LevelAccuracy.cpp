#include "simulator/LevelAccuracy.h"

#include <algorithm>
#include <cmath>

namespace qnworld::sim {

double levellingErrorBound(const StaticTruth& truth) {
    // With the axes at angle a, init's corrected pitch carries the noise
    // n_p / sin a - n_r / tan a: the covariance of (roll, pitch) noise is
    // sigma^2 [[1, -u], [-u, 1 + 2u^2]] with u = cot a, whose larger
    // eigenvalue bounds the noise of each set's vertical axis in any
    // direction.
    const double u = std::cos(truth.axisAngle) / std::sin(truth.axisAngle);
    const double largest = 1.0 + u * u + std::abs(u) * std::sqrt(1.0 + u * u);
    const double sigma = truth.inclinometerNoise * std::sqrt(largest);
    // Set 1 weighs 1/2, sets 0 and 2 1/4 each; a missing set 2 is set 0
    // again, so set 0 then weighs 1/2.
    const double weight = truth.sets == 3 ? std::sqrt(6.0) / 4.0 : std::sqrt(0.5);
    const double direction = 6.0 * weight * sigma;
    // With every set's axis within 6 sigma of the true vertical, their mean
    // is shorter than 1 by delta <= (6 sigma)^2 / 2, which init reads as the
    // tilt sqrt(t^2 + 2 delta) instead of t: at most sqrt(2 delta) more, and
    // at most delta / t.
    const double delta = 18.0 * sigma * sigma;
    const double tilt = truth.tiltAngle - direction;
    const double shortening =
        tilt > 0.0 ? std::min(std::sqrt(2.0 * delta), delta / tilt) : std::sqrt(2.0 * delta);
    return direction + shortening;
}

double floorTolerance(const StaticTruth& truth) {
    return levellingErrorBound(truth) * truth.scene.farthestFloorDistance() +
           6.0 * truth.rangeNoise + 0.0001;
}

FloorReport assessFloor(const StaticTruth& truth, const std::vector<WorldPoint>& levelled) {
    FloorReport report{0, 0.0, 0.0, floorTolerance(truth), false};
    const double level = truth.scene.floorLevel();
    double sum = 0.0;
    for (const WorldPoint& p : levelled) {
        if (p.r != truth.floorColour[0] || p.g != truth.floorColour[1] ||
            p.b != truth.floorColour[2])
            continue;
        const double d = std::abs(p.z - level);
        ++report.floorPoints;
        sum += d * d;
        // A NaN height must fail the check, so it becomes the maximum.
        if (!(d <= report.max)) report.max = std::isnan(d) ? HUGE_VAL : d;
    }
    if (report.floorPoints > 0)
        report.rms = std::sqrt(sum / static_cast<double>(report.floorPoints));
    report.pass = report.floorPoints > 0 && report.max <= report.tolerance;
    return report;
}

double levellingError(const StaticTruth& truth, const Eigen::Matrix3d& rotation) {
    const Eigen::Vector3d v = rotation * truth.vertical();
    return std::atan2(std::hypot(v.x(), v.y()), v.z());
}

}  // namespace qnworld::sim
