// Histogram of an 8-bit image: CPxHistogram::SetImage against cv::calcHist on the same pixels
// when OpenCV is installed, beside a memcpy of the image as the memory-speed baseline.
//
// Images: "noise" (random bytes), "flat" (one value everywhere: every increment hits the same
// counter, the case sub-histograms exist for) and "scene" (smooth regions with noise), at a
// cache-sized 512 x 512 and a large 4096 x 4096. BM_HistogramRatio times both libraries in the
// same loop and reports ratio = pxvision time / OpenCV time (at most 1.0 is the aim).
// Counter: Mpix is millions of pixels per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxRgn.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

enum Content { kNoise = 0, kFlat = 1, kScene = 2 };

CPxImage MakeImage(int side, int content) {
    CPxImage image(PXCM_GRAY8, side, side, 1);
    std::mt19937 rng(3);
    for (int y = 0; y < side; ++y) {
        BYTE* row = image.GetLineData(y);
        for (int x = 0; x < side; ++x) {
            switch (content) {
                case kNoise:
                    row[x] = static_cast<BYTE>(rng());
                    break;
                case kFlat:
                    row[x] = 77;
                    break;
                default:
                    row[x] = static_cast<BYTE>(((x / 64 + y / 64) % 2 ? 180 : 60) + rng() % 8);
                    break;
            }
        }
    }
    return image;
}

void SetCounters(benchmark::State& state, int side) {
    state.counters["Mpix"] = benchmark::Counter(double(side) * side * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, kNoise);
    // The destination starts 64 bytes past a page boundary relative to the source, so the copy
    // does not stall on 4 KiB aliasing between its loads and stores.
    const size_t bytes = image.GetDataSizeBytes();
    std::vector<BYTE> buffer(bytes + 8192);
    const uintptr_t src = reinterpret_cast<uintptr_t>(image.GetData());
    const uintptr_t base = reinterpret_cast<uintptr_t>(buffer.data());
    BYTE* dst = buffer.data() + ((src + 64 - base) & 4095);
    for (auto _ : state) {
        std::memcpy(dst, image.GetData(), bytes);
        benchmark::ClobberMemory();
    }
    SetCounters(state, side);
}
BENCHMARK(BM_Memcpy)->Arg(512)->Arg(4096);

void BM_SetImage(benchmark::State& state) {
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, int(state.range(1)));
    CPxHistogram h;
    for (auto _ : state) {
        h.SetImage(image);
        benchmark::DoNotOptimize(h.GetHistogram());
    }
    SetCounters(state, side);
}
BENCHMARK(BM_SetImage)->ArgsProduct({{512, 4096}, {kNoise, kFlat, kScene}})->UseRealTime();

// An area of interest of 200 discs: the region's rectangles are the spans counted.
void BM_SetImageDiscs(benchmark::State& state) {
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, kScene);
    std::mt19937 rng(5);
    CRgn aoi, disc, sum;
    aoi.CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 200; ++i) {
        const int cx = int(rng() % unsigned(side)), cy = int(rng() % unsigned(side));
        const int r = side / 40 + int(rng() % unsigned(side / 40));
        POINT pts[32];
        for (int k = 0; k < 32; ++k) {
            pts[k].x = cx + int(r * std::cos(k * 0.19634954));
            pts[k].y = cy + int(r * std::sin(k * 0.19634954));
        }
        disc.CreatePolygonRgn(pts, 32, WINDING);
        sum.CombineRgn(&aoi, &disc, RGN_OR);
        aoi.CopyRgn(&sum);
    }
    image.GetImageInfo().SetAOIRgn(&aoi);
    CPxHistogram h;
    for (auto _ : state) {
        h.SetImage(image);
        benchmark::DoNotOptimize(h.GetHistogram());
    }
    SetCounters(state, side);
}
BENCHMARK(BM_SetImageDiscs)->Arg(4096)->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
cv::Mat Wrap(CPxImage& image) {
    return cv::Mat(image.Height(), image.Width(), CV_8UC1, image.GetLineData(0),
                   -static_cast<ptrdiff_t>(image.GetDataWidthBytes()))
        .clone();
}

void CalcHist(const cv::Mat& m, cv::Mat& hist) {
    const int channels[] = {0};
    const int sizes[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
}

void BM_OpenCVCalcHist(benchmark::State& state) {
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, int(state.range(1)));
    const cv::Mat m = Wrap(image);
    cv::Mat hist;
    for (auto _ : state) {
        CalcHist(m, hist);
        benchmark::DoNotOptimize(hist.data);
    }
    SetCounters(state, side);
}
BENCHMARK(BM_OpenCVCalcHist)->ArgsProduct({{512, 4096}, {kNoise, kFlat, kScene}});

// Both in one loop, so the ratio compares runs under the same machine load.
void BM_HistogramRatio(benchmark::State& state) {
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, int(state.range(1)));
    const cv::Mat m = Wrap(image);
    cv::Mat hist;
    CPxHistogram h;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        h.SetImage(image);
        benchmark::DoNotOptimize(h.GetHistogram());
        const auto t1 = Clock::now();
        CalcHist(m, hist);
        benchmark::DoNotOptimize(hist.data);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    // The counts agree (a check that the comparison is of equal work).
    for (int b = 0; b < 256; ++b) {
        if (h.GetAt(b) != static_cast<int>(hist.at<float>(b))) {
            state.SkipWithError("histograms differ");
            return;
        }
    }
    state.counters["ratio"] = double(ours.count()) / double(theirs.count());
}
BENCHMARK(BM_HistogramRatio)->ArgsProduct({{512, 4096}, {kNoise, kFlat, kScene}})->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
