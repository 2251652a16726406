#pragma once
#include <Eigen/Core>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qnworld/qnstandin/ScanData.h"
#include "sensorfile/SensorFileWriter.h"
#include "simulator/GroundTruth.h"
#include "simulator/Simulator.h"

// The road run (docs/simulated-scene.md, "The road run"): a platform that
// rolls, pitches and turns through the fixed road scenario, with the
// scanner mounted on it by a lever arm and boresight angles.
namespace qnworld::sim::road {

// The scanner's mounting on the platform, in the platform frame: lever arm
// in metres; boresight roll, pitch and yaw in radians, in the sense of the
// sensor file (yaw positive clockwise seen from above).
struct MountingTruth {
    Eigen::Vector3d lever;
    double roll, pitch, yaw;
};
MountingTruth mounting();
// The 4 x 4 row-major scanner-to-platform transform of a mounting (the
// registration a scan header holds): rotation Rz(-yaw) Ry(-pitch) Rx(roll),
// translation the lever arm.
void mountingMatrix(const MountingTruth& m, double values16[16]);

// The road tunnel's cross-section as the scanner sees it: a circle of
// kSectionRadius about the scanner, cut by a floor kFloorDepth below it.
inline constexpr double kSectionRadius = 5.0;
inline constexpr double kFloorDepth = 3.0;
// Where the sample-gap fault leaves out kGapSeconds of samples: from the
// time the platform reaches this arclength, in the curve.
inline constexpr double kGapArclength = 170.0;
inline constexpr double kGapSeconds = 0.5;

// Checks of the options a road run adds; false with the text after "bad
// simulation option: ".
bool checkRoadOptions(const SimulationOptions& o, std::string& why);

// Everything a road run writes, the options checked and their implications
// applied.
struct RoadScan {
    qnworld::standin::ScanData scan;
    qnworld::sensorfile::SensorFileContent sensors;      // with roll, pitch, interpolation
    qnworld::sensorfile::SensorFileContent headingOnly;  // the same without roll and pitch
    nlohmann::json truth;
    std::string pointTruth;  // little-endian doubles x, y, z of every point
};
RoadScan makeRoadScan(const SimulationOptions& o);

// The trajectory and settings of a road run's truth file, as a GroundTruth
// for the preview (its scene is empty: a road run's points are judged by
// their own truth, PointTruth). False with a one-line error naming the file.
bool loadPreviewTruth(const std::string& path, GroundTruth& truth, std::string& error);

}  // namespace qnworld::sim::road
