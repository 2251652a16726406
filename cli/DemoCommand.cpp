/*
 * Runs the whole chain on simulated data and judges its accuracy. runDemo has the scan, sensor and
 * truth files written, loads the truth, then georeferences the same scan once for each entry of
 * kRows, each time through a fresh DemoSink that measures every point against the truth. One of
 * these runs also fills the cloud file and the preview sample. Once all steps have succeeded, the
 * interpolated run alone decides the verdict: it fails when its largest error exceeds the bound
 * computed from the simulation options. A static scan is handed to runStaticDemo before any of
 * this.
 */
#include "cli/DemoCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <system_error>
#include <utility>

#include "cli/ExitCode.h"
#include "cli/PreviewSample.h"
#include "cli/StaticDemoCommand.h"
#include "cloud/CloudFile.h"
#include "georef/GeorefRun.h"
#include "georef/SummaryReport.h"
#include "simulator/GroundTruth.h"
#include "simulator/PointTruth.h"
#include "simulator/PoseBound.h"
#include "simulator/Preview.h"
#include "simulator/RoadRun.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld demo: ";

int fail(Console& console, const std::string& error) {
    console.message(kPrefix + error);
    return eExitDataError;
}

// How far a world point lies from the truth: from the scene's surface in
// the tunnel, from the point's own true place in a road run.
using PointError = std::function<double(const WorldPoint&)>;

// Every point goes to the error tally and, for the run that writes the
// cloud, to the cloud file and the preview's bounded sample.
class DemoSink : public georef::PointSink {
public:
    static constexpr std::size_t kPreviewPoints = std::size_t{1} << 20;

    DemoSink(cloud::CloudFile* cloud, PointError error)
        : cloud_(cloud), error_(std::move(error)), sample_(kPreviewPoints) {}
    // Without a cloud there is nothing to open, and the run is only measured.
    bool begin(std::uint64_t maxPoints, std::string& error) override {
        return cloud_ == nullptr || cloud_->open(maxPoints, error);
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        for (const WorldPoint* p = points; p != points + count; ++p) {
            tally_.add(error_(*p));
            // Runs without a cloud leave their sample empty. The limit given to the sample, 2 to
            // the 20th, is 1,048,576 points.
            if (cloud_ != nullptr) sample_.add(*p);
        }
        return cloud_ == nullptr || cloud_->add(points, count, error);
    }
    const std::vector<WorldPoint>& sample() const { return sample_.points(); }
    const qnworld::sim::ErrorTally& tally() const { return tally_; }

private:
    // Not owned; null for a run that is only measured.
    cloud::CloudFile* cloud_;
    PointError error_;
    qnworld::sim::ErrorTally tally_;
    PreviewSample sample_;
};

// One of the three georeferencings of the same scan that the demo compares.
struct Row {
    const char* name;
    bool headingOnly;  // the sensor file without roll and pitch
    PoseInterpolation poses;
};
// The order carries meaning: runDemo takes entry 0 for the tunnel's cloud and kInterpolatedRow for
// the road's cloud and the verdict, so moving an entry means adjusting both.
constexpr Row kRows[] = {{"nearest, heading only", true, PoseInterpolation::eNearest},
                         {"nearest, full pose", false, PoseInterpolation::eNearest},
                         {"interpolated, full pose", false, PoseInterpolation::eLinear}};
constexpr std::size_t kInterpolatedRow = 2;

struct RowResult {
    qnworld::sim::ErrorTally tally;
    std::uint64_t pointsInGap = 0;
};

// The options of a row: the tunnel's first row is the run a user gets from
// the scan's own files, today's georeferencing, byte for byte; a road
// run's rows name their sensor file and rule. Points in a gap are let
// pass, so that the row's errors show what they cost.
georef::GeorefOptions rowOptions(const Row& row, const qnworld::sim::SimulatedFiles& files,
                                 bool road, bool first) {
    georef::GeorefOptions options;
    if (road) {
        // headingOnly counts only here; the tunnel's runs leave sensorFile as GeorefOptions sets
        // it.
        options.strict.sensorFile = row.headingOnly ? files.headingSensors : files.sensors;
        options.motion.poses = row.poses;
    } else if (!first) {
        options.motion.poses = row.poses;
    }
    options.strict.allowGaps = true;
    return options;
}

// Three decimals of a millimetre: 0.00125 m gives "1.250".
std::string millimetres(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", metres * 1000.0);
    return text;
}

}  // namespace

