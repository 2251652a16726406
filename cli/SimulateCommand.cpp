/*
 * Runs one simulation from the command line: check the options, check the output names, make the
 * folder, simulate, print what was written. addSimulateCommand binds the parser to a SimulateArgs
 * that the caller owns, so that object must outlive the parse; runSimulate reads it afterwards. A
 * refusal before the folder is made is a usage error, a failure from there on a data error.
 */
#include "cli/SimulateCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <system_error>

#include "cli/ExitCode.h"
#include "common/OutputIdentity.h"

namespace qnworld::app {

CLI::App* addSimulateCommand(CLI::App& app, SimulateArgs& args) {
    CLI::App* command =
        app.add_subcommand("simulate",
                           "Simulate a profiler scan of a tunnel (or with --static a "
                           "static scan of a room), its sensor position file and the "
                           "ground truth");
    command
        ->add_option("OUTDIR", args.outDir,
                     "Folder for scan.qns, "
                     "scan.user.qnpos, scan.truth.json")
        ->required();
    addSimulationFlags(*command, args.simulation, args.staticScan);
    return command;
}

int runSimulate(const SimulateArgs& args, Console& console) {
    std::string error;
    const bool valid = args.staticScan.enabled
                           ? qnworld::sim::checkStaticOptions(args.staticScan.options, error)
                           : qnworld::sim::checkSimulationOptions(args.simulation, error);
    if (!valid) {
        console.message("qnworld simulate: " + error);
        return eExitUsage;
    }
    // The files are renamed into place as one set; two of their names linked
    // to one file would leave only the last.
    const std::string base = (args.outDir.empty() ? std::string() : args.outDir + "/") + "scan";
    RunFiles files;
    files.addOutput(base + ".qns", "scan");
    files.addOutput(base + ".user.qnpos", "sensor position file");
    files.addOutput(base + ".truth.json", "ground truth");
    // Only a road run adds these two names. The parser lets --road and --static not go together;
    // the first test gives the static scan precedence for args filled in some other way.
    if (!args.staticScan.enabled && args.simulation.road) {
        files.addOutput(base + ".heading.qnpos", "heading-only sensor position file");
        files.addOutput(base + ".points.truth", "point truth");
    }
    // Checked before the folder is made, so a refused set of names leaves no new folder behind.
    if (!files.check(error)) {
        console.message("qnworld simulate: " + error);
        return eExitUsage;
    }
    std::error_code ec;
    // A folder that is there already is no error: ec stays clear and the run goes on.
    std::filesystem::create_directories(args.outDir, ec);
    if (ec) {
        console.message("qnworld simulate: cannot create " + args.outDir + ": " + ec.message());
        return eExitDataError;
    }
    qnworld::sim::SimulatedFiles written;
    const bool simulated =
        args.staticScan.enabled
            ? qnworld::sim::simulateStatic(args.staticScan.options, args.outDir, written, error)
            : qnworld::sim::simulate(args.simulation, args.outDir, written, error);
    if (!simulated) {
        console.message("qnworld simulate: " + error);
        return eExitDataError;
    }
    console.out() << "scan " << written.scan << "\n"
                  << "sensors " << written.sensors << "\n"
                  << "truth " << written.truth << "\n";
    // The point truth's name stands for both road files: when it is empty, neither line is
    // printed.
    if (!written.pointTruth.empty())
        console.out() << "heading-only sensors " << written.headingSensors << "\n"
                      << "point truth " << written.pointTruth << "\n";
    return eExitOk;
}

}  // namespace qnworld::app
