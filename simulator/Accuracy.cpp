/*
 * Grades a point cloud by how far its points lie from the true scene surface. Points go one at a
 * time into a running count, sum of squares and maximum; the RMS and the verdict are derived only
 * when a report is requested, so a tally can be read midway and then continued.
 */
#include "simulator/Accuracy.h"

#include <algorithm>
#include <cmath>

namespace qnworld::sim {

double accuracyTolerance(const GroundTruth& truth) {
    const TruthSettings& s = truth.settings();
    const double sampleStep = 1.0 / s.sampleRate;
    // For 2 m/s, 100 samples/s, no encoder, radius 3, arc 300 and noise 0.002: 1 * (0.01 + 0.01 *
    // 0.01) + 0.012 + 0.001 = 0.0231 m.
    const double translationStep = s.encoder ? 1.0 / s.lineRate : sampleStep;
    const double leverArm = truth.scene().tunnelRadius / truth.scene().smallestArcRadius();
    return 0.5 * s.speed * (translationStep + sampleStep * leverArm) + 6.0 * s.rangeNoise + 0.001;
}

AccuracyTally::AccuracyTally(const GroundTruth& truth)
    : truth_(truth), report_{0, 0.0, 0.0, accuracyTolerance(truth), false} {}

void AccuracyTally::add(const WorldPoint& p) {
    const double d = truth_.distanceToSurface(Eigen::Vector3d(p.x, p.y, p.z));
    ++report_.points;
    sum_ += d * d;
    // A NaN coordinate must fail the check, so it becomes the maximum.
    if (!(d <= report_.max)) report_.max = std::isnan(d) ? HUGE_VAL : d;
}

AccuracyReport AccuracyTally::report() const {
    AccuracyReport report = report_;
    if (report.points > 0) report.rms = std::sqrt(sum_ / static_cast<double>(report.points));
    // An empty tally has a maximum of 0, which would meet the tolerance, hence the count test.
    report.pass = report.points > 0 && report.max <= report.tolerance;
    return report;
}

AccuracyReport assessAccuracy(const GroundTruth& truth, const std::vector<WorldPoint>& points) {
    AccuracyTally tally(truth);
    for (const WorldPoint& p : points) tally.add(p);
    return tally.report();
}

}  // namespace qnworld::sim
