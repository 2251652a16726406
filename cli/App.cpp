#include "cli/App.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/NumberChecks.h"
#include "cli/SimulationCommands.h"
#include "cli/SimulationFlags.h"
#include "common/DescriptorBuffer.h"

namespace qnworld::app {

namespace {

// Metres; a centre of rotation farther from the instrument than this is no
// levelling any more but a mistyped number.
constexpr double kLargestZShift = 1000.0;

// Flushes the results. When that fails and `report` is set, says so in
// one line, with the reason when the stream keeps one (main's buffer does):
// results redirected to a full disk must not pass for a success.
bool flushResults(std::ostream& out, std::ostream& err, bool report) {
    if (out.flush()) return true;
    if (!report) return false;
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
    err << "qnworld: cannot write the results to standard output";
    if (buffer != nullptr && buffer->error() != 0) err << ": " << std::strerror(buffer->error());
    err << '\n' << std::flush;
    return false;
}

// One line, "qnworld [COMMAND]: what is wrong (see ... --help)", like every
// other message of the tool; an unknown command is named as such rather
// than reported as a missing one.
std::string usageErrorLine(const CLI::App& app, int argc, const char* const* argv,
                           const CLI::ParseError& e) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    const std::string command = parsed.empty() ? "qnworld" : "qnworld " + parsed.back()->get_name();
    std::string what = e.what();
    if (parsed.empty() && argc > 1 && argv[1][0] != '-') {
        std::string names;
        for (const CLI::App* sub : app.get_subcommands(std::function<bool(const CLI::App*)>{}))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        what = std::string("unknown command ") + argv[1] + " (commands: " + names + ")";
    }
    return command + ": " + what + " (see " + command + " --help)";
}

// "auto", or a whole count from 1 to 256 (no sign, no fraction).
CLI::Validator threadCount() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int count = 0;
            const char* end = text.data() + text.size();
            const auto [stop, failure] = std::from_chars(text.data(), end, count);
            if (text == "auto" ||
                (failure == std::errc() && stop == end && count >= 1 && count <= 256))
                return {};
            return "expected auto or a count from 1 to 256, not " + text;
        },
        "");
}

}  // namespace

int runApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    CLI::App app{
        "qnworld: world coordinates for profiler scans from a moving platform, "
        "level registration and encoder export",
        "qnworld"};
    app.set_version_flag("--version", "qnworld " QNWORLD_VERSION);
    app.require_subcommand(1);
    app.footer("Exit codes: 0 success, 1 data or I/O error, 2 usage error.");

    SimulateArgs simulate;
    CLI::App* simulateCommand =
        app.add_subcommand("simulate",
                           "Simulate a profiler scan of a tunnel (or with --static a "
                           "static scan of a room), its sensor position file and the "
                           "ground truth");
    simulateCommand
        ->add_option("OUTDIR", simulate.outDir,
                     "Folder for scan.qns, "
                     "scan.user.qnpos, scan.truth.json")
        ->required();
    addSimulationFlags(*simulateCommand, simulate.simulation, simulate.staticScan);

    GeorefArgs georef;
    CLI::App* georefCommand = app.add_subcommand(
        "georef", "Turn scans into world clouds through the dynamic-world plug-in");
    georefCommand->add_option("SCAN", georef.scans, "Scan files (.qns)")->required();
    georefCommand
        ->add_option("-o,--output", georef.output,
                     "Output cloud (one scan only); format from the extension: "
                     ".ply, .las, .csv, .xyz")
        ->type_name("OUT");
    georefCommand
        ->add_option_function<std::string>(
            "--format",
            [&georef](const std::string& name) {
                cloud::cloudFormatFromPath("cloud." + name, georef.format);
            },
            "Format of the outputs named after their scans: ply, las, csv, xyz")
        ->check(CLI::IsMember({"ply", "las", "csv", "xyz"}))
        ->type_name("FORMAT")
        ->default_str("ply");
    georefCommand->add_flag("--log", georef.log, "Write the plug-in's log beside each scan");
    georefCommand->add_option("--report", georef.report, "Write the summary as JSON to FILE")
        ->type_name("FILE");
    bool georefQuiet = false;
    georefCommand->add_flag("--no-progress", georefQuiet, "No progress bar");
    georefCommand->add_option("-j,--jobs", georef.jobs, "Scans processed in parallel")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    georefCommand
        ->add_option_function<std::string>(
            "--threads",
            [&georef](const std::string& count) {
                georef.threads = count == "auto" ? 0 : std::stoi(count);
            },
            "Threads per scan: 1 reads each scan on one thread; auto splits the lines of large "
            "scans among the cores that -j leaves")
        ->check(threadCount())
        ->type_name("N|auto")
        ->default_str("auto");
    georefCommand
        ->add_option("--sensors", georef.strict.sensorFile,
                     "Sensor position file to use instead of the one beside the scan (one scan "
                     "only)")
        ->type_name("FILE");
    georefCommand->add_flag("--allow-unmoved", georef.strict.allowUnmoved,
                            "Write the cloud even when no sensor sample moves its points");
    georefCommand
        ->add_option("--max-gap", georef.strict.maxGap,
                     "Leave out points farther than SECONDS from their nearest sensor sample")
        ->check(finiteNumber(false))
        ->type_name("SECONDS");
    georefCommand->add_flag("--fail-outside", georef.strict.failOutside,
                            "Fail when points lie outside the sensor samples' time span");
    georefCommand
        ->add_option("--crs", georef.crs,
                     "Coordinate reference system of the world coordinates, written into the "
                     "cloud (LAS, PLY) and the report: an EPSG code, WKT or PROJ string")
        ->type_name("CRS");
    georefCommand
        ->add_option_function<std::string>(
            "--time", [&georef](const std::string& base) { georef.sensorTime = base == "sensor"; },
            "Time base of the LAS GPS time: scan (seconds since the first line) or sensor "
            "(scan time plus the synchronisation offset)")
        ->check(CLI::IsMember({"scan", "sensor"}))
        ->type_name("BASE")
        ->default_str("scan");
    georefCommand
        ->add_option("--las-version", georef.lasVersion,
                     "LAS output: 1.4 (point format 7) or 1.2 (point format 3)")
        ->check(CLI::IsMember({"1.4", "1.2"}))
        ->capture_default_str();

    LevelArgs level;
    CLI::App* levelCommand =
        app.add_subcommand("level", "Levelling from the inclination values in a scan header");
    levelCommand->add_option("SCAN", level.scan, "Scan file (.qns)")->required();
    levelCommand->add_option("--mode", level.mode, "0 axis mean, 1 angle mean, 2 eigen axis")
        ->check(CLI::IsMember({0, 1, 2}))
        ->capture_default_str();
    levelCommand->add_flag("--force", level.force, "Compute even for devices below item 1 = 200");
    levelCommand->add_option("--zshift", level.zShift, "Centre of rotation at z = -ZSHIFT, metres")
        ->check(numberWithin(-kLargestZShift, kLargestZShift))
        ->capture_default_str();
    levelCommand->add_flag("--json", level.json, "Print JSON");
    levelCommand
        ->add_option("--matrix", level.matrix,
                     "Write the 4x4 levelling transform to FILE: JSON for .json, else text")
        ->type_name("FILE");
    levelCommand
        ->add_option("--matrix-format", level.matrixFormat,
                     "Format of the --matrix file whatever its extension: text or json")
        ->check(CLI::IsMember({"text", "json"}))
        ->type_name("FORMAT");
    levelCommand
        ->add_option("-o,--output", level.output,
                     "Write the levelled cloud (the points as georef reads them, through "
                     "horizPnt); format from the extension: .ply, .las, .csv, .xyz")
        ->type_name("OUT");

    EncArgs enc;
    CLI::App* encCommand =
        app.add_subcommand("enc", "Write the encoder values of every line, one file per part");
    encCommand->add_option("SCAN", enc.scan, "Scan file (.qns)")->required();
    encCommand->add_option("--suffix", enc.suffix, "Text between part name and .enc");

    InfoArgs info;
    CLI::App* infoCommand =
        app.add_subcommand("info",
                           "Describe a scan and the sensor position file beside it, or a "
                           "LAS or PLY cloud");
    infoCommand->add_option("FILE", info.scan, "Scan file (.qns), or a .las or .ply cloud")
        ->required();
    infoCommand->add_flag("--json", info.json, "Print JSON");

    DemoArgs demo;
    CLI::App* demoCommand = app.add_subcommand(
        "demo",
        "Simulate, georeference, write cloud and preview, check the accuracy; with --static, "
        "level a static scan and check its floor");
    demoCommand->add_option("OUTDIR", demo.outDir, "Output folder")->capture_default_str();
    addSimulationFlags(*demoCommand, demo.simulation, demo.staticScan);
    bool demoQuiet = false;
    demoCommand->add_flag("--no-progress", demoQuiet, "No progress bar");

    TrajectoryArgs trajectory;
    CLI::App* trajectoryCommand = addTrajectoryCommand(app, trajectory);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version are successes; every other parse error is a
        // usage error, whatever code CLI11 attaches to it.
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return flushResults(out, err, true) ? kExitOk : kExitDataError;
        }
        err << usageErrorLine(app, argc, argv, e) << '\n' << std::flush;
        return kExitUsage;
    }

    georef.progress = !georefQuiet;
    demo.progress = !demoQuiet;
    Console console(out, err, errIsTerminal);
    int code = kExitUsage;
    try {
        if (*simulateCommand) code = runSimulate(simulate, console);
        if (*georefCommand) code = runGeoref(georef, console);
        if (*levelCommand) code = runLevel(level, console);
        if (*encCommand) code = runEnc(enc, console);
        if (*infoCommand) code = runInfo(info, console);
        if (*demoCommand) code = runDemo(demo, console);
        if (*trajectoryCommand) code = runTrajectory(trajectory, console);
    } catch (const std::bad_alloc&) {
        console.finishProgress();
        console.message("qnworld: not enough memory");
        code = kExitDataError;
    }
    if (!flushResults(out, err, code == kExitOk) && code == kExitOk) code = kExitDataError;
    return code;
}

}  // namespace qnworld::app
