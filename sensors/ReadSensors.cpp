// DynamicWorld's reader of the sensor position file (docs/sensor-position-file.md).
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "plugin/DynamicWorld.h"
#include "qntools/FileName.h"
#include "sensors/RegularFile.h"
#include "sensors/SensorAngleAbs.h"
#include "sensors/SensorDataMatrix.h"
#include "sensors/SensorExternBase.h"
#include "sensors/SensorFlag.h"
#include "sensors/SensorPosXYZ.h"
#include "sensors/SensorUnitNames.h"
#include "sensors/XmlPrescan.h"
#include "sensors/XmlValues.h"

namespace {

// Larger files are not read. A recording of several hours at 100 Hz stays
// well below this; the node cap bounds what the parser may allocate.
constexpr std::size_t kMaxSensorFileBytes = std::size_t{1} << 30;

// Samples read in all, across every used sensor, may exceed twice the
// samples the file holds by this much. A file with one declaration per
// sensor reads each sample once, however long the recording; repeated
// declarations of one sensor read its group again and would otherwise
// multiply the work.
constexpr std::int64_t kSamplesReadAllowance = 2'000'000;

// A failure met while the content is read; it takes the error path.
struct ContentError {};

std::int32_t countElementChildren(const TiXmlElement* parent) {
    std::int32_t n = 0;
    for (const TiXmlElement* e = parent->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        ++n;
    }
    return n;
}

// A sensor's data group and the sample elements in it.
struct Group {
    const TiXmlElement* element = nullptr;
    std::int32_t count = 0;
};

// The last data group of each sensor id, found and counted once.
struct LastGroups {
    Group angle;
    Group position;
    Group flag;
    std::int64_t samples = 0;  // in the three groups

    explicit LastGroups(const TiXmlElement* datas) {
        if (datas == nullptr) return;
        for (const TiXmlElement* group = datas->FirstChildElement(); group != nullptr;
             group = group->NextSiblingElement()) {
            const char* id = group->Attribute("id");
            if (id == nullptr) continue;
            if (std::strcmp(id, "AngleZ") == 0) angle.element = group;
            if (std::strcmp(id, "PosXYZ") == 0) position.element = group;
            if (std::strcmp(id, "Flag") == 0) flag.element = group;
        }
        for (Group* group : {&angle, &position, &flag}) {
            if (group->element != nullptr) group->count = countElementChildren(group->element);
            samples += group->count;
        }
    }
    const Group& of(const std::string& id) const {
        return id == "AngleZ" ? angle : id == "PosXYZ" ? position : flag;
    }
};

bool isKnownSensor(const std::string& id) {
    return id == "AngleZ" || id == "PosXYZ" || id == "Flag";
}

// The document's first child element named "qn", else its first child node
// when that is an element; null when there is neither.
const TiXmlElement* findRoot(const TiXmlDocument& document) {
    if (const TiXmlElement* qn = document.FirstChildElement("qn")) {
        return qn;
    }
    const TiXmlNode* first = document.FirstChild();
    return first != nullptr ? first->ToElement() : nullptr;
}

// The PPS element's integer switch: its value when present, else `absent`.
bool ppsSwitch(const TiXmlElement* pps, const char* name, bool absent) {
    const TiXmlElement* e = xmlvalue::child(pps, name);
    return e != nullptr ? xmlvalue::textToInt(xmlvalue::text(e)) != 0 : absent;
}

}  // namespace

