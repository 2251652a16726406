/*
 * Builds the sensor file by appending XML text to a single string. Three sensor descriptions and
 * the PPS element come first, then one data block per sensor. The blocks each loop over times and
 * index their own vector with the same i, so angles, positions and flags must hold at least as
 * many entries as times.
 */
#include "simulator/SensorFileWriter.h"

#include "common/NumberText.h"

namespace qnsim {
namespace {

using qnworld::appendFixed;

// The three texts are inserted without escaping, so they must not contain markup characters. The
// clock time is repeated unchanged for each sensor.
void appendSensor(std::string& out, const char* id, const char* unit, const char* resolution,
                  const SensorFileContent& c) {
    out += "    <sensor>\n      <sensor_id>";
    out += id;
    out += "</sensor_id>\n      <sensor_resolution unit=\"";
    out += unit;
    out += "\">";
    out += resolution;
    out += "</sensor_resolution>\n      <sensor_use>1</sensor_use>\n      <sensor_sync h=\"";
    out += std::to_string(c.hours);
    out += "\" m=\"";
    out += std::to_string(c.minutes);
    out += "\" s=\"";
    appendFixed(out, c.seconds, 6);
    out += "\">time</sensor_sync>\n    </sensor>\n";
}

void appendSync(std::string& out, double time) {
    out += "<data_sync value=\"";
    appendFixed(out, time, 6);
    out += "\"/>";
}

}  // namespace

std::string sensorFileText(const SensorFileContent& c) {
    std::string out;
    // A size estimate of 260 bytes for the three samples of one time, plus the fixed parts. A
    // wrong guess costs only a reallocation or spare memory.
    out.reserve(c.times.size() * 260 + 2048);
    out += "<?xml version=\"1.0\" ?>\n<qn>\n  <sensors>\n";
    appendSensor(out, "AngleZ", "rad", "0.000001", c);
    appendSensor(out, "PosXYZ", "m", "0.001", c);
    appendSensor(out, "Flag", "flag", "1", c);
    out +=
        "    <sensorSync>\n      <sensor:id>PPS</sensor:id>\n      <sensor:use>1</sensor:use>\n"
        "      <sensor:start>";
    appendFixed(out, c.windowStart, 6);
    out += "</sensor:start>\n      <sensor:stop>";
    appendFixed(out, c.windowStop, 6);
    out += "</sensor:stop>\n      <sensor:show>1</sensor:show>\n      <sensor:useTime>";
    out += c.ppsUseTime ? "1" : "0";
    out += "</sensor:useTime>\n    </sensorSync>\n  </sensors>\n  <datas>\n";
    out += "    <data id=\"AngleZ\">\n";
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        out += "      <sample>";
        appendSync(out, c.times[i]);
        out += "<data_angle value=\"";
        // Ten decimals are finer than the resolution declared above, which keeps rounding well
        // below one resolution step.
        appendFixed(out, c.angles[i], 10);
        out += "\"/></sample>\n";
    }
    out += "    </data>\n    <data id=\"PosXYZ\">\n";
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        out += "      <sample>";
        appendSync(out, c.times[i]);
        const char* names[3] = {"data_x", "data_y", "data_z"};
        for (int k = 0; k < 3; ++k) {
            out += "<";
            out += names[k];
            out += " value=\"";
            // Six decimals resolve a micrometre.
            appendFixed(out, c.positions[i][k], 6);
            out += "\"/>";
        }
        out += "</sample>\n";
    }
    out += "    </data>\n    <data id=\"Flag\">\n";
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        out += "      <sample>";
        appendSync(out, c.times[i]);
        out += "<data_flag value=\"";
        out += std::to_string(c.flags[i]);
        out += "\"/></sample>\n";
    }
    out += "    </data>\n  </datas>\n</qn>\n";
    return out;
}

}  // namespace qnsim
