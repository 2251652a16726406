#include "cli/SimulationFlags.h"

#include <CLI/CLI.hpp>
#include <map>

namespace qnworld::app {

void addSimulationFlags(CLI::App& command, qnsim::SimulationOptions& options) {
    command.add_option("--lines", options.lines, "Scan lines (profiles)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command.add_option("--points", options.pointsPerLine, "Points per line")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command.add_option("--speed", options.speed, "Platform speed, m/s")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command.add_option("--line-rate", options.lineRate, "Profiles per second")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command.add_option("--sample-rate", options.sampleRate, "Sensor samples per second")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    const std::map<std::string, qnsim::SyncKind> syncKinds{{"clock", qnsim::SyncKind::Clock},
                                                           {"pps", qnsim::SyncKind::Pps}};
    command.add_option("--sync", options.sync, "Synchronisation of sensor and scan: clock or pps")
        ->transform(CLI::CheckedTransformer(syncKinds, CLI::ignore_case))
        ->default_str("clock");
    command
        .add_option("--clock-offset", options.clockOffset,
                    "Seconds between scanner clock and sensor clock")
        ->capture_default_str();
    command.add_flag("--encoder", options.encoder, "Record the encoder distance in the lines");
    command.add_option("--range-noise", options.rangeNoise, "Range noise, metres (1 sigma)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    command.add_option("--seed", options.seed, "Random seed")->capture_default_str();
    const std::map<std::string, qnsim::Fault> faults{
        {"none", qnsim::Fault::None},
        {"clock-offset", qnsim::Fault::SensorClockOffset},
        {"heading-sign", qnsim::Fault::HeadingSignFlipped},
        {"pps-late", qnsim::Fault::PpsEdgeLate},
        {"encoder-factor", qnsim::Fault::EncoderFactor}};
    command
        .add_option("--fault", options.fault,
                    "Inject a fault to check the accuracy check: none, clock-offset, "
                    "heading-sign, pps-late, encoder-factor")
        ->transform(CLI::CheckedTransformer(faults, CLI::ignore_case))
        ->default_str("none");
}

}  // namespace qnworld::app
