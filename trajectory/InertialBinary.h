#pragma once
#include <cstddef>
#include <string>

#include "trajectory/TrackSamples.h"

namespace qnworld::trajectory {

// The post-processed trajectory of an inertial system in its binary form:
// records of 17 little-endian IEEE doubles (136 bytes), no header:
//
//   0 time, GPS seconds of the week     9 platform heading, rad
//   1 latitude, rad                    10 wander angle, rad
//   2 longitude, rad                   11-13 body accelerations x, y, z, m/s^2
//   3 ellipsoidal height, m            14-16 body angular rates x, y, z, rad/s
//   4-6 velocities x, y, z, m/s
//   7 roll, rad
//   8 pitch, rad
//
// The angles are those of the aerospace body frame (x forward, y right,
// z down) against the local north-east-down frame: roll positive right side
// down, pitch positive nose up, and the true heading (platform heading less
// the wander angle) clockwise from true north. The scanner's frame is x
// forward, y left, z up, the same body turned half round x, so the three
// carry over unchanged: roll is AngleX, pitch AngleY, and the true heading
// the azimuth whose AngleZ is azimuth - 90 degrees once turned to grid
// north. Velocities, accelerations and rates are not used.
inline constexpr std::size_t kInertialRecordBytes = std::size_t{17} * 8;

// Reads the file at `path` into `track` (geographic, with attitude, times
// in GPS seconds of the week). The file is mapped and gone through front to
// back, handing back what lies behind, so memory holds the samples and not
// the file. False with one line naming the file and, for bad content, the
// record and its byte offset: a size that is not a whole number of records
// (the cut tail is never read as a record), a value that is not finite, a
// latitude or longitude out of range, times that do not ascend (a week's
// seconds falling back by more than half a week pass into the next week),
// no records.
bool readInertialBinary(const std::string& path, TrackSamples& track, std::string& error);

}  // namespace qnworld::trajectory
