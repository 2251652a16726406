#pragma once
#include <optional>
#include <string>

#include "trajectory/ImportPlan.h"
#include "trajectory/NmeaLog.h"
#include "trajectory/TimeBase.h"
#include "trajectory/TrajectoryFormat.h"

namespace qnworld::trajectory {

// What an import found beyond ImportSummary, for the summary lines.
struct FormatReport {
    TrajectoryFormat format = TrajectoryFormat::eDelimitedText;
    TimeChain chain;
    std::optional<NmeaTally> nmea;
    bool attitude = false;  // roll and pitch written (AngleX, AngleY)
};

// Reads the trajectory at `path` in the plan's format (or the one its
// extension says) into plan.content, positions projected and headings
// turned to grid north where the plan says, and its times carried from the
// time base (the plan's, or the format's own: GPS seconds of week for the
// inertial binary, UTC seconds of day dated by the log for NMEA, as given
// for the others) onto the scanner's clock (TimeBase.h). With `wholeFile`,
// more samples than one sensor position file may hold for the plug-in is
// an error; without, the caller writes parts of the samples.
// False with one line naming the file or the option.
bool importTrajectoryFile(const std::string& path, ImportPlan& plan, bool wholeFile,
                          ImportSummary& summary, FormatReport& report, std::string& error);

}  // namespace qnworld::trajectory
