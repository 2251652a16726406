/*
 * Reads a sensor position XML file into a plain summary of its sensors, their data groups and the
 * PPS synchronisation. The file is first loaded and bounded as raw bytes, and only then handed to
 * the XML parser. Each sensor element is then joined by its id to a group under the optional
 * "datas" element, which gives its sample count and time interval. Optional elements that are
 * absent leave the defaults of the summary structs in place.
 */
#include "cli/SensorFileSummary.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qnworld::app {

namespace {

// The message in loadBounded() spells this limit out as 256 MiB, so the two must change together.
constexpr std::uintmax_t kMaxBytes = 256u << 20;
constexpr int kMaxDepth = 256;

// Looks up the underscore spelling first and falls back to the colon one. A null underscore name
// means the colon spelling alone, and a null parent gives null, so lookups can be chained without
// a check.
const TiXmlElement* child(const TiXmlNode* parent, const char* underscore, const char* colon) {
    if (parent == nullptr) return nullptr;
    const TiXmlElement* found = underscore ? parent->FirstChildElement(underscore) : nullptr;
    return found != nullptr ? found : parent->FirstChildElement(colon);
}

// A missing element and one without leading text both give an empty string. Callers that must tell
// them apart test the element first: an absent "use" keeps its default of true, while an empty one
// goes through atoi() as 0 and becomes false.
std::string textOf(const TiXmlElement* element) {
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// The match is exact, including case: "deg" and "DEG" give "degree", while "Deg" or an empty unit
// gives "none".
const char* unitName(const std::string& unit) {
    static const struct {
        const char* spelling;
        const char* name;
    } kUnits[] = {{"m", "metre"},       {"M", "metre"},       {"meter", "metre"},
                  {"mm", "millimetre"}, {"MM", "millimetre"}, {"milimeter", "millimetre"},
                  {"cm", "centimetre"}, {"CM", "centimetre"}, {"centimeter", "centimetre"},
                  {"deg", "degree"},    {"DEG", "degree"},    {"decree", "degree"},
                  {"rad", "radian"},    {"RAD", "radian"},    {"Rad", "radian"},
                  {"f", "flag"},        {"F", "flag"},        {"flag", "flag"}};
    for (const auto& entry : kUnits)
        if (unit == entry.spelling) return entry.name;
    return "none";
}

// The parser recurses per nesting level and over-reads on a cut UTF-8
// sequence at the end: bound the depth and trim such a tail first.
bool loadBounded(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": not a readable file";
        return false;
    }
    // The size is tested before anything is read into memory. When file_size() fails it returns
    // the largest uintmax_t, so that case is refused here as well.
    if (std::filesystem::file_size(path, ec) > kMaxBytes) {
        error = path + ": larger than 256 MiB";
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    bytes = content.str();
    // The parser is given a C string, so a NUL would end the document early without any error.
    if (bytes.find('\0') != std::string::npos) {
        error = path + ": holds a NUL byte at offset " + std::to_string(bytes.find('\0'));
        return false;
    }
    // Steps back over the continuation bytes at the end to find the lead byte they belong to. A
    // tail of E2 82 has one continuation byte where E2 needs two, so both bytes are dropped; E2 82
    // AC is complete and stays.
    std::size_t cut = bytes.size();
    std::size_t back = 0;
    while (cut > 0 && back < 4 && (static_cast<unsigned char>(bytes[cut - 1]) & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    if (cut > 0 && static_cast<unsigned char>(bytes[cut - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(bytes[cut - 1]);
        const std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (back < need) bytes.resize(cut - 1);
    }
    // Counts opening and closing tags in the raw text, because the limit has to hold before the
    // recursive parser runs. Self-closing tags, declarations and comment openers add no level.
    // Depth 256 passes and 257 is refused.
    int depth = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '<') continue;
        const char next = bytes[i + 1];
        if (next == '/') {
            --depth;
        } else if (next != '?' && next != '!') {
            const std::size_t close = bytes.find('>', i);
            if (close == std::string::npos) break;
            if (bytes[close - 1] != '/' && ++depth > kMaxDepth) {
                error = path + ": elements nested deeper than " + std::to_string(kMaxDepth);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool summariseSensorFile(const std::string& path, SensorFileSummary& summary, std::string& error) {
    // Clears what an earlier call left, so a failed read does not show old sensors.
    summary = SensorFileSummary{};
    std::string bytes;
    if (!loadBounded(path, bytes, error)) return false;
    TiXmlDocument document;
    document.Parse(bytes.c_str());
    // A "qn" element is preferred as root; otherwise the document's first node is taken, whatever
    // its name.
    const TiXmlNode* root = document.FirstChild("qn");
    if (root == nullptr) root = document.FirstChild();
    const TiXmlElement* sensors = root != nullptr ? root->FirstChildElement("sensors") : nullptr;
    if (sensors == nullptr) {
        error = path + ": no \"sensors\" element" +
                (document.Error() ? std::string(" (") + document.ErrorDesc() + ")" : "");
        return false;
    }
    // May be null: the sensors are then still listed, each with zero samples.
    const TiXmlElement* datas = root->FirstChildElement("datas");

    for (const TiXmlElement* sensor = sensors->FirstChildElement("sensor"); sensor != nullptr;
         sensor = sensor->NextSiblingElement("sensor")) {
        SensorDeclaration d;
        d.id = textOf(child(sensor, "sensor_id", "sensor:id"));
        if (const TiXmlElement* resolution =
                child(sensor, "sensor_resolution", "sensor:resolution")) {
            d.resolution = textOf(resolution);
            const char* unit = resolution->Attribute("unit");
            d.unit = unit != nullptr ? unit : "";
        }
        d.unitName = unitName(d.unit);
        if (const TiXmlElement* use = child(sensor, "sensor_use", "sensor:use"))
            d.use = std::atoi(textOf(use).c_str()) != 0;
        if (const TiXmlElement* sync = child(sensor, "sensor_sync", "sensor:sync")) {
            d.hasSync = true;
            d.syncKind = textOf(sync);
            // The query calls leave their target alone when the attribute is missing, so an absent
            // h, m or s stays 0.
            sync->QueryIntAttribute("h", &d.syncHours);
            sync->QueryIntAttribute("m", &d.syncMinutes);
            sync->QueryDoubleAttribute("s", &d.syncSeconds);
        }
        // Scans all the groups for each sensor without stopping at a match, so samples and time
        // must be reset on every match or repeated ids would add up.
        for (const TiXmlElement* group = datas ? datas->FirstChildElement() : nullptr;
             group != nullptr; group = group->NextSiblingElement()) {
            const char* id = group->Attribute("id");
            if (id == nullptr || d.id != id) continue;
            // The last matching group is the one the plug-in keeps.
            d.samples = 0;
            d.time = Interval{};
            for (const TiXmlNode* sample = group->FirstChild(); sample != nullptr;
                 sample = sample->NextSibling()) {
                // Each child node counts as a sample, but only one with a numeric time extends the
                // interval. Three children of which two have a time give samples 3 and an interval
                // over two values.
                ++d.samples;
                double time = 0.0;
                const TiXmlElement* stamp = child(sample, "data_sync", "data:sync");
                if (stamp != nullptr &&
                    stamp->QueryDoubleAttribute("value", &time) == TIXML_SUCCESS)
                    d.time.add(time);
            }
        }
        summary.sensors.push_back(d);
    }

    // Only the first "sensorSync" element is looked at, and only the colon spelling is known here.
    // With any other id the PPS part keeps its defaults and present stays false.
    const TiXmlElement* pps = sensors->FirstChildElement("sensorSync");
    if (pps != nullptr && textOf(pps->FirstChildElement("sensor:id")) == "PPS") {
        PpsDeclaration& p = summary.pps;
        p.present = true;
        if (const TiXmlElement* use = pps->FirstChildElement("sensor:use"))
            p.use = std::atoi(textOf(use).c_str()) != 0;
        if (const TiXmlElement* show = pps->FirstChildElement("sensor:show"))
            p.show = std::atoi(textOf(show).c_str()) != 0;
        if (const TiXmlElement* useTime = pps->FirstChildElement("sensor:useTime"))
            p.useTime = std::atoi(textOf(useTime).c_str()) != 0;
        const TiXmlElement* start = pps->FirstChildElement("sensor:start");
        const TiXmlElement* stop = pps->FirstChildElement("sensor:stop");
        // A window needs both ends; with just one of them hasWindow stays false and neither value
        // is stored.
        if (start != nullptr && stop != nullptr) {
            p.hasWindow = true;
            p.start = std::atof(textOf(start).c_str());
            p.stop = std::atof(textOf(stop).c_str());
        }
    }
    return true;
}

}  // namespace qnworld::app
