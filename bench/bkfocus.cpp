// Shading correction and focus measures beside memcpy and OpenCV.
//
//   BM_ShadingMemcpy  memcpy of a 4096 x 4096 and an 8192 x 8192 grey image (the aim: shading
//                     within 2x of it on one thread) and BM_Shading,
//                     CPxBKCorrection::ShadingCorrect of that image with a background, side by side
//                     with cv::divide(src, background, dst, level) (the same quotient, rounded
//                     where ours truncates; checked to within 1), on 1 and 8 threads; BM_ShadingRGB
//                     the same on a colour image.
//   BM_FocusLaplacian the Laplacian measure (mean square vertical second difference) beside
//                     cv::Sobel(dy = 2, ksize 1) into 16 bits and cv::meanStdDev over the rows
//                     it covers; BM_FocusGradient the diagonal absolute gradient beside
//                     cv::absdiff of the shifted views and cv::mean; BM_FocusVariation the
//                     absolute deviation from the mean beside cv::mean, cv::absdiff and
//                     cv::mean. All on a 2048 x 2048 camera-like image, values checked.
// Counters: Mpix per second of the image; ratio = our time / OpenCV's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/PxBenchSupport.h"
#include "pxvision/filter/PxBKCorrection.h"
#include "pxvision/filter/PxFocus.h"
#include "pxvision/image/PxImage.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Shading at a cache-sized and a memory-sized image: side 4096 (16 MiB of grey, held by a
// large last-level cache) and 8192 (64 MiB), on 1 and 8 threads.
void ShadingFigures(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "side"})->UseRealTime();
    for (int side : {4096, 8192})
        for (int threads : {1, 8}) b->Args({threads, side});
}
constexpr int kFocusSide = 2048;

// A background without zero bytes (a vignette from 255 at the centre to about 120).
CPxImage Background(PXT_ColorModel model, int side) {
    CPxImage bk(model, side, side, 1);
    const int bytes = bk.GetByteCount();
    for (int y = 0; y < side; ++y) {
        BYTE* row = bk.GetLineData(y);
        for (int x = 0; x < side; ++x) {
            const double dx = x - side / 2.0, dy = y - side / 2.0;
            const double r2 = (dx * dx + dy * dy) / (side * side / 2.0);
            for (int c = 0; c < bytes; ++c) row[x * bytes + c] = BYTE(255 - 135 * r2);
        }
    }
    return bk;
}

void BM_ShadingMemcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const int side = int(state.range(1));
    const CPxImage src = pxbench::MakeImage(PXCM_GRAY8, side, side, pxbench::kScene);
    pxbench::MemcpyBaseline(state, src, state.range(0) > 1);
}
BENCHMARK(BM_ShadingMemcpy)->Apply(ShadingFigures);

void Shading(benchmark::State& state, PXT_ColorModel model) {
    const int side = int(state.range(1));
    CPxImage src = pxbench::MakeImage(model, side, side, pxbench::kScene);
    CPxImage bk = Background(model, side);
    CPxImage dst(model, side, side, 1);
    CPxBKCorrection op(dst, src);
    op.SetBKImage(&bk);
    auto ours = [&] { op.ShadingCorrect(); };
#if defined(PXV_HAVE_OPENCV)
    const pxbench::CvView s = pxbench::ViewOf(src), b = pxbench::ViewOf(bk);
    cv::Mat theirsOut;
    const double level = op.GetTargetLevel();
    auto theirs = [&] { cv::divide(s.mat, b.mat, theirsOut, level); };
    auto check = [&]() -> std::string {
        const pxbench::CvView d = pxbench::ViewOf(dst);
        cv::Mat diff;
        cv::absdiff(d.mat, theirsOut, diff);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        return worst <= 1 ? std::string()
                          : "shading differs from cv::divide by " + std::to_string(worst);
    };
    pxbench::SideBySide(state, pxbench::Pixels(src), ours, theirs, check);
#else
    pxbench::BothOnThreads threads(int(state.range(0)));
    for (auto _ : state) ours();
    pxbench::SetMpix(state, pxbench::Pixels(src));
#endif
}

