/*
 * Maps trajectory formats to their option names and descriptions, and guesses a format from a
 * file's extension. Two constant tables drive it, so a new format needs a row in kKnown and, if it
 * has extensions of its own, rows in kExtensions.
 */
#include "trajectory/TrajectoryFormat.h"

#include <cctype>

namespace qnworld::trajectory {
namespace {

struct Known {
    TrajectoryFormat format;
    const char* name;
    const char* description;
};
const Known kKnown[] = {
    {TrajectoryFormat::eDelimitedText, "text", "delimited text"},
    {TrajectoryFormat::eInertialBinary, "inertial", "inertial binary trajectory"},
    {TrajectoryFormat::eNmea, "nmea", "NMEA 0183 log"},
    {TrajectoryFormat::ePoseList, "poses", "pose list"},
};

struct Extension {
    const char* extension;
    TrajectoryFormat format;
};
// Written in lower case, because formatFromPath lowers the path's extension before comparing.
const Extension kExtensions[] = {
    {".out", TrajectoryFormat::eInertialBinary}, {".bin", TrajectoryFormat::eInertialBinary},
    {".nmea", TrajectoryFormat::eNmea},          {".nma", TrajectoryFormat::eNmea},
    {".poses", TrajectoryFormat::ePoseList},     {".pose", TrajectoryFormat::ePoseList},
};

const Known& known(TrajectoryFormat format) {
    for (const Known& k : kKnown)
        if (k.format == format) return k;
    // A format without a row falls back to the first one, so delimited text has to stay in front.
    return kKnown[0];
}

}  // namespace

// The comparison is exact, case included, and `format` is left alone when no name matches.
bool formatFromName(const std::string& name, TrajectoryFormat& format) {
    for (const Known& k : kKnown)
        if (name == k.name) {
            format = k.format;
            return true;
        }
    return false;
}

TrajectoryFormat formatFromPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "run.out/track" has no extension and is
    // read as text.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return TrajectoryFormat::eDelimitedText;
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Extension& e : kExtensions)
        if (extension == e.extension) return e.format;
    return TrajectoryFormat::eDelimitedText;
}

const char* formatName(TrajectoryFormat format) { return known(format).name; }
const char* formatDescription(TrajectoryFormat format) { return known(format).description; }

}  // namespace qnworld::trajectory
