/*
 * Carries out the `level` subcommand: it computes a levelling from a scan's header, prints it as
 * text or JSON and, where asked, writes the transform and the levelled points to files.
 * addLevelCommand binds the options to a LevelArgs owned by the caller, and runLevel later works
 * from those values. The run checks the output names and folders first, then levels, then reads
 * the cloud, and only then prints and writes. A failure gives a console message that starts with
 * kPrefix; unusable output names end in eExitUsage, the later failures in eExitDataError.
 */
#include "cli/LevelCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <vector>

#include "cli/ExitCode.h"
#include "cli/JsonText.h"
#include "cli/Levelling.h"
#include "cli/NumberChecks.h"
#include "cloud/CloudFile.h"
#include "cloud/CloudFormat.h"
#include "common/AtomicFile.h"
#include "common/OutputIdentity.h"
#include "georef/GeorefRun.h"
#include "georef/OpenScan.h"
#include "qnworld/plugin/FilesBesideScan.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld level: ";
// Metres; a centre of rotation farther from the instrument than this is no
// levelling any more but a mistyped number.
constexpr double kLargestZShift = 1000.0;

// An explicit --matrix-format wins over the file name, so `--matrix a.json --matrix-format text`
// gives text. Otherwise the extension decides, whatever its case: M.JSON is lowered to .json and
// gives JSON, while a name without an extension gives text.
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
    // Only the verdict counts here; writeCloud is later given the path, not this format. An empty
    // output name means that no cloud is wanted and skips the test.
    if (!args.output.empty() && !cloud::cloudFormatFromPath(args.output, format)) {
        console.message(kPrefix + args.output +
                        ": unknown output format (expected .ply, .las, .csv or .xyz)");
        return false;
    }
    RunFiles files;
    const std::vector<std::string> scanParts = georef::scanFiles(args.scan);
    files.addInput(args.scan, "scan");
    // Starts at 1 because the scan itself was added above under its own label.
    for (std::size_t i = 1; i < scanParts.size(); ++i)
        files.addInput(scanParts[i], "part of the scan");
    files.addInput(sensorFileName(args.scan), "sensor position file");
    files.addOutput(args.output, "output");
    files.addOutput(args.matrix, "matrix");
    std::string error;
    if (!files.check(error)) {
        console.message(kPrefix + error);
        return false;
    }
    return true;
}

// The points as georef reads them, levelled; false with the message given.
bool readLevelledCloud(const LevelArgs& args, const LevelResult& result,
                       std::vector<WorldPoint>& points, Console& console) {
    georef::GeorefSummary summary;
    std::vector<std::string> warnings;
    std::string error;
    const bool read = georef::georeferenceScan(args.scan, georef::GeorefOptions{}, points, summary,
                                               warnings, error);
    // Warnings come out before the outcome is tested, so they are shown for a failed read too,
    // ahead of its error.
    for (const std::string& warning : warnings) console.message(kPrefix + warning);
    if (!read) {
        console.message(kPrefix + error);
        return false;
    }
    levelPoints(result, points);
    return true;
}

// Runs before writeOutputs, so `matrixFile` and `cloud` name files that are still to be written,
// and `points` is the number of points read. Both names are left out when the levelling did not
// compute, since runLevel then stops before it writes anything.
void printResult(const LevelArgs& args, const LevelResult& result, std::size_t points,
                 Console& console) {
    if (!args.json) {
        console.out() << levelText(result);
        return;
    }
    nlohmann::json j = levelJson(result, args.scan);
    if (result.computed() && !args.matrix.empty()) j["matrixFile"] = args.matrix;
    if (result.computed() && !args.output.empty()) {
        j["cloud"] = args.output;
        j["points"] = points;
    }
    console.out() << jsonText(j, 2) << '\n';
}

