#include "georef/SensorNameChecks.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <utility>

#include "common/PrintableText.h"

namespace qnworld::georef {

namespace {

// The ids the reader knows, and the unit spellings it knows for each kind
// of value (a flag's unit plays no part): those of sensorfile/SensorKind.h
// and sensorfile/SensorUnitNames.cpp, which the run engine's layer does not
// reach. A name the reader knows never comes here (the report marks it
// known, or gives its unit a code), so a list that fell behind the reader's
// would only miss a hint, never refuse a good file.
const char* const kKnownIds[] = {"AngleZ", "PosXYZ", "Flag", "AngleX", "AngleY"};
const char* const kAngleUnits[] = {"deg", "DEG", "decree", "rad", "RAD", "Rad"};
const char* const kLengthUnits[] = {"m",         "M",  "meter", "mm",        "MM",
                                    "milimeter", "cm", "CM",    "centimeter"};

std::string lower(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Edits (insert, delete, replace a byte) from `a` to `b`, ignoring case.
std::size_t editDistance(const std::string& a, const std::string& b) {
    const std::string x = lower(a);
    const std::string y = lower(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

constexpr std::size_t kNearMiss = 2;

// The known name nearest to `text` within a near miss, or null; of names
// equally near, the first.
template <std::size_t N>
const char* nearest(const std::string& text, const char* const (&known)[N]) {
    const char* best = nullptr;
    std::size_t bestDistance = kNearMiss + 1;
    for (const char* name : known) {
        const std::size_t distance = editDistance(text, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

bool isAngleId(const std::string& id) { return id.rfind("Angle", 0) == 0; }

std::string quoted(const std::string& text) { return "\"" + printableText(text) + "\""; }

}  // namespace

SensorNameFindings checkSensorNames(const SensorFileReport& report, const std::string& scanPath,
                                    const std::string& path) {
    SensorNameFindings findings;
    const std::size_t count = report.sensors.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SensorReport& sensor = report.sensors[i];
        const std::string place = printableText(scanPath) + ": sensor position file " +
                                  printableText(path) + ", sensor " + std::to_string(i + 1) +
                                  " of " + std::to_string(count) + " (id " + quoted(sensor.id) +
                                  ")";
        if (!sensor.known) {
            if (const char* id = nearest(sensor.id, kKnownIds)) {
                findings.errors.push_back(place +
                                          ": not an id the reader knows, so its samples would "
                                          "be passed over; did you mean \"" +
                                          id + "\"?");
            } else {
                findings.notes.push_back(place +
                                         ": not a sensor the reader knows (AngleZ, PosXYZ, Flag, "
                                         "AngleX, AngleY); its samples are passed over");
            }
            continue;
        }
        if (sensor.id == "Flag" || sensor.unitCode != 0 || sensor.unit.empty()) continue;
        const bool angle = isAngleId(sensor.id);
        const char* unit =
            angle ? nearest(sensor.unit, kAngleUnits) : nearest(sensor.unit, kLengthUnits);
        std::string line = place;
        line += ": unit ";
        line += quoted(sensor.unit);
        line += " is not one the reader knows";
        const char* takenAs = angle ? "radians" : "metres";
        if (unit != nullptr) {
            line += ", so its values would be taken as ";
            line += takenAs;
            line += "; did you mean \"";
            line += unit;
            line += "\"?";
            findings.errors.push_back(std::move(line));
        } else {
            line += "; its values are taken as ";
            line += takenAs;
            findings.notes.push_back(std::move(line));
        }
    }
    return findings;
}

}  // namespace qnworld::georef
