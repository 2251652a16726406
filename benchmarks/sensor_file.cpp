// Reading the sensor position file of a long recording: the plug-in's
// ReadSensors (through DynamicInstall on a reader) beside TinyXML's own
// LoadFile and pugixml's load_file of the same file, a file as the
// simulator writes it (heading, position and flag samples at 100 Hz).
//
// The recordings are 1 hour long; QNWORLD_BENCH_SENSOR_HOURS takes a comma
// list of lengths instead ("1,8": an 8-hour file is about 900 MB and its
// TinyXML document alone takes about 10 GiB).
//
// The "motion" rows read a recording of the full attitude instead: heading,
// position, roll and pitch at 200 Hz, asking for interpolated poses (so the
// read makes the pose store too). QNWORLD_BENCH_MOTION_HOURS lists their
// lengths (default 1; "1,8": 8 hours is 5.76 million samples a sensor,
// about 2.2 GB); the documents' loads run beside them at 1 hour only, as
// TinyXML cannot load the longer ones here.
//
// Every read runs in a fresh run of this program, so that neither its time
// nor its memory depends on what ran before in this process: the row's time
// is the read alone (set-up and the release of what was read lie outside
// it; the CPU column is this process's own, which only waits), "peak_MiB" is
// that run's peak resident memory and "x_file" that peak over the file's
// size. The ReadSensors row also runs LoadFile and load_file in the same
// iterations, for the paired ratios "x_loadfile" and "x_pugixml", and counts
// the combined samples that reached the track ("samples"; 0 when the file
// was refused).
#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qntools/QNConvert.h"
#include "sensorfile/SensorFileWriter.h"

