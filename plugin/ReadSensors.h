#pragma once
#include "qnworld/qns/QNWide.h"
#include "sensorfile/SensorFileContent.h"

class DynamicWorld;
class QNSLinebyline;

namespace qnworld {

// What one read of a sensor position file found.
struct SensorFileRead {
    enum class Outcome { eNotRead, eCannotOpen, eRefused, eRead } outcome = Outcome::eNotRead;
    const char* refusal = "";              // why, for eRefused
    qnworld::sensorfile::Content content;  // what the file declares, for eRead
};

// DynamicWorld::ReadSensors' steps: read, parse, bind to `reader`, append
// the combined track, with its log lines and state. Keeps the content when
// `keepContent` is true (for a report), else releases it as soon as the
// track is bound.
bool readSensors(DynamicWorld& world, const QNWideString& fileName, QNSLinebyline* reader,
                 bool keepContent, SensorFileRead& read);

}  // namespace qnworld
