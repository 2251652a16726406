/*
 * Turns what a read of a sensor position file found into a SensorFileReport, and reads a file's
 * status back from a world's flags. There are two ways to a report here: readSensorFile binds the
 * file to a world and describes the content that readSensors kept, while checkSensorFile opens and
 * parses it with no world at all. Both go through describeContent, as does parseSensorFile. The
 * status functions depend on the state that readSensors and bindParsed leave in the world.
 */
#include "qnworld/plugin/SensorFileReport.h"

#include <algorithm>
#include <cmath>

#include "plugin/ReadSensors.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qntools/FileName.h"
#include "sensorfile/MappedFile.h"
#include "sensorfile/ParseSensorFile.h"
#include "sensorfile/TimingFaults.h"
#include "sensors/SensorExternBase.h"

namespace qnworld {
namespace {

// Count and earliest and latest set time (not -1.0, not NaN) of a group.
template <class Sample>
void describeGroup(const sensorfile::Group<Sample>& group, SensorReport& report) {
    report.samples = static_cast<std::int64_t>(group.samples.size());
    const sensorfile::GroupTiming timing = sensorfile::timingOf(group);
    report.timesNotFinite = timing.notFinite;
    report.timesOutOfOrder = timing.outOfOrder;
    for (const Sample& s : group.samples) {
        if (s.time == -1.0 || std::isnan(s.time)) continue;
        // NaN in firstTime stands for no set time yet. From there, times -1.0, 5.0 and 3.0 skip
        // the first, set both ends to 5.0, then move firstTime to 3.0.
        if (std::isnan(report.firstTime)) {
            report.firstTime = report.lastTime = s.time;
        } else {
            report.firstTime = std::min(report.firstTime, s.time);
            report.lastTime = std::max(report.lastTime, s.time);
        }
    }
}

// Samples are kept by kind and not by declaration, so two declarations of one kind report the same
// group.
SensorReport describe(const sensorfile::Declaration& d, const sensorfile::Content& content) {
    SensorReport r;
    r.id = d.id;
    r.known = d.kind != sensorfile::SensorKind::eUnknown;
    r.use = d.use;
    r.resolution = d.resolution;
    r.unit = d.unitText;
    r.unitCode = d.unit;
    r.hasSync = d.hasSync;
    r.syncKind = d.syncName;
    r.syncHours = d.syncHours;
    r.syncMinutes = d.syncMinutes;
    r.syncSeconds = d.syncSeconds;
    switch (d.kind) {
        case sensorfile::SensorKind::eAngle:
            describeGroup(content.angles, r);
            break;
        case sensorfile::SensorKind::ePosition:
            describeGroup(content.positions, r);
            break;
        case sensorfile::SensorKind::eFlag:
            describeGroup(content.flags, r);
            break;
        case sensorfile::SensorKind::eRoll:
        case sensorfile::SensorKind::ePitch:
            describeGroup(content.angleGroup(d.kind), r);
            break;
        case sensorfile::SensorKind::eUnknown:
            break;
    }
    return r;
}

}  // namespace

// Appends to `report.sensors`, so the callers hand in a freshly reset report.
void describeContent(const sensorfile::Content& content, SensorFileReport& report) {
    report.parseError = content.parseError;
    for (const sensorfile::Declaration& d : content.sensors) {
        report.sensors.push_back(describe(d, content));
    }
    const sensorfile::Pps& pps = content.pps;
    // A sync element with another id is left out of the report as if it were absent.
    if (pps.present && pps.idIsPps) {
        report.pps.present = true;
        report.pps.use = pps.use;
        report.pps.useTime = pps.useTime;
        report.pps.show = pps.show;
        // `start` and `stop` are copied even when one of them is missing; they form a window only
        // when hasWindow is true.
        report.pps.hasWindow = pps.hasStart && pps.hasStop;
        report.pps.start = pps.start;
        report.pps.stop = pps.stop;
    }
}

// The order of the tests matters. A refused read has sensorFilePresent cleared but the name set; a
// file that cannot be opened does not get as far as setting the name; an empty file name leaves
// sensorsRead true.
SensorFileStatus sensorFileStatus(const DynamicWorld& world) {
    if (world.sensorFilePresent) return SensorFileStatus::eRead;
    if (!world.sensorFileName.empty()) return SensorFileStatus::eRefused;
    return world.sensorsRead ? SensorFileStatus::eNotRead : SensorFileStatus::eCannotOpen;
}

bool sensorFileParseError(const DynamicWorld& world, std::string& parseError) {
    parseError.clear();
    // The readers append their track at the end, so the last one belongs to the file just read.
    if (sensorFileStatus(world) != SensorFileStatus::eRead || world.tracks.empty()) return false;
    const SensorExternBase* track = world.tracks.back();
    if (track == nullptr || !track->parseError) return false;
    parseError = *track->parseError;
    // True with an empty text means that the parser reported no error.
    return true;
}

bool readSensorFile(DynamicWorld& world, const QNWideString& fileName, SensorFileReport& report) {
    report = SensorFileReport();
    SensorFileRead read;
    const bool result = readSensors(world, fileName, world.reader, true, read);
    report.status = read.outcome;
    if (read.outcome == SensorFileStatus::eRefused) report.refusal = read.refusal;
    if (read.outcome == SensorFileStatus::eRead) describeContent(read.content, report);
    return result;
}

// Nothing is folded or bound here, so eRead means that the file parses; a refusal that arises in
// binding cannot show up.
bool checkSensorFile(const QNWideString& fileName, SensorFileReport& report) {
    report = SensorFileReport();
    if (fileName.empty()) return true;
    try {
        const std::string narrow = qnsdll::FileName(fileName).c_str();
        sensorfile::MappedFile file;
        sensorfile::Refusal refusal = sensorfile::Refusal::eNone;
        if (!sensorfile::open(narrow.c_str(), file, refusal)) {
            report.status = SensorFileStatus::eCannotOpen;
            return false;
        }
        sensorfile::Content content;
        if (refusal == sensorfile::Refusal::eNone) refusal = sensorfile::parse(file, content);
        if (refusal != sensorfile::Refusal::eNone) {
            report.status = SensorFileStatus::eRefused;
            report.refusal = sensorfile::describe(refusal);
            return false;
        }
        report.status = SensorFileStatus::eRead;
        describeContent(content, report);
        return true;
    } catch (...) {
        // Clears sensors that were described before the exception.
        report = SensorFileReport();
        report.status = SensorFileStatus::eRefused;
        report.refusal = "not enough memory to read it";
        return false;
    }
}

}  // namespace qnworld