// CLI11 keeps references to these fields and fills them while parsing, so args must outlive the
// parse.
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
    // Checked before the folder is created, so rejected options leave no folder behind and return
    // the usage code.
    if (!qnworld::sim::checkSimulationOptions(args.simulation, error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    std::error_code ec;
    // The error_code form reports failure instead of throwing; a folder that already exists is no
    // error.
    fs::create_directories(args.outDir, ec);
    if (ec) return fail(console, "cannot create " + args.outDir + ": " + ec.message());

    qnworld::sim::SimulatedFiles files;
    console.message(kPrefix + "simulating " + std::to_string(args.simulation.lines) + " lines of " +
                    std::to_string(args.simulation.pointsPerLine) + " points into " + args.outDir);
    if (!qnworld::sim::simulate(args.simulation, args.outDir, files, error))
        return fail(console, error);

    const bool road = args.simulation.road;
    qnworld::sim::GroundTruth truth;
    qnworld::sim::PointTruth pointTruth;
    // On the road, truth is loaded for the preview and pointTruth for the errors; in the tunnel,
    // truth serves both.
    const bool loaded = road ? qnworld::sim::road::loadPreviewTruth(files.truth, truth, error) &&
                                   pointTruth.load(files.pointTruth, args.simulation.lines,
                                                   args.simulation.pointsPerLine, error)
                             : qnworld::sim::GroundTruth::load(files.truth, truth, error);
    if (!loaded) return fail(console, error);
    // The lambdas hold references to the two truths, which therefore have to stay alive and in
    // place while a sink uses them.
    const PointError pointError =
        road ? PointError([&pointTruth](const WorldPoint& p) { return pointTruth.error(p); })
             : PointError([&truth](const WorldPoint& p) {
                   return truth.distanceToSurface(Eigen::Vector3d(p.x, p.y, p.z));
               });

    // The cloud and the preview are of the run the scan's files ask for:
    // today's in the tunnel, the interpolated full pose on the road.
    const std::size_t cloudRow = road ? kInterpolatedRow : 0;
    const std::string cloudPath = (fs::path(args.outDir) / "scan.ply").string();
    // Opened only when the writing sink's begin runs, and closed in the loop after that run
    // succeeds.
    cloud::CloudFile cloud(cloudPath);
    RowResult results[std::size(kRows)];
    std::vector<WorldPoint> previewSample;
    georef::GeorefSummary cloudSummary;
    // Counts lines over all runs: 2000 lines and three runs make 6000 units.
    console.startProgress(static_cast<std::size_t>(args.simulation.lines) * std::size(kRows),
                          !args.noProgress);
    std::size_t reported = 0;
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const bool writesCloud = r == cloudRow;
        DemoSink sink(writesCloud ? &cloud : nullptr, pointError);
        georef::GeorefSummary summary;
        std::vector<std::string> warnings;
        const std::size_t before = reported;
        const bool georeferenced =
            georef::georeferenceScan(files.scan, rowOptions(kRows[r], files, road, r == 0), sink,
                                     summary, warnings, error, [&](std::size_t done, std::size_t) {
                                         // done counts from the start of this run, while
                                         // addProgress wants an increment. With before 2000,
                                         // reported 2300 and done 500, it adds 200 and reported
                                         // becomes 2500.
                                         console.addProgress(before + done - reported);
                                         reported = before + done;
                                     });
        if (!georeferenced) {
            // Hides the bar first, so that the error message does not cause it to be drawn again.
            console.finishProgress();
            return fail(console, error);
        }
        if (writesCloud) {
            // The other runs' warnings are not shown, and their summaries give only the count of
            // points in a gap.
            for (const std::string& warning : warnings) console.message(kPrefix + warning);
            if (!cloud.close(error)) return fail(console, error);
            previewSample = sink.sample();
            cloudSummary = summary;
        }
        results[r].tally = sink.tally();
        results[r].pointsInGap = summary.tally.pointsInGap;
    }
    console.finishProgress();
    cloudSummary.output = cloudPath;
    for (const std::string& line : georef::summaryLines(cloudSummary)) console.message(line);

    const std::string preview = (fs::path(args.outDir) / "preview.png").string();
    // The full point count is passed beside the sample, which may hold fewer points.
    if (!qnworld::sim::writePreview(preview, previewSample, cloudSummary.tally.points, truth,
                                    fs::path(files.scan).filename().string(), error))
        return fail(console, error);

    const qnworld::sim::PoseBound bound = qnworld::sim::interpolatedPoseBound(args.simulation);
    const RowResult& judged = results[kInterpolatedRow];
    // The largest error decides, not the RMS, and one equal to the bound still passes. A run
    // without points fails whatever its maximum says.
    const bool pass = judged.tally.points > 0 && judged.tally.max <= bound.bound;
    console.out() << "cloud " << cloudPath << "\n"
                  << "preview " << preview << "\n";
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const qnworld::sim::ErrorTally& t = results[r].tally;
        std::string line = "poses " + std::string(kRows[r].name) + ": RMS " + millimetres(t.rms()) +
                           " mm, max " + millimetres(t.max) + " mm";
        if (r == kInterpolatedRow)
            line += ", bound " + millimetres(bound.bound) + " mm, " +
                    std::to_string(results[r].pointsInGap) + " points in a gap";
        console.out() << line << "\n";
    }
    char line[256];
    // This line is in metres, the ones above in millimetres. A FAIL comes after the cloud and the
    // preview are written, so both files stay.
    std::snprintf(line, sizeof line,
                  "accuracy: %zu points, RMS %.6f m, max %.6f m, tolerance %.6f m: %s\n",
                  judged.tally.points, judged.tally.rms(), judged.tally.max, bound.bound,
                  pass ? "PASS" : "FAIL");
    console.out() << line;
    return pass ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
