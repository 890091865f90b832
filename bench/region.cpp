// Region engine: union and intersection of regions with thousands of rectangles, and building a
// region from a buffer of one-row rectangles (the mask-to-region path).
//
// Counters: rects is input rectangles per second; Mpix is millions of pixels per second of the
// area the operation covers (the square the regions lie in, or the mask), to compare with a
// per-pixel mask operation over the same area (the OpenCV bitwise operation when installed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/platform/PxRgn.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#endif

namespace {

constexpr int kSide = 4096;

std::vector<unsigned char> Buffer(const std::vector<RECT>& rects) {
    RGNDATAHEADER h{32, RDH_RECTANGLES, DWORD(rects.size()), 0, RECT{0, 0, 0, 0}};
    std::vector<unsigned char> buf(32 + rects.size() * 16);
    std::memcpy(buf.data(), &h, 32);
    if (!rects.empty()) std::memcpy(buf.data() + 32, rects.data(), rects.size() * 16);
    return buf;
}

// A region from n random rectangles of 4 to 40 pixels a side in a kSide x kSide square, every
// coordinate then multiplied by `scale` (same shape, larger area).
void RandomRegion(CRgn& rgn, int n, unsigned seed, int scale) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pos(0, kSide - 41), len(4, 40);
    std::vector<RECT> rects(static_cast<size_t>(n));
    for (RECT& r : rects) {
        r.left = pos(rng);
        r.top = pos(rng);
        r.right = r.left + len(rng);
        r.bottom = r.top + len(rng);
        r = RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
    }
    const std::vector<unsigned char> buf = Buffer(rects);
    rgn.CreateFromData(nullptr, int(buf.size()), reinterpret_cast<const RGNDATA*>(buf.data()));
}

void Combine(benchmark::State& state, int mode) {
    const int n = int(state.range(0));
    const int scale = int(state.range(1));
    CRgn a, b, out;
    RandomRegion(a, n, 1, scale);
    RandomRegion(b, n, 2, scale);
    const int64_t inputRects = a.GetRectCount() + b.GetRectCount();
    for (auto _ : state) {
        out.CombineRgn(&a, &b, mode);
        benchmark::DoNotOptimize(out.GetSafeHandle());
    }
    state.counters["in_rects"] = double(inputRects);
    state.counters["out_rects"] = out.GetRectCount();
    state.counters["rects"] =
        benchmark::Counter(double(inputRects) * state.iterations(), benchmark::Counter::kIsRate);
    pxbench::SetMpix(state, double(kSide) * kSide * scale * scale);
}

// The second argument scales the coordinates: the time follows the rectangle count, not the
// area.
void BM_RegionUnion(benchmark::State& state) {
    Combine(state, RGN_OR);
}
void BM_RegionIntersect(benchmark::State& state) {
    Combine(state, RGN_AND);
}
BENCHMARK(BM_RegionUnion)
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Args({4000, 100000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionIntersect)
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Args({4000, 100000})
    ->Unit(benchmark::kMicrosecond);

// One rectangle per run of a random side x side mask, in row order (as the mask conversion
// hands them in) or shuffled.
void FromRuns(benchmark::State& state, bool shuffled) {
    const int side = int(state.range(0));
    std::mt19937 rng(3);
    std::vector<RECT> runs;
    for (int y = 0; y < side; ++y) {
        int x = 0;
        while (x < side) {
            x += std::uniform_int_distribution<int>(1, 12)(rng);
            const int end = std::min(side, x + std::uniform_int_distribution<int>(1, 12)(rng));
            if (x < end) runs.push_back(RECT{x, y, end, y + 1});
            x = end;
        }
    }
    if (shuffled) std::shuffle(runs.begin(), runs.end(), rng);
    const std::vector<unsigned char> buf = Buffer(runs);
    CRgn rgn;
    for (auto _ : state) {
        rgn.CreateFromData(nullptr, int(buf.size()), reinterpret_cast<const RGNDATA*>(buf.data()));
        benchmark::DoNotOptimize(rgn.GetSafeHandle());
    }
    state.counters["in_rects"] = double(runs.size());
    state.counters["rects"] =
        benchmark::Counter(double(runs.size()) * state.iterations(), benchmark::Counter::kIsRate);
    pxbench::SetMpix(state, double(side) * side);
}

void BM_RegionFromRuns(benchmark::State& state) {
    FromRuns(state, false);
}
void BM_RegionFromShuffledRuns(benchmark::State& state) {
    FromRuns(state, true);
}
BENCHMARK(BM_RegionFromRuns)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionFromShuffledRuns)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

#if defined(PXV_HAVE_OPENCV)
// The per-pixel alternative: OR / AND of two byte masks covering the same square.
void MaskOp(benchmark::State& state, bool orOp) {
    cv::Mat a(kSide, kSide, CV_8U), b(kSide, kSide, CV_8U), out;
    cv::randu(a, 0, 2);
    cv::randu(b, 0, 2);
    for (auto _ : state) {
        if (orOp)
            cv::bitwise_or(a, b, out);
        else
            cv::bitwise_and(a, b, out);
        benchmark::DoNotOptimize(out.data);
    }
    pxbench::SetMpix(state, double(kSide) * kSide);
}
void BM_OpenCVMaskOr(benchmark::State& state) {
    MaskOp(state, true);
}
void BM_OpenCVMaskAnd(benchmark::State& state) {
    MaskOp(state, false);
}
BENCHMARK(BM_OpenCVMaskOr)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCVMaskAnd)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