namespace {

constexpr const char* kPeakFlag = "--peak-memory-of";

// The two kinds of recording, told apart in file names and in the
// measuring run's arguments by their stem.
enum class Kind { eDay, eMotion };

const char* stem(Kind kind) { return kind == Kind::eDay ? "day" : "motion"; }
Kind kindNamed(const std::string& name) { return name == "motion" ? Kind::eMotion : Kind::eDay; }
double sampleRate(Kind kind) { return kind == Kind::eDay ? 100.0 : 200.0; }

// Defined before `cleanup`, which removes it at exit. A measuring run is
// handed its parent's folder instead.
std::filesystem::path gWorkDir = std::filesystem::temp_directory_path() /
                                 ("qnworld-bench-sensors-" + std::to_string(::getpid()));

std::filesystem::path scanPathFor(Kind kind, int hours) {
    return gWorkDir / (stem(kind) + std::to_string(hours) + ".qns");
}

std::filesystem::path sensorPathFor(Kind kind, int hours) {
    return gWorkDir / (stem(kind) + std::to_string(hours) + ".user.qnpos");
}

// A platform driving a slow curve at 3 m/s, with the clock starting at
// 00:00:00 and the PPS window over the recording's first minute; a day's
// recording flags that minute, a motion one rolls and pitches instead.
void writeRecording(const std::filesystem::path& path, Kind kind, int hours) {
    qnworld::sensorfile::SensorFileContent content;
    content.windowStart = 0.0;
    content.windowStop = 60.0;
    content.interpolateLinear = kind == Kind::eMotion;
    const long samples = std::lround(hours * 3600.0 * sampleRate(kind)) + 1;
    for (long i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / sampleRate(kind);
        content.times.push_back(t);
        content.angles.push_back(0.4 * std::sin(t / 90.0) + t * 1e-3);
        content.positions.emplace_back(3.0 * t, 40.0 * std::sin(t / 200.0), 0.01 * t);
        if (kind == Kind::eDay) {
            content.flags.push_back(t <= 60.0 ? 1 : 0);
        } else {
            content.rolls.push_back(0.05 * std::sin(t / 7.0));
            content.pitches.push_back(0.03 * std::sin(t / 11.0));
        }
    }
    std::ofstream(path, std::ios::binary) << qnworld::sensorfile::sensorFileText(content);
}

void recording(Kind kind, int hours) {
    static std::map<std::pair<Kind, int>, bool> written;
    if (written[{kind, hours}]) return;
    std::filesystem::create_directories(gWorkDir);
    writeRecording(sensorPathFor(kind, hours), kind, hours);
    written[{kind, hours}] = true;
}

// A two-line scan named so that the recording lies beside it, its clock
// 10 s past the recording's end: every point's nearest sample is the last.
std::unique_ptr<QNSLinebyline> scanBeside(Kind kind, int hours) {
    qnworld::standin::ScanData scan;
    scan.description.lineCount = 2;
    scan.description.pixelsPerLine = 1;
    scan.model.angleStep = 0.01;
    scan.allocate(false, false);
    for (int i = 0; i < 2; ++i) {
        qnworld::standin::putU32(scan.recordOf(i), scan.description.lineRecordSize,
                                 qnworld::standin::record::kTimeStamp,
                                 static_cast<std::uint32_t>(i * 10));
    }
    scan.header.SetLong(11333, hours);
    scan.header.SetLong(11335, 10);
    QNWideString name;
    qnsdll::QNConvert::UTF8_to_UTF16(scanPathFor(kind, hours).string(), name);
    std::string error;
    return qnworld::standin::makeReader(std::move(scan), name, error);
}

// The samples the track holds: one more than the index of the last one,
// which the scan's last point is moved by.
long samplesRead(QNSLinebyline& reader, DynamicWorld& world) {
    world.recordSample = true;
    reader.SkipTo(1, false);
    double x, y, z;
    reader.GetXYZ(0, x, y, z);
    world.recordSample = false;
    return world.sampleIndex + 1L;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// One read of the recording of `hours` by one reader, timed alone; what was
// read is released after the timed span. False when it could not read.
struct Read {
    double seconds = 0.0;
    long samples = 0;  // ReadSensors only
};

bool readSensors(Kind kind, int hours, Read& read) {
    auto reader = scanBeside(kind, hours);
    if (!reader) return false;
    const auto begin = Clock::now();
    DynamicWorld* world = DynamicInstall(reader.get(), false);
    read.seconds = since(begin);
    if (world == nullptr) return false;
    read.samples = samplesRead(*reader, *world);
    return true;
}

bool tinyXmlLoadFile(Kind kind, int hours, Read& read) {
    auto document = std::make_unique<TiXmlDocument>();
    const std::string path = sensorPathFor(kind, hours).string();
    const auto begin = Clock::now();
    const bool loaded = document->LoadFile(path.c_str());
    read.seconds = since(begin);
    return loaded;
}

bool pugixmlLoadFile(Kind kind, int hours, Read& read) {
    auto document = std::make_unique<pugi::xml_document>();
    const std::string path = sensorPathFor(kind, hours).string();
    const auto begin = Clock::now();
    const bool loaded = static_cast<bool>(document->load_file(path.c_str()));
    read.seconds = since(begin);
    return loaded;
}

// The peak resident memory of this process so far, in KiB; -1 unknown.
long ownPeakKibibytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The measuring run's part: one read, then "seconds samples peak-KiB".
int measureOnce(const std::string& reader, Kind kind, int hours) {
    Read read;
    const bool done = reader == "ReadSensors"       ? readSensors(kind, hours, read)
                      : reader == "TinyXmlLoadFile" ? tinyXmlLoadFile(kind, hours, read)
                                                    : pugixmlLoadFile(kind, hours, read);
    if (!done) return 1;
    std::printf("%.9f %ld %ld\n", read.seconds, read.samples, ownPeakKibibytes());
    return 0;
}

// What one read in a fresh run of this program gave.
struct Measured {
    double seconds = 0.0;
    long samples = 0;
    double peakMebibytes = 0.0;
};

// Runs this program again to do only one read by `reader`, so that neither
// its time nor its peak memory depends on what ran before in this process.
bool measure(const std::string& reader, Kind kind, int hours, Measured& out) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const std::string command = "'" + self.string() + "' " + kPeakFlag + " " + reader + " " +
                                stem(kind) + " " + std::to_string(hours) + " '" +
                                gWorkDir.string() + "'";
    FILE* run = ::popen(command.c_str(), "r");
    if (run == nullptr) return false;
    long kibibytes = -1;
    const bool parsed =
        std::fscanf(run, "%lf %ld %ld", &out.seconds, &out.samples, &kibibytes) == 3;
    if (::pclose(run) != 0 || !parsed || kibibytes < 0) return false;
    out.peakMebibytes = static_cast<double>(kibibytes) / 1024.0;
    return true;
}

void setMemoryCounters(benchmark::State& state, double peak, Kind kind, int hours) {
    const double file =
        static_cast<double>(std::filesystem::file_size(sensorPathFor(kind, hours))) / (1 << 20);
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = file;
    state.counters["x_file"] = peak / file;
}

// With `documents`, the paired loads of TinyXML and pugixml run too.
void BM_ReadSensors(benchmark::State& state, Kind kind, int hours, bool documents) {
    recording(kind, hours);
    double own = 0.0, tinyXml = 0.0, pugixml = 0.0, peak = 0.0;
    long samples = 0;
    for (auto _ : state) {
        Measured plugin, document, pugi;
        if (!measure("ReadSensors", kind, hours, plugin) ||
            (documents && (!measure("TinyXmlLoadFile", kind, hours, document) ||
                           !measure("PugixmlLoadFile", kind, hours, pugi)))) {
            state.SkipWithError("the recording could not be read");
            return;
        }
        own += plugin.seconds;
        tinyXml += document.seconds;
        pugixml += pugi.seconds;
        peak = std::max(peak, plugin.peakMebibytes);
        samples = plugin.samples;
        state.SetIterationTime(plugin.seconds);
    }
    state.counters["samples"] = static_cast<double>(samples);
    if (documents) {
        state.counters["x_loadfile"] = own / tinyXml;
        state.counters["x_pugixml"] = own / pugixml;
    }
    setMemoryCounters(state, peak, kind, hours);
}

void BM_Document(benchmark::State& state, int hours, const std::string& reader) {
    recording(Kind::eDay, hours);
    double peak = 0.0;
    for (auto _ : state) {
        Measured read;
        if (!measure(reader, Kind::eDay, hours, read)) {
            state.SkipWithError("the recording could not be read");
            return;
        }
        peak = std::max(peak, read.peakMebibytes);
        state.SetIterationTime(read.seconds);
    }
    setMemoryCounters(state, peak, Kind::eDay, hours);
}

std::vector<int> recordingHours(const char* variable) {
    std::vector<int> hours;
    const char* list = std::getenv(variable);
    std::stringstream in(list != nullptr && *list != '\0' ? list : "1");
    for (std::string item; std::getline(in, item, ',');) {
        const int h = std::atoi(item.c_str());
        if (h > 0) hours.push_back(h);
    }
    return hours;
}

struct Cleanup {
    bool owner = true;
    ~Cleanup() {
        std::error_code ignored;
        if (owner) std::filesystem::remove_all(gWorkDir, ignored);
    }
} cleanup;

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], kPeakFlag) == 0) {
        // A measuring run: the parent's files, which the parent removes.
        cleanup.owner = false;
        gWorkDir = argv[5];
        return measureOnce(argv[2], kindNamed(argv[3]), std::atoi(argv[4]));
    }
    for (const int hours : recordingHours("QNWORLD_BENCH_MOTION_HOURS")) {
        benchmark::RegisterBenchmark(
            ("BM_ReadSensorsMotion/hours:" + std::to_string(hours)).c_str(), BM_ReadSensors,
            Kind::eMotion, hours, hours == 1)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const int hours : recordingHours("QNWORLD_BENCH_SENSOR_HOURS")) {
        const std::string suffix = "/hours:" + std::to_string(hours);
        benchmark::RegisterBenchmark(("BM_ReadSensors" + suffix).c_str(), BM_ReadSensors,
                                     Kind::eDay, hours, true)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (const std::string reader : {"TinyXmlLoadFile", "PugixmlLoadFile"}) {
            benchmark::RegisterBenchmark(("BM_" + reader + suffix).c_str(), BM_Document, hours,
                                         reader)
                ->Iterations(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
