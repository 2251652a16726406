#pragma once
#include <memory>
#include <string>
#include <vector>

#include "trajectory/TrajectoryImport.h"

namespace qnworld::trajectory {

// The choices of an import as a user gives them, in text (the tool's
// `trajectory` options). Empty column texts take the defaults of
// ImportOptions.
struct ImportChoices {
    std::string delimiter = ",";  // ",", ";", "tab" or "space"
    bool noHeader = false;
    std::string time, heading, x, y, z, lat, lon, height, flag, roll, pitch;
    std::string rollPositive = "right-down";  // or "left-down"
    std::string pitchPositive = "nose-up";    // or "nose-down"
    std::string poses = "interpolated";       // the file's pose rule, or "nearest"
    std::string unit = "m";                   // "m", "mm" or "cm"
    std::string angleUnit = "deg";            // or "rad"
    std::string headingKind = "azimuth";      // or "yaw"
    std::string north;     // "grid" or "true"; empty: true with `from`, else grid
    std::string from, to;  // geographic CRS of the input, projected CRS to write
    std::string clock = "00:00:00";
    std::vector<double> pps;  // START STOP; empty: no PPS element
    bool ppsShow = false;
    bool ppsMarkOnly = false;
};

// What an import runs with: the options of the read, the projection of
// geographic input (null for projected input) and the sensor position
// file's settings, its samples still to come.
struct ImportPlan {
    ImportOptions import;
    std::unique_ptr<GridProjection> projection;
    sensorfile::SensorFileContent content;
};

// The plan the choices give, checked together. The delimiter, units, heading
// kind and north must already be among the texts named above. False with a
// usage error naming the option (as "--time", "--pps"): --from without --to
// or the other way round, a column of the other kind of input, a column
// that is neither a name nor a position from 1 (only a position without a
// header row), true north without a projection, a clock outside
// 00:00:00 to 23:59:59.999, a PPS window that is not finite or ends before
// it starts, a PPS flag without the window, or CRS names PROJ cannot
// resolve. The senses of roll and pitch and the pose rule must already be
// among the texts named above.
bool makeImportPlan(const ImportChoices& choices, ImportPlan& plan, std::string& error);

}  // namespace qnworld::trajectory
