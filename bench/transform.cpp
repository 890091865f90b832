// Geometric transforms: nearest and bilinear resizing 2048 -> 1024, bilinear resizing
// 2048 -> 1400 (op 4), the 90-degree turn, the 180-degree turn (op 5) and the rotation by 45
// degrees, beside OpenCV's
// resize, rotate and warpAffine when it is installed and a memcpy of the image as the
// memory-speed baseline.
//
// Images are 2048 x 2048, 8-bit grey (argument 1) or 24-bit colour (argument 3), random
// pixels. BM_Ratio times both libraries in the same loop and reports ratio = pxvision time /
// OpenCV time (at most 1.0 is the aim), pxvision on its worker pool (px::SetThreadCount) and
// OpenCV on one thread (argument cvthreads:1) or on its default thread pool (cvthreads:0);
// BM_OpenCV runs on the default
// pool. Both sides keep their output image across iterations (CPxImage::Create reuses a block of
// the same size, cv::Mat::create a buffer of the same size), so neither pays for fresh pages;
// the 45-degree rotation also builds its area-of-interest mask each time, which OpenCV has not.
// Mpix counts output pixels per second. The bilinear resize's message box is silenced.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageTransform.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/platform/PxMessageBox.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;

CPxImage MakeImage(int side, int channels) {
    CPxImage image(channels == 3 ? PXCM_RGB24 : PXCM_GRAY8, side, side, 1);
    std::mt19937 rng(7);
    for (int y = 0; y < side; ++y) {
        BYTE* row = image.GetLineData(y);
        for (int i = 0; i < side * channels; ++i) row[i] = static_cast<BYTE>(rng());
    }
    return image;
}

