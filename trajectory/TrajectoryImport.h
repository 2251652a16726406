#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "sensorfile/SensorFileWriter.h"
#include "trajectory/DelimitedText.h"
#include "trajectory/GridProjection.h"

namespace qnworld::trajectory {

// A column of the text: by its name in the header row (compared without
// regard to ASCII case), or by its position counting from 1.
struct Column {
    std::string name;  // used when position is 0
    int position = 0;
};

enum class LengthUnit { eMetre, eMillimetre, eCentimetre };
enum class AngleUnit { eDegree, eRadian };
// How a heading counts: an azimuth clockwise from north, a yaw
// counter-clockwise from the x (east) axis. Either gives the direction of
// the scanner's x axis, the direction of travel.
enum class HeadingKind { eAzimuth, eYaw };
// The north a heading counts from: the output grid's, or true north.
enum class North { eGrid, eTrue };

struct ImportOptions {
    Delimiter delimiter = Delimiter::eComma;
    bool headerRow = true;
    Column time{"time"}, heading{"heading"};
    Column x{"x"}, y{"y"}, z{"z"};                               // projected input
    Column latitude{"lat"}, longitude{"lon"}, height{"height"};  // geographic input, degrees
    std::optional<Column> flag;                                  // whole numbers, 1 = flagged
    // Roll and pitch in angleUnit. Without a column chosen, the columns named
    // "roll" and "pitch" are taken when the header row has them (and
    // attitudeByName is on).
    std::optional<Column> roll, pitch;
    bool attitudeByName = true;
    // +1 when the table's roll is positive right side down and its pitch
    // positive nose up (the convention of inertial systems and of AngleX
    // and AngleY); -1 for the opposite sense.
    double rollSign = 1.0, pitchSign = 1.0;
    LengthUnit lengthUnit = LengthUnit::eMetre;  // x, y, z and height
    AngleUnit angleUnit = AngleUnit::eDegree;    // heading
    HeadingKind headingKind = HeadingKind::eAzimuth;
    North north = North::eGrid;  // eTrue needs a projection: the convergence comes from it
};

struct ImportSummary {
    std::size_t samples = 0;
    double firstTime = 0.0, lastTime = 0.0;  // seconds, sensor time base
    std::size_t flagged = 0;                 // samples whose flag is 1
    // The roll and pitch columns read ("" for none), as the header names them
    // or as "column N".
    std::string rollColumn, pitchColumn;
    bool convergenceApplied = false;
    double minConvergence = 0.0, maxConvergence = 0.0;  // radians, when applied
};

// The most samples a file may give: as many as the sensor position file
// written from them may hold for the plug-in's reader (sensorfile::
// maxSamples, from the reader's own limits).
std::size_t maxSamples(bool withFlags);

// Reads the trajectory in the delimited text file `path`, one sample per
// line that is not blank (after the header row, when there is one), into
// the samples of `content` (times, AngleZ angles in radians, positions in
// metres, flags when a flag column is chosen, AngleX and AngleY in radians
// when there are roll and pitch columns), written exactly
// (kShortest). Times are seconds in the sensor time base and must ascend
// strictly. With `projection`, the position comes from the latitude,
// longitude and height columns, projected; without, from x, y, z as they
// are. With North::eTrue the heading is turned from true north to grid
// north by the convergence at each sample's place; roll and pitch are
// taken as they are (a conformal grid turns directions about the vertical
// only, which leaves the tilt about the platform's own axes as it was).
//
// The written AngleZ turns the scanner's x axis onto the heading: the
// plug-in's rotation by a has rows (cos a, sin a), (-sin a, cos a), so
// a = azimuth - pi/2 = -yaw.
//
// False with one line in `error` that names the file, the line and the
// column: a column missing from the header or a line, a value that is not a
// number (or not a whole number, for flags), times out of order or
// repeated, a latitude or longitude out of range, a position PROJ cannot
// transform, no samples, too many samples, a file that cannot be read.
bool importTrajectory(const std::string& path, const ImportOptions& options,
                      GridProjection* projection, sensorfile::SensorFileContent& content,
                      ImportSummary& summary, std::string& error);

}  // namespace qnworld::trajectory
