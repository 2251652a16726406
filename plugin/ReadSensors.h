#pragma once
#include "qnworld/plugin/SensorFileReport.h"
#include "qnworld/qns/QNWide.h"
#include "sensorfile/SensorFileContent.h"

class DynamicWorld;
class QNSLinebyline;

namespace qnworld {

// What one read of a sensor position file found.
struct SensorFileRead {
    SensorFileStatus outcome = SensorFileStatus::eNotRead;
    const char* refusal = "";              // why, for eRefused
    qnworld::sensorfile::Content content;  // what the file declares, for eRead
};

// DynamicWorld::ReadSensors' steps: read, parse, bind to `reader`, append
// the combined track, with its log lines and state. Keeps the content when
// `keepContent` is true (for a report), else releases it as soon as the
// track is bound.
bool readSensors(DynamicWorld& world, const QNWideString& fileName, QNSLinebyline* reader,
                 bool keepContent, SensorFileRead& read);

// What `report` says of a file whose content was read: its declarations,
// their groups, the PPS element and the parse error.
void describeContent(const sensorfile::Content& content, SensorFileReport& report);

}  // namespace qnworld
