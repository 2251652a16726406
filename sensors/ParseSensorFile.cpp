/*
 * Turns a sensor position file into a Content. readFile() fetches the bytes, and parse() screens
 * them, hands them to TinyXML and walks the resulting tree, reading sensor declarations, the PPS
 * element and the data groups in turn. A caller passes the bytes on to parse() only when
 * readFile() returned true and left the refusal at eNone. Apart from the missing "sensors"
 * element, gaps in the tree are no refusal: the fields concerned keep their defaults.
 */
#include "sensors/ParseSensorFile.h"

#include <tinyxml.h>

#include <cstring>

#include "sensors/RegularFile.h"
#include "sensors/SensorUnitNames.h"
#include "sensors/XmlPrescan.h"
#include "sensors/XmlValues.h"

namespace sensorfile {
namespace {

// 2^30 = 1073741824 bytes; describe() repeats this limit in words, so the two change together.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// The document's first child element named "qn", else its first child node
// when that is an element; null when there is neither.
const TiXmlElement* findRoot(const TiXmlDocument& document) {
    if (const TiXmlElement* qn = document.FirstChildElement("qn")) {
        return qn;
    }
    // A declaration or comment is a node too, so a root with another name than "qn" is found only
    // when nothing stands before it.
    const TiXmlNode* first = document.FirstChild();
    return first != nullptr ? first->ToElement() : nullptr;
}

bool isKnownSensor(const std::string& id) {
    // These ids are the ones readGroups() matches on the data groups; a new sensor kind needs an
    // entry in both. A declaration with another id is still stored, with known false.
    return id == "AngleZ" || id == "PosXYZ" || id == "Flag";
}

Declaration readDeclaration(const TiXmlElement* element) {
    Declaration d;
    d.id = xmlvalue::text(xmlvalue::child(element, "sensor_id", "sensor:id"));
    d.known = isKnownSensor(d.id);
    if (const TiXmlElement* resolution =
            xmlvalue::child(element, "sensor_resolution", "sensor:resolution")) {
        d.hasResolution = true;
        d.resolution = xmlvalue::text(resolution);
        const char* unit = resolution->Attribute("unit");
        // hasUnit tells a missing attribute from an empty one, as unitText is empty in both cases.
        d.hasUnit = unit != nullptr;
        d.unitText = unit != nullptr ? unit : "";
        d.unit = sensorUnitCode(unit);
    }
    if (const TiXmlElement* use = xmlvalue::child(element, "sensor_use", "sensor:use")) {
        // The switch is numeric: 0 turns the sensor off, and another number such as 2 turns it on
        // as 1 does. Without the element the default of Declaration stands.
        d.use = xmlvalue::textToInt(xmlvalue::text(use)) != 0;
    }
    if (const TiXmlElement* sync = xmlvalue::child(element, "sensor_sync", "sensor:sync")) {
        d.hasSync = true;
        d.syncName = xmlvalue::text(sync);
        xmlvalue::queryInt(sync, "h", d.syncHours);
        xmlvalue::queryInt(sync, "m", d.syncMinutes);
        xmlvalue::queryDouble(sync, "s", d.syncSeconds);
    }
    return d;
}

// The sample's time element, null without one.
const TiXmlElement* timeElement(const TiXmlElement* sample) {
    return xmlvalue::child(sample, "data_sync", "data:sync");
}

double attributeValue(const TiXmlElement* sample, const char* underscore, const char* colon,
                      double value) {
    // `value` arrives as the caller's default and is the variable the query may overwrite, so the
    // caller assigns the result back to the same field.
    xmlvalue::queryDouble(xmlvalue::child(sample, underscore, colon), "value", value);
    return value;
}

AngleSample readAngle(const TiXmlElement* element) {
    AngleSample s;
    // Without a time element the measured value is not read either: the sample stays at its
    // defaults, and `timed` records the difference.
    if (const TiXmlElement* time = timeElement(element)) {
        s.timed = true;
        xmlvalue::queryDouble(time, "value", s.time);
        s.angle = attributeValue(element, "data_angle", "data:angle", s.angle);
    }
    return s;
}

PositionSample readPosition(const TiXmlElement* element) {
    PositionSample s;
    // An untimed position is returned with its defaults, even when it has x, y and z elements.
    if (const TiXmlElement* time = timeElement(element)) {
        xmlvalue::queryDouble(time, "value", s.time);
        s.x = attributeValue(element, "data_x", "data:x", s.x);
        s.y = attributeValue(element, "data_y", "data:y", s.y);
        s.z = attributeValue(element, "data_z", "data:z", s.z);
    }
    return s;
}

FlagSample readFlag(const TiXmlElement* element) {
    FlagSample s;
    if (const TiXmlElement* time = timeElement(element)) {
        xmlvalue::queryDouble(time, "value", s.time);
        xmlvalue::queryInt(xmlvalue::child(element, "data_flag", "data:flag"), "value", s.flag);
    }
    return s;
}

// Each child element becomes one sample, whatever its name, so sample i is the group's i-th
// element. Three children of which the second has no time still give three samples, the second one
// with defaults. An empty group counts as found.
template <class Sample, class Read>
void readGroup(const TiXmlElement* group, Group<Sample>& into, Read read) {
    if (group == nullptr) {
        return;
    }
    into.found = true;
    // Counting first lets the vector allocate once, where growing by push_back would copy a long
    // track repeatedly.
    std::size_t n = 0;
    for (const TiXmlElement* e = group->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        ++n;
    }
    into.samples.reserve(n);
    for (const TiXmlElement* e = group->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        into.samples.push_back(read(e));
    }
}

void readGroups(const TiXmlElement* datas, Content& content) {
    if (datas == nullptr) {
        return;
    }
    const TiXmlElement* angle = nullptr;
    const TiXmlElement* position = nullptr;
    const TiXmlElement* flag = nullptr;
    for (const TiXmlElement* group = datas->FirstChildElement(); group != nullptr;
         group = group->NextSiblingElement()) {
        const char* id = group->Attribute("id");
        // strcmp() must not be given a null pointer, so a group without id is passed over.
        if (id == nullptr) continue;
        // A later group replaces an earlier one with the same id: of two "Flag" groups only the
        // second is read. Reading waits until the loop is done, so samples of both are never
        // joined.
        if (std::strcmp(id, "AngleZ") == 0) angle = group;
        if (std::strcmp(id, "PosXYZ") == 0) position = group;
        if (std::strcmp(id, "Flag") == 0) flag = group;
    }
    readGroup(angle, content.angles, readAngle);
    readGroup(position, content.positions, readPosition);
    readGroup(flag, content.flags, readFlag);
}

// The PPS element's integer switch: its value when present, else `absent`.
bool ppsSwitch(const TiXmlElement* pps, const char* name, bool absent) {
    const TiXmlElement* e = xmlvalue::child(pps, name);
    return e != nullptr ? xmlvalue::textToInt(xmlvalue::text(e)) != 0 : absent;
}

void readPps(const TiXmlElement* element, Pps& pps) {
    if (element == nullptr) {
        return;
    }
    pps.present = true;
    const TiXmlElement* id = xmlvalue::child(element, "sensor:id");
    pps.idIsPps = id != nullptr && std::strcmp(xmlvalue::text(id), "PPS") == 0;
    // A PPS element that has none of these switches is used, gives the time and is not shown.
    pps.use = ppsSwitch(element, "sensor:use", true);
    pps.show = ppsSwitch(element, "sensor:show", false);
    pps.useTime = ppsSwitch(element, "sensor:useTime", true);
    if (const TiXmlElement* start = xmlvalue::child(element, "sensor:start")) {
        // The flag is needed because a start of 0 is a value a file can state; the same holds for
        // the stop.
        pps.hasStart = true;
        pps.start = xmlvalue::textToDouble(xmlvalue::text(start));
    }
    if (const TiXmlElement* stop = xmlvalue::child(element, "sensor:stop")) {
        pps.hasStop = true;
        pps.stop = xmlvalue::textToDouble(xmlvalue::text(stop));
    }
}

// A verdict added to the prescan needs its own case here, since one without a case reaches the
// last return and counts as accepted.
Refusal refusalOf(xmlprescan::Verdict verdict) {
    switch (verdict) {
        case xmlprescan::Verdict::eTrusted:
            return Refusal::eNone;
        case xmlprescan::Verdict::eNulByte:
            return Refusal::eNulByte;
        case xmlprescan::Verdict::eBadUtf8:
            return Refusal::eBadUtf8;
        case xmlprescan::Verdict::eTooDeep:
            return Refusal::eTooDeep;
        case xmlprescan::Verdict::eTooManyAttributes:
            return Refusal::eTooManyAttributes;
        case xmlprescan::Verdict::eTooManyNodes:
            return Refusal::eTooManyNodes;
    }
    return Refusal::eNone;
}

}  // namespace

const char* describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::eNone:
            return "";
        case Refusal::eTooLarge:
            return "larger than 1 GiB";
        case Refusal::eReadError:
            return "reading it failed";
        case Refusal::eNulByte:
            return "holds a NUL byte";
        case Refusal::eBadUtf8:
            return "holds a UTF-8 sequence cut short";
        case Refusal::eTooDeep:
            return "elements nested more than 128 deep";
        case Refusal::eTooManyAttributes:
            return "an element with more than 64 attributes";
        case Refusal::eTooManyNodes:
            return "more than 16 million nodes";
        case Refusal::eNoSensors:
            return "no \"sensors\" element under the root";
    }
    return "";
}

