#include "cli/SimulateCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <system_error>

#include "cli/ExitCode.h"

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
                           ? qnsim::checkStaticOptions(args.staticScan.options, error)
                           : qnsim::checkSimulationOptions(args.simulation, error);
    if (!valid) {
        console.message("qnworld simulate: " + error);
        return eExitUsage;
    }
    std::error_code ec;
    std::filesystem::create_directories(args.outDir, ec);
    if (ec) {
        console.message("qnworld simulate: cannot create " + args.outDir + ": " + ec.message());
        return eExitDataError;
    }
    qnsim::SimulatedFiles files;
    const bool written =
        args.staticScan.enabled
            ? qnsim::simulateStatic(args.staticScan.options, args.outDir, files, error)
            : qnsim::simulate(args.simulation, args.outDir, files, error);
    if (!written) {
        console.message("qnworld simulate: " + error);
        return eExitDataError;
    }
    console.out() << "scan " << files.scan << "\n"
                  << "sensors " << files.sensors << "\n"
                  << "truth " << files.truth << "\n";
    if (!files.pointTruth.empty())
        console.out() << "heading-only sensors " << files.headingSensors << "\n"
                      << "point truth " << files.pointTruth << "\n";
    return eExitOk;
}

}  // namespace qnworld::app
