/*
 * Simulates a static scan, turns it back into points, levels them, writes them as a PLY cloud and
 * judges the floor against the simulator's truth file. One vector of points runs through all steps
 * and is changed in place: first in the scanner frame, then levelled, which is the state that the
 * cloud, the summary and the floor check need. Wrong options end as a usage error; a failed step,
 * or a floor out of tolerance, as a data error.
 */
#include "cli/StaticDemoCommand.h"

#include <Eigen/Core>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/ExitCode.h"
#include "cli/Levelling.h"
#include "cloud/CloudFile.h"
#include "common/Angles.h"
#include "georef/GeorefRun.h"
#include "georef/SummaryReport.h"
#include "simulator/LevelAccuracy.h"
#include "simulator/StaticTruth.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld demo: ";

// Reports the error and hands back the exit code, so that a step can end the demo in one return
// statement.
int fail(Console& console, const std::string& error) {
    console.message(kPrefix + error);
    return eExitDataError;
}

// The floor of the levelled points against the truth, as two lines; the
// floor's verdict is the demo's.
bool checkFloor(const qnworld::sim::StaticTruth& truth, const LevelResult& level,
                const std::vector<WorldPoint>& points, std::string& lines) {
    const std::array<double, 9> r = levelRotation(level);
    Eigen::Matrix3d rotation;
    // Eigen's comma initialiser fills row by row, so r[1] goes to row 0, column 1. Mapping the
    // array directly onto a Matrix3d would read it by columns and give the transpose, which is the
    // opposite rotation.
    rotation << r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8];
    const double levellingError = qnworld::sim::levellingError(truth, rotation);
    const qnworld::sim::FloorReport floor = qnworld::sim::assessFloor(truth, points);
    // snprintf cuts a line that outgrows its buffer instead of writing past it. Lengths are held
    // in metres and angles in radians; an RMS of 0.002 is printed as 2.000 mm.
    char tilt[256], flat[256];
    std::snprintf(tilt, sizeof tilt,
                  "tilt: true %.4f deg, left after levelling %.4f deg (bound %.4f deg)\n",
                  truth.tiltAngle * qnworld::kRadToDeg, levellingError * qnworld::kRadToDeg,
                  qnworld::sim::levellingErrorBound(truth) * qnworld::kRadToDeg);
    std::snprintf(flat, sizeof flat,
                  "floor: %zu points, RMS %.3f mm, max %.3f mm off z = %.3f m, tolerance %.3f mm: "
                  "%s\n",
                  floor.floorPoints, floor.rms * 1000.0, floor.max * 1000.0,
                  truth.scene.floorLevel(), floor.tolerance * 1000.0, floor.pass ? "PASS" : "FAIL");
    lines = std::string(tilt) + flat;
    // The tilt left after levelling is printed beside its bound but does not enter the verdict.
    return floor.pass;
}

// The summary of the levelled cloud: the run's, with the cloud's name and
// the levelled points' bounds.
void summariseLevelled(const std::string& cloud, const std::vector<WorldPoint>& points,
                       georef::GeorefSummary& summary) {
    summary.output = cloud;
    // Started afresh, because the run's bounds enclose the points as they were before levelling;
    // adding to them would give a box around both states. The other figures of the tally stay
    // those of the run.
    summary.tally.bounds = georef::Bounds{};
    for (const WorldPoint& p : points) {
        summary.tally.bounds.x.add(p.x);
        summary.tally.bounds.y.add(p.y);
        summary.tally.bounds.z.add(p.z);
    }
}

}  // namespace

int runStaticDemo(const std::string& outDir, const qnworld::sim::StaticOptions& options,
                  bool progress, Console& console) {
    namespace fs = std::filesystem;
    std::string error;
    if (!qnworld::sim::checkStaticOptions(options, error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) return fail(console, "cannot create " + outDir + ": " + ec.message());

    console.message(kPrefix + "simulating a static scan of " + std::to_string(options.lines) +
                    " lines of " + std::to_string(options.pointsPerLine) + " points into " +
                    outDir);
    qnworld::sim::SimulatedFiles files;
    if (!qnworld::sim::simulateStatic(options, outDir, files, error)) return fail(console, error);

    // The plug-in turns each profile by the head angle: the points in the
    // scanner frame, ready for levelling.
    std::vector<WorldPoint> points;
    georef::GeorefSummary summary;
    std::vector<std::string> warnings;
    console.startProgress(static_cast<std::size_t>(options.lines), progress);
    // The reader reports a running total while the progress takes increments, so the last total is
    // remembered: reports of 300 and then 500 add 300 and 200.
    std::size_t reported = 0;
    const bool read = georef::georeferenceScan(files.scan, georef::GeorefOptions{}, points, summary,
                                               warnings, error, [&](std::size_t done, std::size_t) {
                                                   console.addProgress(done - reported);
                                                   reported = done;
                                               });
    // Ended before the warnings and before the test of `read`, so that a failed run closes its
    // progress as well.
    console.finishProgress();
    for (const std::string& warning : warnings) console.message(kPrefix + warning);
    if (!read) return fail(console, error);

    LevelResult level;
    // The level is worked out from the scan file, not from the points read above.
    if (!levelScan(files.scan, false, 0.0, 0, level, error)) return fail(console, error);
    // Printed before the test, so the figures are seen even when no level could be computed and
    // the demo ends here.
    console.out() << levelText(level);
    if (!level.computed()) return fail(console, files.scan + ": " + levelMeaning(level));
    levelPoints(level, points);

    const std::string cloud = (fs::path(outDir) / "levelled.ply").string();
    // Written before the floor is judged: a demo that fails the check still leaves its cloud to
    // look at.
    if (!cloud::writeCloud(cloud, points, error)) return fail(console, error);
    summariseLevelled(cloud, points, summary);
    for (const std::string& line : georef::summaryLines(summary)) console.message(line);

    qnworld::sim::StaticTruth truth;
    if (!qnworld::sim::StaticTruth::load(files.truth, truth, error)) return fail(console, error);
    std::string floorLines;
    const bool pass = checkFloor(truth, level, points, floorLines);
    console.out() << "cloud " << cloud << "\n" << floorLines;
    return pass ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
