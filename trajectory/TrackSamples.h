#pragma once
#include <Eigen/Core>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sensorfile/SensorFileWriter.h"
#include "trajectory/GridProjection.h"
#include "trajectory/TimeBase.h"
#include "trajectory/TrajectoryImport.h"

namespace qnworld::trajectory {

// A trajectory as a reader of one format gives it, before projection and
// before its times are carried onto the scanner's clock.
struct TrackSamples {
    // Positions: latitude and longitude in degrees and ellipsoidal height in
    // metres when geographic; else easting, northing and height in metres.
    bool geographic = false;
    std::vector<double> times;  // in the reader's time scale, ascending
    std::vector<Eigen::Vector3d> positions;
    // The azimuth of the platform's forward axis, radians clockwise from
    // north: true north when geographic, else the grid's.
    std::vector<double> azimuths;
    // Roll (right side down positive) and pitch (nose up positive) of the
    // platform against the level, radians; both empty without attitude.
    std::vector<double> rolls, pitches;
    // Where each sample comes from, as messages name it: "line N" for a
    // text, "record N" (from 1, in order) when `lines` is empty.
    std::vector<std::int64_t> lines;
    // The day of the first sample, when the format itself says it (UTC).
    std::optional<CivilDate> date;

    std::string where(std::size_t sample) const;
    bool hasAttitude() const { return !rolls.empty(); }
};

// Projects a geographic track with `projection` and turns the azimuths
// from `north` to grid north by the convergence at each sample's place
// (summary's convergence range). Nothing to do for a projected track.
// False with one line naming `path`, the sample and PROJ's reason.
bool projectTrack(TrackSamples& track, GridProjection* projection, North north,
                  const std::string& path, ImportSummary& summary, std::string& error);

// Moves the samples into `content` (times as they are; AngleZ = azimuth -
// pi/2; AngleX = roll and AngleY = pitch with attitude), written exactly,
// and fills the summary's count and time span.
void moveIntoContent(TrackSamples&& track, sensorfile::SensorFileContent& content,
                     ImportSummary& summary);

// The samples of `content` whose times lie within [first, last], with the
// one before and the one after, all other sensor settings kept: a scan's
// share of a longer trajectory.
sensorfile::SensorFileContent samplesWithin(const sensorfile::SensorFileContent& content,
                                            double first, double last);

}  // namespace qnworld::trajectory
