// Convolution: 3 x 3 and 5 x 5 integer kernels (smooth / 16, Gaussian / 52, Laplacian without
// divisor), Sobel x and the 3 x 3 Gaussian on 8-bit grey images (BM_SideBySide: 512 x 512 and
// 2048 x 2048, BM_Pxvision: 2048 x 2048), beside OpenCV's filter2D, Sobel and GaussianBlur, and
// a memcpy of the image as the memory-speed baseline.
//
// BM_SideBySide times both libraries in one loop on the same thread count (threads:1 and
// threads:8) and reports ratio = pxvision time / OpenCV time (at most 1.0 is the aim). Both keep
// their output image across iterations. What is compared:
//   op 0  smooth 3 x 3 / 16   CPxImageFilter::Mask(kernel, 3, 16, 0)   filter2D, kernel / 16
//   op 1  Gaussian 5 x 5 / 52 Mask(kernel, 5, 52, 0)                   filter2D, kernel / 52
//   op 2  Laplacian 3 x 3     Mask(kernel, 3, 0, 0) (|sum|)            filter2D to 16-bit, then
//                                                                       convertScaleAbs
//   op 3  Sobel x             FilterDirect(PXIP_SOBEL) (|sum|)         Sobel to 16-bit, then
//                                                                       convertScaleAbs
//   op 4  Gaussian 3 x 3      FilterDirect(PXIP_GAUSS, 3) (sum / 16)   GaussianBlur 3 x 3
// The pxvision convolution truncates its quotient and OpenCV rounds its own: ops 0, 1 and 4 are
// checked to differ by at most 1 per pixel, ops 2 and 3 (the same arithmetic on both sides) to
// give the same bytes. OpenCV reads a zero-copy view of the image: every kernel here is
// symmetric under the vertical flip of bottom-up rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/PxBenchSupport.h"
#include "pxvision/filter/PxImageFilter.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;

enum Op { kSmooth3 = 0, kGauss5 = 1, kLaplace3 = 2, kSobel = 3, kGauss3 = 4 };

CPxImage MakeImage(int side = kSide) {
    return pxbench::MakeImage(PXCM_GRAY8, side, side, pxbench::kScene, 7);
}

const char* OpName(Op op) {
    static const char* const kNames[] = {"convolution smooth 3x3", "convolution Gauss 5x5",
                                         "convolution Laplace 3x3", "Sobel x", "Gauss 3x3"};
    return kNames[op];
}

PXT_DefinedCMask KernelOf(Op op) {
    switch (op) {
        case kSmooth3:
            return PXDM_SMOOTH3;
        case kGauss5:
            return PXDM_GAUSS5;
        case kLaplace3:
            return PXDM_LAPLACE3;
        case kSobel:
            return PXDM_SOBEL_X;
        default:
            return PXDM_GAUSS3;
    }
}

// One run in pxvision: the square path for the kernels, the dispatcher for Sobel and Gauss.
void RunOurs(Op op, CPxImageFilter& filter) {
    if (op == kSobel) {
        filter.FilterDirect(PXIP_SOBEL, 3, 0);
        return;
    }
    if (op == kGauss3) {
        filter.FilterDirect(PXIP_GAUSS, 3, 0);
        return;
    }
    int* k;
    int div, off, w, h;
    CPxConvolutionMask::GetDefinedMask(KernelOf(op), k, div, off, w, h);
    filter.Mask(k, w, div, off);
}

void BM_Memcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const CPxImage image = MakeImage();
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->Apply(pxbench::ThreadFigures);

void BM_Pxvision(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(1)));
    CPxImage src = MakeImage(), dst;
    CPxImageFilter filter(dst, src);
    for (auto _ : state) {
        RunOurs(Op(state.range(0)), filter);
        benchmark::DoNotOptimize(dst.GetData());
    }
    pxbench::SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_Pxvision)
    ->ArgNames({"op", "threads"})
    ->ArgsProduct({{kSmooth3, kGauss5, kLaplace3, kSobel, kGauss3}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
void RunOpenCV(Op op, const cv::Mat& src, cv::Mat& out, cv::Mat& wide) {
    int* k;
    int div, off, w, h;
    CPxConvolutionMask::GetDefinedMask(KernelOf(op), k, div, off, w, h);
    cv::Mat kernel(h, w, CV_32F);
    for (int i = 0; i < w * h; ++i) kernel.at<float>(i / w, i % w) = float(k[i]) / (div ? div : 1);
    switch (op) {
        case kSmooth3:
        case kGauss5:
            cv::filter2D(src, out, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            break;
        case kLaplace3:
            cv::filter2D(src, wide, CV_16S, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            cv::convertScaleAbs(wide, out);
            break;
        case kSobel:
            cv::Sobel(src, wide, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
            cv::convertScaleAbs(wide, out);
            break;
        case kGauss3:
            cv::GaussianBlur(src, out, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
            break;
    }
}

void BM_SideBySide(benchmark::State& state) {
    const Op op = Op(state.range(1));
    const int side = int(state.range(2));
    CPxImage src = MakeImage(side), dst, theirsImage(PXCM_GRAY8, side, side, 1);
    CPxImageFilter filter(dst, src);
    const pxbench::CvView in = pxbench::ViewOf(src);
    pxbench::CvView out = pxbench::ViewOf(theirsImage);
    cv::Mat wide;
    pxbench::SideBySide(
        state, pxbench::Figure{OpName(op), &src},
        [&] {
            RunOurs(op, filter);
            benchmark::DoNotOptimize(dst.GetData());
        },
        [&] {
            RunOpenCV(op, in.mat, out.mat, wide);
            benchmark::DoNotOptimize(out.mat.data);
        },
        [&]() -> std::string {
            const bool exact = op == kLaplace3 || op == kSobel;
            return exact ? pxbench::SameBytes(dst, out) : pxbench::WithinTolerance(dst, out, 1);
        });
}
BENCHMARK(BM_SideBySide)
    ->ArgNames({"threads", "op", "side"})
    ->ArgsProduct({{1, 8}, {kSmooth3, kGauss5, kLaplace3, kSobel, kGauss3}, {512, kSide}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
