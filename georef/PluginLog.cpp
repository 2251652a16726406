#include "georef/PluginLog.h"

#include <cerrno>
#include <cstring>

#include "georef/WriteProbe.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/FilesBesideScan.h"

namespace qnworld::georef {

bool finishPluginLog(DynamicWorld& world, const std::string& scanPath, std::string& error) {
    if (!world.logStream.is_open()) return true;
    errno = 0;
    if (world.logStream.flush()) return true;
    // The stream keeps no reason; the write that just failed left one, and
    // else a trial beside the log finds it.
    const int failed = errno;
    const std::string log = logFileName(scanPath);
    std::string why = failed != 0 ? std::strerror(failed) : whyNotWritable(log);
    if (why.empty()) why = "part of it could not be written";
    error = scanPath + ": cannot write the plug-in's log " + log + ": " + why;
    return false;
}

}  // namespace qnworld::georef
