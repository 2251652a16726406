#include "simulator/Accuracy.h"

#include <algorithm>
#include <cmath>

namespace qnsim {

double accuracyTolerance(const GroundTruth& truth) {
    const TruthSettings& s = truth.settings();
    const double sampleStep = 1.0 / s.sampleRate;
    const double translationStep = s.encoder ? 1.0 / s.lineRate : sampleStep;
    const double leverArm = truth.scene().tunnelRadius / truth.scene().smallestArcRadius();
    return 0.5 * s.speed * (translationStep + sampleStep * leverArm) + 6.0 * s.rangeNoise + 0.001;
}

AccuracyReport assessAccuracy(const GroundTruth& truth, const std::vector<WorldPoint>& points) {
    AccuracyReport report{points.size(), 0.0, 0.0, accuracyTolerance(truth), false};
    double sum = 0.0;
    for (const WorldPoint& p : points) {
        const double d = truth.distanceToSurface(Eigen::Vector3d(p.x, p.y, p.z));
        sum += d * d;
        // A NaN coordinate must fail the check, so it becomes the maximum.
        if (!(d <= report.max)) report.max = std::isnan(d) ? HUGE_VAL : d;
    }
    if (!points.empty()) report.rms = std::sqrt(sum / static_cast<double>(points.size()));
    report.pass = !points.empty() && report.max <= report.tolerance;
    return report;
}

}  // namespace qnsim
