#include "cli/SimulationFlags.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace qnworld::app {

namespace {

// A finite number above zero, or at least zero. CLI11's own range checks
// quote the largest double in their message and let "inf" through to it.
CLI::Validator finiteNumber(bool zeroAllowed) {
    return CLI::Validator(
        [zeroAllowed](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            const bool number =
                !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
            if (number && (zeroAllowed ? value >= 0.0 : value > 0.0)) return {};
            return text + " is not a number " + (zeroAllowed ? "of 0 or more" : "above 0");
        },
        zeroAllowed ? "NONNEGATIVE" : "POSITIVE");
}

// Digits only, within 64 bits: a sign or an overflow would otherwise wrap
// or saturate silently, giving a seed other than the one asked for.
CLI::Validator seedNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!text.empty() && result.ec == std::errc() &&
                result.ptr == text.data() + text.size())
                return {};
            return text + " is not a whole number from 0 to 18446744073709551615";
        },
        "");
}

}  // namespace

void addSimulationFlags(CLI::App& command, qnsim::SimulationOptions& options) {
    command.add_option("--lines", options.lines, "Scan lines (profiles)")
        ->check(finiteNumber(false))
        ->capture_default_str();
    command.add_option("--points", options.pointsPerLine, "Points per line")
        ->check(finiteNumber(false))
        ->capture_default_str();
    command.add_option("--speed", options.speed, "Platform speed, m/s")
        ->check(finiteNumber(false))
        ->capture_default_str();
    command.add_option("--line-rate", options.lineRate, "Profiles per second")
        ->check(finiteNumber(false))
        ->capture_default_str();
    command.add_option("--sample-rate", options.sampleRate, "Sensor samples per second")
        ->check(finiteNumber(false))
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
        ->check(finiteNumber(true))
        ->capture_default_str();
    command.add_option("--seed", options.seed, "Random seed")
        ->check(seedNumber())
        ->capture_default_str();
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
