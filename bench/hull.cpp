// Convex hull of random integer points (a disc of radius 10000, as border points of a large
// object spread): the monotone chain against OpenCV's convexHull on the same points when it is
// installed. Each iteration starts from an unsorted copy, since the chain sorts its input in
// place. Counter: Mpts is millions of input points per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "pxvision/geometry/PxConvexHull.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

std::vector<CPoint> RandomDisc(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<CPoint> pts(static_cast<size_t>(n));
    for (CPoint& p : pts) {
        const double r = 10000 * std::sqrt(u(rng)), t = 6.283185307179586 * u(rng);
        p = CPoint(static_cast<int>(r * std::cos(t)), static_cast<int>(r * std::sin(t)));
    }
    return pts;
}

void BM_ChainHull(benchmark::State& state) {
    const std::vector<CPoint> pts = RandomDisc(static_cast<int>(state.range(0)));
    std::vector<CPoint> work(pts.size()), hull(pts.size() + 1);
    for (auto _ : state) {
        work = pts;
        benchmark::DoNotOptimize(
            CPxConvexHull::ChainHull_2D(work.data(), static_cast<int>(work.size()), hull.data()));
    }
    state.counters["Mpts"] = benchmark::Counter(double(pts.size()) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChainHull)->Arg(1000)->Arg(100000);

#if defined(PXV_HAVE_OPENCV)
void BM_OpenCVConvexHull(benchmark::State& state) {
    const std::vector<CPoint> src = RandomDisc(static_cast<int>(state.range(0)));
    std::vector<cv::Point> pts(src.size()), work;
    for (size_t i = 0; i < src.size(); ++i) pts[i] = cv::Point(src[i].x, src[i].y);
    std::vector<cv::Point> hull;
    for (auto _ : state) {
        work = pts;
        cv::convexHull(work, hull);
        benchmark::DoNotOptimize(hull.data());
    }
    state.counters["Mpts"] = benchmark::Counter(double(pts.size()) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenCVConvexHull)->Arg(1000)->Arg(100000);
#endif

}  // namespace

BENCHMARK_MAIN();
