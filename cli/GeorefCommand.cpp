#include "cli/GeorefCommand.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <charconv>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "cli/ExitCode.h"
#include "cli/GeorefPreview.h"
#include "cli/JsonText.h"
#include "cli/MotionFlags.h"
#include "cli/NumberChecks.h"
#include "cli/PreviousLog.h"
#include "cloud/CloudFile.h"
#include "cloud/CloudOptions.h"
#include "cloud/LasCrsRecords.h"
#include "common/AtomicFile.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/OutputIdentity.h"
#include "common/PrintableText.h"
#include "crs/CoordinateSystem.h"
#include "georef/GeorefRun.h"
#include "georef/OpenScan.h"
#include "georef/SummaryReport.h"
#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/plugin/Georeferencing.h"

namespace qnworld::app {

namespace {

const std::string kPrefix = "qnworld georef: ";
constexpr std::size_t kProgressPerScan = 1000;
// Beyond this many threads a scan is written no sooner, as the one thread
// that writes its cloud is the bound, while the memory grows with every
// worker.
constexpr int kAutoThreads = 8;

struct ScanJob {
    std::string scan;
    std::string output;
    cloud::CloudFormat format = cloud::CloudFormat::ePly;
    cloud::CloudOptions cloud;  // the run's; the time offset is the scan's own
    bool ok = false;
    std::string error;
    georef::GeorefSummary summary;
};

// The job's cloud, opened once the scan's synchronisation is known, so that
// --time sensor can put the LAS GPS time in the sensors' time base, which
// only a synchronised track gives.
class JobSink : public georef::PointSink {
public:
    JobSink(ScanJob& job, bool sensorTime) : job_(job), sensorTime_(sensorTime) {}
    bool begin(std::uint64_t maxPoints, std::string& error) override {
        if (sensorTime_) {
            if (job_.summary.track.sync == SyncKind::eNone) {
                error = job_.scan +
                        ": --time sensor needs a synchronised sensor track, and the scan has none";
                return false;
            }
            job_.cloud.lasTimeOffset = job_.summary.track.syncOffset;
            job_.cloud.lasTimeBase = cloud::CloudOptions::TimeBase::eSensor;
        }
        cloud_.emplace(job_.output, job_.cloud);
        return cloud_->open(maxPoints, error);
    }
    bool take(const WorldPoint* points, std::size_t count, std::string& error) override {
        return cloud_->add(points, count, error);
    }
    bool close(std::string& error) { return cloud_->close(error); }

private:
    ScanJob& job_;
    const bool sensorTime_;
    std::optional<cloud::CloudFile> cloud_;
};

std::vector<std::string> cloudLines(const ScanJob& job, bool sensorTime) {
    std::vector<std::string> lines;
    if (job.cloud.crs) lines.push_back("  crs " + job.cloud.crs->name);
    if (sensorTime) {
        std::string offset;
        appendFixed(offset, job.cloud.lasTimeOffset, 3);
        lines.push_back("  LAS time: sensor time base, scan time + " + offset + " s");
    }
    return lines;
}

nlohmann::json cloudJson(const ScanJob& job, bool sensorTime) {
    nlohmann::json j = georef::summaryJson(job.summary);
    if (job.cloud.crs) {
        j["crs"] = {{"definition", job.cloud.crs->definition},
                    {"name", job.cloud.crs->name},
                    {"wkt", job.cloud.crs->wkt}};
    }
    if (sensorTime) j["lasTime"] = {{"base", "sensor"}, {"offset", job.cloud.lasTimeOffset}};
    return j;
}

std::string defaultOutput(const std::string& scan, cloud::CloudFormat format) {
    return std::filesystem::path(scan)
        .replace_extension(cloud::cloudFormatExtension(format))
        .string();
}

// Cores this process may run on.
int availableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Threads for each scan: as given, or the cores that the scans run in
// parallel leave to each, so that together they use no more than there are,
// and no more than kAutoThreads.
void chooseThreads(const GeorefArgs& args, std::size_t parallelScans,
                   georef::GeorefOptions& options) {
    if (args.threads > 0) {
        options.threads = args.threads;
        return;
    }
    options.threads =
        std::clamp(availableCores() / static_cast<int>(parallelScans), 1, kAutoThreads);
    options.threadsWhereWorthwhile = true;
}

// `common`: the options every scan of the run starts from.
void processJob(ScanJob& job, const GeorefArgs& args, const georef::GeorefOptions& common,
                Console& console) {
    std::size_t reported = 0;
    const georef::LineProgress progress = [&](std::size_t linesDone, std::size_t totalLines) {
        const std::size_t share = totalLines ? linesDone * kProgressPerScan / totalLines : 0;
        console.addProgress(share - reported);
        reported = share;
    };
    std::vector<std::string> warnings;
    georef::GeorefOptions options = common;
    // The plug-in opens its log for writing, which would wait forever on a
    // FIFO: such a name is not handed to it. The name is the plug-in's own.
    const std::string log = logFileName(job.scan);
    if (options.log && fileKind(log) == FileKind::eSpecial) {
        options.log = false;
        warnings.push_back(job.scan + ": cannot write the plug-in's log " + log +
                           ": not a regular file; going on without it");
    }
    std::optional<PreviousLog> previousLog;
    if (options.log) previousLog.emplace(log);
    const bool sensorTime = args.sensorTime && job.format == cloud::CloudFormat::eLas;
    JobSink sink(job, sensorTime);
    PreviewingSink previewing(sink);
    options.keepTrackPath = !args.preview.empty();
    georef::PointSink& target = options.keepTrackPath ? static_cast<georef::PointSink&>(previewing)
                                                      : static_cast<georef::PointSink&>(sink);
    job.ok = checkOutputTarget(job.output, job.error) &&
             georef::georeferenceScan(job.scan, options, target, job.summary, warnings, job.error,
                                      progress);
    for (const std::string& warning : warnings) console.message(kPrefix + warning);
    if (job.ok) job.ok = sink.close(job.error);
    if (job.ok && !args.preview.empty())
        job.ok = writeRunPreview(args.preview, previewing.sample(), job.summary, job.error);
    if (job.ok && previousLog) previousLog->kept();
    if (job.ok) job.summary.output = job.output;
    console.addProgress(kProgressPerScan - reported);
    if (!job.ok) {
        console.message(kPrefix + job.error);
        return;
    }
    // Written whole, so the summaries of parallel scans do not interleave.
    std::vector<std::string> lines = georef::summaryLines(job.summary);
    for (std::string& line : cloudLines(job, sensorTime)) lines.push_back(std::move(line));
    console.messages(lines);
}

// A scan too large for the memory left fails alone: the other scans go on
// and the report lists it, instead of the whole run aborting.
void runJob(ScanJob& job, const GeorefArgs& args, const georef::GeorefOptions& common,
            Console& console) {
    try {
        processJob(job, args, common, console);
    } catch (const std::bad_alloc&) {
        job.ok = false;
        job.error = job.scan + ": not enough memory for the cloud";
        console.message(kPrefix + job.error);
    }
}

bool writeReport(const std::string& path, const std::vector<ScanJob>& jobs, bool sensorTime,
                 std::string& error) {
    nlohmann::json scans = nlohmann::json::array();
    nlohmann::json failed = nlohmann::json::array();
    for (const ScanJob& job : jobs) {
        if (job.ok)
            scans.push_back(cloudJson(job, sensorTime && job.format == cloud::CloudFormat::eLas));
        else
            failed.push_back({{"scan", job.scan}, {"error", job.error}});
    }
    const nlohmann::json report = {{"tool", "qnworld georef"},
                                   {"version", QNWORLD_VERSION},
                                   {"scans", scans},
                                   {"failed", failed}};
    return writeFileAtomically(
        path,
        [&](std::ostream& stream, std::string&) {
            stream << jsonText(report, 2) << '\n';
            return static_cast<bool>(stream);
        },
        error);
}

// The rules on the sensor position file and on the points it places.
void addStrictOptions(CLI::App& command, georef::StrictOptions& strict) {
    command
        .add_option("--sensors", strict.sensorFile,
                    "Sensor position file to use instead of the one beside the scan (one scan "
                    "only)")
        ->type_name("FILE");
    command.add_flag("--allow-unmoved", strict.allowUnmoved,
                     "Write the cloud even when no sensor sample moves its points");
    command
        .add_option("--max-gap", strict.maxGap,
                    "Leave out points farther than SECONDS from their nearest sensor sample")
        ->check(finiteNumber(false))
        ->type_name("SECONDS");
    command.add_flag("--fail-outside", strict.failOutside,
                     "Fail when points lie outside the sensor samples' time span");
    command.add_flag("--allow-falling-times", strict.allowFallingTimes,
                     "Run a sensor track whose sample times fall back, each point taking its "
                     "nearest sample (times that are not finite stay an error)");
}

// What the cloud files say beyond their points.
void addCloudOptions(CLI::App& command, GeorefArgs& args) {
    command
        .add_option("--crs", args.crs,
                    "Coordinate reference system of the world coordinates, written into the "
                    "cloud (LAS, PLY) and the report: an EPSG code, WKT or PROJ string")
        ->type_name("CRS");
    command
        .add_option_function<std::string>(
            "--time", [&args](const std::string& base) { args.sensorTime = base == "sensor"; },
            "Time base of the LAS GPS time: scan (seconds since the first line) or sensor "
            "(scan time plus the synchronisation offset)")
        ->check(CLI::IsMember({"scan", "sensor"}))
        ->type_name("BASE")
        ->default_str("scan");
    command
        .add_option("--las-version", args.lasVersion,
                    "LAS output: 1.4 (point format 7) or 1.2 (point format 3)")
        ->check(CLI::IsMember({"1.4", "1.2"}))
        ->capture_default_str();
}

// "auto", or a whole count from 1 to 256 (no sign, no fraction).
CLI::Validator threadCount() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int count = 0;
            const char* end = text.data() + text.size();
            const auto [stop, failure] = std::from_chars(text.data(), end, count);
            if (text == "auto" ||
                (failure == std::errc() && stop == end && count >= 1 && count <= 256))
                return {};
            return "expected auto or a count from 1 to 256, not " + text;
        },
        "");
}

