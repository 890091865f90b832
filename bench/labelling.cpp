// Thresholding, labelling and segmentation beside OpenCV (when installed), from the shared
// bench support: side by side in one loop, both libraries on the same thread count, and a
// check that both computed the same thing.
//
// Image: 2048 x 2048 binary, about 6000 discs and rings of radius 3 to 14 (some 27000 objects
// with the noise, many with holes, some touching), plus 1% single-pixel noise.
//   BM_LabelVsStats/8, /4    CPxLabel::Create (labels, rectangles and pixel counts) against
//                            cv::connectedComponentsWithStats; the boxes and areas must agree.
//                            Aim: ratio at most 0.3.
//   BM_LabelVsLabels/8, /4   the same against cv::connectedComponents (labels only); the counts
//                            must agree. Aim: ratio at most 1.0.
//   BM_Segmentation          CPxSegmentation::Create (objects and background labelled, every
//                            border traced, tree built), reported beside
//   BM_OpenCVContoursCComp   cv::findContours with RETR_CCOMP (the two-level border tree).
//   BM_ThresholdBand         the band [128, 255] against cv::threshold at 127; same bytes.
//   BM_ThresholdTiled/1, /4  the automatic threshold over 1 x 1 and 4 x 4 tiles, reported beside
//   BM_OpenCVAdaptive        cv::adaptiveThreshold (a local-mean threshold: a different result,
//                            shown for scale).
// Labelling and segmentation run on the calling thread, so they are compared on one thread.
#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/analysis/PxImageThreshold.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxSegmentation.h"

#if defined(PXV_HAVE_OPENCV)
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
    for (int i = 0; i < kSide * kSide / 100; ++i)
        img.SetAt(int(rng() % kSide), int(rng() % kSide), 255);
}

const CPxBImage& Blobs() {
    static CPxBImage img;
    if (!img.CheckCreated()) MakeBlobs(img);
    return img;
}

// A grey scene for the thresholds: the blobs bright on a background lit unevenly.
const CPxImage& Grey() {
    static CPxImage grey;
    if (grey.CheckCreated()) return grey;
    const CPxBImage& blobs = Blobs();
    grey.Create(PXCM_GRAY8, kSide, kSide, 1);
    std::mt19937 rng(5);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int light = (x + y) / 64;
            grey.GetLineData(y)[x] =
                BYTE(std::min(255, (blobs.GetAt(x, y) ? 150 : 50) + light + int(rng() % 16)));
        }
    return grey;
}

PXT_IPNeighbor Nb(const benchmark::State& state) {
    return state.range(1) == 8 ? NEIGHBOR_8 : NEIGHBOR_4;
}

void LabelArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "nb"})->Args({1, 8})->Args({1, 4})->UseRealTime();
}

void BM_Segmentation(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    CPxSegmentation seg;
    seg.GetSegInfo().minSize = 0;
    seg.GetSegInfo().neighbor = 1;
    CPxBImage img;
    for (auto _ : state) {
        state.PauseTiming();
        img = Blobs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(seg.Create(&img, 0));
    }
    state.counters["segments"] = seg.GetSOCount();
    pxbench::SetMpix(state, pxbench::Pixels(img));
}
BENCHMARK(BM_Segmentation)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThresholdTiled(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    CPxImage grey(Grey());
    CPxImageThreshold th(&grey);
    CPxBImage dst;
    for (auto _ : state)
        benchmark::DoNotOptimize(th.GetPartialBinaryImage(dst, int(state.range(0))));
    pxbench::SetMpix(state, pxbench::Pixels(grey));
}
BENCHMARK(BM_ThresholdTiled)->ArgName("tiles")->Arg(1)->Arg(4)->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
typedef std::vector<std::tuple<int, int, int, int, int>> Boxes;

