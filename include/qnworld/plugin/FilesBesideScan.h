#pragma once
#include <string>

#include "qnworld/Export.h"
#include "qnworld/qns/QNWide.h"

// Where the plug-in looks for the files that lie beside a scan, for a host
// that must name the same files (to check that the log can be written, say)
// as the plug-in opens.
namespace qnworld {

// The naming rule of the files beside a scan: `name` with everything from
// the last '.' of its last path component (the text after the last '/' or
// '\') replaced by `suffix`. A last component without '.' keeps all of it
// and gets `suffix` appended, so a '.' in a directory name is never taken
// for the extension; a last component that starts with '.' is replaced
// whole ("dir/.qns" gives "dir/" + suffix). "" gives `suffix`. The UTF-8
// form follows the same rule byte by byte.
QNWORLD_API QNWideString replaceExtension(QNWideString name, const QNWideString& suffix);
QNWORLD_API std::string replaceExtension(std::string name, const std::string& suffix);

// The log DynamicWorld::openLog writes beside the scan `scanName`
// (DynamicWorld::createLogName): suffix ".log".
QNWORLD_API QNWideString logFileName(QNWideString scanName);
QNWORLD_API std::string logFileName(std::string scanName);

// The sensor position file DynamicInstall reads beside the scan `scanName`
// (DynamicWorld::createSensorFileName): suffix ".user.qnpos".
QNWORLD_API QNWideString sensorFileName(QNWideString scanName);
QNWORLD_API std::string sensorFileName(std::string scanName);

}  // namespace qnworld
