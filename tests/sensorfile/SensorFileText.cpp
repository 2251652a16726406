/*
 * Assembles sensor file XML from the inside out: sample bodies go into groupXml, and fileXml wraps
 * the joined sensors and groups into a document. Text is inserted as given, without escaping, so a
 * caller can place entities, stray text or broken markup in the result. The sample builders share
 * one number format for their doubles.
 */
#include "SensorFileText.h"

#include <sstream>

namespace sensortest {

std::string sensorXml(const std::string& id, const std::string& unit, const std::string& useText,
                      const std::string& sync) {
    std::ostringstream out;
    out << "<sensor><sensor_id>" << id << "</sensor_id>"
        << "<sensor_resolution unit=\"" << unit << "\">0.1</sensor_resolution>"
        << "<sensor_use>" << useText << "</sensor_use>"
        << "<sensor_sync h=\"0\" m=\"0\" s=\"0\">" << sync << "</sensor_sync></sensor>";
    return out.str();
}

std::string groupXml(const std::string& id, const std::vector<std::string>& samples) {
    std::string out = "<data id=\"" + id + "\">";
    for (const std::string& s : samples) out += "<sample>" + s + "</sample>";
    return out + "</data>";
}

std::string fileXml(const std::string& sensors, const std::string& datas) {
    return "<?xml version=\"1.0\"?><qn><sensors>" + sensors + "</sensors><datas>" + datas +
           "</datas></qn>";
}

namespace {
std::string number(double v) {
    std::ostringstream out;
    // Seventeen significant digits are enough to tell any two doubles apart: 0.1 is written as
    // 0.10000000000000001 and reads back as the same value.
    out.precision(17);
    out << v;
    return out.str();
}
}  // namespace

std::string angleSample(double time, double angle) {
    return "<data_sync value=\"" + number(time) + "\"/><data_angle value=\"" + number(angle) +
           "\"/>";
}

std::string positionSample(double time, double x, double y, double z) {
    return "<data_sync value=\"" + number(time) + "\"/><data_x value=\"" + number(x) +
           "\"/><data_y value=\"" + number(y) + "\"/><data_z value=\"" + number(z) + "\"/>";
}

std::string flagSample(double time, int flag) {
    return "<data_sync value=\"" + number(time) + "\"/><data_flag value=\"" + std::to_string(flag) +
           "\"/>";
}

}  // namespace sensortest
