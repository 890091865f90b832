// The shared operator machinery: what the row loop, the area spans and the neighbourhood rows
// cost and how they scale, beside memcpy and OpenCV.
//
//   BM_Walk           the parallel row loop with the progress protocol over the spans of an area
//                     at 2048 x 2048 with an empty kernel (area 0: whole image, 1: a rectangle,
//                     2: a region of 200 discs), and BM_MaskWalk the same walk over a full-size
//                     mask built from the area on each call (what operators did before the
//                     spans); beside BM_Memcpy of the image (the walk should cost below 5 % of
//                     it).
//   BM_BoxSum5        a 5 x 5 neighbourhood sum of an 8-bit 4096 x 4096 image into 16 bits
//                     through the clamped neighbourhood rows and the border split, on 1, 2, 4
//                     and 8 threads (counter "speedup" against one thread, "per_thread" =
//                     speedup / threads, the aim at least 0.7), side by side with OpenCV's
//                     unnormalised boxFilter on the same thread count; the check compares every
//                     sum (the image's rows are bottom-up in memory, and a 5 x 5 window is
//                     symmetric, so a zero-copy view serves).
//   BM_Invert         CPxImageUtil::Invert of a 4096 x 4096 grey image into another beside a
//                     multi-threaded memcpy of the same bytes (the aim: at least 70 % of its
//                     speed) and cv::bitwise_not, both libraries on the same thread count.
//   BM_SmallArea      Invert and the histogram over a 32 x 32 rectangle area of a 512 x 512 and a
//                     4096 x 4096 image: the cost follows the area, not the image.
// Counter: Mpix per second of the image (of the area for BM_SmallArea).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxDispatch.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxRowLoop.h"
#include "pxvision/platform/PxRgn.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

enum Area { kWhole = 0, kRect = 1, kDiscs = 2 };

// The area of interest of the walk benchmarks on a side x side image.
void SetArea(CPxImage& image, int area) {
    const int side = image.Width();
    if (area == kWhole) return;
    if (area == kRect) {
        CRect r(side / 8, side / 8, side - side / 8, side - side / 8);
        image.GetImageInfo().SetAOIRect(r);
        return;
    }
    CRgn aoi;
    pxbench::MakeDiscRegion(aoi, side);
    image.GetImageInfo().SetAOIRgn(&aoi);
}

constexpr int kWalkSide = 2048;

void BM_Memcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const CPxImage image = pxbench::MakeImage(PXCM_GRAY8, kWalkSide, kWalkSide, pxbench::kNoise);
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->Apply(pxbench::ThreadFigures);

// The spans are taken once per call, as an operator does.
void BM_Walk(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxImage image = pxbench::MakeImage(PXCM_GRAY8, kWalkSide, kWalkSide, pxbench::kNoise);
    SetArea(image, int(state.range(1)));
    for (auto _ : state) {
        const px::AOISpans spans = px::AOISpans::FromInfo(image.GetImageInfo());
        px::ForEachSpanRow(image.GetImageInfo(), spans,
                           [](int y, int x0, int x1) { benchmark::DoNotOptimize(y + x0 + x1); });
    }
    pxbench::SetMpix(state, pxbench::Pixels(image));
}
BENCHMARK(BM_Walk)->ArgNames({"threads", "area"})->ArgsProduct({{1, 8}, {kWhole, kRect, kDiscs}});

void BM_MaskWalk(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxImage image = pxbench::MakeImage(PXCM_GRAY8, kWalkSide, kWalkSide, pxbench::kNoise);
    SetArea(image, int(state.range(1)));
    for (auto _ : state) {
        CRect r;
        CPxBImage mask;
        image.GetAOIInfo(r, mask);
        px::ForEachMaskedRow(image.GetImageInfo(), r, mask,
                             [](int y, int x0, int x1) { benchmark::DoNotOptimize(y + x0 + x1); });
    }
    pxbench::SetMpix(state, pxbench::Pixels(image));
}
BENCHMARK(BM_MaskWalk)
    ->ArgNames({"threads", "area"})
    ->ArgsProduct({{1, 8}, {kWhole, kRect, kDiscs}});

// --- 5 x 5 neighbourhood sum

constexpr int kBoxSide = 4096;

// out(x, y) := the sum of the 5 x 5 window around (x, y), borders clamped: a vertical sum of the
// five clamped rows into a padded row, then a horizontal sum of five taps over it.
void BoxSum5(const CPxImage& src, CPxImage& out) {
    const px::Window win = px::WindowOffsets(5);
    const int w = src.Width();
    CPxImageInfo& info = const_cast<CPxImage&>(src).GetImageInfo();
    px::ForEachRowParallel(info, 0, src.Height(), int64_t(w) * 4, [&](int y) {
        const uint8_t* rows[px::kMaxWindowRows];
        px::ClampedRows(src, y, win, rows);
        thread_local std::vector<uint16_t> column, padded;
        column.resize(size_t(w));
        padded.resize(size_t(w) + 4);
        for (int x = 0; x < w; ++x)
            column[size_t(x)] =
                uint16_t(rows[0][x] + rows[1][x] + rows[2][x] + rows[3][x] + rows[4][x]);
        const uint16_t* c = px::PadRow(column.data(), w, 1, win, padded.data());
        uint16_t* d = px::RowPtr<uint16_t>(out, y);
        for (int x = 0; x < w; ++x)
            d[x] = uint16_t(c[x - 2] + c[x - 1] + c[x] + c[x + 1] + c[x + 2]);
    });
}

