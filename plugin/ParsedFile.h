#pragma once
#include <memory>
#include <string>
#include <vector>

#include "qnworld/plugin/ParsedSensorFile.h"
#include "sensorfile/TimingFaults.h"
#include "sensors/BindSensorFile.h"

namespace qnworld {

class PoseSource;
class SampleStore;

// What parseSensorFile keeps of one read: no content, no file, only what
// binding a world needs.
class ParsedSensorFile {
public:
    SensorFileStatus status = SensorFileStatus::eNotRead;
    QNWideString fileName;
    std::string narrowName;  // the name as the log gives it
    // The binding's log lines, in order: what a read logs between "Read xml
    // File" and the end (or "Error while reading").
    std::vector<std::string> readLog;
    // For eRead: the combined track's samples and time base, its timing
    // faults and the parser's word on where the XML stops being well formed.
    std::shared_ptr<const SampleStore> samples;
    // What the file says of the motion, and the poses of those samples.
    std::shared_ptr<const PoseSource> poses;
    sensorfile::TimeBase timeBase;
    sensorfile::TimingFaults timingFaults;
    std::string parseError;
};

// What DynamicWorld::ReadSensors does with the file, done from `parsed`:
// the same state, log lines and combined track (its samples shared), the
// time base made on `reader`.
void bindParsed(DynamicWorld& world, const ParsedSensorFile& parsed, QNSLinebyline* reader);

}  // namespace qnworld
