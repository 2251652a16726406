#pragma once
#include <string>

namespace qnsim {

// Writes `bytes` to `path` under the temporary name `path` + ".tmp" and
// renames it into place, so a failed write leaves no partial file (the
// temporary is removed). False with a one-line error naming `path` and
// `what` (the kind of file, e.g. "the file").
bool writeFileAtomically(const std::string& path, const std::string& bytes, const char* what,
                         std::string& error);

}  // namespace qnsim
