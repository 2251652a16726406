#pragma once
#include <string>

#include "trajectory/TrackSamples.h"

namespace qnworld::trajectory {

// A list of poses as SLAM and odometry tools write them: one pose a line,
// "time tx ty tz qx qy qz qw", fields separated by blanks or tabs; lines
// that are blank or start with '#' are passed over. The quaternion (Hamilton
// convention, scalar last) turns the body, x forward, y left, z up as the
// scanner's own axes, into the list's frame, x east, y north, z up.
//
// Its matrix R is taken apart as the plug-in composes the attitude
// (docs/sensor-position-file.md), R = Rz(-a) Ry(-pitch) Rx(roll):
//   a = -atan2(R10, R00)  (AngleZ; azimuth = a + 90 degrees)
//   pitch = asin(R20)     (the forward axis's rise: nose up positive)
//   roll = atan2(R21, R22) (right side down positive)
// so a pose written back through the plug-in turns the body as the
// quaternion does (at a pitch of +-90 degrees heading and roll share one
// angle; the split chosen gives the same matrix).
//
// Positions are easting, northing and height divided by `lengthDivisor`
// (1 for metres); with `geographic`, tx is the longitude and ty the
// latitude in degrees and tz the ellipsoidal height, and the frame's y
// axis is true north. False with one line naming the file and the line:
// a line without eight numbers, a quaternion far from unit length (more
// than 1 % off: most likely columns in another order), times that do not
// ascend, no poses.
bool readPoseList(const std::string& path, bool geographic, double lengthDivisor,
                  TrackSamples& track, std::string& error);

}  // namespace qnworld::trajectory
