/*
 * Makes a levelling from a scan's header and renders it as text, JSON or a matrix file. levelScan
 * fills a LevelResult, and the functions after it take that result as read-only input.
 * registerLevel holds the angles in radians; they become degrees only when rendered. levelText and
 * levelJson leave out angles and transform unless computed() holds, but levelMatrix,
 * levelRotation, matrixFileText and levelPoints do not ask, so their callers must.
 */
#include "cli/Levelling.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/JsonText.h"
#include "common/Angles.h"
#include "common/NumberText.h"
#include "georef/OpenScan.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qns/ScanFields.h"

namespace qnworld::app {

namespace {

namespace item = qnworld::headeritem;

// Row i takes the entries 4i to 4i + 3 of the row-major values, so the second row is m[4] to m[7]
// and ends with the y translation.
nlohmann::json matrixRows(const std::array<double, 16>& m) {
    nlohmann::json rows = nlohmann::json::array();
    for (std::size_t i = 0; i < 4; ++i)
        rows.push_back({m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]});
    return rows;
}

std::string degrees(double value) { return shortestText(value) + " deg"; }

// The first header value that no levelling should be made from, named with
// its item, or empty. Checks what init reads, in init's order: roll and
// pitch of every set against the tilt limit it holds set 0 to, every set
// value and the yaw offset for being finite, then the axis angle.
std::string headerFault(const QNSHeader& header) {
    const int itemOne = header.GetLong(item::kInclinationCount, 0);
    // The limit is in radians while the header's angles are in degrees, hence the conversions in
    // the comparison and in the message below.
    const double limit = qnworld::levelTiltLimit(itemOne);
    // Set 2 is optional and is checked only when its first item is present. Sets 0 and 1 are
    // checked either way, a missing value counting as 0.0.
    const bool haveSet2 = header.Find(item::kInclinationSet2) != nullptr;
    static const char* const kComponents[3] = {"roll", "pitch", "yaw"};
    static const std::int32_t kSets[3] = {item::kInclinationSet0, item::kInclinationSet1,
                                          item::kInclinationSet2};
    for (int set = 0; set < (haveSet2 ? 3 : 2); ++set) {
        for (int k = 0; k < 3; ++k) {
            // A set's roll, pitch and yaw have consecutive item numbers, so k is both the offset
            // to the item and the index of its name.
            const std::int32_t id = kSets[set] + k;
            const double value = header.GetDouble(id, 0.0);
            const std::string name = std::string(kComponents[k]) + " of set " +
                                     std::to_string(set) + " (item " + std::to_string(id) + ")";
            // Has to come before the tilt test, which would otherwise report an infinite roll or
            // pitch as a tilt beyond the limit.
            if (!std::isfinite(value)) return name + " is not a finite number";
            // Yaw (k = 2) has no tilt limit. The magnitude is compared, so -3 deg is tested as
            // about 0.0524 rad, just like +3 deg, and a value exactly at the limit passes.
            if (k < 2 && !(std::fabs(value * qnworld::kDegToRad) <= limit))
                return name + " is " + degrees(value) + ", beyond the tilt limit of " +
                       degrees(limit * qnworld::kRadToDeg) +
                       " for item 1 = " + std::to_string(itemOne);
        }
    }
    // A missing yaw offset counts as 0.0 and a missing axis angle, below, as 90.0; both are
    // finite, so only a value present in the header can be at fault.
    if (!std::isfinite(header.GetDouble(item::kYawOffset, 0.0)))
        return "the yaw offset (item " + std::to_string(item::kYawOffset) +
               ") is not a finite number";
    // init would leave every pitch uncorrected, as for axes at 0 or 180 deg,
    // when the sensor's axes may be far from right angles.
    if (!std::isfinite(header.GetDouble(item::kAxisAngle, 90.0)))
        return "the angle between the sensor's axes (item " + std::to_string(item::kAxisAngle) +
               ") is not a finite number";
    return {};
}

}  // namespace

// A warning counts as computed, so such a levelling is printed, written and applied to points like
// one without a warning.
bool LevelResult::computed() const {
    return code == qnworld::registerLevel::eLevelOk ||
           code == qnworld::registerLevel::eLevelWarning;
}

bool levelScan(const std::string& scan, bool force, double zShift, int mode, LevelResult& result,
               std::string& error) {
    std::unique_ptr<QNSLinebyline> reader = georef::openScanFile(scan, error);
    if (!reader) return false;
    // Kept for the output: the mode decides whether the mean axis is shown, and the JSON matrix
    // file records both values.
    result.mode = mode;
    result.zShift = zShift;
    result.code = result.level.init(reader->header, force, zShift, mode);
    // A computed levelling with a header fault gets its code changed, so computed() turns false
    // and its transform is not used. When init itself reported the tilt, the check serves to name
    // the value; if it finds none, the code stays and levelMeaning falls back to the general text.
    // Other codes skip the check, eNoHeader among them, where there is no header to look into.
    if (result.computed() || result.code == qnworld::registerLevel::eTiltOutOfRange) {
        result.fault = headerFault(*reader->header);
        if (!result.fault.empty()) result.code = qnworld::registerLevel::eTiltOutOfRange;
    }
    return true;
}

const char* levelCodeName(qnworld::registerLevel::eErrorCode code) {
    using L = qnworld::registerLevel;
    switch (code) {
        case L::eLevelOk:
            return "eLevelOk";
        case L::eLevelWarning:
            return "eLevelWarning";
        case L::eNoHeader:
            return "eNoHeader";
        case L::eTiltOutOfRange:
            return "eTiltOutOfRange";
        case L::eNoInclination:
            return "eNoInclination";
        case L::eUnsupportedDevice:
            return "eUnsupportedDevice";
    }
    // Reached only by a value that is none of the enumerators. As the switch has no default,
    // compilers that warn about unhandled enumerators can point out a newly added code.
    return "unknown";
}