// What the cloud files say beyond their points; false with the message
// given for a --crs that names no CRS or one no header may carry.
bool chooseCloudOptions(const GeorefArgs& args, cloud::CloudOptions& cloud, Console& console) {
    if (args.lasVersion == "1.2") cloud.lasVersion = cloud::CloudOptions::LasVersion::eV12;
    if (args.crs.empty()) return true;
    cloud.crs.emplace();
    std::string why;
    if (!crs::resolveCoordinateSystem(args.crs, *cloud.crs, why)) {
        console.message(kPrefix + "--crs " + args.crs + ": " + why);
        return false;
    }
    // The WKT goes into a PLY header line, a LAS record and the summary: a
    // line break or an escape in its names would break the one and drive the
    // terminal with the other.
    if (!isPrintableText(cloud.crs->wkt) || !isPrintableText(cloud.crs->name)) {
        console.message(kPrefix + "--crs " + args.crs +
                        ": the coordinate system's WKT holds a control character (a line break "
                        "or a terminal escape), which no cloud header may carry");
        return false;
    }
    return true;
}

// One job a scan, its output named and checked: a known format, a CRS the
// format can hold. False with the usage error given.
bool makeJobs(const GeorefArgs& args, const cloud::CloudOptions& cloud, std::vector<ScanJob>& jobs,
              Console& console) {
    jobs.resize(args.scans.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ScanJob& job = jobs[i];
        job.scan = args.scans[i];
        job.output = args.output.empty() ? defaultOutput(args.scans[i], args.format) : args.output;
        job.cloud = cloud;
        if (!cloud::cloudFormatFromPath(job.output, job.format)) {
            console.message(kPrefix + job.output +
                            ": unknown output format (expected .ply, .las, .csv or .xyz)");
            return false;
        }
        cloud::LasCrsRecords records;
        std::string why;
        if (job.format == cloud::CloudFormat::eLas && cloud.crs &&
            !cloud::makeLasCrsRecords(
                *cloud.crs, cloud.lasVersion == cloud::CloudOptions::LasVersion::eV12 ? 2 : 4,
                records, why)) {
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once, leaving the loop
            console.message(kPrefix + "--crs " + args.crs + ": " + why);
            return false;
        }
    }
    return true;
}

