// Thresholding, labelling and segmentation beside OpenCV (when installed), one thread on both
// sides (OpenCV is set to one thread; the pxvision calls here run on the calling thread).
//
// Image: 2048 x 2048 binary, about 6000 discs and rings of radius 3 to 14 (thousands of
// objects, some with holes, some touching), plus 1% single-pixel noise.
//   BM_Label/8, /4            CPxLabel::Create: labels, rectangles and pixel counts
//   BM_OpenCVStats/8, /4      cv::connectedComponentsWithStats (labels, boxes and areas)
//   BM_OpenCVLabels/8, /4     cv::connectedComponents (labels only)
//   BM_LabelRatio/8, /4       both in one loop: ratio_stats = ours / WithStats, ratio_labels =
//                             ours / labels only (aims: at most 0.3 and 1.0)
//   BM_Segmentation           CPxSegmentation::Create (labels objects and background, traces
//                             every border, builds the tree), beside
//   BM_OpenCVContoursCComp    cv::findContours with RETR_CCOMP (two-level border tree)
//   BM_ThresholdBand          CPxImageThreshold band [low, 255] beside BM_OpenCVThreshold
//   BM_ThresholdTiled/1, /4   automatic tiled threshold beside BM_OpenCVAdaptive (a local mean
//                             threshold: not the same result, shown for scale)
// Counter: Mpix is millions of pixels per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "pxvision/analysis/PxImageThreshold.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxSegmentation.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;

void MakeBlobs(CPxBImage& img) {
    img.Create(kSide, kSide, 1);
    std::mt19937 rng(11);
    for (int i = 0; i < 6000; ++i) {
        const int cx = int(rng() % kSide), cy = int(rng() % kSide);
        const int r = 3 + int(rng() % 12);
        const int hole = (i % 3 == 0) ? r / 2 : -1;
        for (int y = std::max(0, cy - r); y <= std::min(kSide - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(kSide - 1, cx + r); ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= r * r && d > hole * hole) img.SetAt(x, y, 255);
            }
    }
    for (int i = 0; i < kSide * kSide / 100; ++i) img.SetAt(int(rng() % kSide), int(rng() % kSide), 255);
}

// A grey scene for the thresholds: the blobs bright on a background lit unevenly.
void MakeGrey(CPxImage& grey) {
    CPxBImage blobs;
    MakeBlobs(blobs);
    grey.Create(PXCM_GRAY8, kSide, kSide, 1);
    std::mt19937 rng(5);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int light = (x + y) / 64;
            grey.Get2DData()[y][x] =
                uint8_t(std::min(255, (blobs.GetAt(x, y) ? 150 : 50) + light + int(rng() % 16)));
        }
}

const CPxBImage& Blobs() {
    static CPxBImage img;
    if (!img.CheckCreated()) MakeBlobs(img);
    return img;
}

