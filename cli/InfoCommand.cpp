/*
 * Describes one input on the console, as text or as JSON. runInfo chooses a branch by the kind of
 * file: clouds are handed on to runCloudInfo, while a scan is opened and gathered by describe()
 * into one JSON value. Both outputs come from that value: --json dumps it, and the print functions
 * read the text form back out of it, so a key renamed in a builder must be renamed in its printer
 * too. Trouble with the sensor position file also travels beside the JSON, in `error` and
 * `warnings`, and runInfo reports it after the description.
 */
#include "cli/InfoCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/CloudInfoCommand.h"
#include "cli/ExitCode.h"
#include "cli/FileKind.h"
#include "cli/JsonText.h"
#include "common/NumberText.h"
#include "common/PrintableText.h"
#include "georef/SensorFileCheck.h"
#include "georef/SensorFileFindings.h"
#include "georef/SyncKindName.h"
#include "georef/TimingFaultLines.h"
#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Georeferencing.h"
#include "qnworld/plugin/SensorFileReport.h"
#include "qnworld/qns/QNSLinebyline.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qntools/QNConvert.h"

namespace qnworld::app {

namespace {

// Starts every line sent to console.message here; the description itself goes to console.out()
// without it.
const std::string kPrefix = "qnworld info: ";

// Keeps the kind of number in the JSON, which textOf() later uses to choose the formatting. Each
// branch is wrapped on its own because a plain conditional would turn the integer into a
// floating-point number.
nlohmann::json itemValue(const QNSHeaderItem& item) {
    return item.isReal ? nlohmann::json(item.real) : nlohmann::json(item.integer);
}

// Null when there is no range to show. The negated test catches NaN as well as a reversed pair,
// since comparing with NaN is false: (NaN, NaN) and (5, 2) give null, while a single instant (3,
// 3) gives [3, 3].
nlohmann::json interval(double first, double last) {
    if (!(first <= last)) return nullptr;
    return nlohmann::json::array({first, last});
}

// Any code not listed, 0 and negative ones included, gives "none"; sensorJson() stores the unit as
// the report has it beside this name.
const char* unitName(std::int32_t code) {
    switch (code) {
        case 1:
            return "metre";
        case 2:
            return "millimetre";
        case 3:
            return "centimetre";
        case 4:
            return "degree";
        case 5:
            return "radian";
        case 6:
            return "flag";
        default:
            return "none";
    }
}

// The scan's description, header items and parts.
nlohmann::json describeScan(const std::string& scanPath, QNSLinebyline& reader) {
    nlohmann::json j;
    j["scan"] = scanPath;
    const QNScanInfo& info = reader.scanInfo;
    j["description"] = {{"typeWord", info.typeWord},
                        {"scannerType", info.scannerType()},
                        {"lineRecordSize", info.lineRecordSize},
                        {"infoWord", info.infoWord},
                        {"acquisitionMode", reader.acquisitionMode},
                        {"lines", reader.Lines()},
                        {"pointsPerLine", reader.Pixel()},
                        {"model", reader.model->modelName()},
                        {"wayMode", reader.IsWayModeEnabled()}};
    // Starts as an object so that a header without items gives {}, while a scan without a header
    // gives null; printScan() tells the two apart.
    nlohmann::json items = nlohmann::json::object();
    if (reader.header != nullptr) {
        // JSON keys are strings, so the ids are sorted as text in both outputs: item 10 comes
        // before item 2.
        for (const auto& [id, item] : reader.header->Items())
            items[std::to_string(id)] = itemValue(item);
    }
    j["header"] = reader.header != nullptr ? items : nlohmann::json(nullptr);
    // An explicit array, because a default JSON value is null and a scan without parts would then
    // show null instead of [].
    nlohmann::json parts = nlohmann::json::array();
    for (const QNScanPart& part : reader.scanParts.parts) {
        parts.push_back({{"file", part.fileName.c_str()},
                         {"firstLine", part.firstLine},
                         {"lines", part.lineCount}});
    }
    j["parts"] = parts;
    return j;
}

// `time` and `sync` are present even when there is nothing to tell, and are then null; the two
// fault counts are left out instead. printSensor() relies on this difference, testing the former
// with is_null() and the latter with contains().
nlohmann::json sensorJson(const SensorReport& d) {
    nlohmann::json s = {{"id", d.id},
                        {"use", d.use},
                        {"unit", d.unit},
                        {"unitName", unitName(d.unitCode)},
                        {"resolution", d.resolution},
                        {"samples", d.samples},
                        {"time", interval(d.firstTime, d.lastTime)}};
    // Only where the file has them, so that a sound file reads as before.
    if (d.timesNotFinite > 0) s["timesNotFinite"] = d.timesNotFinite;
    if (d.timesOutOfOrder > 0) s["timesOutOfOrder"] = d.timesOutOfOrder;
    s["sync"] = d.hasSync ? nlohmann::json{{"kind", d.syncKind},
                                           {"h", d.syncHours},
                                           {"m", d.syncMinutes},
                                           {"s", d.syncSeconds}}
                          : nlohmann::json(nullptr);
    return s;
}

// Null as a whole when the report has no PPS entry, and printSensorFile() then prints no PPS line.
// An entry without a window keeps its object and has a null `window`, printed as "none".
nlohmann::json ppsJson(const PpsReport& p) {
    if (!p.present) return nullptr;
    nlohmann::json pps = {{"use", p.use}, {"useTime", p.useTime}, {"show", p.show}};
    pps["window"] =
        p.hasWindow ? nlohmann::json::array({p.start, p.stop}) : nlohmann::json(nullptr);
    return pps;
}

nlohmann::json combinedJson(const TrackSummary& combined) {
    return {{"samples", combined.sampleCount},
            {"sync", georef::syncKindName(combined.sync)},
            {"offset", combined.syncOffset}};
}

// The sensor position file beside the scan, read as the plug-in reads it.
// `error` receives why the file cannot be used whole, `warnings` its
// timing faults and what a run would find in it before reading a point.
nlohmann::json describeSensorFile(const std::string& scanPath, QNSLinebyline& reader,
                                  std::string& error, std::vector<std::string>& warnings) {
    DynamicWorld world(&reader, false);
    const QNWideString sensorName = world.createSensorFileName(reader.CurrentFileNameW());
    // The UTF-8 form serves the existence check, the JSON and the messages; the read below takes
    // the UTF-16 name.
    const std::string sensorPath = qnsdll::QNConvert::UTF16_to_UTF8(sensorName);
    nlohmann::json sensors;
    sensors["file"] = sensorPath;
    std::error_code ec;
    // A missing file is no failure: `error` stays empty and runInfo still returns eExitOk. With
    // `ec` the check does not throw, and a path that cannot be examined counts as not present.
    if (!std::filesystem::exists(sensorPath, ec)) {
        sensors["present"] = false;
        return sensors;
    }
    sensors["present"] = true;
    // The plug-in's own read: one read of the file, the same bounds and
    // numbers, and the combined track it builds.
    world.InitFromQNSHeader();
    SensorFileReport report;
    // Fills both sides: `report` with what the file declares, and `world` with the combined track
    // that summariseTrack() and sensorFileFindings() look at below.
    readSensorFile(world, sensorName, report);
    // A file can be read and still fail to parse, so both are tested. The early return leaves out
    // `sensors`, `pps` and `combined`, which is why printSensorFile() must look for `error` before
    // touching them.
    if (report.status != SensorFileStatus::eRead || !report.parseError.empty()) {
        error = sensorPath + ": " + georef::whySensorFileUnread(report, sensorPath);
        sensors["error"] = error;
        return sensors;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const SensorReport& d : report.sensors) list.push_back(sensorJson(d));
    sensors["sensors"] = list;
    sensors["pps"] = ppsJson(report.pps);
    const TrackSummary combined = summariseTrack(world);
    sensors["combined"] = combinedJson(combined);
    // This assignment replaces whatever `warnings` held, so it has to come before the loop that
    // appends the findings.
    warnings = georef::timingFaultLines(combined, scanPath, sensorPath);
    for (std::string& line : georef::sensorFileFindings(world, report, scanPath, sensorPath))
        warnings.push_back(std::move(line));
    return sensors;
}

// The scan's own description is complete even when the sensor position file cannot be used; only
// that second step writes to `error` and `warnings`.
nlohmann::json describe(const std::string& scanPath, QNSLinebyline& reader, std::string& error,
                        std::vector<std::string>& warnings) {
    nlohmann::json j = describeScan(scanPath, reader);
    j["sensorFile"] = describeSensorFile(scanPath, reader, error, warnings);
    return j;
}

// A text field of the description, as the terminal may show it.
std::string shown(const nlohmann::json& value) { return printableText(value.get<std::string>()); }

// Every other value as the text shows it; a string escaped as shown() does.
std::string textOf(const nlohmann::json& value) {
    if (value.is_string()) return printableText(value.get<std::string>());
    // Only floating-point values take this path; integers, booleans and null go through jsonText()
    // below.
    if (value.is_number_float()) return shortestText(value.get<double>());
    return jsonText(value);
}

void printScan(const nlohmann::json& j, std::ostream& out) {
    // Numbers are streamed as JSON values directly. Strings go through shown(), because streaming
    // a JSON string would add quotes and escapes and would throw on invalid UTF-8.
    const nlohmann::json& d = j["description"];
    out << "scan " << shown(j["scan"]) << "\n"
        << "  scanner type " << d["scannerType"] << " (type word " << d["typeWord"]
        << "), acquisition mode " << d["acquisitionMode"] << "\n"
        << "  " << d["lines"] << " lines of " << d["pointsPerLine"] << " points, line record "
        << d["lineRecordSize"] << " bytes, info word " << d["infoWord"] << "\n"
        << "  model \"" << shown(d["model"]) << "\", way mode "
        << (d["wayMode"].get<bool>() ? "on" : "off") << "\n";
    if (j["header"].is_null()) {
        out << "header: none\n";
    } else {
        out << "header items (" << j["header"].size() << ")\n";
        for (const auto& [id, value] : j["header"].items())
            out << "  " << printableText(id) << " = " << textOf(value) << "\n";
    }
    out << "parts (" << j["parts"].size() << ")\n";
    for (const auto& part : j["parts"]) {
        out << "  " << shown(part["file"]) << ": lines " << part["firstLine"] << " + "
            << part["lines"] << "\n";
    }
}

void printSensor(const nlohmann::json& sensor, std::ostream& out) {
    out << "  sensor " << shown(sensor["id"]) << ": use "
        << (sensor["use"].get<bool>() ? "yes" : "no") << ", unit \"" << shown(sensor["unit"])
        << "\" (" << shown(sensor["unitName"]) << "), " << sensor["samples"] << " samples";
    if (!sensor["time"].is_null())
        out << ", time " << textOf(sensor["time"][0]) << " .. " << textOf(sensor["time"][1])
            << " s";
    // operator[] on a const JSON object requires the key to exist, so the optional counts are
    // checked with contains() first.
    if (sensor.contains("timesNotFinite"))
        out << ", " << sensor["timesNotFinite"] << " times not finite";
    if (sensor.contains("timesOutOfOrder"))
        out << ", " << sensor["timesOutOfOrder"] << " times out of order";
    if (sensor["sync"].is_null()) {
        out << ", no sync";
    } else {
        // Ample room: two ints take at most 11 characters each, which with two colons and the
        // terminator makes 25. Hours 7 and minutes 5 give "07:05:", and the seconds follow through
        // textOf() so that a fraction is kept.
        char clock[64];
        std::snprintf(clock, sizeof clock, "%02d:%02d:", sensor["sync"]["h"].get<int>(),
                      sensor["sync"]["m"].get<int>());
        out << ", sync \"" << shown(sensor["sync"]["kind"]) << "\" at " << clock
            << textOf(sensor["sync"]["s"]);
    }
    out << "\n";
}

// `p` must not be null; printSensorFile() checks that before the call.
void printPps(const nlohmann::json& p, std::ostream& out) {
    out << "  PPS: use " << (p["use"].get<bool>() ? "yes" : "no") << ", re-base time "
        << (p["useTime"].get<bool>() ? "yes" : "no") << ", window ";
    if (p["window"].is_null())
        out << "none";
    else
        out << textOf(p["window"][0]) << " .. " << textOf(p["window"][1]) << " s";
    out << ", show " << (p["show"].get<bool>() ? "yes" : "no") << "\n";
}

void printSensorFile(const nlohmann::json& s, std::ostream& out) {
    out << "sensor file " << shown(s["file"]);
    // The order of these checks follows the way describeSensorFile() builds its result: without a
    // file only `file` and `present` exist, and after a failed read only `error` is added.
    if (!s["present"].get<bool>()) {
        out << ": none\n";
        return;
    }
    if (s.contains("error")) {
        out << ": unreadable (" << shown(s["error"]) << ")\n";
        return;
    }
    out << "\n";
    for (const auto& sensor : s["sensors"]) printSensor(sensor, out);
    if (!s["pps"].is_null()) printPps(s["pps"], out);
    // Null comes only from describeSensorFileAlone(), which has no scan to build a track against.
    if (s["combined"].is_null()) {
        out << "  combined track: built against a scan (qnworld info SCAN.qns)\n";
    } else {
        out << "  combined track: " << s["combined"]["samples"] << " samples, sync "
            << shown(s["combined"]["sync"]) << ", offset " << textOf(s["combined"]["offset"])
            << " s\n";
    }
}

void printText(const nlohmann::json& j, std::ostream& out) {
    printScan(j, out);
    printSensorFile(j["sensorFile"], out);
}

// A sensor position file given on its own: what it declares, parsed as the
// plug-in parses it; the combined track needs a scan to bind to.
int describeSensorFileAlone(const InfoArgs& args, Console& console) {
    QNWideString name;
    qnsdll::QNConvert::UTF8_to_UTF16(args.scan, name);
    SensorFileReport report;
    checkSensorFile(name, report);
    // Here nothing goes to console.out() on failure, even with --json. A bad file found beside a
    // scan is instead shown within the scan's description.
    if (report.status != SensorFileStatus::eRead || !report.parseError.empty()) {
        console.message(kPrefix + args.scan + ": " +
                        georef::whySensorFileUnread(report, args.scan));
        return eExitDataError;
    }
    // Same keys as describeSensorFile() produces, so that printSensorFile() serves both.
    nlohmann::json s = {{"file", args.scan}, {"present", true}};
    nlohmann::json list = nlohmann::json::array();
    for (const SensorReport& d : report.sensors) list.push_back(sensorJson(d));
    s["sensors"] = list;
    s["pps"] = ppsJson(report.pps);
    // Set explicitly because printSensorFile() reads this key from a const object, where it has to
    // exist.
    s["combined"] = nullptr;
    // Wrapped under `sensorFile`, so a JSON consumer finds the sensors at the same path as in a
    // scan's description.
    const nlohmann::json j = {{"sensorFile", s}};
    if (args.json)
        console.out() << jsonText(j, 2) << "\n";
    else
        printSensorFile(s, console.out());
    return eExitOk;
}

// A file that is no scan, cloud or sensor position file, said in one line.
int sayWhatItIs(const InfoArgs& args, int columns, Console& console) {
    const std::string what = "a trajectory table (delimited text, " + std::to_string(columns) +
                             " numbers a row); qnworld trajectory makes a sensor position file "
                             "of it";
    if (args.json)
        console.out() << jsonText(nlohmann::json{{"file", args.scan},
                                                 {"kind", "trajectoryTable"},
                                                 {"columns", columns}},
                                  2)
                      << "\n";
    else
        console.out() << args.scan << ": " << what << "\n";
    return eExitOk;
}

}  // namespace

// The options keep references to the fields of `args` and write them during parsing, so `args`
// must outlive the parse. `app` owns the returned subcommand.
CLI::App* addInfoCommand(CLI::App& app, InfoArgs& args) {
    CLI::App* command =
        app.add_subcommand("info",
                           "Describe a scan and the sensor position file beside it, a "
                           "sensor position file, a LAS or PLY cloud, or say what a file is");
    // A name without dashes makes this a positional argument.
    command
        ->add_option("FILE", args.scan,
                     "Scan file (.qns), sensor position file, .las or .ply cloud, or a "
                     "trajectory table")
        ->required();
    command->add_flag("--json", args.json, "Print JSON");
    return command;
}

int runInfo(const InfoArgs& args, Console& console) {
    // Filled in by fileKindOf() and used only for a trajectory table.
    int columns = 0;
    switch (fileKindOf(args.scan, columns)) {
        case FileKind::eLas:
        case FileKind::ePly:
            return runCloudInfo(args.scan, args.json, console);
        case FileKind::eSensorFile:
            return describeSensorFileAlone(args, console);
        case FileKind::eTrajectoryTable:
            return sayWhatItIs(args, columns, console);
        case FileKind::eUnknown:
            console.message(kPrefix + args.scan +
                            ": not a .qns scan, a sensor position file, a LAS or PLY cloud or a "
                            "trajectory table");
            return eExitDataError;
        // An unreadable file goes on to openScan() as well, whose `error` then tells the user why
        // it cannot be opened.
        case FileKind::eScan:
        case FileKind::eUnreadable:
            break;
    }
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(args.scan, error);
    if (!reader) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    // The same string is reused for the sensor position file. Text left over from opening would be
    // taken below for a failure and turn a good run into eExitDataError.
    error.clear();
    std::vector<std::string> warnings;
    const nlohmann::json j = describe(args.scan, *reader, error, warnings);
    if (args.json)
        console.out() << jsonText(j, 2) << "\n";
    else
        printText(j, console.out());
    // Warnings alone do not change the exit code.
    for (const std::string& warning : warnings) console.message(kPrefix + warning);
    // Checked only after the output, so the user still gets the scan's description when the sensor
    // position file fails, along with a failing exit code.
    if (!error.empty()) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    return eExitOk;
}

}  // namespace qnworld::app
