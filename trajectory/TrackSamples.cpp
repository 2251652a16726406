/*
 * Takes a track from a format reader to sensor file content, and cuts pieces out of that content.
 * projectTrack changes geographic positions and azimuths in place into grid values;
 * moveIntoContent then turns azimuths into the plug-in's angle and hands the arrays over, leaving
 * the track emptied. samplesWithin works on finished content and copies the part a time span
 * needs. Arrays that are filled run parallel to the times, and optional ones may be empty.
 */
#include "trajectory/TrackSamples.h"

#include <algorithm>
#include <cmath>

namespace qnworld::trajectory {
namespace {

constexpr double kHalfPi = 1.5707963267948966;

// An empty optional array stays empty; any other must be as long as the times, because the indices
// are found there.
template <class T>
std::vector<T> slice(const std::vector<T>& values, std::size_t first, std::size_t end) {
    if (values.empty()) return {};
    return std::vector<T>(values.begin() + static_cast<std::ptrdiff_t>(first),
                          values.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

std::string TrackSamples::where(std::size_t sample) const {
    if (lines.empty()) return "record " + std::to_string(sample + 1);
    return "line " + std::to_string(lines[sample]);
}

// Meant to run once per track: `geographic` stays true afterwards, so a second call would project
// grid values again. A failure leaves the earlier samples projected.
bool projectTrack(TrackSamples& track, GridProjection* projection, North north,
                  const std::string& path, ImportSummary& summary, std::string& error) {
    if (!track.geographic) return true;
    if (!projection) {
        error = path + ": the positions are geographic: give --from and --to";
        return false;
    }
    for (std::size_t i = 0; i < track.positions.size(); ++i) {
        Eigen::Vector3d& position = track.positions[i];
        GridProjection::Place place;
        std::string reason;
        if (!projection->project(position.x(), position.y(), position.z(), place, reason)) {
            error = path;
            error += ": " + track.where(i) + ": PROJ cannot transform latitude ";
            error += std::to_string(position.x()) + ", longitude ";
            error += std::to_string(position.y()) + ": " + reason;
            return false;
        }
        // Overwritten only after success, since the message above still quotes the latitude and
        // longitude from it.
        position = place.grid;
        if (north == North::eTrue) {
            track.azimuths[i] -= place.convergence;
            // The first sample sets both ends of the range, so convergenceApplied may turn true
            // only after both tests.
            if (!summary.convergenceApplied || place.convergence < summary.minConvergence)
                summary.minConvergence = place.convergence;
            if (!summary.convergenceApplied || place.convergence > summary.maxConvergence)
                summary.maxConvergence = place.convergence;
            summary.convergenceApplied = true;
        }
    }
    return true;
}

void moveIntoContent(TrackSamples&& track, sensorfile::SensorFileContent& content,
                     ImportSummary& summary) {
    // North (0) becomes -pi/2 and east (pi/2) becomes 0.
    for (double& azimuth : track.azimuths) azimuth -= kHalfPi;
    content.times = std::move(track.times);
    content.angles = std::move(track.azimuths);
    content.positions = std::move(track.positions);
    content.rolls = std::move(track.rolls);
    content.pitches = std::move(track.pitches);
    // A track carries no flags, and old ones would no longer match the new samples.
    content.flags.clear();
    content.timeDecimals = content.angleDecimals = content.positionDecimals =
        sensorfile::SensorFileContent::kShortest;
    // Counted from the content, as the track's own vector has been moved from.
    summary.samples = content.times.size();
    if (!content.times.empty()) {
        summary.firstTime = content.times.front();
        summary.lastTime = content.times.back();
    }
}

sensorfile::SensorFileContent samplesWithin(const sensorfile::SensorFileContent& content,
                                            double first, double last) {
    const auto& times = content.times;
    std::size_t begin = static_cast<std::size_t>(
        std::lower_bound(times.begin(), times.end(), first) - times.begin());
    std::size_t end = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), last) -
                                               times.begin());
    // Neighbours on both sides let the span's ends be interpolated. With times 0, 1, 2, 3, 4 and a
    // span of 1.5 to 2.5, begin goes from 2 to 1 and end from 3 to 4, giving samples 1, 2 and 3. A
    // span beyond either end keeps the nearest sample.
    if (begin > 0) --begin;
    if (end < times.size()) ++end;
    sensorfile::SensorFileContent part;
    part.hours = content.hours;
    part.minutes = content.minutes;
    part.seconds = content.seconds;
    part.pps = content.pps;
    part.ppsShow = content.ppsShow;
    part.ppsUseTime = content.ppsUseTime;
    part.windowStart = content.windowStart;
    part.windowStop = content.windowStop;
    part.interpolateLinear = content.interpolateLinear;
    part.timeDecimals = content.timeDecimals;
    part.angleDecimals = content.angleDecimals;
    part.positionDecimals = content.positionDecimals;
    part.times = slice(content.times, begin, end);
    part.angles = slice(content.angles, begin, end);
    part.positions = slice(content.positions, begin, end);
    part.flags = slice(content.flags, begin, end);
    part.rolls = slice(content.rolls, begin, end);
    part.pitches = slice(content.pitches, begin, end);
    return part;
}

}  // namespace qnworld::trajectory