void SetCounters(benchmark::State& state) {
    state.counters["Mpix"] = benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

PXT_IPNeighbor Nb(benchmark::State& state) {
    return state.range(0) == 8 ? NEIGHBOR_8 : NEIGHBOR_4;
}

void BM_Label(benchmark::State& state) {
    CPxBImage img(Blobs());
    CPxLabel label;
    for (auto _ : state) benchmark::DoNotOptimize(label.Create(&img, Nb(state), 255));
    state.counters["objects"] = label.GetTotalCount();
    SetCounters(state);
}
BENCHMARK(BM_Label)->Arg(8)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Segmentation(benchmark::State& state) {
    CPxSegmentation seg;
    seg.GetSegInfo().minSize = 0;
    seg.GetSegInfo().neighbor = 1;
    for (auto _ : state) {
        state.PauseTiming();
        CPxBImage img(Blobs());
        state.ResumeTiming();
        benchmark::DoNotOptimize(seg.Create(&img, 0));
    }
    state.counters["segments"] = seg.GetSOCount();
    SetCounters(state);
}
BENCHMARK(BM_Segmentation)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThresholdBand(benchmark::State& state) {
    CPxImage grey;
    MakeGrey(grey);
    CPxImageThreshold th(&grey);
    CPxBImage dst;
    for (auto _ : state) benchmark::DoNotOptimize(th.GetBinaryImage(dst, 128, 255, 1));
    SetCounters(state);
}
BENCHMARK(BM_ThresholdBand)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThresholdTiled(benchmark::State& state) {
    CPxImage grey;
    MakeGrey(grey);
    CPxImageThreshold th(&grey);
    CPxBImage dst;
    for (auto _ : state) benchmark::DoNotOptimize(th.GetPartialBinaryImage(dst, int(state.range(0))));
    SetCounters(state);
}
BENCHMARK(BM_ThresholdTiled)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

#if defined(PXV_HAVE_OPENCV)
cv::Mat ToMat(const CPxImage& img) {
    cv::Mat m(img.Height(), img.Width(), CV_8U);
    for (int y = 0; y < img.Height(); ++y)
        std::copy_n(img.Get2DData()[y], img.Width(), m.ptr<uint8_t>(y));
    return m;
}

void BM_OpenCVStats(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat m = ToMat(Blobs());
    cv::Mat labels, stats, centroids;
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::connectedComponentsWithStats(
            m, labels, stats, centroids, int(state.range(0)), CV_32S));
    SetCounters(state);
}
BENCHMARK(BM_OpenCVStats)->Arg(8)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenCVLabels(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat m = ToMat(Blobs());
    cv::Mat labels;
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::connectedComponents(m, labels, int(state.range(0)), CV_32S));
    SetCounters(state);
}
BENCHMARK(BM_OpenCVLabels)->Arg(8)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The three in one loop, so the ratios compare runs under the same machine load.
void BM_LabelRatio(benchmark::State& state) {
    cv::setNumThreads(1);
    CPxBImage img(Blobs());
    const cv::Mat m = ToMat(img);
    cv::Mat labels, stats, centroids;
    CPxLabel label;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, withStats{}, labelsOnly{};
    int n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        label.Create(&img, Nb(state), 255);
        const auto t1 = Clock::now();
        n = cv::connectedComponentsWithStats(m, labels, stats, centroids, int(state.range(0)), CV_32S);
        const auto t2 = Clock::now();
        cv::connectedComponents(m, labels, int(state.range(0)), CV_32S);
        const auto t3 = Clock::now();
        ours += t1 - t0;
        withStats += t2 - t1;
        labelsOnly += t3 - t2;
    }
    if (n - 1 != label.GetTotalCount()) state.SkipWithError("object counts differ");
    state.counters["ratio_stats"] = double(ours.count()) / double(withStats.count());
    state.counters["ratio_labels"] = double(ours.count()) / double(labelsOnly.count());
}
BENCHMARK(BM_LabelRatio)->Arg(8)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenCVContoursCComp(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat m = ToMat(Blobs());
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    for (auto _ : state) {
        cv::Mat work = m.clone();
        cv::findContours(work, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.data());
    }
    state.counters["contours"] = double(contours.size());
    SetCounters(state);
}
BENCHMARK(BM_OpenCVContoursCComp)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenCVThreshold(benchmark::State& state) {
    cv::setNumThreads(1);
    CPxImage grey;
    MakeGrey(grey);
    const cv::Mat m = ToMat(grey);
    cv::Mat dst;
    for (auto _ : state) cv::threshold(m, dst, 127, 255, cv::THRESH_BINARY);
    SetCounters(state);
}
BENCHMARK(BM_OpenCVThreshold)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenCVAdaptive(benchmark::State& state) {
    cv::setNumThreads(1);
    CPxImage grey;
    MakeGrey(grey);
    const cv::Mat m = ToMat(grey);
    cv::Mat dst;
    for (auto _ : state)
        cv::adaptiveThreshold(m, dst, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 51, -5);
    SetCounters(state);
}
BENCHMARK(BM_OpenCVAdaptive)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
