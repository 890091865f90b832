// The calls the Python module makes, timed from C++: the figures its own benchmark
// (bench/python_binding.py) sets its timings beside. Each iteration does what one Python call
// does inside the library: a new destination image, the filter bound to it and the source,
// one FilterDirect. Cases:
//   tiny    smooth 3 x 3 on an 8 x 8 grey image (the call's fixed cost)
//   median  median 5 x 5 on a 2048 x 2048 grey image (skipped without the rank filters)
//   gauss   Gaussian 5 x 5 on a 2048 x 2048 grey image
// The script runs it with --benchmark_repetitions and reads the median; one thread and the
// default thread count.
#include <benchmark/benchmark.h>

#include "bench/PxBenchSupport.h"
#include "pxvision/filter/PxImageFilter.h"

namespace {

struct Case {
    PXT_ImageProcessor op;
    int size, side;
};

const Case kCases[] = {{PXIP_SMOOTH, 3, 8}, {PXIP_MEDIAN, 5, 2048}, {PXIP_GAUSS, 5, 2048}};

void BM_BindingCall(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(1)));
    const Case& c = kCases[state.range(0)];
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, c.side, c.side, pxbench::kNoise);
    for (auto _ : state) {
        CPxImage dst;
        CPxImageFilter filter(dst, src);
        filter.FilterDirect(c.op, unsigned(c.size), 0);
        if (filter.GetResult() != 1) {
            state.SkipWithError("the operation gives no result in this build");
            break;
        }
        benchmark::DoNotOptimize(dst.GetData());
    }
}
BENCHMARK(BM_BindingCall)
    ->ArgNames({"case", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
