#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace qnworld::app {

// Writes a file so that it appears complete or not at all: `write` fills a
// binary stream on a temporary file beside `path`, which is renamed onto
// `path` only when `write` returned true and every byte reached the disk
// buffers without a stream error. On any failure the temporary is removed,
// an existing `path` is left as it was, and `error` names the file and the
// reason. `write` may set `error` itself and return false; an exception
// from it removes the temporary and passes on.
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error);

// Folder of `path` exists and this process can create files in it; else
// false with `error` naming the folder and the reason.
bool checkOutputFolder(const std::string& path, std::string& error);

}  // namespace qnworld::app
