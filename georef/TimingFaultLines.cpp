/*
 * Turns the timing faults counted in a TrackSummary into message lines, at most one per kind. The
 * order of the tests matters: settleSensorFile reports the first line as the error and passes the
 * rest on as warnings. That caller also sets sampleTimesOutOfOrder to zero when falling times are
 * allowed, which drops just that line and leaves the other faults standing.
 */
#include "georef/TimingFaultLines.h"

namespace qnworld::georef {

std::vector<std::string> timingFaultLines(const TrackSummary& track, const std::string& scanPath,
                                          const std::string& sensorFile) {
    const std::string prefix = scanPath + ": sensor position file " + sensorFile + ": ";
    std::vector<std::string> lines;
    if (track.clocksNotFinite > 0) {
        lines.push_back(prefix + "used sensor clocks whose seconds are not a finite number: " +
                        std::to_string(track.clocksNotFinite) +
                        " (the times they give are not finite either)");
    }
    if (track.sampleTimesNotFinite > 0) {
        lines.push_back(prefix + "sample times that are not finite numbers: " +
                        std::to_string(track.sampleTimesNotFinite) +
                        " (points may take the wrong samples)");
    }
    if (track.sampleTimesOutOfOrder > 0) {
        lines.push_back(prefix + "sample times earlier than the one before: " +
                        std::to_string(track.sampleTimesOutOfOrder) +
                        " (points may take the wrong samples)");
    }
    // This fault is a flag, not a count, so its line carries no number.
    if (track.ppsBoundsNotFinite) {
        lines.push_back(prefix +
                        "the PPS window's start or stop is not a finite number (its flags and "
                        "times are wrong)");
    }
    return lines;
}

}  // namespace qnworld::georef
