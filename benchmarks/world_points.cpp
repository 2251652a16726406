// The per-point path of the dynamic world beside a bare kernel, in one run.
//
// The real path is the reader's line hook (SkipTo), coordinate hook (GetXYZ:
// model, registration, the combined track's nearest sample) and, in the
// "colour" rows, the colour hook (GetRGB), on a profiler scan of 2000 lines
// x 500 points (10 ms per line, 20 s) lying in the middle of a track of 0,
// 1e3, 1e5 or 1e6 samples at 100 Hz (a shorter track is stretched over the
// scan). The bare kernels do the same arithmetic on the same numbers (ranges,
// line stamps, the samples as parsed back from the file's text) from plain
// arrays, walking the samples from the last index instead of searching:
// "bare" takes sin/cos per point, "bare_pixel" takes them once per pixel.
//
// Each iteration runs the real path and both kernels in turn, so their
// ratios ("x_bare", "x_bare_pixel") are paired against the same machine
// state. The row's time is the real path's (the CPU column covers all three
// passes); the *_ns counters are per point.
// A kernel whose checksum disagrees with the real path's ends the row with
// an error instead of a ratio.
//
// BM_PosePerPoint puts the motion rules side by side, each iteration
// running, in turn, the same scan over a heading-only file by the nearest
// sample ("nearest_heading"), over the same track with roll and pitch by the
// nearest sample ("nearest_full") and interpolated ("linear_full");
// "x_linear" is linear_full over nearest_heading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/Motion.h"
#include "qnworld/qnstandin/ScanIO.h"
#include "qnworld/qntools/QNConvert.h"
#include "support/ScratchFolder.h"

