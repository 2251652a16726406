#include "cli/DemoCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/ExitCode.h"
#include "cli/PreviewSample.h"
#include "cli/StaticDemoCommand.h"
#include "cloud/CloudFile.h"
#include "georef/GeorefRun.h"
#include "georef/SummaryReport.h"
#include "simulator/Accuracy.h"
#include "simulator/GroundTruth.h"
#include "simulator/Preview.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld demo: ";

int fail(Console& console, const std::string& error) {
    console.message(kPrefix + error);
    return eExitDataError;
}

// Every point goes to the cloud file and the accuracy tally; the preview
// draws a bounded sample.
class DemoSink : public georef::PointSink {
public:
    static constexpr std::size_t kPreviewPoints = std::size_t{1} << 20;

    DemoSink(cloud::CloudFile& cloud, const qnsim::GroundTruth& truth)
        : cloud_(cloud), tally_(truth), sample_(kPreviewPoints) {}
    bool begin(std::uint64_t maxPoints, std::string& error) override {
        return cloud_.open(maxPoints, error);
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        for (const WorldPoint* p = points; p != points + count; ++p) {
            tally_.add(*p);
            sample_.add(*p);
        }
        return cloud_.add(points, count, error);
    }
    const std::vector<WorldPoint>& sample() const { return sample_.points(); }
    qnsim::AccuracyReport accuracy() const { return tally_.report(); }

private:
    cloud::CloudFile& cloud_;
    qnsim::AccuracyTally tally_;
    PreviewSample sample_;
};

}  // namespace

CLI::App* addDemoCommand(CLI::App& app, DemoArgs& args) {
    CLI::App* command = app.add_subcommand(
        "demo",
        "Simulate, georeference, write cloud and preview, check the accuracy; with --static, "
        "level a static scan and check its floor");
    command->add_option("OUTDIR", args.outDir, "Output folder")->capture_default_str();
    addSimulationFlags(*command, args.simulation, args.staticScan);
    command->add_flag("--no-progress", args.noProgress, "No progress bar");
    return command;
}

int runDemo(const DemoArgs& args, Console& console) {
    if (args.staticScan.enabled)
        return runStaticDemo(args.outDir, args.staticScan.options, !args.noProgress, console);
    namespace fs = std::filesystem;
    std::string error;
    if (!qnsim::checkSimulationOptions(args.simulation, error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    std::error_code ec;
    fs::create_directories(args.outDir, ec);
    if (ec) return fail(console, "cannot create " + args.outDir + ": " + ec.message());

    qnsim::SimulatedFiles files;
    console.message(kPrefix + "simulating " + std::to_string(args.simulation.lines) + " lines of " +
                    std::to_string(args.simulation.pointsPerLine) + " points into " + args.outDir);
    if (!qnsim::simulate(args.simulation, args.outDir, files, error)) return fail(console, error);

    qnsim::GroundTruth truth;
    if (!qnsim::GroundTruth::load(files.truth, truth, error)) return fail(console, error);
    const std::string cloudPath = (fs::path(args.outDir) / "scan.ply").string();
    cloud::CloudFile cloud(cloudPath);
    DemoSink sink(cloud, truth);
    georef::GeorefSummary summary;
    std::vector<std::string> warnings;
    console.startProgress(static_cast<std::size_t>(args.simulation.lines), !args.noProgress);
    std::size_t reported = 0;
    const bool georeferenced =
        georef::georeferenceScan(files.scan, georef::GeorefOptions{}, sink, summary, warnings,
                                 error, [&](std::size_t done, std::size_t) {
                                     console.addProgress(done - reported);
                                     reported = done;
                                 });
    console.finishProgress();
    for (const std::string& warning : warnings) console.message(kPrefix + warning);
    if (!georeferenced) return fail(console, error);

    if (!cloud.close(error)) return fail(console, error);
    summary.output = cloudPath;
    for (const std::string& line : georef::summaryLines(summary)) console.message(line);

    const std::string preview = (fs::path(args.outDir) / "preview.png").string();
    if (!qnsim::writePreview(preview, sink.sample(), summary.tally.points, truth,
                             fs::path(files.scan).filename().string(), error))
        return fail(console, error);

    const qnsim::AccuracyReport accuracy = sink.accuracy();
    char line[256];
    std::snprintf(line, sizeof line,
                  "accuracy: %zu points, RMS %.4f m, max %.4f m, tolerance %.4f m: %s\n",
                  accuracy.points, accuracy.rms, accuracy.max, accuracy.tolerance,
                  accuracy.pass ? "PASS" : "FAIL");
    console.out() << "cloud " << cloudPath << "\n"
                  << "preview " << preview << "\n"
                  << line;
    return accuracy.pass ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
