#pragma once
#include <string>

namespace qnworld::trajectory {

// The kinds of trajectory file the import reads (docs/trajectory-import.md).
enum class TrajectoryFormat {
    eDelimitedText,   // "text": a table, one sample a line (TrajectoryImport.h)
    eInertialBinary,  // "inertial": records of 17 doubles (InertialBinary.h)
    eNmea,            // "nmea": a GNSS receiver's NMEA 0183 log (NmeaLog.h)
    ePoseList,        // "poses": time tx ty tz qx qy qz qw (PoseList.h)
};

// The format a --format name gives; false for another name.
bool formatFromName(const std::string& name, TrajectoryFormat& format);
// The format the file's extension says, compared without regard to case:
// .out and .bin are inertial, .nmea and .nma NMEA, .poses and .pose pose
// lists; anything else is delimited text, as every file was before the
// other formats were read.
TrajectoryFormat formatFromPath(const std::string& path);
// "text", "inertial", "nmea", "poses".
const char* formatName(TrajectoryFormat format);
// A description for the summary: "NMEA 0183 log".
const char* formatDescription(TrajectoryFormat format);

}  // namespace qnworld::trajectory
