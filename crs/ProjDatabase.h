#pragma once
#include <string>

namespace qnworld::crs {

// The proj.db PROJ would open: the first directory of PROJ's search path
// (its user folder, then PROJ_DATA or its installed data) that holds an entry
// of that name. False with the reason in `error`, starting "the PROJ database
// cannot be read", when no directory holds one or the entry is not a regular
// file: PROJ would block on a FIFO, so it must never be handed one.
bool findProjDatabase(std::string& path, std::string& error);

}  // namespace qnworld::crs
