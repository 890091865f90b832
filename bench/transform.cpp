// Geometric transforms: nearest and bilinear resizing to half the side, bilinear resizing
// 2048 -> 1400 and in that proportion (op 4), the 90-degree turn, the 180-degree turn (op 5)
// and the rotation by 45 degrees, beside OpenCV's resize, rotate and warpAffine when it is
// installed and a memcpy of the image as the memory-speed baseline.
//
// Images are 512, 2048 and 4096 square (BM_Pxvision: 2048), 8-bit grey (argument ch:1) or
// 24-bit colour (ch:3), random pixels.
// BM_SideBySide times both libraries in the same loop, both on one thread (threads:1) and both on
// eight (threads:8), and reports ratio = pxvision time / OpenCV time (at most 1.0 is the aim).
// Both sides keep their output image across iterations (CPxImage::Create reuses a block of
// the same size, cv::Mat::create a buffer of the same size), so neither pays for fresh pages;
// the 45-degree rotation also builds its area-of-interest mask each time, which OpenCV has not.
// Mpix counts output pixels per second. The bilinear resize's message box is silenced.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PxBenchSupport.h"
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

// Output sides of the operations on a side x side source.
int HalfSide(int side) {
    return side / 2;
}

CPxImage MakeImage(int side, int channels) {
    return pxbench::MakeImage(channels == 3 ? PXCM_RGB24 : PXCM_GRAY8, side, side, pxbench::kNoise,
                              7);
}

// The message box of the bilinear resize, silenced for the whole run.
struct QuietMessages {
    QuietMessages() {
        px::SetMessageSink([](const char*, const char*) {});
    }
} quiet;

enum Op { kNearest = 0, kBilinear = 1, kTurn90 = 2, kRotate45 = 3, kBilinearOdd = 4, kTurn180 = 5 };

// The odd bilinear size: 2048 -> 1400 (and in the same proportion for other sides) is no whole
// ratio, so every output pixel blends four source pixels (at 2048 -> 1024 every position is a
// source pixel centre, and the resize of the formula is an exact subsampling, while OpenCV
// averages 2 x 2 blocks there).
int OddSide(int side) {
    return side * 1400 / 2048;
}
// The canvas of the 45-degree rotation: side x (cos 45 + sin 45), truncated.
int TurnedSide(int side) {
    return int(side * 1.41421356);
}

const char* OpName(Op op) {
    static const char* const kNames[] = {"resize nearest 1/2", "resize bilinear 1/2", "turn 90",
                                         "rotate 45 nearest",  "resize bilinear odd", "turn 180"};
    return kNames[op];
}

int OutSide(Op op, int side) {
    if (op == kNearest || op == kBilinear) return HalfSide(side);
    if (op == kBilinearOdd) return OddSide(side);
    if (op == kTurn90 || op == kTurn180) return side;
    return TurnedSide(side);
}
double OutPixels(Op op, int side) {
    return double(OutSide(op, side)) * OutSide(op, side);
}

// One run of the operation in pxvision.
void RunOurs(Op op, CPxImage& src, CPxImage& out, CPxImageTransform& transform) {
    CPxImageUtil util(&src);
    const int n = OutSide(op, src.Width());
    switch (op) {
        case kNearest:
            util.Resize(out, CSize(n, n), CRect(0, 0, 0, 0));
            break;
        case kBilinear:
            transform.Resize(CSize(n, n), CRect(0, 0, 0, 0), &out);
            break;
        case kBilinearOdd:
            transform.Resize(CSize(n, n), CRect(0, 0, 0, 0), &out);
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
    pxbench::BothOnThreads threads(int(state.range(1)));
    const CPxImage image = MakeImage(kSide, int(state.range(0)));
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->ArgNames({"ch", "threads"})->ArgsProduct({{1, 3}, {1, 8}});

void BM_Pxvision(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(2)));
    const Op op = Op(state.range(0));
    CPxImage src = MakeImage(kSide, int(state.range(1)));
    CPxImage out;
    CPxImageTransform transform;
    transform.SetImage(&src);
    for (auto _ : state) {
        RunOurs(op, src, out, transform);
        benchmark::DoNotOptimize(out.GetData());
    }
    pxbench::SetMpix(state, OutPixels(op, kSide));
}
BENCHMARK(BM_Pxvision)
    ->ArgNames({"op", "ch", "threads"})
    ->ArgsProduct({{kNearest, kBilinear, kTurn90, kRotate45, kBilinearOdd, kTurn180},
                   {1, 3},
                   {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
// The same operation in OpenCV: resize (nearest, linear), rotate, and warpAffine (nearest) with
// the matrix of the 45-degree turn about the centre onto the enlarged canvas.
void RunOpenCV(Op op, const cv::Mat& src, cv::Mat& out) {
    const int side = src.cols, n = OutSide(op, side);
    switch (op) {
        case kNearest:
            cv::resize(src, out, cv::Size(n, n), 0, 0, cv::INTER_NEAREST);
            break;
        case kBilinear:
            cv::resize(src, out, cv::Size(n, n), 0, 0, cv::INTER_LINEAR);
            break;
        case kBilinearOdd:
            cv::resize(src, out, cv::Size(n, n), 0, 0, cv::INTER_LINEAR);
            break;
        case kTurn90:
            cv::rotate(src, out, cv::ROTATE_90_CLOCKWISE);
            break;
        case kTurn180:
            cv::rotate(src, out, cv::ROTATE_180);
            break;
        case kRotate45: {
            cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(side / 2.0f, side / 2.0f), -45.0, 1.0);
            m.at<double>(0, 2) += (n - side) / 2.0;
            m.at<double>(1, 2) += (n - side) / 2.0;
            cv::warpAffine(src, out, m, cv::Size(n, n), cv::INTER_NEAREST);
            break;
        }
    }
}

// Both in one loop on the same thread count. OpenCV reads a top-down copy of the source (a
// rotation is not symmetric under the vertical flip of a zero-copy view of bottom-up rows).
// The turns compute exactly what OpenCV does: the check compares every byte of them; for the
// others it checks the output sizes.
void BM_SideBySide(benchmark::State& state) {
    const Op op = Op(state.range(1));
    const int side = int(state.range(3));
    CPxImage image = MakeImage(side, int(state.range(2)));
    const cv::Mat src = pxbench::TopDownCopy(image);
    cv::Mat theirs;
    CPxImage ours;
    CPxImageTransform transform;
    transform.SetImage(&image);
    pxbench::SideBySide(
        state, pxbench::Figure{OpName(op), &image, OutPixels(op, side)},
        [&] {
            RunOurs(op, image, ours, transform);
            benchmark::DoNotOptimize(ours.GetData());
        },
        [&] {
            RunOpenCV(op, src, theirs);
            benchmark::DoNotOptimize(theirs.data);
        },
        [&]() -> std::string {
            if (op == kTurn90 || op == kTurn180) return pxbench::SameBytesTopDown(ours, theirs);
            if (theirs.cols != ours.Width() || theirs.rows != ours.Height())
                return "output sizes differ";
            return "";
        });
}
BENCHMARK(BM_SideBySide)
    ->ArgNames({"threads", "op", "ch", "side"})
    ->ArgsProduct({{1, 8},
                   {kNearest, kBilinear, kTurn90, kRotate45, kBilinearOdd, kTurn180},
                   {1, 3},
                   {512, kSide, 4096}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
