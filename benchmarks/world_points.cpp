// The per-point path of the dynamic world: the reader's coordinate hook
// (model, registration, then the combined track's nearest sample) and its
// colour hook, on a profiler scan of 2000 lines x 500 points (10 ms per
// line) with a sensor position file of 100,000 angle and position samples
// (5 ms apart, 500 s). Set-up (file, reader, installation) is outside the
// timed loop; "per_point" is the time per point.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/DynamicWorld.h"
#include "qnstandin/ScanIO.h"
#include "qntools/QNConvert.h"

namespace {

constexpr int kLines = 2000;
constexpr int kPixels = 500;
constexpr int kSamples = 100000;

// Defined before `cleanup`, which removes it at exit.
const std::filesystem::path kWorkDir =
    std::filesystem::temp_directory_path() / ("qnworld-bench-world-" + std::to_string(::getpid()));

const std::filesystem::path& workDir() { return kWorkDir; }

void writeSensorFile(const std::filesystem::path& path, int samples) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<qn><sensors>"
        << "<sensor><sensor_id>AngleZ</sensor_id><sensor_resolution unit=\"deg\">0.01"
        << "</sensor_resolution><sensor_sync h=\"0\" m=\"0\" s=\"0\">time</sensor_sync></sensor>"
        << "<sensor><sensor_id>PosXYZ</sensor_id><sensor_resolution unit=\"mm\">1"
        << "</sensor_resolution><sensor_sync h=\"0\" m=\"0\" s=\"0\">time</sensor_sync></sensor>"
        << "</sensors><datas>\n<data id=\"AngleZ\">\n";
    char line[160];
    for (int i = 0; i < samples; ++i) {
        std::snprintf(line, sizeof line,
                      "<s><data_sync value=\"%.3f\"/><data_angle value=\"%.3f\"/></s>\n", i * 0.005,
                      (i % 3600) * 0.1);
        out << line;
    }
    out << "</data>\n<data id=\"PosXYZ\">\n";
    for (int i = 0; i < samples; ++i) {
        std::snprintf(line, sizeof line,
                      "<s><data_sync value=\"%.3f\"/><data_x value=\"%d\"/><data_y value=\"%d\"/>"
                      "<data_z value=\"0\"/></s>\n",
                      i * 0.005, i * 7, -i * 3);
        out << line;
    }
    out << "</data></datas></qn>\n";
}

// A reader with the plug-in installed; `withSensors` decides whether the
// sensor position file lies beside the scan. The scan starts 200 s into
// the track.
std::unique_ptr<QNSLinebyline> installedReader(bool withSensors) {
    std::filesystem::create_directories(workDir());
    const auto scanPath = workDir() / (withSensors ? "track.qns" : "plain.qns");
    if (withSensors && !std::filesystem::exists(workDir() / "track.user.qnpos")) {
        writeSensorFile(workDir() / "track.user.qnpos", kSamples);
    }
    qnstandin::ScanData scan;
    scan.description.lineCount = kLines;
    scan.description.pixelsPerLine = kPixels;
    scan.model.angleStep = 0.01;
    scan.allocate(false, true);
    for (float& r : scan.range) r = 12.5f;
    for (int i = 0; i < kLines; ++i) {
        qnstandin::putU32(scan.recordOf(i), scan.description.lineRecordSize,
                          qnstandin::record::kTimeStamp, static_cast<std::uint32_t>(i * 10));
    }
    scan.header.SetLong(11334, 3);
    scan.header.SetLong(11335, 20);
    QNWideString name;
    qnsdll::QNConvert::UTF8_to_UTF16(scanPath.string(), name);
    std::string error;
    auto reader = qnstandin::makeReader(std::move(scan), name, error);
    if (reader) DynamicInstall(reader.get(), false);
    return reader;
}

void runPoints(benchmark::State& state, bool withSensors, bool colour) {
    auto reader = installedReader(withSensors);
    if (!reader) {
        state.SkipWithError("no reader");
        return;
    }
    double sum = 0.0;
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) {
            reader->SkipTo(line, false);
            for (int pixel = 0; pixel < kPixels; ++pixel) {
                double x, y, z;
                reader->GetXYZ(pixel, x, y, z);
                sum += x;
                if (colour) {
                    QNrgb rgb;
                    reader->GetRGB(pixel, rgb);
                    sum += rgb.green;
                }
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    const double points = static_cast<double>(kLines) * kPixels;
    state.counters["per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WorldPoints_NoTrack(benchmark::State& state) { runPoints(state, false, false); }
void BM_WorldPoints_LongTrack(benchmark::State& state) { runPoints(state, true, false); }
void BM_WorldPointsAndColour_LongTrack(benchmark::State& state) { runPoints(state, true, true); }

BENCHMARK(BM_WorldPoints_NoTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldPoints_LongTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldPointsAndColour_LongTrack)->Unit(benchmark::kMillisecond);

struct Cleanup {
    ~Cleanup() {
        std::error_code ignored;
        std::filesystem::remove_all(workDir(), ignored);
    }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
