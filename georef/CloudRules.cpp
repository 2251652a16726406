/*
 * Judges a finished cloud from the counts in its summary and words the verdict. checkCloud takes
 * the rules in a fixed order: points left out for their gap, a cloud without points, points in
 * gaps, points in holes, then points outside the samples' span. The first broken rule sets `error`
 * and ends the walk, while what is let pass adds a line to `warnings`, so a refused cloud can
 * still carry earlier warnings. The helpers word times and holes and compare the two clocks,
 * adding the sync offset to scan times to get sensor time.
 */
#include "georef/CloudRules.h"

#include <algorithm>

#include "common/NumberText.h"

namespace qnworld::georef {

namespace {

std::string seconds(double value) { return shortestText(value) + " s"; }

// A bound derived from sample times, which carry their rounding.
std::string derivedSeconds(double value) {
    std::string text;
    appendFixed(text, value, 4);
    return text + " s";
}

std::string timeSpan(double first, double last) {
    std::string text;
    appendFixed(text, first, 3);
    text += " .. ";
    appendFixed(text, last, 3);
    return text + " s";
}

// Where the points' clock and the samples' lie against each other: what
// tells a file of another scan, or another time base, from an overhang.
std::string spanArithmetic(const GeorefSummary& s) {
    // Scan time plus this offset is sensor time, so the line shows both ends of the sum: a scan
    // clock of 0 .. 60 with offset 1000 reads as 1000 .. 1060 beside the samples' span.
    const double offset = s.track.syncOffset;
    std::string offsetText;
    appendFixed(offsetText, offset, 3);
    return "scan clock " + timeSpan(s.tally.scanTime.min, s.tally.scanTime.max) + " + offset " +
           offsetText +
           " s = " + timeSpan(s.tally.scanTime.min + offset, s.tally.scanTime.max + offset) +
           " in sensor time, samples " + timeSpan(s.sampleTime.min, s.sampleTime.max);
}

// Seconds by which the points' times reach beyond the samples' span at
// the farther end.
double overhang(const GeorefSummary& s) {
    const double offset = s.track.syncOffset;
    // The 0.0 holds when the points lie within the samples. With samples 100 .. 160, scan times 0
    // .. 65 and offset 98, the points run 98 .. 163: 2 s before, 3 s after, so 3 is returned.
    return std::max({0.0, s.sampleTime.min - (s.tally.scanTime.min + offset),
                     s.tally.scanTime.max + offset - s.sampleTime.max});
}

// The hole that holds the most points, and the points of all holes.
void holeWarning(const GeorefSummary& s, std::vector<std::string>& warnings) {
    // Entry i counts the points of s.holes.holes[i]; the two lists must stay parallel, since the
    // index found here picks the hole below.
    const std::vector<std::uint64_t>& inside = s.tally.pointsInHoles;
    std::uint64_t total = 0;
    std::size_t fullest = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        total += inside[i];
        // Strictly greater, so of equally full holes the first one is named.
        if (inside[i] > inside[fullest]) fullest = i;
    }
    // Also covers an empty list, for which index 0 below would not exist.
    if (total == 0) return;
    const TrajectoryHole& hole = s.holes.holes[fullest];
    warnings.push_back(s.scan + ": sensor position file " + s.sensorFile + ": " +
                       std::to_string(total) + " points lie in holes of the trajectory, " +
                       std::to_string(inside[fullest]) + " of them in the " +
                       derivedSeconds(hole.length) + " after the sample at " +
                       derivedSeconds(hole.start) + "; they take the nearest sample");
}

}  // namespace

