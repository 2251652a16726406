// Reading a simulated scan through the stand-in reader beside a raw read of
// the same file, the speed of `cat`.
//
// The scan is the simulator's tunnel, 20000 lines x 500 points (10 million
// points with range and intensity, about 106 MiB), written once before the
// first row and read from the page cache by every row. "raw" opens the
// file and read()s it to the end in 1 MiB blocks. "reader" opens it with
// openScan (the files' heads checked) and moves through every line with
// SkipTo and advanceLines, touching each line's record and last range; with
// "points" it also takes every point's coordinates through the model
// (GetXYZ, no plug-in installed).
//
// Each reader iteration runs the raw read right after it, so the ratio
// "x_raw" (reader time over raw time) is paired against the same machine
// state. The row's time is the reader pass alone (the CPU column covers
// both passes); "MiB/s" counts the file's bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qnworld/qnstandin/ScanIO.h"
#include "simulator/Simulator.h"
#include "support/ScratchFolder.h"

namespace {

constexpr int kLines = 20000;
constexpr int kPixels = 500;
constexpr std::size_t kRawBlock = 1 << 20;

// Removed when the program ends.
const benchsupport::ScratchFolder kScratch("qnworld-bench-read-");
const std::filesystem::path& kWorkDir = kScratch.path();

// The simulated scan's path, written on first use; empty when it could not
// be written.
const std::string& scanPath() {
    static const std::string path = [] {
        qnworld::sim::SimulationOptions options;
        options.lines = kLines;
        options.pointsPerLine = kPixels;
        qnworld::sim::SimulatedFiles files;
        std::string error;
        return qnworld::sim::simulate(options, kWorkDir.string(), files, error) ? files.scan
                                                                                : std::string();
    }();
    return path;
}

template <class Pass>
double seconds(Pass pass) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pass());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file's bytes read to the end; their count, or 0 when it fails.
std::uint64_t rawPass(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    std::vector<char> block(kRawBlock);
    std::uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) {
        total += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    return total;
}

// Every line through the reader, up to the move past the last line, which
// gives -1 and leaves the reader on the last line; the lines reached, -1
// when the scan does not open or a move fails before the end.
double readerPass(const std::string& path, bool points) {
    std::string error;
    std::unique_ptr<QNSLinebyline> reader = qnworld::standin::openScan(path, error);
    if (!reader) return -1;
    double sum = 0.0;
    std::int32_t line = reader->SkipTo(0, false);
    for (; line >= 0; line = reader->advanceLines(1)) {
        const QNLineAccess& access = *reader->lineAccess;
        sum += access.lineRecord[0] + access.range[access.pixels - 1];
        if (!points) continue;
        for (std::int32_t pixel = 0; pixel < access.pixels; ++pixel) {
            double x = 0, y = 0, z = 0;
            reader->GetXYZ(pixel, x, y, z);
            sum += x + y + z;
        }
    }
    benchmark::DoNotOptimize(sum);
    return reader->CurrentLine() + 1 == reader->Lines() ? reader->Lines() : -1;
}

void BM_Raw(benchmark::State& state) {
    const std::string& path = scanPath();
    if (path.empty()) {
        state.SkipWithError("the scan could not be simulated");
        return;
    }
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = rawPass(path);
        if (bytes == 0) {
            state.SkipWithError("the scan could not be read");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Reader(benchmark::State& state) {
    const bool points = state.range(0) != 0;
    const std::string& path = scanPath();
    if (path.empty()) {
        state.SkipWithError("the scan could not be simulated");
        return;
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    double reader = 0.0, raw = 0.0;
    for (auto _ : state) {
        double lines = 0;
        const double t = seconds([&] { return lines = readerPass(path, points); });
        raw += seconds([&] { return rawPass(path); });
        if (lines != kLines) {
            state.SkipWithError("the reader did not reach every line");
            return;
        }
        reader += t;
        state.SetIterationTime(t);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["x_raw"] = reader / raw;
}

BENCHMARK(BM_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reader)->ArgName("points")->Arg(0)->Arg(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
