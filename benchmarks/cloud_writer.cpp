// The cloud writers beside the floor of the same bytes written as one
// buffer, and the fixed number text beside to_chars.
//
// "cloud/<format>" writes 1M survey points through writeCloud (temporary,
// encoding, fsync, rename) into $TMPDIR; "floorOf/<format>" writes a buffer of
// the resulting file's size through the same StagedFile path, so the ratio
// of the two is the encoders' own cost. "cloud/las_falling" writes the
// points drifting 100 m lower along x as they come, so that the LAS offsets
// settle only at the last point: the writer's worst case, every record
// patched at the end. "fixedOurs" and "fixedToChars" format survey
// coordinates with 4 decimals, by the project's text and by to_chars.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cloud/CloudFile.h"
#include "common/AtomicFile.h"
#include "common/NumberText.h"

namespace {

namespace fs = std::filesystem;
using qnworld::WorldPoint;

constexpr std::size_t kPoints = 1000000;

const std::vector<WorldPoint>& surveyPoints() {
    static const std::vector<WorldPoint> points = [] {
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> metres(-500.0, 500.0);
        std::vector<WorldPoint> p(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            p[i] = {612345.0 + metres(random),
                    5400000.0 + metres(random),
                    300.0 + metres(random) / 10,
                    static_cast<std::uint8_t>(i),
                    static_cast<std::uint8_t>(i >> 8),
                    7,
                    static_cast<std::int32_t>(i / 1000),
                    static_cast<std::int32_t>(i % 1000),
                    static_cast<float>(i % 1001) / 1000.0f,
                    static_cast<double>(i) * 1e-5};
        }
        return p;
    }();
    return points;
}

const std::vector<WorldPoint>& fallingPoints() {
    static const std::vector<WorldPoint> points = [] {
        std::vector<WorldPoint> p = surveyPoints();
        for (std::size_t i = 0; i < p.size(); ++i) p[i].x -= static_cast<double>(i) * 1e-4;
        return p;
    }();
    return points;
}

std::string target(const char* extension) {
    const fs::path dir = fs::temp_directory_path();
    return (dir / ("qnworld-bench-cloud-" + std::to_string(::getpid()) + extension)).string();
}

void cloud(benchmark::State& state, const char* extension,
           const std::vector<WorldPoint>& (*makePoints)()) {
    const std::vector<WorldPoint>& points = makePoints();
    const std::string path = target(extension);
    std::string error;
    for (auto _ : state) {
        if (!qnworld::cloud::writeCloud(path, points, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["per_point"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kPoints),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fs::remove(path);
}

void floorOf(benchmark::State& state, const char* extension) {
    const std::string path = target(extension);
    std::string error;
    if (!qnworld::cloud::writeCloud(path, surveyPoints(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<char> bytes(fs::file_size(path), 'x');
    for (auto _ : state) {
        if (!qnworld::writeFileAtomically(path, std::string_view(bytes.data(), bytes.size()),
                                          error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    fs::remove(path);
}

// A few thousand coordinates, so that the values come from the cache.
std::vector<double> coordinates() {
    std::vector<double> values;
    for (std::size_t i = 0; i < 4096; ++i) values.push_back(surveyPoints()[i].x);
    return values;
}

void fixedOurs(benchmark::State& state) {
    const std::vector<double> values = coordinates();
    char text[qnworld::kFixedTextMax];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qnworld::writeFixed(text, values[i++ & 4095], 4));
        benchmark::ClobberMemory();
    }
}

void fixedToChars(benchmark::State& state) {
    const std::vector<double> values = coordinates();
    char text[qnworld::kFixedTextMax];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::to_chars(text, text + sizeof text, values[i++ & 4095], std::chars_format::fixed, 4)
                .ptr);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK_CAPTURE(cloud, ply, ".ply", surveyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(floorOf, ply, ".ply")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cloud, las, ".las", surveyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(floorOf, las, ".las")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cloud, las_falling, ".las", fallingPoints)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(cloud, csv, ".csv", surveyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(floorOf, csv, ".csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cloud, xyz, ".xyz", surveyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(floorOf, xyz, ".xyz")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fixedOurs);
BENCHMARK(fixedToChars);

BENCHMARK_MAIN();
