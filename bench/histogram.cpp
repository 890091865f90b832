// Histogram of an 8-bit image: CPxHistogram::SetImage against cv::calcHist on the same pixels
// when OpenCV is installed, beside a memcpy of the image as the memory-speed baseline.
//
// Images: "noise" (random bytes), "flat" (one value everywhere: every increment hits the same
// counter, the case sub-histograms exist for) and "scene" (smooth regions with noise), at a
// cache-sized 512 x 512 and a large 4096 x 4096, and "binary" (0 and 255 in bands: the two
// busiest counters of neighbouring shares are the last and the first of their tables).
// BM_SideBySide times both libraries in the same loop, both on one thread (threads:1) and both
// on eight (threads:8), and reports ratio = pxvision time / OpenCV time (at most 1.0 is the aim).
// Counter: Mpix is millions of pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "bench/PxBenchSupport.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxRgn.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pxbench::kBinary;
using pxbench::kFlat;
using pxbench::kNoise;
using pxbench::kScene;

CPxImage MakeImage(int side, int content) {
    return pxbench::MakeImage(PXCM_GRAY8, side, side, content, 3);
}

void BM_Memcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(1)));
    const CPxImage image = MakeImage(int(state.range(0)), kNoise);
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->ArgNames({"side", "threads"})->ArgsProduct({{512, 4096}, {1, 8}});

// threads 1, 2, 4, 8: the binary image shows whether the shares' tables stay apart.
void BM_SetImage(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(2)));
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, int(state.range(1)));
    CPxHistogram h;
    for (auto _ : state) {
        h.SetImage(image);
        benchmark::DoNotOptimize(h.GetHistogram());
    }
    pxbench::SetMpix(state, double(side) * side);
}
BENCHMARK(BM_SetImage)
    ->ArgNames({"side", "content", "threads"})
    ->ArgsProduct({{512, 4096}, {kNoise, kFlat, kScene, kBinary}, {1, 2, 4, 8}})
    ->UseRealTime();

// An area of interest of 200 discs: the region's rectangles are the spans counted.
void BM_SetImageDiscs(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(1)));
    const int side = int(state.range(0));
    CPxImage image = MakeImage(side, kScene);
    CRgn aoi;
    pxbench::MakeDiscRegion(aoi, side);
    image.GetImageInfo().SetAOIRgn(&aoi);
    CPxHistogram h;
    for (auto _ : state) {
        h.SetImage(image);
        benchmark::DoNotOptimize(h.GetHistogram());
    }
    pxbench::SetMpix(state, double(side) * side);
}
BENCHMARK(BM_SetImageDiscs)
    ->ArgNames({"side", "threads"})
    ->Args({4096, 1})
    ->Args({4096, 8})
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
void CalcHist(const cv::Mat& m, cv::Mat& hist) {
    const int channels[] = {0};
    const int sizes[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&m, 1, channels, cv::Mat(), hist, 1, sizes, ranges);
}

// Both on the same pixels (OpenCV through a zero-copy view: the order of the rows does not
// matter to a histogram); the check compares every count.
void BM_SideBySide(benchmark::State& state) {
    const int side = int(state.range(1));
    CPxImage image = MakeImage(side, int(state.range(2)));
    const pxbench::CvView view = pxbench::ViewOf(image);
    cv::Mat hist;
    CPxHistogram h;
    static const char* const kContent[] = {"noise", "scene", "flat", "binary"};
    pxbench::SideBySide(
        state, pxbench::Figure{std::string("histogram ") + kContent[state.range(2)], &image},
        [&] {
            h.SetImage(image);
            benchmark::DoNotOptimize(h.GetHistogram());
        },
        [&] { CalcHist(view.mat, hist); },
        [&]() -> std::string {
            for (int b = 0; b < 256; ++b) {
                if (h.GetAt(b) != static_cast<int>(hist.at<float>(b)))
                    return "histograms differ in bin " + std::to_string(b);
            }
            return "";
        });
}
BENCHMARK(BM_SideBySide)
    ->ArgNames({"threads", "side", "content"})
    ->ArgsProduct({{1, 8}, {512, 4096}, {kNoise, kFlat, kScene, kBinary}})
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
