#pragma once
#include <string>

class DynamicWorld;

namespace qnworld::georef {

// At the end of a run: pushes what the plug-in wrote to its open log to the
// file. False when the log was not written whole (a full disk, a file size
// limit), with "SCAN: cannot write the plug-in's log LOG: REASON" in
// `error`; a log that was never opened is left to the run's warning.
bool finishPluginLog(DynamicWorld& world, const std::string& scanPath, std::string& error);

}  // namespace qnworld::georef
