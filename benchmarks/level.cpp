// registerLevel: one init per scan, then one horizPnt per levelled point.
#include <benchmark/benchmark.h>

#include "qnworld/level/registerLevel.h"

namespace {

QNSHeader tiltedHeader() {
    QNSHeader h;
    h.SetLong(1, 201);
    const int first[3] = {22020, 22120, 22220};
    // Row s goes to three consecutive keys from first[s], so 192.0 lands at 22122. The second row
    // is near the first with its first two signs flipped and 180 added to the third value.
    const double sets[3][3] = {{0.31, -0.22, 12.0}, {-0.29, 0.21, 192.0}, {0.30, -0.23, 12.1}};
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 3; ++k) h.SetDouble(first[s] + k, sets[s][k]);
    h.SetDouble(22960, 89.5);
    return h;
}

void BM_Init(benchmark::State& state) {
    const QNSHeader h = tiltedHeader();
    const int mode = static_cast<int>(state.range(0));
    qnworld::registerLevel level;
    for (auto _ : state) {
        // One object is initialised again on every pass, so construction and header filling stay
        // out of the timing.
        benchmark::DoNotOptimize(level.init(&h, false, 1.5, mode));
        benchmark::ClobberMemory();
    }
}
// 0 axis mean, 1 angle mean, 2 eigen axis.
BENCHMARK(BM_Init)->Arg(0)->Arg(1)->Arg(2);

void BM_HorizPnt(benchmark::State& state) {
    const QNSHeader h = tiltedHeader();
    qnworld::registerLevel level;
    // Runs once before the loop, so the rows time horizPnt alone, with mode 2's result.
    level.init(&h, false, 1.5, 2);
    double x = 12.5, y = -3.25, z = 1.75;
    for (auto _ : state) {
        double ox, oy, oz;
        level.horizPnt(x, y, z, ox, oy, oz);
        // Each output is consumed separately, so the compiler cannot drop the work behind any one
        // coordinate.
        benchmark::DoNotOptimize(ox);
        benchmark::DoNotOptimize(oy);
        benchmark::DoNotOptimize(oz);
    }
}
BENCHMARK(BM_HorizPnt);

}  // namespace

BENCHMARK_MAIN();
