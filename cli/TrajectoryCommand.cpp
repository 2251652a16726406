#include <CLI/CLI.hpp>
#include <charconv>

#include "cli/TrajectoryCommand.h"

#include "cli/ExitCode.h"
#include "common/Angles.h"
#include "common/AtomicFile.h"
#include "common/OutputIdentity.h"
#include "sensorfile/ReaderLimits.h"
#include "sensorfile/SensorFileWriter.h"
#include "trajectory/GridProjection.h"
#include "trajectory/ImportPlan.h"
#include "trajectory/TrajectoryImport.h"

namespace qnworld::app {

namespace {

namespace traj = qnworld::trajectory;

const std::string kPrefix = "qnworld trajectory: ";
namespace limits = qnworld::sensorfile::limits;

// The largest sensor position file the plug-in reads that holds `text`
// (docs/sensor-position-file.md): a file in the plain form, every quoted
// value at most kMaxPlainValueBytes long, is read on the fast path up to
// kMaxMappedBytes; any other is read as one document, up to
// kMaxDocumentBytes. Within the smaller bound the form does not matter, so
// only a larger text is looked through.
std::size_t readerFileLimit(const std::string& text) {
    if (text.size() <= limits::kMaxDocumentBytes) return limits::kMaxDocumentBytes;
    for (std::size_t open = text.find('"'); open != std::string::npos;) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos || close - open - 1 > limits::kMaxPlainValueBytes)
            return limits::kMaxDocumentBytes;
        open = text.find('"', close + 1);
    }
    return limits::kMaxMappedBytes;
}

// Fixed notation with '.', whatever the locale.
std::string fixed(double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string clockText(int hours, int minutes, double seconds) {
    return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + (seconds < 10.0 ? "0" : "") +
           fixed(seconds, 3);
}

std::vector<std::string> summaryLines(const TrajectoryArgs& args, const traj::ImportPlan& plan,
                                      const traj::ImportSummary& s) {
    const qnworld::sensorfile::SensorFileContent& c = plan.content;
    std::vector<std::string> lines;
    lines.push_back(args.csv + " -> " + args.output);
    std::string sync = c.pps && c.ppsUseTime
                           ? "sync pps, first pulse at " + fixed(c.windowStart, 3) + " s"
                           : "sync clock " + clockText(c.hours, c.minutes, c.seconds);
    if (c.pps)
        sync += ", window " + fixed(c.windowStart, 3) + " .. " + fixed(c.windowStop, 3) + " s" +
                (c.ppsShow ? " shown" : " not shown");
    lines.push_back("  samples " + std::to_string(s.samples) + ", time " + fixed(s.firstTime, 3) +
                    " .. " + fixed(s.lastTime, 3) + " s, " + sync);
    if (plan.projection) {
        lines.push_back("  positions " + args.choices.from + " (" + plan.projection->fromName() +
                        ") -> " + args.choices.to + " (" + plan.projection->toName() + ")");
        const traj::GridProjection::Operation& used = plan.projection->firstOperation();
        lines.push_back(
            "  transformation \"" + used.name + "\", accuracy " +
            (used.accuracy < 0.0 ? std::string("unknown") : fixed(used.accuracy, 3) + " m"));
    }
    const traj::ImportOptions& o = plan.import;
    std::string heading = std::string("  heading ") +
                          (o.headingKind == traj::HeadingKind::eAzimuth ? "azimuth" : "yaw");
    if (s.convergenceApplied)
        heading += " from true north, turned to grid north by the convergence " +
                   fixed(s.minConvergence * kRadToDeg, 4) + " .. " +
                   fixed(s.maxConvergence * kRadToDeg, 4) + " deg";
    else
        heading += " from grid north, as given";
    lines.push_back(heading);
    if (o.flag)
        lines.push_back("  flags " + std::to_string(s.flagged) + " of " +
                        std::to_string(s.samples) + " samples set");
    std::string attitude = "  attitude";
    if (!s.rollColumn.empty())
        attitude += " roll from " + s.rollColumn +
                    (o.rollSign > 0.0 ? " (right side down)" : " (left side down, turned)");
    if (!s.pitchColumn.empty())
        attitude += std::string(s.rollColumn.empty() ? "" : ",") + " pitch from " + s.pitchColumn +
                    (o.pitchSign > 0.0 ? " (nose up)" : " (nose down, turned)");
    if (s.rollColumn.empty() && s.pitchColumn.empty()) attitude += " heading only";
    lines.push_back(attitude + ", poses " + (c.interpolateLinear ? "interpolated" : "nearest"));
    return lines;
}

// Which columns hold what: by name, or by position without a header row.
void addColumnOptions(CLI::App& command, traj::ImportChoices& c) {
    command.add_option("--delimiter", c.delimiter, "Between columns: , ; tab space")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text == "," || text == ";" || text == "tab" || text == "space") return {};
                return text + " is not one of , ; tab space";
            },
            ""))
        ->type_name("D")
        ->capture_default_str();
    command.add_flag("--no-header", c.noHeader,
                     "The first line holds data; columns are chosen by position");
    const char* column = "COL";
    command.add_option("--time", c.time, "Time column, seconds (default: time)")->type_name(column);
    command.add_option("--x", c.x, "Easting column (default: x)")->type_name(column);
    command.add_option("--y", c.y, "Northing column (default: y)")->type_name(column);
    command.add_option("--z", c.z, "Height column (default: z)")->type_name(column);
    command.add_option("--heading", c.heading, "Heading column (default: heading)")
        ->type_name(column);
    command.add_option("--flag", c.flag, "Flag column, whole numbers, 1 = flagged (default: none)")
        ->type_name(column);
    command
        .add_option("--roll", c.roll,
                    "Roll column, in --angle-unit (default: the column named roll, if any)")
        ->type_name(column);
    command
        .add_option("--pitch", c.pitch,
                    "Pitch column, in --angle-unit (default: the column named pitch, if any)")
        ->type_name(column);
    command.add_option("--lat", c.lat, "Latitude column, degrees, with --from (default: lat)")
        ->type_name(column);
    command.add_option("--lon", c.lon, "Longitude column, degrees, with --from (default: lon)")
        ->type_name(column);
    command
        .add_option("--height", c.height,
                    "Ellipsoidal height column, with --from (default: height)")
        ->type_name(column);
}

