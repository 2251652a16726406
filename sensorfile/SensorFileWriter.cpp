/*
 * Builds the XML text of a sensor position file by appending to one string from front to back.
 * sensorFileText drives the helpers: the sensor declarations and the PPS element go out first,
 * then the data groups, with the kinds in the same order in both. For an optional sensor, a
 * non-empty vector decides both that it is declared and that its group is written. The sample
 * loops run over `times`, so its length sets the sample count of each group.
 */
#include "sensorfile/SensorFileWriter.h"

#include <charconv>

#include "common/NumberText.h"
#include "sensorfile/ReaderLimits.h"
#include "sensorfile/SensorKind.h"

namespace qnworld::sensorfile {
namespace {

// Only exactly kShortest takes the to_chars path; other values of `decimals` go to appendFixed.
void appendNumber(std::string& out, double value, int decimals) {
    if (decimals != SensorFileContent::kShortest) {
        qnworld::appendFixed(out, value, decimals);
        return;
    }
    // Fixed notation of a finite double: at most 309 digits before the
    // point, or up to 323 zeros after it before 17 significant digits.
    char text[400];
    // Without a precision argument to_chars gives the shortest digits that read back as the same
    // double: 0.1 becomes "0.1" and 1e-7 becomes "0.0000001". It writes no terminating null, so
    // the append takes the text up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    out.append(text, result.ptr);
}

// `id`, `unit` and `resolution` go in without XML escaping, so they must hold no markup
// characters; the callers pass fixed text. Each sensor gets the same clock time from `c`.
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
    appendNumber(out, c.seconds, c.timeDecimals);
    out += "\">time</sensor_sync>\n    </sensor>\n";
}

// Leaves the element open: the caller adds the samples and the closing tag.
void appendGroupStart(std::string& out, SensorKind kind) {
    out += "    <data id=\"";
    out += sensorId(kind);
    out += "\">\n";
}

void appendSync(std::string& out, double time, int decimals) {
    out += "<data_sync value=\"";
    appendNumber(out, time, decimals);
    out += "\"/>";
}

// Id, use, start and stop are what Pps::effective() asks for, so the window takes effect when read
// back.
void appendPps(std::string& out, const SensorFileContent& c) {
    out +=
        "    <sensorSync>\n      <sensor:id>PPS</sensor:id>\n      <sensor:use>1</sensor:use>\n"
        "      <sensor:start>";
    appendNumber(out, c.windowStart, c.timeDecimals);
    out += "</sensor:start>\n      <sensor:stop>";
    appendNumber(out, c.windowStop, c.timeDecimals);
    out += "</sensor:stop>\n      <sensor:show>";
    out += c.ppsShow ? "1" : "0";
    out += "</sensor:show>\n      <sensor:useTime>";
    out += c.ppsUseTime ? "1" : "0";
    out += "</sensor:useTime>\n    </sensorSync>\n";
}

// Indexes `values` by the positions of `times` without a bounds check, so it must be at least as
// long.
void appendAngleGroup(std::string& out, SensorKind kind, const std::vector<double>& values,
                      const SensorFileContent& c) {
    appendGroupStart(out, kind);
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        out += "      <sample>";
        appendSync(out, c.times[i], c.timeDecimals);
        out += "<data_angle value=\"";
        appendNumber(out, values[i], c.angleDecimals);
        out += "\"/></sample>\n";
    }
    out += "    </data>\n";
}

}  // namespace

std::string sensorFileText(const SensorFileContent& c) {
    const bool flags = !c.flags.empty();
    std::string out;
    // An estimate that saves reallocations, 262048 bytes for 1000 samples; longer text still grows
    // the string.
    out.reserve(c.times.size() * 260 + 2048);
    out += "<?xml version=\"1.0\" ?>\n<qn>\n  <sensors>\n";
    if (c.interpolateLinear) out += "    <interpolation>linear</interpolation>\n";
    appendSensor(out, sensorId(SensorKind::eAngle), "rad", "0.000001", c);
    appendSensor(out, sensorId(SensorKind::ePosition), "m", "0.001", c);
    if (flags) appendSensor(out, sensorId(SensorKind::eFlag), "flag", "1", c);
    if (!c.rolls.empty()) appendSensor(out, sensorId(SensorKind::eRoll), "rad", "0.000001", c);
    if (!c.pitches.empty()) appendSensor(out, sensorId(SensorKind::ePitch), "rad", "0.000001", c);
    if (c.pps) appendPps(out, c);
    out += "  </sensors>\n  <datas>\n";
    appendGroupStart(out, SensorKind::eAngle);
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        out += "      <sample>";
        appendSync(out, c.times[i], c.timeDecimals);
        out += "<data_angle value=\"";
        appendNumber(out, c.angles[i], c.angleDecimals);
        out += "\"/></sample>\n";
    }
    out += "    </data>\n";
    appendGroupStart(out, SensorKind::ePosition);
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        out += "      <sample>";
        appendSync(out, c.times[i], c.timeDecimals);
        // Indexed by k like the vector's components, so the names must stay in x, y, z order.
        const char* names[3] = {"data_x", "data_y", "data_z"};
        for (int k = 0; k < 3; ++k) {
            out += "<";
            out += names[k];
            out += " value=\"";
            appendNumber(out, c.positions[i][k], c.positionDecimals);
            out += "\"/>";
        }
        out += "</sample>\n";
    }
    out += "    </data>\n";
    if (flags) {
        appendGroupStart(out, SensorKind::eFlag);
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            out += "      <sample>";
            appendSync(out, c.times[i], c.timeDecimals);
            out += "<data_flag value=\"";
            out += std::to_string(c.flags[i]);
            out += "\"/></sample>\n";
        }
        out += "    </data>\n";
    }
    if (!c.rolls.empty()) appendAngleGroup(out, SensorKind::eRoll, c.rolls, c);
    if (!c.pitches.empty()) appendAngleGroup(out, SensorKind::ePitch, c.pitches, c);
    out += "  </datas>\n</qn>\n";
    return out;
}

std::size_t maxSamples(bool withFlags) { return maxSamples(withFlags, false); }

// Passes on the number of data groups: 2 for AngleZ and PosXYZ, 1 more for Flag, 2 more for AngleX
// and AngleY, so 5 with both.
std::size_t maxSamples(bool withFlags, bool withAttitude) {
    return limits::maxPlainSamplesPerGroup(std::size_t{2} + (withFlags ? 1u : 0u) +
                                           (withAttitude ? 2u : 0u));
}

}  // namespace qnworld::sensorfile