// pxvision alone on 1, 2, 4, 8 threads: the scaling figure (OpenCV's pool, when it ran just
// before, keeps its threads spinning for a while and would take the cores from ours).
void BM_BoxSum5(benchmark::State& state) {
    const int threads = int(state.range(0));
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, kBoxSide, kBoxSide, pxbench::kNoise);
    CPxImage ours(PXCM_GRAY16, kBoxSide, kBoxSide, 1);
    auto seconds = [&](int n) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) BoxSum5(src, ours);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
    };
    double oneThread;
    {
        pxbench::BothOnThreads one(1);
        BoxSum5(src, ours);
        oneThread = seconds(3);
    }
    pxbench::BothOnThreads both(threads);
    BoxSum5(src, ours);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) BoxSum5(src, ours);
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
        double(state.iterations());
    pxbench::SetMpix(state, pxbench::Pixels(src));
    state.counters["speedup"] = oneThread / each;
    state.counters["per_thread"] = oneThread / each / threads;
}
BENCHMARK(BM_BoxSum5)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
// Both libraries on the same thread count, with the check that every sum agrees.
void BM_BoxSum5SideBySide(benchmark::State& state) {
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, kBoxSide, kBoxSide, pxbench::kNoise);
    CPxImage ours(PXCM_GRAY16, kBoxSide, kBoxSide, 1);
    CPxImage theirs(PXCM_GRAY16, kBoxSide, kBoxSide, 1);
    const pxbench::CvView in = pxbench::ViewOf(src);
    pxbench::CvView out = pxbench::ViewOf(theirs);
    pxbench::SideBySide(
        state, pxbench::Figure{"box sum 5x5", &src}, [&] { BoxSum5(src, ours); },
        [&] {
            cv::boxFilter(in.mat, out.mat, CV_16U, cv::Size(5, 5), cv::Point(-1, -1), false,
                          cv::BORDER_REPLICATE);
        },
        [&] { return pxbench::SameBytes(ours, out); });
}
BENCHMARK(BM_BoxSum5SideBySide)->Apply(pxbench::ThreadFigures);
#endif

// --- inversion against memcpy

constexpr int kInvertSide = 4096;

void BM_InvertMemcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const CPxImage image =
        pxbench::MakeImage(PXCM_GRAY8, kInvertSide, kInvertSide, pxbench::kNoise);
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_InvertMemcpy)->Apply(pxbench::ThreadFigures);

// pxvision alone, beside BM_InvertMemcpy on the same thread count.
void BM_Invert(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, kInvertSide, kInvertSide, pxbench::kNoise);
    CPxImage ours(PXCM_GRAY8, kInvertSide, kInvertSide, 1);
    CPxImageUtil util(&src);
    for (auto _ : state) {
        util.Invert(ours);
        benchmark::ClobberMemory();
    }
    pxbench::SetMpix(state, pxbench::Pixels(src));
}
BENCHMARK(BM_Invert)->Apply(pxbench::ThreadFigures);

#if defined(PXV_HAVE_OPENCV)
void BM_InvertSideBySide(benchmark::State& state) {
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, kInvertSide, kInvertSide, pxbench::kNoise);
    CPxImage ours(PXCM_GRAY8, kInvertSide, kInvertSide, 1);
    CPxImage theirs(PXCM_GRAY8, kInvertSide, kInvertSide, 1);
    CPxImageUtil util(&src);
    const pxbench::CvView in = pxbench::ViewOf(src);
    pxbench::CvView out = pxbench::ViewOf(theirs);
    pxbench::SideBySide(
        state, pxbench::Figure{"invert", &src}, [&] { util.Invert(ours); },
        [&] { cv::bitwise_not(in.mat, out.mat); }, [&] { return pxbench::SameBytes(ours, out); });
}
BENCHMARK(BM_InvertSideBySide)->Apply(pxbench::ThreadFigures);
#endif

// --- a 32 x 32 area in a small and a large image

void BM_SmallArea(benchmark::State& state) {
    pxbench::BothOnThreads threads(1);
    const int side = int(state.range(0));
    CPxImage image = pxbench::MakeImage(PXCM_GRAY8, side, side, pxbench::kNoise);
    CPxImage target(PXCM_GRAY8, side, side, 1);
    CRect area(side / 2, side / 2, side / 2 + 32, side / 2 + 32);
    image.GetImageInfo().SetAOIRect(area);
    CPxImageUtil util(&image);
    CPxHistogram h;
    for (auto _ : state) {
        if (state.range(1) == 0) {
            util.Invert(target);
        } else {
            h.SetImage(image);
        }
        benchmark::ClobberMemory();
    }
    pxbench::SetMpix(state, 32.0 * 32.0);
}
BENCHMARK(BM_SmallArea)->ArgNames({"side", "op"})->ArgsProduct({{512, 4096}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
