/*
 * Turns a trajectory into sensor position files for the plug-in, either one file for all samples
 * or one for each scan served. The parser fills TrajectoryArgs; makeImportPlan turns its choices
 * into a plan, and the import puts the samples into plan.content, from which the file text, the
 * warnings and the summary are then made. Usage errors are found before the trajectory is read.
 * Both paths refuse a text larger than the plug-in reads before they write it.
 */
#include <CLI/CLI.hpp>
#include <charconv>

#include "cli/TrajectoryCommand.h"

#include "cli/ExitCode.h"
#include "cli/TrajectoryScans.h"
#include "common/Angles.h"
#include "common/AtomicFile.h"
#include "common/OutputIdentity.h"
#include "sensorfile/ReaderLimits.h"
#include "sensorfile/SensorFileWriter.h"
#include "trajectory/FormatImport.h"
#include "trajectory/GridProjection.h"
#include "trajectory/ImportPlan.h"
#include "trajectory/ImportPlausibility.h"
#include "trajectory/TimeBase.h"
#include "trajectory/TrackSamples.h"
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
    // Quotes are taken in pairs: an opening one, its closing one, then the search goes on behind
    // that. In a="12" b="3" the lengths tested are 2 and 1. A quote without a partner, or one
    // value that is too long, settles it at once for the smaller limit; only a text looked through
    // to its end gets the larger.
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
    // The largest double has 309 digits before the point, so with a sign, the point and the few
    // decimals asked for here any value fits. to_chars writes no terminating zero; the end it
    // returns sets the length of the string.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string clockText(int hours, int minutes, double seconds) {
    // Joined into seconds of the day first: 10 h, 15 min and 30.5 s become 36930.5.
    return traj::clockText(hours * 3600.0 + minutes * 60.0 + seconds);
}

// Describes a finished import, so it may be called only after importTrajectoryFile has succeeded:
// the counts, times and column names come from what that call filled in. It writes nothing itself,
// and the caller decides where the lines go.
std::vector<std::string> summaryLines(const TrajectoryArgs& args, const traj::ImportPlan& plan,
                                      const traj::ImportSummary& s, const traj::FormatReport& r) {
    const qnworld::sensorfile::SensorFileContent& c = plan.content;
    std::vector<std::string> lines;
    lines.push_back(args.csv + " -> " + args.output);
    if (r.format != traj::TrajectoryFormat::eDelimitedText)
        lines.push_back(std::string("  format ") + traj::formatDescription(r.format) +
                        (r.attitude ? ", with roll and pitch (AngleX, AngleY)" : ""));
    if (r.nmea) lines.push_back(traj::nmeaTallyLine(*r.nmea, s.samples));
    // A PPS window does not by itself mean that the pulse sets the time. When ppsUseTime is false
    // the line names the clock, and the window is still appended. A window of 100 to 160 s that
    // sets the time reads "sync pps, first pulse at 100.000 s, window 100.000 .. 160.000 s not
    // shown".
    std::string sync = c.pps && c.ppsUseTime
                           ? "sync pps, first pulse at " + fixed(c.windowStart, 3) + " s"
                           : "sync clock " + clockText(c.hours, c.minutes, c.seconds);
    if (c.pps)
        sync += ", window " + fixed(c.windowStart, 3) + " .. " + fixed(c.windowStop, 3) + " s" +
                (c.ppsShow ? " shown" : " not shown");
    lines.push_back("  samples " + std::to_string(s.samples) + ", time " + fixed(s.firstTime, 3) +
                    " .. " + fixed(s.lastTime, 3) + " s, " + sync);
    if (r.chain.converted) lines.push_back(r.chain.description);
    // Set only when positions are transformed from one CRS to another; otherwise the summary has
    // no lines on positions or transformation.
    if (plan.projection) {
        lines.push_back("  positions " + args.choices.from + " (" + plan.projection->fromName() +
                        ") -> " + args.choices.to + " (" + plan.projection->toName() + ")");
        const traj::GridProjection::Operation& used = plan.projection->firstOperation();
        // A negative accuracy stands for one that is not known and must not be printed as a
        // length.
        lines.push_back(
            "  transformation \"" + used.name + "\", accuracy " +
            (used.accuracy < 0.0 ? std::string("unknown") : fixed(used.accuracy, 3) + " m"));
    }
    const traj::ImportOptions& o = plan.import;
    std::string heading = std::string("  heading ") +
                          (o.headingKind == traj::HeadingKind::eAzimuth ? "azimuth" : "yaw");
    // The convergence changes with the position along the track, so the smallest and the largest
    // are given, turned from radians into degrees.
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
    // An empty column name means that the angle was not imported. A sign that is not positive
    // means that the column counts the other way and its values were turned. The comma depends on
    // the roll being there, so a pitch alone reads "attitude pitch from ..." and both read
    // "attitude roll from ..., pitch from ...".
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
    // The text must match exactly: tab and space are given as words, and a tab character itself is
    // refused.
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
    // The column options capture no default, so the names given in the help are plain text that
    // has to be kept in step with ImportChoices.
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
    // The units stay text in the choices. Apart from the plan, the plausibility warnings use the
    // same texts, so a new unit has to be known there too.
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
    // No default is captured, because it depends on whether --from is given; the help text states
    // the rule instead.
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
    // One option takes both values, as in --pps 100 160; a single value is a parse error. That
    // START lies before STOP is not checked here.
    command
        .add_option("--pps", c.pps,
                    "PPS window, sensor seconds: the scan's first PPS pulse is at START")
        ->expected(2)
        ->type_name("START STOP");
    command.add_flag("--pps-show", c.ppsShow, "Points of the PPS window turn red");
    command.add_flag("--pps-mark-only", c.ppsMarkOnly,
                     "The PPS window only marks samples; the clock sets the time");
}

