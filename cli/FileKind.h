#pragma once
#include <string>

namespace qnworld::app {

// What `info` takes a file for, from its first bytes (whatever its name):
// a .qns scan ("QNSF"), a LAS or PLY cloud (cloud/CloudKind.h), a sensor
// position file (XML, after an optional byte order mark and blanks, whose
// first element is "qn"), or a trajectory table (text whose first lines
// that are not blank hold rows of at least four numbers, the first line
// possibly names). eUnknown for anything else; eUnreadable for a file that
// cannot be opened or read (opening it again then says why).
enum class FileKind { eUnreadable, eUnknown, eScan, eLas, ePly, eSensorFile, eTrajectoryTable };

// The kind of the file at `path`; `columns` receives the numbers in a row of
// a trajectory table.
FileKind fileKindOf(const std::string& path, int& columns);

}  // namespace qnworld::app