void SetCounters(benchmark::State& state, double outPixels) {
    state.counters["Mpix"] = benchmark::Counter(outPixels * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// The message box of the bilinear resize, silenced for the whole run.
struct QuietMessages {
    QuietMessages() {
        px::SetMessageSink([](const char*, const char*) {});
    }
} quiet;

enum Op { kNearest = 0, kBilinear = 1, kTurn90 = 2, kRotate45 = 3, kBilinearOdd = 4, kTurn180 = 5 };

// The odd bilinear size: 2048 / 1400 is no whole number, so every output pixel blends four
// source pixels (at 2048 -> 1024 every position is a source pixel centre, and the resize of
// the formula is an exact subsampling, while OpenCV averages 2 x 2 blocks there).
constexpr int kOddSide = 1400;

double OutPixels(Op op) {
    if (op == kNearest || op == kBilinear) return double(kSide / 2) * (kSide / 2);
    if (op == kBilinearOdd) return double(kOddSide) * kOddSide;
    if (op == kTurn90 || op == kTurn180) return double(kSide) * kSide;
    return 2896.0 * 2896.0;  // 2048 x (cos 45 + sin 45), truncated
}

// One run of the operation in pxvision.
void RunOurs(Op op, CPxImage& src, CPxImage& out, CPxImageTransform& transform) {
    CPxImageUtil util(&src);
    switch (op) {
        case kNearest:
            util.Resize(out, CSize(kSide / 2, kSide / 2), CRect(0, 0, 0, 0));
            break;
        case kBilinear:
            transform.Resize(CSize(kSide / 2, kSide / 2), CRect(0, 0, 0, 0), &out);
            break;
        case kBilinearOdd:
            transform.Resize(CSize(kOddSide, kOddSide), CRect(0, 0, 0, 0), &out);
            break;
        case kTurn90:
            util.Rotate(out, 90);
            break;
        case kTurn180:
            util.Rotate(out, 180);
            break;
        case kRotate45:
            util.Rotate(out, 45.0f);
            break;
    }
}

void BM_Memcpy(benchmark::State& state) {
    CPxImage image = MakeImage(kSide, int(state.range(0)));
    std::vector<BYTE> dst(image.GetDataSizeBytes());
    for (auto _ : state) {
        std::memcpy(dst.data(), image.GetData(), dst.size());
        benchmark::ClobberMemory();
    }
    SetCounters(state, double(kSide) * kSide);
}
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(3);

void BM_Pxvision(benchmark::State& state) {
    const Op op = Op(state.range(0));
    CPxImage src = MakeImage(kSide, int(state.range(1)));
    CPxImage out;
    CPxImageTransform transform;
    transform.SetImage(&src);
    for (auto _ : state) {
        RunOurs(op, src, out, transform);
        benchmark::DoNotOptimize(out.GetData());
    }
    SetCounters(state, OutPixels(op));
}
BENCHMARK(BM_Pxvision)
    ->ArgNames({"op", "ch"})
    ->ArgsProduct({{kNearest, kBilinear, kTurn90, kRotate45, kBilinearOdd, kTurn180}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
cv::Mat ToMat(const CPxImage& image) {
    const int type = image.GetByteCount() == 3 ? CV_8UC3 : CV_8UC1;
    cv::Mat m(image.Height(), image.Width(), type);
    for (int y = 0; y < image.Height(); ++y) {
        std::memcpy(m.ptr(y), image.GetLineData(y), size_t(image.Width()) * image.GetByteCount());
    }
    return m;
}

// The same operation in OpenCV: resize (nearest, linear), rotate, and warpAffine (nearest) with
// the matrix of the 45-degree turn about the centre onto the enlarged canvas.
void RunOpenCV(Op op, const cv::Mat& src, cv::Mat& out) {
    switch (op) {
        case kNearest:
            cv::resize(src, out, cv::Size(kSide / 2, kSide / 2), 0, 0, cv::INTER_NEAREST);
            break;
        case kBilinear:
            cv::resize(src, out, cv::Size(kSide / 2, kSide / 2), 0, 0, cv::INTER_LINEAR);
            break;
        case kBilinearOdd:
            cv::resize(src, out, cv::Size(kOddSide, kOddSide), 0, 0, cv::INTER_LINEAR);
            break;
        case kTurn90:
            cv::rotate(src, out, cv::ROTATE_90_CLOCKWISE);
            break;
        case kTurn180:
            cv::rotate(src, out, cv::ROTATE_180);
            break;
        case kRotate45: {
            const int n = 2896;
            cv::Mat m =
                cv::getRotationMatrix2D(cv::Point2f(kSide / 2.0f, kSide / 2.0f), -45.0, 1.0);
            m.at<double>(0, 2) += (n - kSide) / 2.0;
            m.at<double>(1, 2) += (n - kSide) / 2.0;
            cv::warpAffine(src, out, m, cv::Size(n, n), cv::INTER_NEAREST);
            break;
        }
    }
}

void BM_OpenCV(benchmark::State& state) {
    const Op op = Op(state.range(0));
    CPxImage image = MakeImage(kSide, int(state.range(1)));
    const cv::Mat src = ToMat(image);
    cv::Mat out;
    for (auto _ : state) {
        RunOpenCV(op, src, out);
        benchmark::DoNotOptimize(out.data);
    }
    SetCounters(state, OutPixels(op));
}
BENCHMARK(BM_OpenCV)
    ->ArgNames({"op", "ch"})
    ->ArgsProduct({{kNearest, kBilinear, kTurn90, kRotate45, kBilinearOdd, kTurn180}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Both in one loop, so the ratio compares runs under the same machine load.
void BM_Ratio(benchmark::State& state) {
    const Op op = Op(state.range(0));
    const int previousThreads = cv::getNumThreads();
    if (state.range(2) == 1) cv::setNumThreads(1);
    CPxImage image = MakeImage(kSide, int(state.range(1)));
    const cv::Mat src = ToMat(image);
    cv::Mat theirs;
    CPxImage ours;
    CPxImageTransform transform;
    transform.SetImage(&image);
    using Clock = std::chrono::steady_clock;
    Clock::duration tOurs{}, tTheirs{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RunOurs(op, image, ours, transform);
        benchmark::DoNotOptimize(ours.GetData());
        const auto t1 = Clock::now();
        RunOpenCV(op, src, theirs);
        benchmark::DoNotOptimize(theirs.data);
        const auto t2 = Clock::now();
        tOurs += t1 - t0;
        tTheirs += t2 - t1;
    }
    // The turns compute exactly what OpenCV does: check that the work is equal.
    if ((op == kTurn90 || op == kTurn180) &&
        std::memcmp(theirs.ptr(5), ours.GetLineData(5), size_t(ours.Width())) != 0) {
        cv::setNumThreads(previousThreads);
        state.SkipWithError("turns differ");
        return;
    }
    state.counters["ratio"] = double(tOurs.count()) / double(tTheirs.count());
    cv::setNumThreads(previousThreads);
}
BENCHMARK(BM_Ratio)
    ->ArgNames({"op", "ch", "cvthreads"})
    ->ArgsProduct({{kNearest, kBilinear, kTurn90, kRotate45, kBilinearOdd, kTurn180},
                   {1, 3},
                   {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