namespace {

constexpr int kLines = 2000;
constexpr int kPixels = 500;
constexpr int kLineMs = 10;
constexpr double kScanSeconds = kLines * kLineMs / 1000.0;
constexpr double kSampleRate = 100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kStartAngle = -0.5 * kPi;
constexpr double kAngleStep = 2.0 * kPi / kPixels;

// Removed when the program ends.
const benchsupport::ScratchFolder kScratch("qnworld-bench-world-");
const std::filesystem::path& kWorkDir = kScratch.path();

// The samples as the file states them, and as the plug-in reads them back.
struct Track {
    std::vector<double> time;
    // 12 per sample: rows (cos a, sin a, 0, x), (-sin a, cos a, 0, y),
    // (0, 0, 1, z), metres.
    std::vector<double> matrix;
    std::vector<char> flagged;
    double start = 0.0;  // sensor time of the scan's first line, whole seconds
};

// Prints `value` with `decimals` as the file does and returns what a reader parses back.
double written(std::string& out, int decimals, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out += text;
    return std::strtod(text, nullptr);
}

// The simulator's layout: heading in radians, position in metres, a flag
// sensor and the PPS element marking the samples of the scan's middle
// second, which turn their points red; with `attitude`, roll and pitch
// sensors too (their angles are not in `Track`, which only the heading
// rows compare with).
Track writeSensorFile(const std::filesystem::path& path, int samples, bool attitude = false) {
    Track track;
    const double span = std::max((samples - 1) / kSampleRate, kScanSeconds + 2.0);
    const double step = span / (samples - 1);
    track.start = std::floor(0.5 * (span - kScanSeconds));
    const double flagStart = track.start + 0.5 * kScanSeconds;
    const double flagStop = flagStart + 1.0;
    std::ofstream out(path, std::ios::binary);
    std::string head = "<?xml version=\"1.0\" ?>\n<qn>\n  <sensors>\n";
    std::vector<const char*> sensors = {"AngleZ\">rad", "PosXYZ\">m", "Flag\">flag"};
    if (attitude) sensors.insert(sensors.end(), {"AngleX\">rad", "AngleY\">rad"});
    for (const char* sensor : sensors) {
        const std::string s = sensor;
        const auto cut = s.find('"');
        head += "    <sensor>\n      <sensor_id>" + s.substr(0, cut) +
                "</sensor_id>\n      <sensor_resolution unit=\"" + s.substr(cut + 2) +
                "\">1</sensor_resolution>\n      <sensor_use>1</sensor_use>\n"
                "      <sensor_sync h=\"0\" m=\"0\" s=\"0.000000\">time</sensor_sync>\n"
                "    </sensor>\n";
    }
    head +=
        "    <sensorSync>\n      <sensor:id>PPS</sensor:id>\n      <sensor:use>1</sensor:use>\n";
    head += "      <sensor:start>" + std::to_string(flagStart) + "</sensor:start>\n";
    head += "      <sensor:stop>" + std::to_string(flagStop) + "</sensor:stop>\n";
    head +=
        "      <sensor:show>1</sensor:show>\n      <sensor:useTime>0</sensor:useTime>\n"
        "    </sensorSync>\n  </sensors>\n  <datas>\n";
    out << head;

    std::string text;
    out << "    <data id=\"AngleZ\">\n";
    for (int i = 0; i < samples; ++i) {
        text = "      <sample><data_sync value=\"";
        const double t = written(text, 6, i * step);
        text += "\"/><data_angle value=\"";
        const double a = written(text, 10, 0.4 * std::sin(t / 90.0) + t * 1e-3);
        text += "\"/></sample>\n";
        out << text;
        track.time.push_back(t);
        track.matrix.insert(track.matrix.end(), {std::cos(a), std::sin(a), 0.0, 0.0, -std::sin(a),
                                                 std::cos(a), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0});
        track.flagged.push_back(t >= flagStart && t <= flagStop);
    }
    out << "    </data>\n    <data id=\"PosXYZ\">\n";
    for (int i = 0; i < samples; ++i) {
        const double t = track.time[static_cast<std::size_t>(i)];
        text = "      <sample><data_sync value=\"";
        written(text, 6, i * step);
        text += "\"/>";
        const double p[3] = {3.0 * t, 40.0 * std::sin(t / 200.0), 0.01 * t};
        const char* names[3] = {"data_x", "data_y", "data_z"};
        for (int k = 0; k < 3; ++k) {
            text += "<";
            text += names[k];
            text += " value=\"";
            track.matrix[12 * static_cast<std::size_t>(i) + 4 * k + 3] = written(text, 6, p[k]);
            text += "\"/>";
        }
        text += "</sample>\n";
        out << text;
    }
    out << "    </data>\n    <data id=\"Flag\">\n";
    for (int i = 0; i < samples; ++i) {
        text = "      <sample><data_sync value=\"";
        written(text, 6, i * step);
        text += "\"/><data_flag value=\"0\"/></sample>\n";
        out << text;
    }
    out << "    </data>\n";
    for (const char* id : {"AngleX", "AngleY"}) {
        if (!attitude) break;
        out << "    <data id=\"" << id << "\">\n";
        const double amplitude = id[5] == 'X' ? 0.05 : 0.03;
        for (int i = 0; i < samples; ++i) {
            text = "      <sample><data_sync value=\"";
            const double t = written(text, 6, i * step);
            text += "\"/><data_angle value=\"";
            written(text, 10, amplitude * std::sin(t / (id[5] == 'X' ? 7.0 : 11.0)));
            text += "\"/></sample>\n";
            out << text;
        }
        out << "    </data>\n";
    }
    out << "  </datas>\n</qn>\n";
    return track;
}

float rangeOf(int line, int pixel) {
    return 4.0f + static_cast<float>(pixel % 97) * 0.05f + static_cast<float>(line % 13) * 0.01f;
}

QNrgb colourOf(int pixel) {
    return {static_cast<std::uint8_t>(100 + pixel % 100), 150, static_cast<std::uint8_t>(pixel)};
}

// What both paths compute, from the same scan and track.
struct Setup {
    std::unique_ptr<QNSLinebyline> reader;
    Track track;
    std::vector<float> range;
    std::vector<QNrgb> colour;
    std::vector<std::uint32_t> stamp;  // one per line and one past the last
};

std::unique_ptr<Setup> makeSetup(int samples, bool attitude = false) {
    auto setup = std::make_unique<Setup>();
    std::filesystem::create_directories(kWorkDir);
    const std::string stem = "track" + std::to_string(samples) + (attitude ? "full" : "");
    const auto scanPath = kWorkDir / (stem + ".qns");
    if (samples > 0) {
        setup->track = writeSensorFile(kWorkDir / (stem + ".user.qnpos"), samples, attitude);
    }
    qnworld::standin::ScanData scan;
    scan.description.lineCount = kLines;
    scan.description.pixelsPerLine = kPixels;
    scan.model.startAngle = kStartAngle;
    scan.model.angleStep = kAngleStep;
    scan.allocate(false, true);
    for (int i = 0; i < kLines; ++i) {
        const auto ms = static_cast<std::uint32_t>(i * kLineMs);
        qnworld::standin::putU32(scan.recordOf(i), scan.description.lineRecordSize,
                                 qnworld::standin::record::kTimeStamp, ms);
        setup->stamp.push_back(ms);
        for (int j = 0; j < kPixels; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * kPixels + j;
            scan.range[at] = rangeOf(i, j);
            scan.colour[at] = colourOf(j);
        }
    }
    setup->stamp.push_back(static_cast<std::uint32_t>(kLines * kLineMs));
    setup->range = scan.range;
    setup->colour = scan.colour;
    const auto start = static_cast<std::int32_t>(setup->track.start);
    scan.header.SetLong(11333, start / 3600);
    scan.header.SetLong(11334, start / 60 % 60);
    scan.header.SetLong(11335, start % 60);
    QNWideString name;
    qnsdll::QNConvert::UTF8_to_UTF16(scanPath.string(), name);
    std::string error;
    setup->reader = qnworld::standin::makeReader(std::move(scan), name, error);
    if (setup->reader && DynamicInstall(setup->reader.get(), false) == nullptr)
        setup->reader.reset();
    return setup;
}

// One setup at a time: the rows of one track size run one after the other.
Setup* setupFor(int samples) {
    static std::unique_ptr<Setup> current;
    static int currentSamples = -1;
    if (currentSamples != samples) {
        current.reset();
        current = makeSetup(samples);
        currentSamples = samples;
    }
    return current.get();
}

struct Sum {
    double coordinates = 0.0;
    double colour = 0.0;
};

Sum realPass(QNSLinebyline& reader, bool withColour) {
    Sum sum;
    for (int line = 0; line < kLines; ++line) {
        reader.SkipTo(line, false);
        for (int pixel = 0; pixel < kPixels; ++pixel) {
            double x, y, z;
            reader.GetXYZ(pixel, x, y, z);
            sum.coordinates += x + y + z;
            if (withColour) {
                QNrgb rgb;
                reader.GetRGB(pixel, rgb);
                sum.colour += rgb.red + rgb.green + rgb.blue;
            }
        }
    }
    return sum;
}

// The real path's arithmetic on plain arrays. `cosine`/`sine` hold one
// entry per pixel when precomputed, else are empty and taken per point.
Sum barePass(const Setup& s, bool withColour, const std::vector<double>& cosine,
             const std::vector<double>& sine) {
    // The scan's identity registration, hidden from the optimiser like the
    // reader's own matrix is.
    double m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    benchmark::DoNotOptimize(m);
    const Track& track = s.track;
    const std::size_t samples = track.time.size();
    Sum sum;
    std::size_t nearest = 0;
    for (int line = 0; line < kLines; ++line) {
        const double lineStart = (s.stamp[line] - s.stamp[0]) / 1000.0;
        const double pixelStep = ((s.stamp[line + 1] - s.stamp[0]) / 1000.0 - lineStart) / kPixels;
        const std::size_t row = static_cast<std::size_t>(line) * kPixels;
        for (int pixel = 0; pixel < kPixels; ++pixel) {
            const double r = s.range[row + pixel];
            double c, sn;
            if (cosine.empty()) {
                const double a = kStartAngle + pixel * kAngleStep;
                c = std::cos(a);
                sn = std::sin(a);
            } else {
                c = cosine[pixel];
                sn = sine[pixel];
            }
            const double py = r * c, pz = r * sn;
            double x = m[0] * 0.0 + m[1] * py + m[2] * pz + m[3];
            double y = m[4] * 0.0 + m[5] * py + m[6] * pz + m[7];
            double z = m[8] * 0.0 + m[9] * py + m[10] * pz + m[11];
            QNrgb rgb = s.colour[row + pixel];
            if (samples > 0) {
                const double t = pixel * pixelStep + lineStart + track.start;
                while (nearest + 1 < samples &&
                       std::fabs(t - track.time[nearest + 1]) <= std::fabs(t - track.time[nearest]))
                    ++nearest;
                const double* w = &track.matrix[12 * nearest];
                const double x0 = x, y0 = y, z0 = z;
                x = w[0] * x0 + w[1] * y0 + w[2] * z0 + w[3];
                y = w[4] * x0 + w[5] * y0 + w[6] * z0 + w[7];
                z = w[8] * x0 + w[9] * y0 + w[10] * z0 + w[11];
                if (withColour && track.flagged[nearest]) {
                    rgb.green = 0;
                    rgb.blue = 0;
                }
            }
            sum.coordinates += x + y + z;
            if (withColour) sum.colour += rgb.red + rgb.green + rgb.blue;
        }
    }
    return sum;
}

template <class Pass>
double seconds(Pass pass, Sum& sum) {
    const auto begin = std::chrono::steady_clock::now();
    sum = pass();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    benchmark::DoNotOptimize(sum);
    return took.count();
}

bool agrees(const Sum& real, const Sum& bare) {
    const auto close = [](double a, double b) {
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
    };
    return close(real.coordinates, bare.coordinates) && close(real.colour, bare.colour);
}

void BM_PerPoint(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    const bool withColour = state.range(1) != 0;
    Setup* s = setupFor(samples);
    if (!s->reader) {
        state.SkipWithError("the scan or its track could not be installed");
        return;
    }
    std::vector<double> cosine, sine;
    for (int pixel = 0; pixel < kPixels; ++pixel) {
        cosine.push_back(std::cos(kStartAngle + pixel * kAngleStep));
        sine.push_back(std::sin(kStartAngle + pixel * kAngleStep));
    }
    const std::vector<double> none;
    double real = 0.0, bare = 0.0, barePixel = 0.0;
    for (auto _ : state) {
        Sum realSum, bareSum, pixelSum;
        const double t = seconds([&] { return realPass(*s->reader, withColour); }, realSum);
        bare += seconds([&] { return barePass(*s, withColour, none, none); }, bareSum);
        barePixel += seconds([&] { return barePass(*s, withColour, cosine, sine); }, pixelSum);
        real += t;
        state.SetIterationTime(t);
        if (!agrees(realSum, bareSum) || !agrees(realSum, pixelSum)) {
            state.SkipWithError("a bare kernel computes other points than the real path");
            return;
        }
    }
    const double points = static_cast<double>(state.iterations()) * kLines * kPixels;
    state.counters["real_ns"] = real / points * 1e9;
    state.counters["bare_ns"] = bare / points * 1e9;
    state.counters["bare_pixel_ns"] = barePixel / points * 1e9;
    state.counters["x_bare"] = real / bare;
    state.counters["x_bare_pixel"] = real / barePixel;
}

BENCHMARK(BM_PerPoint)
    ->ArgNames({"samples", "colour"})
    ->ArgsProduct({{0, 1000, 100000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PosePerPoint(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    const std::unique_ptr<Setup> heading = makeSetup(samples);
    const std::unique_ptr<Setup> full = makeSetup(samples, true);
    const std::unique_ptr<Setup> linear = makeSetup(samples, true);
    DynamicWorld* linearWorld =
        linear->reader ? DynamicInstall(linear->reader.get(), false) : nullptr;
    if (!heading->reader || !full->reader || linearWorld == nullptr ||
        !qnworld::setPoseInterpolation(*linearWorld, qnworld::PoseInterpolation::eLinear)) {
        state.SkipWithError("the scans or their tracks could not be installed");
        return;
    }
    double nearestHeading = 0.0, nearestFull = 0.0, linearFull = 0.0;
    for (auto _ : state) {
        Sum sum;
        const double t = seconds([&] { return realPass(*heading->reader, false); }, sum);
        nearestFull += seconds([&] { return realPass(*full->reader, false); }, sum);
        linearFull += seconds([&] { return realPass(*linear->reader, false); }, sum);
        nearestHeading += t;
        state.SetIterationTime(t);
    }
    const double points = static_cast<double>(state.iterations()) * kLines * kPixels;
    state.counters["nearest_heading_ns"] = nearestHeading / points * 1e9;
    state.counters["nearest_full_ns"] = nearestFull / points * 1e9;
    state.counters["linear_full_ns"] = linearFull / points * 1e9;
    state.counters["x_linear"] = linearFull / nearestHeading;
    state.counters["in_gap"] =
        static_cast<double>(qnworld::summariseMotion(*linearWorld).pointsInGap);
}

BENCHMARK(BM_PosePerPoint)
    ->ArgNames({"samples"})
    ->Args({1000})
    ->Args({100000})
    ->Args({1000000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
