#pragma once
#include <string>

#include "georef/MotionOptions.h"
#include "georef/StrictOptions.h"

namespace CLI {
class App;
}

namespace qnworld::app {

// The `georef` options of the motion model, bound to `motion` and, for the
// rule on points in a gap, to `strict`:
//   --poses nearest|interpolated   the run's choice over the file's
//   --gap-bound SECONDS            where a gap between samples begins
//   --allow-gaps                   let a run with points in a gap pass
//   --mounting X,Y,Z,ROLL,PITCH,YAW  lever arm (m) and boresight (degrees)
//                                  in the platform frame, in place of the
//                                  scan header's registration
void addMotionFlags(CLI::App& command, georef::MotionOptions& motion,
                    georef::StrictOptions& strict);

// "X,Y,Z,ROLL,PITCH,YAW": six finite numbers, lengths in metres and angles
// in degrees, into `mounting` (angles in radians). False with why not.
bool parseMounting(const std::string& text, Mounting& mounting, std::string& why);

}  // namespace qnworld::app