bool checkCloud(const GeorefSummary& s, const StrictOptions& options,
                std::vector<std::string>& warnings, std::string& error) {
    // Comes before the test for an empty cloud, so that a limit that removed every point is still
    // reported.
    if (s.tally.pointsBeyondMaxGap > 0) {
        warnings.push_back(s.scan + ": " + std::to_string(s.tally.pointsBeyondMaxGap) +
                           " points farther than " + seconds(options.maxGap) +
                           " from a sensor sample left out");
    }
    if (s.tally.points == 0) {
        // Widened before the product: 100000 lines of 50000 points are 5000000000, too many for 32
        // bits.
        const std::uint64_t claimed =
            static_cast<std::uint64_t>(s.lines) * static_cast<std::uint64_t>(s.pointsPerLine);
        error = s.scan + ": scan has no point with a range";
        // From the most specific cause to the mixed one: no line had ranges, no range was finite,
        // no point had a range, and last a breakdown of the counts. The first match words the
        // error.
        if (s.lines > 0 && s.tally.linesWithoutRanges == static_cast<std::uint64_t>(s.lines)) {
            error = s.scan + ": scan holds no ranges (it claims " + std::to_string(s.lines) +
                    " lines of " + std::to_string(s.pointsPerLine) + " points)";
        } else if (s.tally.pointsWithNonFiniteRange == claimed) {
            error = s.scan + ": scan has no usable point: every range of its " +
                    std::to_string(claimed) + " points is not a finite number";
        } else if (s.tally.pointsWithoutRange == claimed) {
            error += " (it claims " + std::to_string(s.lines) + " lines of " +
                     std::to_string(s.pointsPerLine) + " points)";
        } else {
            error = s.scan +
                    ": scan has no usable point: " + std::to_string(s.tally.pointsWithoutRange) +
                    " without range, " + std::to_string(s.tally.pointsRejected) +
                    " without finite coordinates";
            // An infinite limit leaves no point out, so its count is shown only when a limit was
            // set.
            if (!std::isinf(options.maxGap))
                error += ", " + std::to_string(s.tally.pointsBeyondMaxGap) + " farther than " +
                         seconds(options.maxGap) + " from a sensor sample";
        }
        return false;
    }
    // Refused unless gaps are allowed; then the same counts go out as a warning and the remaining
    // rules still apply.
    if (s.tally.pointsInGap > 0) {
        const std::string counts = std::to_string(s.tally.pointsInGap) +
                                   " points between samples farther apart than the gap bound of " +
                                   derivedSeconds(s.motion.gapBound);
        if (!options.allowGaps) {
            error = s.scan + ": " + counts + " (--allow-gaps takes the nearest sample for them)";
            return false;
        }
        warnings.push_back(s.scan + ": " + counts + " took the nearest sample");
    }
    // Stands before the span rules, so the warning is given even when one of them refuses the
    // cloud.
    holeWarning(s, warnings);
    const std::uint64_t outside = s.tally.pointsBeforeFirstSample + s.tally.pointsAfterLastSample;
    if (outside == 0) return true;
    const std::string counts =
        std::to_string(s.tally.pointsBeforeFirstSample) + " points before the first and " +
        std::to_string(s.tally.pointsAfterLastSample) + " after the last sensor sample";
    // Tested before --fail-outside, so a sensor file that hardly fits gets the message with the
    // clocks. The half is a whole-number division: of 101 points, 50 outside pass and 51 are
    // refused.
    if (outside > s.tally.points / 2) {
        error = s.scan + ": " + counts + ", of " + std::to_string(s.tally.points) +
                " points: the samples do not cover the scan (" + spanArithmetic(s) +
                "); a sensor position file of another scan, or times in another base "
                "(seconds of the week for seconds of the day)?";
        return false;
    }
    if (options.failOutside) {
        error = s.scan + ": " + counts + " (--fail-outside)";
        return false;
    }
    // The longer warning needs both more than a twentieth of the points and more than 1 s of
    // overhang. Of 1000 points, 50 outside get the short one at any overhang; 51 get it only up to
    // 1 s.
    const bool overhangOnly = outside <= s.tally.points / 20 || overhang(s) <= 1.0;
    warnings.push_back(s.scan + ": " + counts + " took the nearest end sample" +
                       (overhangOnly ? std::string()
                                     : " (more than 5 % of the points, up to " +
                                           derivedSeconds(overhang(s)) +
                                           " beyond the samples; --fail-outside refuses them)"));
    return true;
}

}  // namespace qnworld::georef
