#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "cli/Commands.h"
#include "common/AtomicFile.h"
#include "sensorfile/SensorFileWriter.h"
#include "trajectory/GridProjection.h"
#include "trajectory/TrajectoryImport.h"

namespace qnworld::app {

namespace {

namespace traj = qnworld::trajectory;

const std::string kPrefix = "qnworld trajectory: ";
// The plug-in reads no sensor position file larger than this
// (docs/sensor-position-file.md).
constexpr std::size_t kPluginFileLimit = std::size_t{1} << 30;

// "HH:MM:SS" or "HH:MM:SS.s": hours 0-23, minutes 0-59, seconds in [0, 60).
bool parseClock(const std::string& text, int& hours, int& minutes, double& seconds) {
    const char* p = text.data();
    const char* end = p + text.size();
    const auto twoDigits = [&](int& value, int limit) {
        const char* start = p;
        const auto result = std::from_chars(p, std::min(end, p + 2), value);
        if (result.ec != std::errc() || result.ptr == start || value < 0 || value > limit)
            return false;
        p = result.ptr;
        return true;
    };
    if (!twoDigits(hours, 23) || p == end || *p++ != ':') return false;
    if (!twoDigits(minutes, 59) || p == end || *p++ != ':') return false;
    if (p == end || *p < '0' || *p > '9') return false;
    const auto result = std::from_chars(p, end, seconds, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && seconds >= 0.0 && seconds < 60.0;
}

// A column by position (digits, from 1) or by name (anything else).
bool parseColumn(const std::string& text, traj::Column& column) {
    if (text.empty()) return false;
    if (text.find_first_not_of("0123456789") != std::string::npos) {
        column = traj::Column{text, 0};
        return true;
    }
    int position = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), position);
    if (result.ec != std::errc() || position < 1) return false;
    column = traj::Column{"", position};
    return true;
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

// The options after CLI11 has checked their forms; false with a usage error.
struct Plan {
    traj::ImportOptions import;
    std::unique_ptr<traj::GridProjection> projection;
    qnworld::sensorfile::SensorFileContent content;
};

bool makePlan(const TrajectoryArgs& args, Plan& plan, std::string& error) {
    traj::ImportOptions& o = plan.import;
    const bool geographic = !args.from.empty() || !args.to.empty();
    if (geographic && (args.from.empty() || args.to.empty())) {
        error =
            "--from and --to go together: the geographic CRS of the file and the projected "
            "CRS to write";
        return false;
    }
    struct ColumnOption {
        const char* option;
        const std::string& text;
        traj::Column& column;
        bool used;
    };
    const ColumnOption columns[] = {
        {"--time", args.time, o.time, true},
        {"--heading", args.heading, o.heading, true},
        {"--x", args.x, o.x, !geographic},
        {"--y", args.y, o.y, !geographic},
        {"--z", args.z, o.z, !geographic},
        {"--lat", args.lat, o.latitude, geographic},
        {"--lon", args.lon, o.longitude, geographic},
        {"--height", args.height, o.height, geographic},
    };
    for (const ColumnOption& c : columns) {
        if (c.text.empty()) {
            if (c.used && args.noHeader) {
                error =
                    std::string("--no-header: choose the columns by position (") + c.option + " N)";
                return false;
            }
            continue;
        }
        if (!c.used) {
            error = std::string(c.option) +
                    (geographic ? ": the positions come from --lat, --lon and --height with --from"
                                : ": latitude, longitude and height need --from and --to");
            return false;
        }
        if (!parseColumn(c.text, c.column) || (args.noHeader && c.column.position == 0)) {
            error = std::string(c.option) + " " + c.text +
                    (args.noHeader ? ": without a header row a column is a position from 1"
                                   : ": a column is a name from the header row or a position "
                                     "from 1");
            return false;
        }
    }
    if (!args.flag.empty()) {
        o.flag.emplace();
        if (!parseColumn(args.flag, *o.flag) || (args.noHeader && o.flag->position == 0)) {
            error = "--flag " + args.flag +
                    ": a column is a name from the header row or a "
                    "position from 1 (a position without a header row)";
            return false;
        }
    }
    o.headerRow = !args.noHeader;
    static const std::map<std::string, traj::Delimiter> delimiters = {
        {",", traj::Delimiter::eComma},
        {";", traj::Delimiter::eSemicolon},
        {"tab", traj::Delimiter::eTab},
        {"space", traj::Delimiter::eSpace}};
    o.delimiter = delimiters.at(args.delimiter);
    static const std::map<std::string, traj::LengthUnit> lengths = {
        {"m", traj::LengthUnit::eMetre},
        {"mm", traj::LengthUnit::eMillimetre},
        {"cm", traj::LengthUnit::eCentimetre}};
    o.lengthUnit = lengths.at(args.unit);
    o.angleUnit = args.angleUnit == "rad" ? traj::AngleUnit::eRadian : traj::AngleUnit::eDegree;
    o.headingKind =
        args.headingKind == "yaw" ? traj::HeadingKind::eYaw : traj::HeadingKind::eAzimuth;
    // Geographic data give headings from true north, as inertial systems do.
    const std::string north = args.north.empty() ? (geographic ? "true" : "grid") : args.north;
    o.north = north == "true" ? traj::North::eTrue : traj::North::eGrid;
    if (o.north == traj::North::eTrue && !geographic) {
        error =
            "--north true: the grid convergence comes from the projection; give --from and "
            "--to";
        return false;
    }

    qnworld::sensorfile::SensorFileContent& c = plan.content;
    if (!parseClock(args.clock, c.hours, c.minutes, c.seconds)) {
        error = "--clock " + args.clock +
                ": expected HH:MM:SS or HH:MM:SS.s (00:00:00 to "
                "23:59:59.999)";
        return false;
    }
    c.pps = !args.pps.empty();
    if (c.pps) {
        c.windowStart = args.pps[0];
        c.windowStop = args.pps[1];
        if (!std::isfinite(c.windowStart) || !std::isfinite(c.windowStop) ||
            c.windowStart > c.windowStop) {
            error = "--pps: START and STOP are seconds of the sensor time base, START <= STOP";
            return false;
        }
        c.ppsShow = args.ppsShow;
        c.ppsUseTime = !args.ppsMarkOnly;
    } else if (args.ppsShow || args.ppsMarkOnly) {
        error = std::string(args.ppsShow ? "--pps-show" : "--pps-mark-only") +
                " needs --pps START STOP";
        return false;
    }
    if (geographic) {
        plan.projection = traj::GridProjection::create(args.from, args.to, error);
        if (!plan.projection) return false;
    }
    return true;
}

std::vector<std::string> summaryLines(const TrajectoryArgs& args, const Plan& plan,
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
        lines.push_back("  positions " + args.from + " (" + plan.projection->fromName() + ") -> " +
                        args.to + " (" + plan.projection->toName() + ")");
        const traj::GridProjection::Operation& used = plan.projection->firstOperation();
        lines.push_back(
            "  transformation \"" + used.name + "\", accuracy " +
            (used.accuracy < 0.0 ? std::string("unknown") : fixed(used.accuracy, 3) + " m"));
    }
    const traj::ImportOptions& o = plan.import;
    std::string heading = std::string("  heading ") +
                          (o.headingKind == traj::HeadingKind::eAzimuth ? "azimuth" : "yaw");
    constexpr double kDegreesPerRadian = 57.29577951308232;
    if (s.convergenceApplied)
        heading += " from true north, turned to grid north by the convergence " +
                   fixed(s.minConvergence * kDegreesPerRadian, 4) + " .. " +
                   fixed(s.maxConvergence * kDegreesPerRadian, 4) + " deg";
    else
        heading += " from grid north, as given";
    lines.push_back(heading);
    if (o.flag)
        lines.push_back("  flags " + std::to_string(s.flagged) + " of " +
                        std::to_string(s.samples) + " samples set");
    return lines;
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
    command->add_option("--delimiter", args.delimiter, "Between columns: , ; tab space")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text == "," || text == ";" || text == "tab" || text == "space") return {};
                return text + " is not one of , ; tab space";
            },
            ""))
        ->type_name("D")
        ->capture_default_str();
    command->add_flag("--no-header", args.noHeader,
                      "The first line holds data; columns are chosen by position");
    const char* column = "COL";
    command->add_option("--time", args.time, "Time column, seconds (default: time)")
        ->type_name(column);
    command->add_option("--x", args.x, "Easting column (default: x)")->type_name(column);
    command->add_option("--y", args.y, "Northing column (default: y)")->type_name(column);
    command->add_option("--z", args.z, "Height column (default: z)")->type_name(column);
    command->add_option("--heading", args.heading, "Heading column (default: heading)")
        ->type_name(column);
    command
        ->add_option("--flag", args.flag, "Flag column, whole numbers, 1 = flagged (default: none)")
        ->type_name(column);
    command->add_option("--lat", args.lat, "Latitude column, degrees, with --from (default: lat)")
        ->type_name(column);
    command->add_option("--lon", args.lon, "Longitude column, degrees, with --from (default: lon)")
        ->type_name(column);
    command
        ->add_option("--height", args.height,
                     "Ellipsoidal height column, with --from (default: height)")
        ->type_name(column);
    command->add_option("--unit", args.unit, "Unit of x, y, z and height")
        ->check(CLI::IsMember({"m", "mm", "cm"}))
        ->capture_default_str();
    command->add_option("--angle-unit", args.angleUnit, "Unit of the heading")
        ->check(CLI::IsMember({"deg", "rad"}))
        ->capture_default_str();
    command
        ->add_option("--heading-kind", args.headingKind,
                     "azimuth: clockwise from north; yaw: counter-clockwise from east (x)")
        ->check(CLI::IsMember({"azimuth", "yaw"}))
        ->capture_default_str();
    command
        ->add_option("--north", args.north,
                     "North of the heading: grid, or true (turned to grid north by the grid "
                     "convergence); default true with --from, else grid")
        ->check(CLI::IsMember({"grid", "true"}));
    command->add_option("--from", args.from, "Geographic CRS of lat, lon, height (EPSG:4979)")
        ->type_name("CRS");
    command->add_option("--to", args.to, "Projected CRS to write (EPSG:25832, WKT, PROJ string)")
        ->type_name("CRS");
    command
        ->add_option("--clock", args.clock,
                     "Sensor clock: the times count seconds from this time of day")
        ->type_name("HH:MM:SS.s")
        ->capture_default_str();
    command
        ->add_option("--pps", args.pps,
                     "PPS window, sensor seconds: the scan's first PPS pulse is at START")
        ->expected(2)
        ->type_name("START STOP");
    command->add_flag("--pps-show", args.ppsShow, "Points of the PPS window turn red");
    command->add_flag("--pps-mark-only", args.ppsMarkOnly,
                      "The PPS window only marks samples; the clock sets the time");
    return command;
}