// The trajectory's format, what its times count, and the scans it serves.
void addTimeOptions(CLI::App& command, TrajectoryArgs& args) {
    // Takes the whole of the args, unlike the functions above, because the scans, the manifest and
    // the margin belong to this command and not to the import's choices.
    traj::ImportChoices& c = args.choices;
    command
        .add_option("--format", c.format,
                    "text, inertial (17 doubles a record), nmea, poses (time tx ty tz qx qy qz "
                    "qw); default from the extension")
        ->type_name("F");
    command
        .add_option("--time-base", c.timeBase,
                    "What the times count: given (seconds from --clock), gps-week, gps, utc-day; "
                    "default gps-week for inertial, utc-day for nmea, else given")
        ->type_name("T");
    command.add_option("--gps-week", c.gpsWeek, "GPS week of gps-week times")->type_name("N");
    command.add_option("--date", c.date, "UTC date of the first sample (or of its GPS week)")
        ->type_name("YYYY-MM-DD");
    command
        .add_option("--leap-seconds", c.leapSeconds,
                    "GPS - UTC in seconds (default: the built-in table)")
        ->type_name("N");
    command
        .add_option("--clock-scale", c.clockScale, "Time scale of the scanner's clock: utc, gps")
        ->capture_default_str();
    command
        .add_option("--scan", args.scans,
                    "Scans to serve: one sensor position file each, in the folder OUT")
        ->type_name("SCAN");
    command.add_option("--scans-from", args.manifest, "A file listing scans, one a line")
        ->type_name("FILE");
    command.add_option("--margin", args.margin, "Seconds of samples kept around each scan")
        ->capture_default_str();
}

// The text of `content` when the plug-in reads a file that large, or false
// with `error` naming `source`.
bool sensorText(const qnworld::sensorfile::SensorFileContent& content, const std::string& source,
                std::string& text, std::string& error) {
    // The whole text is built first, because the limit depends on its form as well as on its size.
    // On failure `text` still holds what was built, so callers must go by the return value.
    text = qnworld::sensorfile::sensorFileText(content);
    const std::size_t limit = readerFileLimit(text);
    if (text.size() <= limit) return true;
    // The shift by 30 bits turns bytes into whole GiB: 2147483648 gives 2. A limit that is no
    // multiple of 1 GiB would be shown rounded down.
    error = source + ": the sensor position file would be larger than " +
            std::to_string(limit >> 30) + " GiB, more than the plug-in reads";
    return false;
}

