// Colour picking and watershed splitting beside OpenCV (when installed), from the shared bench
// support. Both run on the calling thread, so they are compared on one thread.
//
// Images: 2048 x 2048.
//   BM_PickVsFloodFill/nb:4|8/rgb:0|1/tol:20|8   CPxColorPicker::SelectContiguous from a seed
//       (tables, a fresh visited mask and the fill) against cv::floodFill with
//       FLOODFILL_FIXED_RANGE into a zeroed mask (FLOODFILL_MASK_ONLY); the selected regions
//       must be the same. The scene is a noisy background (100 .. 119) around some 400 bright
//       discs: tolerance 20 takes the whole background (a large region of long runs, some 55%
//       of the image), tolerance 8 a ragged part of it (short runs, the hardest case for a
//       run fill). Aim: ratio at most 1.0.
//   BM_WaterShed        CPxWaterShed::AutoSplit(12) of some 300 touching discs, reported beside
//   BM_OpenCVWatershed  the usual marker pipeline: cv::distanceTransform, a threshold at half
//                       the maximum, cv::connectedComponents for markers, cv::watershed. A
//                       different algorithm: time only.
#include <algorithm>
#include <random>

#include "bench/PxBenchSupport.h"
#include "pxvision/objects/PxColorPicker.h"
#include "pxvision/objects/PxWaterShed.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;

template <class Set>
void Discs(int count, int rMin, int rMax, unsigned seed, Set&& set) {
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        const int cx = int(rng() % kSide), cy = int(rng() % kSide);
        const int r = rMin + int(rng() % uint32_t(rMax - rMin + 1));
        for (int y = std::max(0, cy - r); y <= std::min(kSide - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(kSide - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y);
    }
}

// A noisy background (100 .. 119 in every channel) around bright discs (200 .. 219).
const CPxImage& Scene(bool rgb) {
    static CPxImage images[2];
    CPxImage& img = images[rgb ? 1 : 0];
    if (img.CheckCreated()) return img;
    img.Create(rgb ? PXCM_RGB24 : PXCM_GRAY8, kSide, kSide, 1);
    const int n = img.GetByteCount();
    std::mt19937 rng(3);
    for (int y = 0; y < kSide; ++y)
        for (int b = 0; b < kSide * n; ++b) img.GetLineData(y)[b] = BYTE(100 + rng() % 20);
    Discs(400, 10, 60, 5, [&](int x, int y) {
        for (int b = 0; b < n; ++b) img.GetAt(x, y)[b] = BYTE(img.GetAt(x, y)[b] + 100);
    });
    return img;
}

// Some 300 discs of radius 25 to 45, many of them overlapping.
const CPxBImage& TouchingDiscs() {
    static CPxBImage img;
    if (img.CheckCreated()) return img;
    img.Create(kSide, kSide, 1);
    Discs(300, 25, 45, 9, [&](int x, int y) { img.SetAt(x, y, 255); });
    return img;
}

void BM_WaterShed(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    CPxBImage img;
    int objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        img = TouchingDiscs();
        state.ResumeTiming();
        CPxWaterShed ws;
        ws.Create(&img, nullptr);
        ws.AutoSplit(12);
        objects = ws.GetLabel().GetObjectCount();
    }
    state.counters["objects"] = objects;
    pxbench::SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_WaterShed)->UseRealTime()->Unit(benchmark::kMillisecond);

#if defined(PXV_HAVE_OPENCV)

void BM_PickVsFloodFill(benchmark::State& state) {
    const bool eight = state.range(1) == 8, rgb = state.range(2) != 0;
    CPxImage img(Scene(rgb));
    const cv::Mat mat = pxbench::TopDownCopy(img);
    const CPoint seed(3, 3);
    const int tol = int(state.range(3));
    CPxColorPicker picker;
    picker.Create(&img, 1, nullptr, 1);
    picker.SetNeighbor(eight ? NEIGHBOR_8 : NEIGHBOR_4);
    picker.SetTolerance(tol);
    cv::Mat mask(kSide + 2, kSide + 2, CV_8UC1), work = mat.clone();
    const int flags = (eight ? 8 : 4) | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY |
                      (255 << 8);
    int area = 0;
    pxbench::SideBySide(
        state, pxbench::Pixels(img), [&] { picker.SelectContiguous(seed); },
        [&] {
            mask.setTo(0);
            area = cv::floodFill(work, mask, cv::Point(seed.x, seed.y), cv::Scalar(), nullptr,
                                 cv::Scalar::all(tol), cv::Scalar::all(tol), flags);
        },
        [&]() -> std::string {
            const CPxBImage& ours = *picker.GetObInfo();
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    if (ours.GetAt(x, y) != mask.at<BYTE>(y + 1, x + 1)) return "selections differ";
            return "";
        });
    state.counters["share"] = double(area) / (double(kSide) * kSide);
}
BENCHMARK(BM_PickVsFloodFill)
    ->ArgNames({"threads", "nb", "rgb", "tol"})
    ->ArgsProduct({{1}, {4, 8}, {0, 1}, {20, 8}})
    ->UseRealTime();

void BM_OpenCVWatershed(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    const cv::Mat bin = pxbench::TopDownCopy(TouchingDiscs());
    cv::Mat colour, dist, fg, markers, unknown;
    cv::cvtColor(bin, colour, cv::COLOR_GRAY2BGR);
    int objects = 0;
    for (auto _ : state) {
        cv::distanceTransform(bin, dist, cv::DIST_L2, 3);
        double maxDist = 0;
        cv::minMaxLoc(dist, nullptr, &maxDist);
        cv::threshold(dist, fg, 0.5 * maxDist, 255, cv::THRESH_BINARY);
        fg.convertTo(fg, CV_8U);
        objects = cv::connectedComponents(fg, markers, 8, CV_32S) - 1;
        markers += 1;
        cv::subtract(bin, fg, unknown);
        markers.setTo(0, unknown);
        cv::watershed(colour, markers);
    }
    state.counters["objects"] = objects;
    pxbench::SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_OpenCVWatershed)->UseRealTime()->Unit(benchmark::kMillisecond);

#endif

}  // namespace

BENCHMARK_MAIN();
