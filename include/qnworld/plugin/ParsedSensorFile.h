#pragma once
#include <memory>

#include "qnworld/Export.h"
#include "qnworld/plugin/SensorFileReport.h"
#include "qnworld/qns/QNWide.h"

class DynamicWorld;
class QNSLinebyline;

// Parse once, bind as often as needed: a sensor position file read and
// parsed once, with no scan, from which any number of DynamicWorlds (one
// per reader: the readers of one scan on several threads, say) are
// installed without reading or parsing the file again and without a copy
// of its samples per world.
namespace qnworld {

// What one read of a sensor position file gives every world bound from it:
// the combined track's samples and how its time base is made, the log
// lines of the read, the timing faults and the parse error. Immutable once
// made, so that worlds on several threads may be installed from it and used
// at once; its samples live as long as the last world bound from it.
class ParsedSensorFile;

// Reads the sensor position file `fileName` as DynamicWorld::ReadSensors
// does (the same checks, bounds and refusals) and describes it in
// `report`, as readSensorFile would: eRead with the declarations and the
// parse error, eNotRead for an empty name, eCannotOpen, or eRefused with
// the reason. Whatever the outcome, the result installs a world as that
// outcome leaves one; null only when memory is short for even that.
QNWORLD_API std::shared_ptr<const ParsedSensorFile> parseSensorFile(const QNWideString& fileName,
                                                                    SensorFileReport& report);

// Installs a DynamicWorld on `reader` as DynamicInstall does (the scans
// that qualify, the log beside the scan, the header items, the hooks)
// except that it reads no file: the world is bound from `parsed` (not
// null), with the state and the log lines that reading that file there
// would give (the log names that file, and only it). The combined track
// shares the parse's samples read-only: a host must not change them in
// place (a world DynamicInstall makes holds samples of its own, which it
// may). calculateValues is not called; the file's sensors were folded when
// it was parsed. The reader owns the result. Null when the scan does not
// qualify, `parsed` is null, or a DynamicWorld is already attached.
QNWORLD_API DynamicWorld* installDynamicWorld(QNSLinebyline* reader, bool logEnabled,
                                              std::shared_ptr<const ParsedSensorFile> parsed);

}  // namespace qnworld