// Boxes (left, top, width, height) and areas, sorted: OpenCV numbers its labels in its own
// order, so the two sets are compared as sets.
Boxes OurBoxes(const CPxLabel& label) {
    Boxes out;
    for (int l = 0; l < label.GetTotalCount(); ++l) {
        const CRect r = label.GetMER(l);
        out.emplace_back(r.left, r.top, r.Width(), r.Height(), label.GetPixelCount(l));
    }
    std::sort(out.begin(), out.end());
    return out;
}

Boxes CvBoxes(const cv::Mat& stats, int n) {
    Boxes out;
    for (int l = 1; l < n; ++l)  // label 0 is OpenCV's background
        out.emplace_back(stats.at<int>(l, cv::CC_STAT_LEFT), stats.at<int>(l, cv::CC_STAT_TOP),
                         stats.at<int>(l, cv::CC_STAT_WIDTH), stats.at<int>(l, cv::CC_STAT_HEIGHT),
                         stats.at<int>(l, cv::CC_STAT_AREA));
    std::sort(out.begin(), out.end());
    return out;
}

void BM_LabelVsStats(benchmark::State& state) {
    CPxBImage img(Blobs());
    const cv::Mat m = pxbench::TopDownCopy(img);
    cv::Mat labels, stats, centroids;
    CPxLabel label;
    int n = 0;
    pxbench::SideBySide(
        state, pxbench::Figure{"labelling with stats nb:" + std::to_string(state.range(1)), &img},
        [&] { label.Create(&img, Nb(state), 255); },
        [&] {
            n = cv::connectedComponentsWithStats(m, labels, stats, centroids, int(state.range(1)),
                                                 CV_32S);
        },
        [&] { return OurBoxes(label) == CvBoxes(stats, n) ? "" : "boxes or areas differ"; });
    state.counters["objects"] = label.GetTotalCount();
}
BENCHMARK(BM_LabelVsStats)->Apply(LabelArgs);

void BM_LabelVsLabels(benchmark::State& state) {
    CPxBImage img(Blobs());
    const cv::Mat m = pxbench::TopDownCopy(img);
    cv::Mat labels;
    CPxLabel label;
    int n = 0;
    pxbench::SideBySide(
        state, pxbench::Figure{"labelling nb:" + std::to_string(state.range(1)), &img},
        [&] { label.Create(&img, Nb(state), 255); },
        [&] { n = cv::connectedComponents(m, labels, int(state.range(1)), CV_32S); },
        [&] { return n - 1 == label.GetTotalCount() ? "" : "object counts differ"; });
}
BENCHMARK(BM_LabelVsLabels)->Apply(LabelArgs);

void BM_OpenCVContoursCComp(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    const cv::Mat m = pxbench::TopDownCopy(Blobs());
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::Mat work;
    for (auto _ : state) {
        state.PauseTiming();
        m.copyTo(work);
        state.ResumeTiming();
        cv::findContours(work, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.data());
    }
    state.counters["contours"] = double(contours.size());
    pxbench::SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_OpenCVContoursCComp)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThresholdBand(benchmark::State& state) {
    CPxImage grey(Grey());
    CPxImageThreshold th(&grey);
    CPxBImage dst;
    dst.Create(kSide, kSide, 1);
    pxbench::CvView src = pxbench::ViewOf(grey);
    cv::Mat theirs;
    pxbench::SideBySide(
        state, pxbench::Figure{"threshold", &grey}, [&] { th.GetBinaryImage(dst, 128, 255, 1); },
        [&] { cv::threshold(src.mat, theirs, 127, 255, cv::THRESH_BINARY); },
        [&] { return pxbench::SameBytes(dst, theirs, [&](int y) { return src.MatRow(y); }); });
}
BENCHMARK(BM_ThresholdBand)->Apply(pxbench::ThreadFigures);

void BM_OpenCVAdaptive(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    CPxImage grey(Grey());
    pxbench::CvView src = pxbench::ViewOf(grey);
    cv::Mat dst;
    for (auto _ : state)
        cv::adaptiveThreshold(src.mat, dst, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 51,
                              -5);
    pxbench::SetMpix(state, pxbench::Pixels(grey));
}
BENCHMARK(BM_OpenCVAdaptive)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