// The jobs, `args.jobs` of them at a time, with the progress bar.
void runJobs(std::vector<ScanJob>& jobs, const GeorefArgs& args, Console& console) {
    console.startProgress(jobs.size() * kProgressPerScan, !args.noProgress);
    const std::size_t threads =
        std::min(jobs.size(), static_cast<std::size_t>(std::max(1, args.jobs)));
    georef::GeorefOptions common;
    common.log = args.log;
    common.strict = args.strict;
    common.motion = args.motion;
    chooseThreads(args, threads, common);
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            runJob(jobs[i], args, common, console);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    console.finishProgress();
}

}  // namespace

CLI::App* addGeorefCommand(CLI::App& app, GeorefArgs& args) {
    CLI::App* command = app.add_subcommand(
        "georef", "Turn scans into world clouds through the dynamic-world plug-in");
    command->add_option("SCAN", args.scans, "Scan files (.qns)")->required();
    command
        ->add_option("-o,--output", args.output,
                     "Output cloud (one scan only); format from the extension: "
                     ".ply, .las, .csv, .xyz")
        ->type_name("OUT");
    command
        ->add_option_function<std::string>(
            "--format",
            [&args](const std::string& name) {
                cloud::cloudFormatFromPath("cloud." + name, args.format);
            },
            "Format of the outputs named after their scans: ply, las, csv, xyz")
        ->check(CLI::IsMember({"ply", "las", "csv", "xyz"}))
        ->type_name("FORMAT")
        ->default_str("ply");
    command->add_flag("--log", args.log, "Write the plug-in's log beside each scan");
    command
        ->add_option("--preview", args.preview,
                     "Write a PNG top view of the cloud with its trajectory to FILE (one scan "
                     "only)")
        ->type_name("FILE");
    command->add_option("--report", args.report, "Write the summary as JSON to FILE")
        ->type_name("FILE");
    command->add_flag("--no-progress", args.noProgress, "No progress bar");
    command->add_option("-j,--jobs", args.jobs, "Scans processed in parallel")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    command
        ->add_option_function<std::string>(
            "--threads",
            [&args](const std::string& count) {
                args.threads = count == "auto" ? 0 : std::stoi(count);
            },
            "Threads per scan: 1 reads each scan on one thread; auto splits the lines of large "
            "scans among the cores that -j leaves")
        ->check(threadCount())
        ->type_name("N|auto")
        ->default_str("auto");
    addStrictOptions(*command, args.strict);
    addMotionFlags(*command, args.motion, args.strict);
    addCloudOptions(*command, args);
    return command;
}