// The --matrix file and the levelled cloud, each where asked for.
bool writeOutputs(const LevelArgs& args, const LevelResult& result,
                  const std::vector<WorldPoint>& points, Console& console) {
    std::string error;
    // The matrix file is finished before the cloud is begun, so when the cloud fails the matrix
    // file stays on disk and the run still counts as failed.
    if (!args.matrix.empty()) {
        const std::string text = matrixFileText(result, args.scan, matrixAsJson(args));
        const bool written = qnworld::writeFileAtomically(args.matrix, text, error);
        if (!written) {
            console.message(kPrefix + error);
            return false;
        }
        // With --json the standard output must remain one JSON document, so these confirmation
        // lines belong to the text form only.
        if (!args.json) console.out() << "matrix " << args.matrix << "\n";
    }
    if (!args.output.empty()) {
        if (!cloud::writeCloud(args.output, points, error)) {
            console.message(kPrefix + error);
            return false;
        }
        if (!args.json)
            console.out() << "cloud " << args.output << " (" << points.size() << " points)\n";
    }
    return true;
}

}  // namespace

// CLI11 keeps references to the fields of `args` and fills them while parsing, so `args` must stay
// alive until then. The returned command belongs to `app`.
CLI::App* addLevelCommand(CLI::App& app, LevelArgs& args) {
    CLI::App* command =
        app.add_subcommand("level", "Levelling from the inclination values in a scan header");
    command->add_option("SCAN", args.scan, "Scan file (.qns)")->required();
    command->add_option("--mode", args.mode, "0 axis mean, 1 angle mean, 2 eigen axis")
        ->check(CLI::IsMember({0, 1, 2}))
        ->capture_default_str();
    command->add_flag("--force", args.force, "Compute even for devices below item 1 = 200");
    // The check refuses a number outside the range while the command line is parsed: 1000 and
    // -1000 pass, 1000.5 does not.
    command->add_option("--zshift", args.zShift, "Centre of rotation at z = -ZSHIFT, metres")
        ->check(numberWithin(-kLargestZShift, kLargestZShift))
        ->capture_default_str();
    command->add_flag("--json", args.json, "Print JSON");
    command
        ->add_option("--matrix", args.matrix,
                     "Write the 4x4 levelling transform to FILE: JSON for .json, else text")
        ->type_name("FILE");
    command
        ->add_option("--matrix-format", args.matrixFormat,
                     "Format of the --matrix file whatever its extension: text or json")
        ->check(CLI::IsMember({"text", "json"}))
        ->type_name("FORMAT");
    command
        ->add_option("-o,--output", args.output,
                     "Write the levelled cloud (the points as georef reads them, through "
                     "horizPnt); format from the extension: .ply, .las, .csv, .xyz")
        ->type_name("OUT");
    return command;
}

int runLevel(const LevelArgs& args, Console& console) {
    if (!checkOutputNames(args, console)) return eExitUsage;
    std::string error;
    // Both folders are tested before the scan is opened, so an unusable one is reported without
    // any levelling work.
    for (const std::string* name : {&args.output, &args.matrix}) {
        if (!name->empty() && !qnworld::checkOutputFolder(*name, error)) {
            console.message(kPrefix + error);
            return eExitDataError;
        }
    }
    LevelResult result;
    if (!levelScan(args.scan, args.force, args.zShift, args.mode, result, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    // The cloud is read before anything is printed or written, so that a
    // scan the plug-in cannot read leaves no matrix file behind.
    std::vector<WorldPoint> points;
    // Without an output name the points are not read and the vector stays empty. The count of 0
    // then passed to printResult is not shown, as that field needs an output name.
    if (result.computed() && !args.output.empty() &&
        !readLevelledCloud(args, result, points, console))
        return eExitDataError;
    // Printed before computed() is tested, so that a levelling without a transform still shows its
    // result line or JSON. Its meaning then also goes out as a message, and the run ends with
    // eExitDataError.
    printResult(args, result, points.size(), console);
    if (!result.computed()) {
        console.message(kPrefix + args.scan + ": " + levelMeaning(result));
        return eExitDataError;
    }
    return writeOutputs(args, result, points, console) ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