bool readFile(const char* path, std::string& bytes, Refusal& refusal) {
    refusal = Refusal::eNone;
    switch (regularfile::readWhole(path, kMaxFileBytes, bytes)) {
        case regularfile::ReadResult::eRead:
            return true;
        case regularfile::ReadResult::eCannotOpen:
            return false;
        case regularfile::ReadResult::eTooLarge:
            refusal = Refusal::eTooLarge;
            // True means only that the file could be opened; the refusal says whether there are
            // bytes to parse.
            return true;
        case regularfile::ReadResult::eReadError:
            refusal = Refusal::eReadError;
            return true;
    }
    return false;
}

Refusal parse(std::string&& bytes, Content& content) {
    // Sensors and samples are appended below, so a Content used before must be emptied first.
    content = Content();
    // The check has to precede the parser, which takes a C string and would stop at a NUL byte,
    // and which over-reads on a UTF-8 sequence cut short.
    const Refusal untrusted = refusalOf(xmlprescan::check(bytes));
    if (untrusted != Refusal::eNone) {
        return untrusted;
    }
    xmlprescan::normaliseLineEnds(bytes);
    TiXmlDocument document;
    // Load errors are not reported: what the parser kept is read.
    document.Parse(bytes.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // The tree holds its own copies of the text. Swapping with a temporary gives the memory back,
    // up to 1 GiB, before the content is built; clear() may keep it.
    std::string().swap(bytes);

    const TiXmlElement* root = findRoot(document);
    const TiXmlElement* sensors = xmlvalue::child(root, "sensors");
    if (sensors == nullptr) {
        return Refusal::eNoSensors;
    }
    for (const TiXmlElement* element = sensors->FirstChildElement("sensor"); element != nullptr;
         element = element->NextSiblingElement("sensor")) {
        content.sensors.push_back(readDeclaration(element));
    }
    // "sensorSync" lies under "sensors", while "datas" is its sibling under the root. Both readers
    // return at once on null, so a file with declarations alone is accepted.
    readPps(xmlvalue::child(sensors, "sensorSync"), content.pps);
    readGroups(xmlvalue::child(root, "datas"), content);
    return Refusal::eNone;
}

}  // namespace sensorfile