// None of these changes the files or the exit code. The samples and the summary must be filled in,
// so the call comes after the import.
void warnings(const TrajectoryArgs& args, const traj::ImportPlan& plan,
              const traj::ImportSummary& summary, Console& console) {
    if (plan.import.flag && plan.content.pps)
        console.message(kPrefix + "warning: the PPS window sets every sample's flag anew (1 " +
                        "inside, 0 outside); the plug-in does not use the flag column's values");
    // With a ballpark transformation PROJ still returns coordinates and reports no failure, so
    // without this message the shift would go unnoticed.
    if (plan.projection && plan.projection->firstOperation().ballpark)
        console.message(kPrefix + "warning: " + args.csv +
                        ": PROJ has only a ballpark transformation from " + args.choices.from +
                        " to " + args.choices.to +
                        " (a datum shift or height correction left out): positions or heights "
                        "may be off by metres; give --from the datum the positions are in, and a "
                        "--to whose datum PROJ can reach from it");
    if (plan.projection && summary.outsideAreaOfUse > 0)
        console.message(
            kPrefix + "warning: " + args.csv + ": " + std::to_string(summary.outsideAreaOfUse) +
            " of " + std::to_string(summary.samples) + " samples lie outside the area of use of " +
            plan.projection->toName() + " (" + plan.projection->areaOfUse().name +
            "), the first on line " + std::to_string(summary.firstLineOutsideAreaOfUse) +
            ": check --to, and that latitude and longitude are not swapped");
    for (const std::string& line :
         traj::implausibleImport(plan.content, args.choices.unit, args.choices.angleUnit, args.csv))
        console.message(std::string(kPrefix).append("warning: ").append(line));
}

// One file for each scan, with the samples of its span and the margin.
int runPerScan(const TrajectoryArgs& args, const std::vector<std::string>& scans,
               traj::ImportPlan& plan, Console& console) {
    // Everything that can be checked without writing comes first: the folder, the spans of all
    // scans, the import and the windows of all scans. Only then does the loop write files, so a
    // scan that cannot be read or served stops the run before the first one. The plan is not const
    // because the import puts the samples into its content.
    std::string error;
    // The plan already knows the window before any sample is read. One window copied into every
    // file would mark the same stretch of sensor time for scans made at different times.
    if (plan.content.pps) {
        console.message(kPrefix +
                        "--pps: a window is a scan's own; give it per scan, without "
                        "--scan");
        return eExitUsage;
    }
    std::error_code ignored;
    // The form with an error code does not throw: a path that is missing or cannot be looked at
    // counts as no folder, just as a plain file does. The folder is not created here.
    if (!std::filesystem::is_directory(args.output, ignored)) {
        console.message(kPrefix + "-o " + args.output +
                        ": with scans, the folder to write their sensor position files in");
        return eExitUsage;
    }
    // scans, spans and windows run in parallel: the same index means the same scan in all three.
    std::vector<ScanSpan> spans(scans.size());
    for (std::size_t i = 0; i < scans.size(); ++i)
        if (!readScanSpan(scans[i], spans[i], error)) {
            console.message(kPrefix + error);
            return eExitDataError;
        }
    traj::ImportSummary summary;
    traj::FormatReport report;
    // The trajectory is read once for all scans, and each file is cut from these samples
    // afterwards.
    if (!traj::importTrajectoryFile(args.csv, plan, false, summary, report, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    const traj::TimeBaseOptions& time = plan.time;
    std::vector<ScanWindow> windows(spans.size());
    // The spans can be placed only now, since this needs the imported times and whether the time
    // base was converted.
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (!scanWindow(spans[i], time.clockSeconds, args.margin, plan.content.times,
                        report.chain.converted, windows[i], error)) {
            console.message(kPrefix + error);
            return eExitDataError;
        }
    warnings(args, plan, summary, console);
    // A copy whose output is a phrase instead of a path, so that summaryLines can be used
    // unchanged: its first line then ends in, say, "3 sensor position files in out". It must not
    // be used to open a file.
    TrajectoryArgs shown = args;
    shown.output = std::to_string(scans.size()) + " sensor position files in " + args.output;
    console.messages(summaryLines(shown, plan, summary, report));
    // The limit depends on whether the import has flags and rolls, not on the scan, so one value
    // serves the whole loop.
    const std::size_t mostSamples =
        qnworld::sensorfile::maxSamples(!plan.content.flags.empty(), !plan.content.rolls.empty());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const ScanWindow& w = windows[i];
        // Each part is a content of its own, so shifting its times leaves those of the plan as
        // they are for the next scan. With the margin, the windows of neighbouring scans may
        // overlap, and a sample can then go into several files.
        qnworld::sensorfile::SensorFileContent part =
            traj::samplesWithin(plan.content, w.first, w.last);
        // Moves the times back by the whole days in the window, 86400 s each: with day 1 a sample
        // at 90000.5 s is written as 3600.5 s. The samples are picked before this, while the times
        // are still those of the whole import.
        const double shift = static_cast<double>(w.day) * 86400.0;
        for (double& t : part.times) t -= shift;
        const std::string output = sensorFileFor(scans[i], args.output);
        std::string text;
        // Tested before the text is built, so that too many samples are reported as a count and no
        // oversized text is put together.
        if (part.times.size() > mostSamples) {
            console.message(kPrefix + scans[i] + ": " + std::to_string(part.times.size()) +
                            " samples within its span, more than the " +
                            std::to_string(mostSamples) +
                            " the plug-in reads from one sensor position file");
            return eExitDataError;
        }
        // The order matters: the file is written only when the text is within the limit. A failure
        // ends the run here, and the files of the scans before this one stay in the folder.
        if (!sensorText(part, args.csv, text, error) || !writeFileAtomically(output, text, error)) {
            console.message(kPrefix + error);
            return eExitDataError;
        }
        // front() and back() need at least one sample, so scanWindow() must not accept a span that
        // leaves the part empty.
        console.message("  " + scans[i] + " -> " + output + ": samples " +
                        std::to_string(part.times.size()) + ", time " +
                        fixed(part.times.front(), 3) + " .. " + fixed(part.times.back(), 3) + " s");
        // Printed scan by scan, after the file has been written, so standard output names only
        // finished files even when a later scan fails.
        console.out() << "sensors " << output << '\n';
    }
    return eExitOk;
}

}  // namespace

