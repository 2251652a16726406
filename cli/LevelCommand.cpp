#include <filesystem>
#include <system_error>

#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/Levelling.h"
#include "common/AtomicFile.h"
#include "georef/GeorefRun.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld level: ";

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored) ||
           std::filesystem::absolute(a, ignored) == std::filesystem::absolute(b, ignored);
}

bool matrixAsJson(const LevelArgs& args) {
    if (!args.matrixFormat.empty()) return args.matrixFormat == "json";
    std::string extension = std::filesystem::path(args.matrix).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == ".json";
}

// Usage errors of the output names, found before any work is done.
bool checkOutputNames(const LevelArgs& args, Console& console) {
    cloud::CloudFormat format;
    if (!args.output.empty() && !cloud::cloudFormatFromPath(args.output, format)) {
        console.message(kPrefix + args.output +
                        ": unknown output format (expected .ply, .las, .csv or .xyz)");
        return false;
    }
    for (const std::string* name : {&args.output, &args.matrix}) {
        if (!name->empty() && sameFile(*name, args.scan)) {
            console.message(kPrefix + *name + ": the output would replace the scan");
            return false;
        }
    }
    if (!args.output.empty() && !args.matrix.empty() && sameFile(args.output, args.matrix)) {
        console.message(kPrefix + args.matrix + ": the matrix and the cloud would be one file");
        return false;
    }
    return true;
}

}  // namespace

int runLevel(const LevelArgs& args, Console& console) {
    if (!checkOutputNames(args, console)) return kExitUsage;
    std::string error;
    for (const std::string* name : {&args.output, &args.matrix}) {
        if (!name->empty() && !qnworld::checkOutputFolder(*name, error)) {
            console.message(kPrefix + error);
            return kExitDataError;
        }
    }
    LevelResult result;
    if (!levelScan(args.scan, args.force, args.zShift, args.mode, result, error)) {
        console.message(kPrefix + error);
        return kExitDataError;
    }
    // The cloud is read before anything is printed or written, so that a
    // scan the plug-in cannot read leaves no matrix file behind.
    std::vector<WorldPoint> points;
    if (result.computed() && !args.output.empty()) {
        georef::GeorefSummary summary;
        std::vector<std::string> warnings;
        const bool read = georef::georeferenceScan(args.scan, georef::GeorefOptions{}, points,
                                                   summary, warnings, error);
        for (const std::string& warning : warnings) console.message(kPrefix + warning);
        if (!read) {
            console.message(kPrefix + error);
            return kExitDataError;
        }
        levelPoints(result, points);
    }

    if (args.json) {
        nlohmann::json j = levelJson(result, args.scan);
        if (result.computed() && !args.matrix.empty()) j["matrixFile"] = args.matrix;
        if (result.computed() && !args.output.empty()) {
            j["cloud"] = args.output;
            j["points"] = points.size();
        }
        console.out() << jsonText(j, 2) << '\n';
    } else {
        console.out() << levelText(result);
    }
    if (!result.computed()) {
        console.message(kPrefix + args.scan + ": " + levelMeaning(result));
        return kExitDataError;
    }
    if (!args.matrix.empty()) {
        const std::string text = matrixFileText(result, args.scan, matrixAsJson(args));
        const bool written = qnworld::writeFileAtomically(args.matrix, text, error);
        if (!written) {
            console.message(kPrefix + error);
            return kExitDataError;
        }
        if (!args.json) console.out() << "matrix " << args.matrix << "\n";
    }
    if (!args.output.empty()) {
        if (!cloud::writeCloud(args.output, points, error)) {
            console.message(kPrefix + error);
            return kExitDataError;
        }
        if (!args.json)
            console.out() << "cloud " << args.output << " (" << points.size() << " points)\n";
    }
    return kExitOk;
}

}  // namespace qnworld::app
