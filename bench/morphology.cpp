// Morphology: erosion and dilation with n x n squares (3, 7, 15, 31), opening 5 x 5 and the
// erosion of a colour image, 2048 x 2048, beside OpenCV's erode, dilate and morphologyEx with
// replicated borders, and a memcpy of the image as the memory-speed baseline.
//
// BM_SideBySide times both libraries in one loop on the same thread count (threads:1 and
// threads:8) and reports ratio = pxvision time / OpenCV time (at most 1.0 is the aim); both
// must give the same bytes. OpenCV reads a zero-copy view of the image, which sees bottom-up
// rows upside down: the odd squares used here are symmetric under that flip. BM_Pxvision
// times pxvision alone, for the flat cost over n.
#include <benchmark/benchmark.h>

#include "bench/PxBenchSupport.h"
#include "pxvision/filter/PxMorphology.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;

enum Op { kErode = 0, kDilate = 1, kOpen = 2, kErodeColour = 3 };

CPxImage MakeImage(Op op) {
    return pxbench::MakeImage(op == kErodeColour ? PXCM_RGB24 : PXCM_GRAY8, kSide, kSide,
                              pxbench::kScene, 7);
}

// Opening always with 5 x 5; the others with the size given.
int SizeOf(Op op, int size) {
    return op == kOpen ? 5 : size;
}

void RunOurs(Op op, int size, CPxIPMorphology& m) {
    switch (op) {
        case kDilate:
            m.Dilate(size);
            break;
        case kOpen:
            m.Open(SizeOf(op, size));
            break;
        default:
            m.Erode(size);
            break;
    }
}

void BM_Memcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const CPxImage image = MakeImage(kErode);
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->Apply(pxbench::ThreadFigures);

void BM_Pxvision(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(2)));
    const Op op = Op(state.range(0));
    CPxImage src = MakeImage(op), dst;
    CPxIPMorphology m(dst, src);
    for (auto _ : state) {
        RunOurs(op, int(state.range(1)), m);
        benchmark::DoNotOptimize(dst.GetData());
    }
    pxbench::SetMpix(state, pxbench::Pixels(src));
}
BENCHMARK(BM_Pxvision)
    ->ArgNames({"op", "n", "threads"})
    ->ArgsProduct({{kErode, kDilate}, {3, 5, 7, 15, 31, 63}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
void BM_SideBySide(benchmark::State& state) {
    const Op op = Op(state.range(1));
    const int size = SizeOf(op, int(state.range(2)));
    CPxImage src = MakeImage(op), dst, theirsImage(src.GetColorModel(), kSide, kSide, 1);
    CPxIPMorphology m(dst, src);
    const pxbench::CvView in = pxbench::ViewOf(src);
    pxbench::CvView out = pxbench::ViewOf(theirsImage);
    const cv::Mat element = cv::Mat::ones(size, size, CV_8U);
    const cv::Point anchor(-1, -1);
    pxbench::SideBySide(
        state, pxbench::Pixels(src),
        [&] {
            RunOurs(op, size, m);
            benchmark::DoNotOptimize(dst.GetData());
        },
        [&] {
            switch (op) {
                case kDilate:
                    cv::dilate(in.mat, out.mat, element, anchor, 1, cv::BORDER_REPLICATE);
                    break;
                case kOpen:
                    cv::morphologyEx(in.mat, out.mat, cv::MORPH_OPEN, element, anchor, 1,
                                     cv::BORDER_REPLICATE);
                    break;
                default:
                    cv::erode(in.mat, out.mat, element, anchor, 1, cv::BORDER_REPLICATE);
                    break;
            }
            benchmark::DoNotOptimize(out.mat.data);
        },
        [&] { return pxbench::SameBytes(dst, out); });
}
BENCHMARK(BM_SideBySide)
    ->ArgNames({"threads", "op", "n"})
    ->ArgsProduct({{1, 8}, {kErode, kDilate}, {3, 5, 7, 15, 31}})
    ->ArgsProduct({{1, 8}, {kOpen, kErodeColour}, {3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