const char* levelCodeMeaning(qnworld::registerLevel::eErrorCode code) {
    using L = qnworld::registerLevel;
    switch (code) {
        case L::eLevelOk:
            return "levelled";
        case L::eLevelWarning:
            return "levelled, with a warning (older device or tilt beyond 0.5 deg)";
        case L::eNoHeader:
            return "the scan has no header";
        case L::eTiltOutOfRange:
            return "roll or pitch of set 0 beyond the tilt limit";
        case L::eNoInclination:
            return "the header holds no inclination values";
        case L::eUnsupportedDevice:
            return "device older than item 1 = 200; use --force";
    }
    return "unknown result";
}

// The fault is the more exact text, since it names the item. The general text for eTiltOutOfRange
// speaks of set 0 alone, whereas a fault may lie in another set, the yaw offset or the axis angle.
std::string levelMeaning(const LevelResult& result) {
    return result.fault.empty() ? levelCodeMeaning(result.code) : result.fault;
}

std::array<double, 16> levelMatrix(const LevelResult& result) {
    std::array<double, 16> m{};
    result.level.levelTransform.GetTRMatrix4x4(m.data());
    return m;
}

// Leaves out the translation (3, 7, 11) and the last row (12 to 15) and closes up the rest, so
// m[4], the start of the second row, lands at index 3.
std::array<double, 9> levelRotation(const LevelResult& result) {
    const std::array<double, 16> m = levelMatrix(result);
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

std::string levelText(const LevelResult& result) {
    const qnworld::registerLevel& level = result.level;
    std::string text = std::string("result ") + levelCodeName(result.code) + " (" +
                       std::to_string(static_cast<int>(result.code)) +
                       "): " + levelMeaning(result) + "\n";
    if (!result.computed()) return text;
    char line[256];
    std::snprintf(line, sizeof line, "roll %.6f deg, pitch %.6f deg, yaw %.6f deg\n",
                  level.roll * qnworld::kRadToDeg, level.pitch * qnworld::kRadToDeg,
                  level.yaw * qnworld::kRadToDeg);
    text += line;
    // levelJson has the same condition for its meanAxis; the two must change together to keep text
    // and JSON in step.
    if (result.mode == 0 || result.mode == 2) {
        std::snprintf(line, sizeof line, "mean axis %.9f %.9f %.9f\n", level.meanAxis.x,
                      level.meanAxis.y, level.meanAxis.z);
        text += line;
    }
    text += "transform, scanner to level (p' = M p):\n";
    const std::array<double, 16> m = levelMatrix(result);
    for (std::size_t i = 0; i < 4; ++i) {
        // Nine decimals in columns of 13 characters are meant for reading; the text matrix file
        // carries 15 decimals.
        std::snprintf(line, sizeof line, "  %13.9f %13.9f %13.9f %13.9f\n", m[4 * i], m[4 * i + 1],
                      m[4 * i + 2], m[4 * i + 3]);
        text += line;
    }
    return text;
}

nlohmann::json levelJson(const LevelResult& result, const std::string& scan) {
    const qnworld::registerLevel& level = result.level;
    // These five fields are present for every result, so a reader can test `code` before looking
    // for the angles or the matrix.
    nlohmann::json j = {{"scan", scan},
                        {"mode", result.mode},
                        {"result", levelCodeName(result.code)},
                        {"code", static_cast<int>(result.code)},
                        {"meaning", levelMeaning(result)}};
    if (result.computed()) {
        j["rollDeg"] = level.roll * qnworld::kRadToDeg;
        j["pitchDeg"] = level.pitch * qnworld::kRadToDeg;
        j["yawDeg"] = level.yaw * qnworld::kRadToDeg;
        if (result.mode == 0 || result.mode == 2)
            j["meanAxis"] = {level.meanAxis.x, level.meanAxis.y, level.meanAxis.z};
        j["matrix"] = matrixRows(levelMatrix(result));
    }
    return j;
}

std::string matrixFileText(const LevelResult& result, const std::string& scan, bool json) {
    const std::array<double, 16> m = levelMatrix(result);
    if (json) {
        const qnworld::registerLevel& level = result.level;
        const nlohmann::json j = {{"scan", scan},
                                  {"from", "scanner"},
                                  {"to", "level"},
                                  {"rowMajor", true},
                                  {"matrix", matrixRows(m)},
                                  {"mode", result.mode},
                                  {"zShift", result.zShift},
                                  {"rollDeg", level.roll * qnworld::kRadToDeg},
                                  {"pitchDeg", level.pitch * qnworld::kRadToDeg},
                                  {"yawDeg", level.yaw * qnworld::kRadToDeg}};
        return jsonText(j, 2) + "\n";
    }
    std::string text;
    for (int i = 0; i < 16; ++i) {
        qnworld::appendExactFixed(text, m[static_cast<std::size_t>(i)], 15);
        // The entries 3, 7, 11 and 15 end a line and the others are followed by a space, so lines
        // have no trailing space and the text ends with a newline.
        text += i % 4 == 3 ? "\n" : " ";
    }
    return text;
}

// Changes the points in place, so a second call would apply the transform again. The same
// coordinates are passed as input and output, which relies on horizPnt having taken in all three
// before it stores a result.
void levelPoints(const LevelResult& result, std::vector<qnworld::WorldPoint>& points) {
    for (qnworld::WorldPoint& p : points) result.level.horizPnt(p.x, p.y, p.z, p.x, p.y, p.z);
}

}  // namespace qnworld::app
