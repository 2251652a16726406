#pragma once
#include <string>

namespace qnworld::georef {

// Why a file cannot be written under `path`, for a writer that failed
// without saying (the plug-in's log and encoder export report only that
// they failed): "it is a folder", "not a regular file", or the system's
// reason for failing to create, fill and sync a small temporary beside it
// ("No space left on device", "Permission denied"). Empty when that trial
// succeeds. The trial leaves nothing behind and never replaces `path`.
std::string whyNotWritable(const std::string& path);

}  // namespace qnworld::georef