void BM_Shading(benchmark::State& state) {
    Shading(state, PXCM_GRAY8);
}
void BM_ShadingRGB(benchmark::State& state) {
    Shading(state, PXCM_RGB24);
}
BENCHMARK(BM_Shading)->Apply(ShadingFigures);
BENCHMARK(BM_ShadingRGB)->Apply(ShadingFigures);

enum Measure { kLaplacian, kGradient, kVariation };

#if defined(PXV_HAVE_OPENCV)
// The same measure written with OpenCV calls on a top-down Mat.
float OpenCvMeasure(const cv::Mat& m, Measure measure) {
    const int w = m.cols, h = m.rows;
    switch (measure) {
        case kLaplacian: {
            cv::Mat d;
            cv::Sobel(m, d, CV_16S, 0, 2, 1);
            cv::Scalar mean, dev;
            cv::meanStdDev(d.rowRange(1, h - 1), mean, dev);
            return float((dev[0] * dev[0] + mean[0] * mean[0]) * 0.003921569);
        }
        case kGradient: {
            cv::Mat d;
            cv::absdiff(m(cv::Rect(0, 0, w - 1, h - 1)), m(cv::Rect(1, 1, w - 1, h - 1)), d);
            return float(cv::mean(d)[0] * 0.003921569);
        }
        default: {
            const double mean = std::floor(cv::mean(m)[0]);
            cv::Mat d;
            cv::absdiff(m, cv::Scalar(mean), d);
            return float(cv::mean(d)[0] * 0.003921569);
        }
    }
}
#endif

void Focus(benchmark::State& state, Measure measure) {
    CPxImage img = pxbench::MakeImage(PXCM_GRAY8, kFocusSide, kFocusSide, pxbench::kScene);
    CPxFocus focus;
    focus.SetImage(kFocusSide, kFocusSide, img.Get2DData());
    float (CPxFocus::*const measureOf)(CRect&, unsigned char**) =
        measure == kLaplacian  ? &CPxFocus::GetLaplacian
        : measure == kGradient ? &CPxFocus::GetAbsGradient
                               : &CPxFocus::GetAbsVariation;
    float value = 0;
    auto ours = [&] {
        CRect r(0, 0, kFocusSide, kFocusSide);
        value = (focus.*measureOf)(r, nullptr);
        benchmark::ClobberMemory();  // DoNotOptimize(float&) lost the value with GCC -O3
    };
#if defined(PXV_HAVE_OPENCV)
    const cv::Mat m = pxbench::TopDownCopy(img);
    float cvValue = 0;
    auto theirs = [&] {
        cvValue = OpenCvMeasure(m, measure);
        benchmark::ClobberMemory();
    };
    auto check = [&]() -> std::string {
        return std::fabs(value - cvValue) <= 1e-3f * std::fabs(value) + 1e-6f
                   ? std::string()
                   : "focus " + std::to_string(value) + " vs OpenCV " + std::to_string(cvValue);
    };
    pxbench::SideBySide(state, pxbench::Pixels(img), ours, theirs, check);
#else
    pxbench::BothOnThreads threads(int(state.range(0)));
    for (auto _ : state) ours();
    pxbench::SetMpix(state, pxbench::Pixels(img));
#endif
}

void BM_FocusLaplacian(benchmark::State& state) {
    Focus(state, kLaplacian);
}
void BM_FocusGradient(benchmark::State& state) {
    Focus(state, kGradient);
}
void BM_FocusVariation(benchmark::State& state) {
    Focus(state, kVariation);
}
BENCHMARK(BM_FocusLaplacian)->Apply(pxbench::ThreadFigures);
BENCHMARK(BM_FocusGradient)->Apply(pxbench::ThreadFigures);
BENCHMARK(BM_FocusVariation)->Apply(pxbench::ThreadFigures);

}  // namespace

BENCHMARK_MAIN();
