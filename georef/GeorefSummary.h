#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "georef/Interval.h"
#include "georef/LineTally.h"
#include "georef/TrajectoryChecks.h"
#include "qnworld/plugin/Georeferencing.h"

namespace qnworld::georef {

inline constexpr std::size_t kTrackPathPoints = 4096;

// What one georeferencing run found; times in seconds. The scan time base
// counts from the scan's first line; the sensor time base is the one of the
// samples in the sensor position file.
struct GeorefSummary {
    std::string scan;
    std::string output;  // set by the caller that writes the cloud
    std::int32_t lines = 0;
    std::int32_t pointsPerLine = 0;
    // What reading the lines found: the points written to the cloud, those
    // left out and why, their times and bounds. The run's readers count
    // into it directly.
    LineTally tally;
    std::string sensorFile;  // UTF-8; empty when none was read
    // The combined track as the plug-in summarises it (summariseTrack): its
    // samples, how its time base was synchronised and the offset.
    TrackSummary track;
    // First and last sample, sensor time base; empty unless the track is
    // synchronised and has samples.
    Interval sampleTime;
    // The holes of the combined track, their points in tally.pointsInHoles;
    // the summary and the report list them when there are any.
    TrajectoryHoles holes;
    // With GeorefOptions::keepTrackPath: the positions of the combined
    // track's samples over the written points' time span (and the one
    // before and after), at most kTrackPathPoints of them evenly picked.
    std::vector<TrackPose> trackPath;
    // The gap limit the run had (infinite: none); the points it left out
    // are tally.pointsBeyondMaxGap.
    double maxGap = std::numeric_limits<double>::infinity();
    // The main world's motion model after the run, its pointsInGap those of
    // every world (tally.pointsInGap); the summary and the report show it
    // only when `motionShown`: a run that asked for nothing beyond the
    // nearest heading-only pose, of a file that asks for nothing more,
    // reports as it always did.
    MotionSummary motion;
    bool motionShown = false;
    bool mountingGiven = false;  // the registration is the run's mounting, not the scan's
    // Whether the run let sample times that fall back pass (their count is
    // track.sampleTimesOutOfOrder).
    bool allowFallingTimes = false;
};

}  // namespace qnworld::georef
