/*
 * Checks the options of the chosen simulation, static scan or tunnel run, creates the output
 * directory, runs the simulator and prints the scan, sensors and truth entries it reports. Bad
 * options end with the usage code before anything is created; later failures end with the data
 * error code.
 */
#include <filesystem>
#include <system_error>

#include "cli/Commands.h"
#include "cli/SimulationCommands.h"

namespace qnworld::app {

int runSimulate(const SimulateArgs& args, Console& console) {
    std::string error;
    const bool valid = args.staticScan.enabled
                           ? qnsim::checkStaticOptions(args.staticScan.options, error)
                           : qnsim::checkSimulationOptions(args.simulation, error);
    if (!valid) {
        console.message("qnworld simulate: " + error);
        return kExitUsage;
    }
    // A directory that already exists is not an error, so a run can be repeated into the same
    // place.
    std::error_code ec;
    std::filesystem::create_directories(args.outDir, ec);
    if (ec) {
        console.message("qnworld simulate: cannot create " + args.outDir + ": " + ec.message());
        return kExitDataError;
    }
    qnsim::SimulatedFiles files;
    const bool written =
        args.staticScan.enabled
            ? qnsim::simulateStatic(args.staticScan.options, args.outDir, files, error)
            : qnsim::simulate(args.simulation, args.outDir, files, error);
    if (!written) {
        console.message("qnworld simulate: " + error);
        return kExitDataError;
    }
    console.out() << "scan " << files.scan << "\n"
                  << "sensors " << files.sensors << "\n"
                  << "truth " << files.truth << "\n";
    return kExitOk;
}

}  // namespace qnworld::app