// What the values mean: units, the heading's kind and north, the CRS.
void addMeaningOptions(CLI::App& command, traj::ImportChoices& c) {
    command.add_option("--unit", c.unit, "Unit of x, y, z and height")
        ->check(CLI::IsMember({"m", "mm", "cm"}))
        ->capture_default_str();
    command.add_option("--angle-unit", c.angleUnit, "Unit of the heading, roll and pitch")
        ->check(CLI::IsMember({"deg", "rad"}))
        ->capture_default_str();
    command
        .add_option("--roll-positive", c.rollPositive,
                    "Sense of the roll column: right-down (inertial systems) or left-down")
        ->check(CLI::IsMember({"right-down", "left-down"}))
        ->capture_default_str();
    command
        .add_option("--pitch-positive", c.pitchPositive,
                    "Sense of the pitch column: nose-up (inertial systems) or nose-down")
        ->check(CLI::IsMember({"nose-up", "nose-down"}))
        ->capture_default_str();
    command
        .add_option("--poses", c.poses,
                    "Pose rule the file asks for: interpolated between samples, or nearest")
        ->check(CLI::IsMember({"interpolated", "nearest"}))
        ->capture_default_str();
    command
        .add_option("--heading-kind", c.headingKind,
                    "azimuth: clockwise from north; yaw: counter-clockwise from east (x)")
        ->check(CLI::IsMember({"azimuth", "yaw"}))
        ->capture_default_str();
    command
        .add_option("--north", c.north,
                    "North of the heading: grid, or true (turned to grid north by the grid "
                    "convergence); default true with --from, else grid")
        ->check(CLI::IsMember({"grid", "true"}));
    command.add_option("--from", c.from, "Geographic CRS of lat, lon, height (EPSG:4979)")
        ->type_name("CRS");
    command.add_option("--to", c.to, "Projected CRS to write (EPSG:25832, WKT, PROJ string)")
        ->type_name("CRS");
}

// The sensor clock and the PPS window of the file written.
void addSyncOptions(CLI::App& command, traj::ImportChoices& c) {
    command
        .add_option("--clock", c.clock,
                    "Sensor clock: the times count seconds from this time of day")
        ->type_name("HH:MM:SS.s")
        ->capture_default_str();
    command
        .add_option("--pps", c.pps,
                    "PPS window, sensor seconds: the scan's first PPS pulse is at START")
        ->expected(2)
        ->type_name("START STOP");
    command.add_flag("--pps-show", c.ppsShow, "Points of the PPS window turn red");
    command.add_flag("--pps-mark-only", c.ppsMarkOnly,
                     "The PPS window only marks samples; the clock sets the time");
}

}  // namespace

CLI::App* addTrajectoryCommand(CLI::App& app, TrajectoryArgs& args) {
    CLI::App* command = app.add_subcommand(
        "trajectory", "Write a sensor position file from a delimited text trajectory");
    command->add_option("CSV", args.csv, "Trajectory: delimited text, one sample per line")
        ->required();
    command->add_option("-o,--output", args.output, "Sensor position file to write")
        ->required()
        ->type_name("OUT");
    addColumnOptions(*command, args.choices);
    addMeaningOptions(*command, args.choices);
    addSyncOptions(*command, args.choices);
    return command;
}

int runTrajectory(const TrajectoryArgs& args, Console& console) {
    traj::ImportPlan plan;
    std::string error;
    if (!traj::makeImportPlan(args.choices, plan, error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    RunFiles files;
    files.addInput(args.csv, "trajectory");
    files.addOutput(args.output, "output");
    if (!files.check(error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    if (!checkOutputFolder(args.output, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    traj::ImportSummary summary;
    if (!traj::importTrajectory(args.csv, plan.import, plan.projection.get(), plan.content, summary,
                                error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    const std::string text = qnworld::sensorfile::sensorFileText(plan.content);
    const std::size_t limit = readerFileLimit(text);
    if (text.size() > limit) {
        console.message(kPrefix + args.csv + ": the sensor position file would be larger than " +
                        std::to_string(limit >> 30) + " GiB, more than the plug-in reads");
        return eExitDataError;
    }
    if (!writeFileAtomically(args.output, text, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    if (plan.import.flag && plan.content.pps)
        console.message(kPrefix + "warning: the PPS window sets every sample's flag anew (1 " +
                        "inside, 0 outside); the plug-in does not use the flag column's values");
    if (plan.projection && plan.projection->firstOperation().ballpark)
        console.message(kPrefix + "warning: PROJ has only a ballpark transformation from " +
                        args.choices.from + " to " + args.choices.to +
                        " (a datum shift or height correction left out): positions or heights "
                        "may be off by metres");
    console.messages(summaryLines(args, plan, summary));
    console.out() << "sensors " << args.output << '\n';
    return eExitOk;
}

}  // namespace qnworld::app
