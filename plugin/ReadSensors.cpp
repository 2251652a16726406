// DynamicWorld's reader of the sensor position file
// (docs/sensor-position-file.md): the adapter between the sensor core (parse,
// bind) and the world's host-visible state and log.
#include "plugin/ReadSensors.h"

#include <memory>
#include <string>
#include <typeinfo>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qntools/FileName.h"
#include "sensorfile/ParseSensorFile.h"
#include "sensors/BindSensorFile.h"
#include "sensors/SensorExternBase.h"

namespace qnworld {
namespace {

// Passes what the binding reports on to the world at once, so its log lines stand between "Read
// xml File" and the end of the read.
class WorldObserver final : public qnworld::sensorfile::BindObserver {
public:
    explicit WorldObserver(DynamicWorld& world) : world_(world) {}
    void logLine(const std::string& line) override { world_.printfLog("%s", line.c_str()); }
    void sensorRead(SensorExternBase& sensor) override { world_.calculateValues(&sensor); }
    // DynamicWorld's own calculateValues does nothing; only a class built on
    // it may look at the samples.
    bool wantsSamples() const override { return typeid(world_) != typeid(DynamicWorld); }

private:
    DynamicWorld& world_;
};

// A failure met while the content is read; it takes the error path.
struct ContentError {};

}  // namespace

// `read` and `sensorsRead` are reset before anything else, so a failing return leaves no trace of
// an earlier read in them. True comes back for an empty name and for an appended track.
bool readSensors(DynamicWorld& world, const QNWideString& fileName, QNSLinebyline* reader,
                 bool keepContent, SensorFileRead& read) {
    read = SensorFileRead();
    world.sensorsRead = false;
    if (fileName.empty()) {
        world.sensorsRead = true;
        return true;
    }
    std::string narrow;
    sensorfile::MappedFile file;
    qnworld::sensorfile::Refusal refusal = qnworld::sensorfile::Refusal::eNone;
    bool opened = false;
    try {
        narrow = qnsdll::FileName(fileName).c_str();
        opened = qnworld::sensorfile::open(narrow.c_str(), file, refusal);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        world.printfLog("Can'r read File %s", narrow.c_str());
        read.outcome = SensorFileStatus::eCannotOpen;
        return false;
    }

    world.sensorFilePresent = true;
    try {
        world.sensorFileName = fileName;
        world.printfLog("Read xml File %s", narrow.c_str());
        // A file too large or not mappable counts as opened, so it has its "Read xml File" line by
        // now and fails here, on the same path as a parse refusal.
        if (refusal == qnworld::sensorfile::Refusal::eNone) {
            refusal = qnworld::sensorfile::parse(file, read.content);
        }
        if (refusal != qnworld::sensorfile::Refusal::eNone) {
            read.refusal = qnworld::sensorfile::describe(refusal);
            // Thrown to reach the catch below, which writes the error line and takes back
            // sensorFilePresent.
            throw ContentError();
        }
        WorldObserver observer(world);
        qnworld::sensorfile::Binding binding =
            qnworld::sensorfile::bind(read.content, reader, observer);
        if (binding.track == nullptr) {
            read.refusal = "its sensors would read their samples again too often";
            throw ContentError();
        }
        if (!keepContent) {
            // ReadSensors passes false and so frees the samples here; readSensorFile passes true,
            // as it describes the content after the return.
            read.content = qnworld::sensorfile::Content();
        }
        if (binding.ppsRebased) {
            world.ppsSync = true;
        }
        if (binding.syncConfigured) {
            world.trackSyncOffset = binding.track->syncOffset;
        }
        // Added before the release: if the list cannot grow, `binding` still owns the track and
        // deletes it.
        world.tracks.push_back(binding.track.get());
        // The world's track list owns it from here on.
        static_cast<void>(binding.track.release());
    } catch (...) {
        world.printfLog("Error while reading %s file", narrow.c_str());
        world.sensorFilePresent = false;
        read.outcome = SensorFileStatus::eRefused;
        // Both ContentError throws set a reason first, so an empty one means that something else
        // threw.
        if (*read.refusal == '\0') {
            read.refusal = "not enough memory to read it";
        }
        return false;
    }
    read.outcome = SensorFileStatus::eRead;
    world.sensorsRead = true;
    return true;
}

}  // namespace qnworld

bool DynamicWorld::ReadSensors(const QNWideString& fileName, QNSLinebyline* lineReader,
                               std::int32_t) {
    // The outcome and reason in `read` are dropped; a caller of this method gets the bool and can
    // ask sensorFileStatus afterwards.
    qnworld::SensorFileRead read;
    return qnworld::readSensors(*this, fileName, lineReader, false, read);
}