bool DynamicWorld::ReadSensors(const QNWideString& fileName, QNSLinebyline* lineReader,
                               std::int32_t) {
    sensorsRead = false;
    if (fileName.empty()) {
        sensorsRead = true;
        return true;
    }
    std::string narrow;
    std::string bytes;
    regularfile::ReadResult loaded = regularfile::ReadResult::eCannotOpen;
    try {
        narrow = qnsdll::FileName(fileName).c_str();
        loaded = regularfile::readWhole(narrow.c_str(), kMaxSensorFileBytes, bytes);
    } catch (...) {
        loaded = regularfile::ReadResult::eCannotOpen;
    }
    if (loaded == regularfile::ReadResult::eCannotOpen) {
        printfLog("Can'r read File %s", narrow.c_str());
        return false;
    }

    sensorFilePresent = true;
    std::unique_ptr<SensorExternBase> combined;
    try {
        sensorFileName = fileName;
        printfLog("Read xml File %s", narrow.c_str());
        if (loaded != regularfile::ReadResult::eRead ||
            xmlprescan::check(bytes) != xmlprescan::Verdict::eTrusted) {
            throw ContentError();
        }
        xmlprescan::normaliseLineEnds(bytes);
        TiXmlDocument document;
        // Load errors other than an unreadable file are not reported: the
        // reader goes on with what the parser kept.
        document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        std::string().swap(bytes);

        const TiXmlElement* root = findRoot(document);
        const TiXmlElement* sensors = xmlvalue::child(root, "sensors");
        if (sensors == nullptr) {
            throw ContentError();
        }
        const LastGroups groups(xmlvalue::child(root, "datas"));
        std::int64_t samplesRead = 0;
        combined = std::make_unique<SensorExternBase>();
        bool firstUsedToCome = true;

        for (const TiXmlElement* element = sensors->FirstChildElement("sensor"); element != nullptr;
             element = element->NextSiblingElement("sensor")) {
            const std::string id =
                xmlvalue::text(xmlvalue::child(element, "sensor_id", "sensor:id"));
            if (!isKnownSensor(id)) {
                continue;
            }
            auto sensor = std::make_unique<SensorExternBase>();
            sensor->id = id;
            if (const TiXmlElement* resolution =
                    xmlvalue::child(element, "sensor_resolution", "sensor:resolution")) {
                sensor->resolution = xmlvalue::text(resolution);
                sensor->unit = sensorUnitCode(resolution->Attribute("unit"));
            }
            if (const TiXmlElement* use = xmlvalue::child(element, "sensor_use", "sensor:use")) {
                sensor->use = xmlvalue::textToInt(xmlvalue::text(use)) != 0;
            }
            printfLog("Sensor %s found => use = %s", id.c_str(), sensor->use ? "true" : "false");
            if (!sensor->use) {
                continue;
            }

            if (const TiXmlElement* sync = xmlvalue::child(element, "sensor_sync", "sensor:sync")) {
                std::int32_t hours = 0;
                std::int32_t minutes = 0;
                double seconds = 0.0;
                xmlvalue::queryInt(sync, "h", hours);
                xmlvalue::queryInt(sync, "m", minutes);
                xmlvalue::queryDouble(sync, "s", seconds);
                sensor->setSync(xmlvalue::text(sync), lineReader, hours, minutes, seconds, false);
            } else {
                printfLog("No sync info for sensor %s", id.c_str());
            }

            // Of several groups with the sensor's id only the last counts:
            // each group's samples replace those of the one before.
            if (const Group& group = groups.of(id); group.element != nullptr) {
                samplesRead += group.count;
                if (samplesRead > 2 * groups.samples + kSamplesReadAllowance) {
                    throw ContentError();
                }
                sensor->reserveSamples(group.count);
                // The walk only reads the group.
                getSensorData(const_cast<TiXmlElement*>(group.element), id, sensor.get());
            }

            calculateValues(sensor.get());

            if (firstUsedToCome) {
                firstUsedToCome = false;
                combined->reserveSamples(sensor->sampleCount + 1);
                combined->setSync(sensor->syncName, lineReader, sensor->syncHours,
                                  sensor->syncMinutes, sensor->syncSeconds, false);
                trackSyncOffset = combined->syncOffset;
                for (std::int32_t i = 0; i < sensor->sampleCount; ++i) {
                    auto sample = std::make_unique<SensorDataMatrix>();
                    sample->merge(*sensor->samples[i]);
                    combined->appendSample(sample.release());
                }
            } else {
                const std::int32_t merged = std::min(sensor->sampleCount, combined->sampleCount);
                for (std::int32_t i = 0; i < merged; ++i) {
                    static_cast<SensorDataMatrix*>(combined->samples[i])
                        ->merge(*sensor->samples[i]);
                }
                if (sensor->sampleCount > merged) {
                    printfLog("Sensor %s: %d samples beyond the %d of the combined track dropped",
                              id.c_str(), static_cast<int>(sensor->sampleCount - merged),
                              static_cast<int>(merged));
                }
            }
        }

        if (const TiXmlElement* pps = xmlvalue::child(sensors, "sensorSync")) {
            const TiXmlElement* ppsId = xmlvalue::child(pps, "sensor:id");
            const TiXmlElement* start = xmlvalue::child(pps, "sensor:start");
            const TiXmlElement* stop = xmlvalue::child(pps, "sensor:stop");
            if (ppsId != nullptr && std::strcmp(xmlvalue::text(ppsId), "PPS") == 0 &&
                ppsSwitch(pps, "sensor:use", true) && start != nullptr && stop != nullptr) {
                const bool show = ppsSwitch(pps, "sensor:show", false);
                const bool useTime = ppsSwitch(pps, "sensor:useTime", true);
                const double startTime = xmlvalue::textToDouble(xmlvalue::text(start));
                const double stopTime = xmlvalue::textToDouble(xmlvalue::text(stop));
                if (useTime) {
                    combined->setSync("time", lineReader, 0, 0, startTime, true);
                    ppsSync = true;
                    trackSyncOffset = combined->syncOffset;
                }
                for (std::int32_t i = 0; i < combined->sampleCount; ++i) {
                    auto* sample = static_cast<SensorDataMatrix*>(combined->samples[i]);
                    if (startTime <= sample->time && sample->time <= stopTime) {
                        sample->flagState = 1;
                        sample->show = show;
                    } else {
                        sample->flagState = 0;
                    }
                }
            }
        }

        tracks.push_back(combined.get());
        combined.release();
    } catch (...) {
        printfLog("Error while reading %s file", narrow.c_str());
        sensorFilePresent = false;
        return false;
    }
    sensorsRead = true;
    return true;
}

void DynamicWorld::getSensorData(TiXmlElement* group, const std::string& id,
                                 SensorExternBase* sensor) {
    enum class Kind { ePosition, eFlag, eAngle };
    Kind kind;
    if (id == "PosXYZ") {
        kind = Kind::ePosition;
    } else if (id == "Flag") {
        kind = Kind::eFlag;
    } else if (id == "AngleZ") {
        kind = Kind::eAngle;
    } else {
        printfLog("Unnown Sensor %s", id.c_str());
        return;
    }
    for (const TiXmlElement* element = group->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        std::unique_ptr<SensorDataBase> sample;
        switch (kind) {
            case Kind::ePosition:
                sample = std::make_unique<SensorPosXYZ>();
                break;
            case Kind::eFlag:
                sample = std::make_unique<SensorFlag>();
                break;
            case Kind::eAngle:
                sample = std::make_unique<SensorAngleAbs>();
                break;
        }
        // A sample without time element stays in the track, time unset.
        sample->readXml(element, sensor->unit, 0);
        sensor->appendSample(sample.release());
    }
}
