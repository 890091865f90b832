// K-means: CPxKMeans::AutoClassification of 100 000 items of 4 features into 8 classes beside
// cv::kmeans on the same (normalised) features with the same number of passes (the passes our
// classification needed to converge; one attempt, k-means++ seeds, since cv::kmeans takes no
// fixed seeds).
//
// The items are eight clusters near the diagonal of the feature space, where the diagonal seeds
// start, so both find the same partition (the counter same_partition is 1 when the two label
// maps are one-to-one). The timed classification includes the normalisation and the value means
// of the classes; cv::kmeans includes its seeding. ratio = pxvision time / OpenCV time, both on
// one thread (threads:1) and both on eight (threads:8). Mpix counts millions of items a second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/detect/PxKMeans.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#endif

namespace {

constexpr int kItems = 100000, kFeatures = 4, kClasses = 8;

void FillItems(CPxKMeans& km) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.6);
    km.Create(kFeatures);
    for (int i = 0; i < kItems; ++i) {
        const double centre = 10.0 * (i % kClasses);
        double v[kFeatures];
        for (int f = 0; f < kFeatures; ++f) v[f] = centre + 3.0 * f * (i % 2) + noise(rng);
        km.AddDataValues(nullptr, v, kFeatures);
    }
}

void BM_AutoClassification(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxKMeans km;
    FillItems(km);
    for (auto _ : state) {
        km.AutoClassification(kClasses);
        benchmark::DoNotOptimize(km.GetClassCount());
    }
    state.counters["passes"] = km.GetPassCount();
    pxbench::SetMpix(state, kItems);
}
BENCHMARK(BM_AutoClassification)->Apply(pxbench::ThreadFigures);

#if defined(PXV_HAVE_OPENCV)
void BM_SideBySide(benchmark::State& state) {
    CPxKMeans km;
    FillItems(km);
    km.AutoClassification(kClasses);
    const int passes = km.GetPassCount();
    cv::Mat samples(kItems, kFeatures, CV_32F), labels, centres;
    for (int i = 0; i < kItems; ++i)
        for (int f = 0; f < kFeatures; ++f)
            samples.at<float>(i, f) = static_cast<float>(km.GetData(i)->GetNormalized(f));
    cv::setRNGSeed(1);
    pxbench::SideBySide(
        state, kItems, [&] { km.AutoClassification(kClasses); },
        [&] {
            cv::kmeans(samples, kClasses, labels,
                       cv::TermCriteria(cv::TermCriteria::COUNT, passes, 0), 1,
                       cv::KMEANS_PP_CENTERS, centres);
        },
        [] { return std::string(); });
    std::vector<int> map(kClasses, -1);
    bool same = true;
    for (int i = 0; i < kItems && same; ++i) {
        const int ours = km.GetData(i)->GetClass(), theirs = labels.at<int>(i);
        if (map[ours] < 0) map[ours] = theirs;
        same = map[ours] == theirs;
    }
    state.counters["passes"] = passes;
    state.counters["same_partition"] = same ? 1 : 0;
}
BENCHMARK(BM_SideBySide)->Apply(pxbench::ThreadFigures);
#endif

}  // namespace

BENCHMARK_MAIN();
