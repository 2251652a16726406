// Parse once, bind as often as needed.
#include "qnworld/plugin/ParsedSensorFile.h"

#include <string>

#include "plugin/ParsedFile.h"
#include "plugin/ReadSensors.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qntools/FileName.h"
#include "sensorfile/MappedFile.h"
#include "sensorfile/ParseSensorFile.h"
#include "sensors/SampleStore.h"
#include "sensors/SensorExternBase.h"

namespace qnworld {
namespace {

// The binding's log kept for every world bound later; no sensor is
// looked at, as no world of a class of its own is bound from a parse.
class RecordedLog final : public sensorfile::BindObserver {
public:
    // Holds a reference to the caller's list, so the list must outlive the recorder; parseAndFold
    // passes the readLog of the object it fills.
    explicit RecordedLog(std::vector<std::string>& lines) : lines_(lines) {}
    void logLine(const std::string& line) override { lines_.push_back(line); }
    void sensorRead(SensorExternBase&) override {}
    bool wantsSamples() const override { return false; }

private:
    std::vector<std::string>& lines_;
};

// Opens the named file; false when it cannot be opened.
bool openNamed(ParsedSensorFile& parsed, sensorfile::MappedFile& file,
               sensorfile::Refusal& refusal) {
    try {
        parsed.narrowName = qnsdll::FileName(parsed.fileName).c_str();
        // The result says whether the file was opened, not whether it can be used: a file too
        // large or one that cannot be mapped gives true with `refusal` set, and parseAndFold turns
        // that into the reason.
        return sensorfile::open(parsed.narrowName.c_str(), file, refusal);
    } catch (...) {
        return false;
    }
}

// Parses and folds the opened file; the reason of a refusal, "" when read.
const char* parseAndFold(sensorfile::MappedFile& file, sensorfile::Refusal refusal,
                         ParsedSensorFile& parsed, SensorFileReport& report) {
    sensorfile::Content content;
    // A refusal met while opening goes straight to its text, as there are no bytes to parse.
    if (refusal == sensorfile::Refusal::eNone) refusal = sensorfile::parse(file, content);
    if (refusal != sensorfile::Refusal::eNone) return sensorfile::describe(refusal);
    RecordedLog log(parsed.readLog);
    // The fold runs once and without a reader. Its log lines land in `readLog` as it goes, so they
    // are kept even when it gives no track, and bindParsed can still print them before the error
    // line.
    sensorfile::FoldedTrack folded = sensorfile::fold(content, nullptr, log);
    if (folded.track == nullptr) return "its sensors would read their samples again too often";
    parsed.timingFaults = folded.track->timingFaults;
    parsed.parseError = content.parseError;
    parsed.timeBase = folded.timeBase;
    parsed.poses = folded.track->poseSource();
    parsed.samples = SampleStore::takeFrom(*folded.track);
    describeContent(content, report);
    return "";
}

// The combined track of `parsed` for `reader`, appended to the world's.
void appendTrack(DynamicWorld& world, const ParsedSensorFile& parsed, QNSLinebyline* reader) {
    auto track = std::make_unique<SensorExternBase>();
    // Worlds bound from the same parse get a track each, but the samples behind them are one
    // shared set.
    track->shareSamples(parsed.samples);
    track->setPoseSource(parsed.poses);
    track->timingFaults = parsed.timingFaults;
    track->parseError = parsed.parseError;
    sensorfile::giveTimeBase(*track, parsed.timeBase, reader);
    if (parsed.timeBase.pps) world.ppsSync = true;
    if (parsed.timeBase.configured) world.trackSyncOffset = track->syncOffset;
    // The pointer goes into the list before the unique_ptr lets go: if push_back throws, the track
    // is still deleted here.
    world.tracks.push_back(track.get());
    // The world's track list owns it from here on.
    static_cast<void>(track.release());
}

}  // namespace

std::shared_ptr<const ParsedSensorFile> parseSensorFile(const QNWideString& fileName,
                                                        SensorFileReport& report) {
    report = SensorFileReport();
    std::shared_ptr<ParsedSensorFile> parsed;
    // A try of its own, because without this object there is nothing to carry a status; it is the
    // one case that returns null.
    try {
        parsed = std::make_shared<ParsedSensorFile>();
        parsed->fileName = fileName;
    } catch (...) {
        report.status = SensorFileStatus::eRefused;
        report.refusal = "not enough memory to read it";
        return nullptr;
    }
    // An empty name means no file was asked for: the result is not null, keeps eNotRead, and
    // bindParsed counts it as a finished read.
    if (fileName.empty()) return parsed;
    sensorfile::MappedFile file;
    sensorfile::Refusal refusal = sensorfile::Refusal::eNone;
    if (!openNamed(*parsed, file, refusal)) {
        parsed->status = report.status = SensorFileStatus::eCannotOpen;
        return parsed;
    }
    const char* why = "not enough memory to read it";
    // `why` holds the out-of-memory text beforehand, so an exception that skips the assignment
    // leaves that reason standing; a finished read sets it to "".
    try {
        why = parseAndFold(file, refusal, *parsed, report);
    } catch (...) {
        report = SensorFileReport();
    }
    if (*why != '\0') {
        parsed->samples.reset();
        parsed->poses.reset();
        parsed->status = report.status = SensorFileStatus::eRefused;
        report.refusal = why;
        return parsed;
    }
    parsed->status = report.status = SensorFileStatus::eRead;
    return parsed;
}

void bindParsed(DynamicWorld& world, const ParsedSensorFile& parsed, QNSLinebyline* reader) {
    world.sensorsRead = false;
    if (parsed.status == SensorFileStatus::eNotRead) {
        world.sensorsRead = true;
        return;
    }
    const char* name = parsed.narrowName.c_str();
    if (parsed.status == SensorFileStatus::eCannotOpen) {
        world.printfLog("Can'r read File %s", name);
        return;
    }
    world.sensorFilePresent = true;
    bool bound = false;
    try {
        // Set once the file is known to have opened: sensorFileStatus tells a refused file from
        // one that cannot be opened by this name being non-empty.
        world.sensorFileName = parsed.fileName;
        world.printfLog("Read xml File %s", name);
        // The line is passed as an argument and not as the format, so a '%' in it is printed as it
        // stands.
        for (const std::string& line : parsed.readLog) world.printfLog("%s", line.c_str());
        if (parsed.status == SensorFileStatus::eRead) {
            appendTrack(world, parsed, reader);
            bound = true;
        }
    } catch (...) {
        bound = false;
    }
    if (!bound) {
        world.printfLog("Error while reading %s file", name);
        world.sensorFilePresent = false;
        return;
    }
    world.sensorsRead = true;
}

}  // namespace qnworld