// Only declares the options and binds them to `args`, which must stay alive until the command line
// has been parsed and runTrajectory has read it. What the choices mean together is left to
// makeImportPlan.
CLI::App* addTrajectoryCommand(CLI::App& app, TrajectoryArgs& args) {
    CLI::App* command = app.add_subcommand(
        "trajectory", "Write a sensor position file from a delimited text trajectory");
    command
        ->add_option("CSV", args.csv,
                     "Trajectory: delimited text, one sample per line (or --format)")
        ->required();
    command->add_option("-o,--output", args.output, "Sensor position file to write")
        ->required()
        ->type_name("OUT");
    addColumnOptions(*command, args.choices);
    addMeaningOptions(*command, args.choices);
    addSyncOptions(*command, args.choices);
    addTimeOptions(*command, args);
    return command;
}

int runTrajectory(const TrajectoryArgs& args, Console& console) {
    traj::ImportPlan plan;
    std::string error;
    if (!traj::makeImportPlan(args.choices, plan, error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    // The input is listed along with the output so that a run which would write over its own
    // trajectory can be refused before anything is read or written.
    RunFiles files;
    files.addInput(args.csv, "trajectory");
    files.addOutput(args.output, "output");
    if (!files.check(error)) {
        console.message(kPrefix + error);
        return eExitUsage;
    }
    // Copied because args is const and the manifest reader writes into the list.
    std::vector<std::string> scans = args.scans;
    if (!args.manifest.empty() && !readScanManifest(args.manifest, scans, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    // A single scan is enough to change the meaning of the output from a file to a folder, so this
    // branch comes before the output folder's check, which is for the single file.
    if (!scans.empty()) return runPerScan(args, scans, plan, console);
    // Checked before the import, so that a long trajectory is not read only to find that its
    // result cannot be written.
    if (!checkOutputFolder(args.output, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    traj::ImportSummary summary;
    traj::FormatReport report;
    if (!traj::importTrajectoryFile(args.csv, plan, true, summary, report, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    std::string text;
    // As for the scans, the write is reached only if the text is within the limit.
    if (!sensorText(plan.content, args.csv, text, error) ||
        !writeFileAtomically(args.output, text, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    // Warnings and summary follow the write, so a run that fails shows its error alone. The path
    // goes to standard output last, apart from the messages, once the file is in place.
    warnings(args, plan, summary, console);
    console.messages(summaryLines(args, plan, summary, report));
    console.out() << "sensors " << args.output << '\n';
    return eExitOk;
}

}  // namespace qnworld::app
