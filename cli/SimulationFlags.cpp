/*
 * Declares the options of both kinds of simulation and settles them in two steps. While the
 * command line is read, each value is checked alone and stored through a reference; once it is
 * complete, a callback applies the rules that depend on several options, such as which faults suit
 * the kind of run. Options both kinds share land in the tunnel's structure first and are copied to
 * the static one only if they were given. The lambdas keep references to both structures, so these
 * must outlive the parse.
 */
#include "cli/SimulationFlags.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include "cli/NumberChecks.h"

namespace qnworld::app {

namespace {

// Digits only, within 64 bits: a sign or an overflow would otherwise wrap
// or saturate silently, giving a seed other than the one asked for.
CLI::Validator seedNumber() {
    // A validator accepts by returning an empty string and refuses by returning the message.
    // from_chars takes no sign for an unsigned type and stops at the first character that is no
    // digit, so the end pointer must reach the end of the text: "12x" stops after 2 characters and
    // is refused, and 18446744073709551616 fails with an out of range error code.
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

// The faults a tunnel run and a static scan take, by name.
const std::map<std::string, qnworld::sim::Fault> kFaults{
    {"none", qnworld::sim::Fault::eNone},
    {"clock-offset", qnworld::sim::Fault::eSensorClockOffset},
    {"heading-sign", qnworld::sim::Fault::eHeadingSignFlipped},
    {"pps-late", qnworld::sim::Fault::ePpsEdgeLate},
    {"encoder-factor", qnworld::sim::Fault::eEncoderFactor},
    {"roll-sign", qnworld::sim::Fault::eRollSignFlipped},
    {"pitch-sign", qnworld::sim::Fault::ePitchSignFlipped},
    {"lever-arm", qnworld::sim::Fault::eLeverArm},
    {"sample-gap", qnworld::sim::Fault::eSampleGap}};
// "none" stands in both tables, so --fault none is accepted for either kind of run.
const std::map<std::string, qnworld::sim::StaticFault> kStaticFaults{
    {"none", qnworld::sim::StaticFault::eNone},
    {"yaw-offset", qnworld::sim::StaticFault::eYawOffsetSign},
    {"tilt-sign", qnworld::sim::StaticFault::eTiltSign}};

// The options of the tunnel run, and those both kinds take (--lines,
// --points, --range-noise, --seed), bound to the tunnel's.
void addTunnelFlags(CLI::App& command, qnworld::sim::SimulationOptions& options,
                    CLI::Option* isStatic) {
    // The default shown is the value the tunnel's options hold at this moment. The static scan's
    // own default is therefore written into the help text by hand and has to be kept in step with
    // StaticOptions.
    command.add_option("--lines", options.lines, "Scan lines (profiles); static scan: 1200")
        ->check(finiteNumber(false))
        ->capture_default_str();
    command.add_option("--points", options.pointsPerLine, "Points per line; static scan: 720")
        ->check(finiteNumber(false))
        ->capture_default_str();
    command.add_option("--speed", options.speed, "Platform speed, m/s")
        ->check(finiteNumber(false))
        ->capture_default_str()
        ->excludes(isStatic);
    // Line stamps are kept in a 32-bit millisecond counter; lines at most
    // 1000 s apart stay far inside one turn of it.
    command.add_option("--line-rate", options.lineRate, "Profiles per second")
        ->check(numberWithin(0.001, 1000.0))
        ->capture_default_str()
        ->excludes(isStatic);
    command.add_option("--sample-rate", options.sampleRate, "Sensor samples per second")
        ->check(finiteNumber(false))
        ->capture_default_str()
        ->excludes(isStatic);
    // Named choices go through a checked text option so that a wrong value
    // is reported with the names, not with enumeration numbers.
    command
        .add_option_function<std::string>(
            "--sync",
            [&options](const std::string& kind) {
                // The check below lets only the two names through, so whatever is not "pps" here
                // is "clock". default_str only sets the text shown in the help; the value used
                // when the option is absent is the one already in options.sync.
                options.sync = kind == "pps" ? qnworld::SyncKind::ePps : qnworld::SyncKind::eClock;
            },
            "Synchronisation of sensor and scan: clock or pps")
        ->check(CLI::IsMember({"clock", "pps"}))
        ->type_name("KIND")
        ->default_str("clock")
        ->excludes(isStatic);
    command
        .add_option("--clock-offset", options.clockOffset,
                    "Seconds between scanner clock and sensor clock")
        ->capture_default_str()
        ->excludes(isStatic);
    command.add_flag("--encoder", options.encoder, "Record the encoder distance in the lines")
        ->excludes(isStatic);
    command.add_option("--range-noise", options.rangeNoise, "Range noise, metres (1 sigma)")
        ->check(finiteNumber(true))
        ->capture_default_str();
    command.add_option("--seed", options.seed, "Random seed")
        ->check(seedNumber())
        ->capture_default_str();
    CLI::Option* road =
        command
            .add_flag("--road", options.road,
                      "The road run instead of the tunnel: roll, pitch and heading through a "
                      "spiral, a banked curve and a 6 % grade (defaults: --speed 20, the lines of "
                      "300 m)")
            ->excludes(isStatic);
    // Needing --road also rules out --static, since --road excludes it; no exclusion of its own is
    // necessary.
    command
        .add_option("--jitter", options.timingJitter,
                    "Road run: each sample time moved by up to +- SECONDS")
        ->check(finiteNumber(true))
        ->type_name("SECONDS")
        ->needs(road);
}

// The road run's defaults where the options were not given: the target's
// speed, and lines enough to cover the scenario.
void applyRoadDefaults(CLI::App& command, qnworld::sim::SimulationOptions& options) {
    constexpr double kRoadSpeed = 20.0;
    constexpr double kRoadLength = 300.0;
    // The speed has to be settled before the line count, which is derived from it. With neither
    // option given and 50 profiles per second, the run takes 300 / 20 = 15 s and gets 750 lines;
    // with --speed 10 it takes 30 s and gets 1500. A part of a line is rounded up so that the end
    // of the road is still covered.
    if (command.count("--speed") == 0) options.speed = kRoadSpeed;
    if (command.count("--lines") == 0)
        options.lines = static_cast<int>(std::ceil(kRoadLength / options.speed * options.lineRate));
}

// --fault, for either kind: the name sets the fault of both, the one of
// the other kind to none.
CLI::Option* addFaultOption(CLI::App& command, qnworld::sim::SimulationOptions& options,
                            StaticScanArgs& staticScan) {
    // --static may come after --fault on the command line, so the kind of run is not known yet:
    // the name is looked up in both tables, and "tilt-sign" without --static gets past this point
    // to be refused by the callback in addSimulationFlags. The list of names in the check is the
    // union of both tables; a fault added to a table must be added there too, or the parser
    // refuses it.
    return command
        .add_option_function<std::string>(
            "--fault",
            [&options, &staticScan](const std::string& name) {
                const auto tunnel = kFaults.find(name);
                options.fault =
                    tunnel != kFaults.end() ? tunnel->second : qnworld::sim::Fault::eNone;
                const auto still = kStaticFaults.find(name);
                staticScan.options.fault =
                    still != kStaticFaults.end() ? still->second : qnworld::sim::StaticFault::eNone;
            },
            "Inject a fault to check the accuracy check: none, clock-offset, heading-sign, "
            "pps-late, encoder-factor; road run also: roll-sign, pitch-sign, lever-arm, "
            "sample-gap; static scan: yaw-offset, tilt-sign")
        ->check(CLI::IsMember({"none", "clock-offset", "heading-sign", "pps-late", "encoder-factor",
                               "roll-sign", "pitch-sign", "lever-arm", "sample-gap", "yaw-offset",
                               "tilt-sign"}))
        ->type_name("FAULT")
        ->default_str("none");
}

// The options only a static scan takes; returns --two-sets.
CLI::Option* addStaticFlags(CLI::App& command, qnworld::sim::StaticOptions& s,
                            CLI::Option* isStatic) {
    // These options are bound straight to the static options, unlike the shared ones, so nothing
    // has to be copied for them after the parse.
    command.add_option("--tilt", s.tiltDeg, "Static scan: the instrument's tilt, degrees")
        ->check(finiteNumber(true))
        ->capture_default_str()
        ->needs(isStatic);
    command
        .add_option("--tilt-azimuth", s.tiltAzimuthDeg,
                    "Static scan: azimuth of the axis the instrument is tilted about, degrees")
        ->capture_default_str()
        ->needs(isStatic);
    command
        .add_option("--tilt-noise", s.tiltNoiseDeg,
                    "Static scan: inclination sensor noise, degrees (1 sigma per axis reading)")
        ->check(finiteNumber(true))
        ->capture_default_str()
        ->needs(isStatic);
    command
        .add_option("--axis-angle", s.axisAngleDeg,
                    "Static scan: angle between the sensor's axes, degrees (header item 22960)")
        ->capture_default_str()
        ->needs(isStatic);
    command
        .add_option("--yaw-offset", s.yawOffsetDeg,
                    "Static scan: the sensor's yaw offset, degrees (header item 22961)")
        ->capture_default_str()
        ->needs(isStatic);
    // The flag is bound to no variable: its meaning is the reverse of the field thirdSet, so the
    // caller reads its count once the parse is complete.
    return command.add_flag("--two-sets", "Static scan: write sets 0 and 1 only, no set 2")
        ->needs(isStatic);
}

}  // namespace

void addSimulationFlags(CLI::App& command, qnworld::sim::SimulationOptions& options,
                        StaticScanArgs& staticScan) {
    // Created before the others, because they refer to this option by pointer to exclude it or to
    // need it.
    CLI::Option* isStatic = command.add_flag(
        "--static", staticScan.enabled,
        "A static scan of a room by a tilted instrument, for `level`, instead of the tunnel");
    addTunnelFlags(command, options, isStatic);
    CLI::Option* fault = addFaultOption(command, options, staticScan);
    CLI::Option* twoSetsFlag = addStaticFlags(command, staticScan.options, isStatic);

    // The options both kinds share are bound to the tunnel's; a static scan
    // takes the ones given, keeping its own defaults otherwise.
    command.parse_complete_callback([&command, &options, &staticScan, fault, twoSetsFlag] {
        if (!staticScan.enabled) {
            // Without --static a name that only the static table knows, such as yaw-offset, is a
            // usage error. The count is tested first, as there is no text to read when the option
            // was not given.
            if (fault->count() > 0 && kFaults.count(fault->as<std::string>()) == 0)
                throw CLI::ValidationError(
                    "--fault",
                    fault->as<std::string>() + " is a fault of a static scan: add --static");
            // Only now is it certain whether --speed and --lines were given, as they may follow
            // --road on the command line.
            if (options.road) applyRoadDefaults(command, options);
            return;
        }
        if (fault->count() > 0 && kStaticFaults.count(fault->as<std::string>()) == 0)
            throw CLI::ValidationError(
                "--fault", fault->as<std::string>() +
                               " is not a fault of a static scan (none, yaw-offset, tilt-sign)");
        qnworld::sim::StaticOptions& o = staticScan.options;
        // What counts is whether the option was given, not its value: the tunnel's structure holds
        // its own defaults too, and copying those unasked would overwrite the static ones. So
        // --static --points 500 changes the points per line and leaves the static scan's line
        // count alone.
        if (command.count("--lines") > 0) o.lines = options.lines;
        if (command.count("--points") > 0) o.pointsPerLine = options.pointsPerLine;
        if (command.count("--range-noise") > 0) o.rangeNoise = options.rangeNoise;
        if (command.count("--seed") > 0) o.seed = options.seed;
        // Set in either case, so the flag alone decides about set 2, whatever the structure held
        // before.
        o.thirdSet = twoSetsFlag->count() == 0;
    });
}

}  // namespace qnworld::app