// Every file the run writes (clouds, logs, report) against every file it
// reads (scans and their parts, sensor position files) and against each other: the clouds
// and the report are renamed into place and the log is written over,
// either of which would destroy what stood under that name.
bool checkRunFiles(const GeorefArgs& args, const std::vector<ScanJob>& jobs, Console& console) {
    RunFiles files;
    const bool several = jobs.size() > 1;
    for (const ScanJob& job : jobs) {
        const std::vector<std::string> scanParts = georef::scanFiles(job.scan);
        files.addInput(job.scan, "scan");
        for (std::size_t i = 1; i < scanParts.size(); ++i)
            files.addInput(scanParts[i], "part of the scan " + job.scan);
        files.addInput(
            args.strict.sensorFile.empty() ? sensorFileName(job.scan) : args.strict.sensorFile,
            "sensor position file");
    }
    for (const ScanJob& job : jobs)
        files.addOutput(job.output, several ? "output of " + job.scan : "output");
    if (args.log)
        for (const ScanJob& job : jobs)
            files.addOutput(logFileName(job.scan), several ? "log of " + job.scan : "log");
    files.addOutput(args.report, "report");
    files.addOutput(args.preview, "preview");
    std::string error;
    if (files.check(error)) return true;
    console.message(kPrefix + error);
    return false;
}

int runGeoref(const GeorefArgs& args, Console& console) {
    if (!args.output.empty() && args.scans.size() > 1) {
        console.message(std::string(kPrefix) +
                        "-o names one output; with several scans use --format instead");
        return eExitUsage;
    }
    if (!args.preview.empty() && args.scans.size() > 1) {
        console.message(std::string(kPrefix) +
                        "--preview names one picture; with several scans run each on its own");
        return eExitUsage;
    }
    if (!args.strict.sensorFile.empty() && args.scans.size() > 1) {
        console.message(std::string(kPrefix) +
                        "--sensors names one sensor position file; with several scans put each "
                        "beside its scan");
        return eExitUsage;
    }
    cloud::CloudOptions cloud;
    std::vector<ScanJob> jobs;
    if (!chooseCloudOptions(args, cloud, console) || !makeJobs(args, cloud, jobs, console) ||
        !checkRunFiles(args, jobs, console))
        return eExitUsage;
    std::string error;
    if (!args.report.empty() && !checkOutputTarget(args.report, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    runJobs(jobs, args, console);
    bool allOk = true;
    for (const ScanJob& job : jobs) allOk = allOk && job.ok;
    if (!args.report.empty() && !writeReport(args.report, jobs, args.sensorTime, error)) {
        console.message(kPrefix + error);
        return eExitDataError;
    }
    return allOk ? eExitOk : eExitDataError;
}

}  // namespace qnworld::app
