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
    // Named choices go through a checked text option so that a wrong value
    // is reported with the names, not with enumeration numbers.
    command
        .add_option_function<std::string>(
            "--sync",
            [&options](const std::string& kind) {
                options.sync = kind == "pps" ? qnsim::SyncKind::Pps : qnsim::SyncKind::Clock;
            },
            "Synchronisation of sensor and scan: clock or pps")
        ->check(CLI::IsMember({"clock", "pps"}))
        ->type_name("KIND")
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
    command
        .add_option_function<std::string>(
            "--fault",
            [&options](const std::string& name) {
                static const std::map<std::string, qnsim::Fault> kFaults{
                    {"none", qnsim::Fault::None},
                    {"clock-offset", qnsim::Fault::SensorClockOffset},
                    {"heading-sign", qnsim::Fault::HeadingSignFlipped},
                    {"pps-late", qnsim::Fault::PpsEdgeLate},
                    {"encoder-factor", qnsim::Fault::EncoderFactor}};
                options.fault = kFaults.at(name);
            },
            "Inject a fault to check the accuracy check: none, clock-offset, heading-sign, "
            "pps-late, encoder-factor")
        ->check(
            CLI::IsMember({"none", "clock-offset", "heading-sign", "pps-late", "encoder-factor"}))
        ->type_name("FAULT")
        ->default_str("none");
}

}  // namespace qnworld::app
