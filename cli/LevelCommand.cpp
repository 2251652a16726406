#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "level/registerLevel.h"
#include "qns/QNSLinebyline.h"
#include "qnstandin/ScanIO.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld level: ";
constexpr double kDegreesPerRadian = 57.29577951308232;

const char* codeName(qnworld::registerLevel::eErrorCode code) {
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
    return "unknown";
}

const char* codeMeaning(qnworld::registerLevel::eErrorCode code) {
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

}  // namespace

int runLevel(const LevelArgs& args, Console& console) {
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnstandin::openScan(args.scan, error);
    if (!reader) {
        console.message(kPrefix + error);
        return kExitDataError;
    }
    qnworld::registerLevel level;
    const auto code = level.init(reader->header, args.force, args.zShift, args.mode);
    const bool computed =
        code == qnworld::registerLevel::eLevelOk || code == qnworld::registerLevel::eLevelWarning;
    if (args.json) {
        nlohmann::json j = {{"scan", args.scan},
                            {"mode", args.mode},
                            {"result", codeName(code)},
                            {"code", static_cast<int>(code)},
                            {"meaning", codeMeaning(code)}};
        if (computed) {
            j["rollDeg"] = level.roll * kDegreesPerRadian;
            j["pitchDeg"] = level.pitch * kDegreesPerRadian;
            j["yawDeg"] = level.yaw * kDegreesPerRadian;
            if (args.mode == 0 || args.mode == 2)
                j["meanAxis"] = {level.meanAxis.x, level.meanAxis.y, level.meanAxis.z};
        }
        console.out() << jsonText(j, 2) << '\n';
    } else {
        console.out() << "result " << codeName(code) << " (" << static_cast<int>(code)
                      << "): " << codeMeaning(code) << '\n';
        if (computed) {
            char line[256];
            std::snprintf(line, sizeof line, "roll %.6f deg, pitch %.6f deg, yaw %.6f deg\n",
                          level.roll * kDegreesPerRadian, level.pitch * kDegreesPerRadian,
                          level.yaw * kDegreesPerRadian);
            console.out() << line;
            if (args.mode == 0 || args.mode == 2) {
                std::snprintf(line, sizeof line, "mean axis %.9f %.9f %.9f\n", level.meanAxis.x,
                              level.meanAxis.y, level.meanAxis.z);
                console.out() << line;
            }
        }
    }
    if (!computed) {
        console.message(kPrefix + args.scan + ": " + codeMeaning(code));
        return kExitDataError;
    }
    return kExitOk;
}

}  // namespace qnworld::app
