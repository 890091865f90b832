// Rank and local statistic filters on 2048 x 2048 8-bit grey images, window sizes 3, 7, 15 and
// 31, beside OpenCV on the same thread count (threads:1 and threads:8):
//   op 0  Max       CPxImageFilter::Max(n)       cv::dilate, n x n rectangle, BORDER_REPLICATE
//   op 1  Min       Min(n)                       cv::erode, the same
//   op 2  Median    Median(n)                    cv::medianBlur (replicated border)
//   op 3  Mean      Mean(n) (truncating)         cv::blur, BORDER_REPLICATE (rounding)
//   op 4  Variance  Variance(n) (integer)        boxFilter and sqrBoxFilter in floats,
//                                                E[v^2] - E[v]^2, saturated to 8 bits
// ratio = pxvision time / OpenCV time. Max, Min and Median compute the same bytes on both sides
// and are checked to; Mean differs by the rounding (checked within 1); the variance arithmetic
// differs (truncated integer mean on our side), so only its time is compared. Odd windows are
// symmetric under the vertical flip of OpenCV's zero-copy view of bottom-up rows.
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

enum Op { kMax = 0, kMin = 1, kMedian = 2, kMean = 3, kVariance = 4 };

CPxImage MakeImage() {
    return pxbench::MakeImage(PXCM_GRAY8, kSide, kSide, pxbench::kScene, 7);
}

void RunOurs(Op op, int n, CPxImageFilter& filter) {
    switch (op) {
        case kMax:
            filter.Max(n);
            break;
        case kMin:
            filter.Min(n);
            break;
        case kMedian:
            filter.Median(n);
            break;
        case kMean:
            filter.Mean(n);
            break;
        default:
            filter.Variance(n);
            break;
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "op", "n"});
    b->ArgsProduct({{1, 8}, {kMax, kMin, kMedian, kMean, kVariance}, {3, 7, 15, 31}});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Memcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const CPxImage image = MakeImage();
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->Apply(pxbench::ThreadFigures);

void BM_Pxvision(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxImage src = MakeImage(), dst;
    CPxImageFilter filter(dst, src);
    for (auto _ : state) {
        RunOurs(Op(state.range(1)), int(state.range(2)), filter);
        benchmark::DoNotOptimize(dst.GetData());
    }
    pxbench::SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_Pxvision)->Apply(Sizes);

#if defined(PXV_HAVE_OPENCV)
void RunOpenCV(Op op, int n, const cv::Mat& src, cv::Mat& out, cv::Mat& mean, cv::Mat& sq) {
    const cv::Mat rect = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
    switch (op) {
        case kMax:
            cv::dilate(src, out, rect, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            break;
        case kMin:
            cv::erode(src, out, rect, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            break;
        case kMedian:
            cv::medianBlur(src, out, n);
            break;
        case kMean:
            cv::blur(src, out, cv::Size(n, n), cv::Point(-1, -1), cv::BORDER_REPLICATE);
            break;
        default:
            cv::boxFilter(src, mean, CV_32F, cv::Size(n, n), cv::Point(-1, -1), true,
                          cv::BORDER_REPLICATE);
            cv::sqrBoxFilter(src, sq, CV_32F, cv::Size(n, n), cv::Point(-1, -1), true,
                             cv::BORDER_REPLICATE);
            cv::multiply(mean, mean, mean);
            cv::subtract(sq, mean, sq);
            sq.convertTo(out, CV_8U);
            break;
    }
}

void BM_SideBySide(benchmark::State& state) {
    const Op op = Op(state.range(1));
    const int n = int(state.range(2));
    CPxImage src = MakeImage(), dst, theirsImage(PXCM_GRAY8, kSide, kSide, 1);
    CPxImageFilter filter(dst, src);
    const pxbench::CvView in = pxbench::ViewOf(src);
    pxbench::CvView out = pxbench::ViewOf(theirsImage);
    cv::Mat mean, sq;
    pxbench::SideBySide(
        state, double(kSide) * kSide,
        [&] {
            RunOurs(op, n, filter);
            benchmark::DoNotOptimize(dst.GetData());
        },
        [&] {
            RunOpenCV(op, n, in.mat, out.mat, mean, sq);
            benchmark::DoNotOptimize(out.mat.data);
        },
        [&]() -> std::string {
            if (op == kVariance) return "";
            return op == kMean ? pxbench::WithinTolerance(dst, out, 1) : pxbench::SameBytes(dst, out);
        });
}
BENCHMARK(BM_SideBySide)->Apply(Sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