int runTrajectory(const TrajectoryArgs& args, Console& console) {
    Plan plan;
    std::string error;
    if (!makePlan(args, plan, error)) {
        console.message(kPrefix + error);
        return kExitUsage;
    }
    std::error_code ignored;
    if (args.output == args.csv || std::filesystem::equivalent(args.csv, args.output, ignored)) {
        console.message(kPrefix + args.output + ": the output would replace the trajectory");
        return kExitUsage;
    }
    if (!checkOutputFolder(args.output, error)) {
        console.message(kPrefix + error);
        return kExitDataError;
    }
    traj::ImportSummary summary;
    if (!traj::importTrajectory(args.csv, plan.import, plan.projection.get(), plan.content, summary,
                                error)) {
        console.message(kPrefix + error);
        return kExitDataError;
    }
    const std::string text = qnworld::sensorfile::sensorFileText(plan.content);
    if (text.size() > kPluginFileLimit) {
        console.message(kPrefix + args.csv + ": the sensor position file would be larger than " +
                        "1 GiB, more than the plug-in reads");
        return kExitDataError;
    }
    if (!writeFileAtomically(args.output, text, error)) {
        console.message(kPrefix + error);
        return kExitDataError;
    }
    if (plan.import.flag && plan.content.pps)
        console.message(kPrefix + "warning: the PPS window sets every sample's flag anew (1 " +
                        "inside, 0 outside); the plug-in does not use the flag column's values");
    if (plan.projection && plan.projection->firstOperation().ballpark)
        console.message(kPrefix + "warning: PROJ has only a ballpark transformation from " +
                        args.from + " to " + args.to +
                        " (a datum shift or height correction left out): positions or heights "
                        "may be off by metres");
    console.messages(summaryLines(args, plan, summary));
    console.out() << "sensors " << args.output << '\n';
    return kExitOk;
}

}  // namespace qnworld::app
