#include "georef/CloudRules.h"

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

}  // namespace

bool checkCloud(const GeorefSummary& s, const StrictOptions& options,
                std::vector<std::string>& warnings, std::string& error) {
    if (s.tally.pointsBeyondMaxGap > 0) {
        warnings.push_back(s.scan + ": " + std::to_string(s.tally.pointsBeyondMaxGap) +
                           " points farther than " + seconds(options.maxGap) +
                           " from a sensor sample left out");
    }
    if (s.tally.points == 0) {
        const std::uint64_t claimed =
            static_cast<std::uint64_t>(s.lines) * static_cast<std::uint64_t>(s.pointsPerLine);
        error = s.scan + ": scan has no point with a range";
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
            if (!std::isinf(options.maxGap))
                error += ", " + std::to_string(s.tally.pointsBeyondMaxGap) + " farther than " +
                         seconds(options.maxGap) + " from a sensor sample";
        }
        return false;
    }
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
    const std::uint64_t outside = s.tally.pointsBeforeFirstSample + s.tally.pointsAfterLastSample;
    if (outside == 0) return true;
    const std::string counts =
        std::to_string(s.tally.pointsBeforeFirstSample) + " points before the first and " +
        std::to_string(s.tally.pointsAfterLastSample) + " after the last sensor sample";
    if (options.failOutside) {
        error = s.scan + ": " + counts + " (--fail-outside)";
        return false;
    }
    warnings.push_back(s.scan + ": " + counts + " took the nearest end sample");
    return true;
}

}  // namespace qnworld::georef
