// Texture patterns: the sliding 5 x 5 spread of an 8-bit image beside the same spread computed
// with OpenCV (box sums of v and v^2, then sqrt(q - s^2 / 25), saturated to 8 bits), and the
// 8 x 8 block pattern on its own.
//
// The pattern is timed as the search thread runs it (the protected pattern called on the
// benchmark's thread, so the figures hold no thread start); BM_Pattern's mode 2 adds the
// search and refresh threads' start and join. The OpenCV spread uses the real mean where the
// pattern uses the integer mean, so the two spreads differ by a little (the check allows 5); and
// OpenCV saturates where the pattern keeps the low byte, so the check compares the pattern's
// accumulator (v x 25) with OpenCV's 32-bit float spread before saturation.
// ratio = pxvision time / OpenCV time, both on one thread (threads:1) and both on eight
// (threads:8). Mpix: millions of pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/PxBenchSupport.h"
#include "pxvision/detect/PxPattern.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The patterns as the search thread calls them.
class TimedPattern : public CPxPattern {
public:
    using CPxPattern::PatternSearch;
    int Sliding() {
        int mask[25];
        for (int& m : mask) m = 1;
        return PatternSearch(mask, 5, 5, 0, 0);
    }
    int Blocks() { return PatternSearch(8); }
};

constexpr int kSide = 2048;

// mode 0: the sliding pattern, 1: the block pattern, 2: the whole search of the sliding
// pattern, with the worker and refresher threads started and joined every time.
void BM_Pattern(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const int mode = int(state.range(1));
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, kSide, kSide, pxbench::kScene);
    CPxImage dst(src);
    TimedPattern p;
    p.SetImage(src);
    p.SetDstImage(&dst);
    for (auto _ : state) {
        if (mode == 0) {
            benchmark::DoNotOptimize(p.Sliding());
        } else if (mode == 1) {
            benchmark::DoNotOptimize(p.Blocks());
        } else {
            p.PatternSearch(PATTERN_PLANE5);
            p.WaitForEndThread();
        }
    }
    pxbench::SetMpix(state, pxbench::Pixels(src));
}
BENCHMARK(BM_Pattern)
    ->ArgNames({"threads", "mode"})
    ->ArgsProduct({{1, 8}, {0, 1, 2}})
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
// sqrt(q - s^2 / 25) over the replicated-border 5 x 5 window, as float and as 8 bits.
void CvSpread(const cv::Mat& src, cv::Mat& s, cv::Mat& q, cv::Mat& spread, cv::Mat& out) {
    cv::boxFilter(src, s, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
    cv::sqrBoxFilter(src, q, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), false,
                     cv::BORDER_REPLICATE);
    cv::multiply(s, s, s, 1.0 / 25);
    cv::subtract(q, s, spread);
    cv::max(spread, 0, spread);
    cv::sqrt(spread, spread);
    spread.convertTo(out, CV_8U);
}

void BM_SideBySide(benchmark::State& state) {
    CPxImage src = pxbench::MakeImage(PXCM_GRAY8, kSide, kSide, pxbench::kScene);
    CPxImage dst(src);
    TimedPattern p;
    p.SetImage(src);
    p.SetDstImage(&dst);
    const pxbench::CvView view = pxbench::ViewOf(src);
    cv::Mat s, q, spread, out;
    pxbench::SideBySide(
        state, pxbench::Figure{"pattern search", &src},
        [&] { benchmark::DoNotOptimize(p.Sliding()); },
        [&] { CvSpread(view.mat, s, q, spread, out); },
        [&]() -> std::string {
            for (int y = 0; y < kSide; ++y) {
                const float* theirs = spread.ptr<float>(view.MatRow(y));
                for (int x = 0; x < kSide; ++x) {
                    const double ours = p.GetChImage(0)->GetAt(x, y) / 25.0;
                    if (std::fabs(ours - theirs[x]) > 5.0)
                        return "spreads differ at " + std::to_string(x) + ", " + std::to_string(y);
                }
            }
            return "";
        });
}
BENCHMARK(BM_SideBySide)->Apply(pxbench::ThreadFigures);
#endif

}  // namespace

BENCHMARK_MAIN();
