// Grey-value profiles: a 1000-sample line profile with all its derived signals
// (CPxProfile::Create) and a circle scan of 361 rays of 64 samples (CPxProfileManager::
// FindProfileCircle, the 1 degree scan, steps found on every ray), beside the same sampling
// written with OpenCV: cv::remap (nearest) of the same rounded sample points, the band lines
// summed (cv::reduce / cv::add) and cv::Sobel (first difference) on the sampled rows. OpenCV
// does less (no smoothing, squares, statistics or step finding), so the ratio is conservative.
//
// Both run on one thread (profiles are single-threaded; cv::setNumThreads(1)). The OpenCV
// sample maps are built once outside the timed loop; pxvision computes its points every call.
// BM_ProfileRatio times both in one loop (pxbench::SideBySide) and reports ratio = pxvision /
// OpenCV (at most 1.0 is the aim), after checking that both sampled the same band sums; its
// third case compares the sampling alone, the part both sides share. Times in microseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/analysis/PxProfile.h"
#include "pxvision/analysis/PxProfileManager.h"
#include "pxvision/geometry/PxGeometryFunc.h"
#include "pxvision/image/PxImage.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 1024;
constexpr int kBand = 5;
const CPxPointF kLineStart(12.0f, 30.0f);
const CPxPointF kLineEnd(12.0f + 1000.5f * 0.96f, 30.0f + 1000.5f * 0.28f);  // 1000 samples
const CPxPointF kCentre(511.3f, 509.8f);
constexpr float kInner = 100, kOuter = 164;  // 64 samples per ray

// Bright disc of radius 130 around the circle centre, stripes elsewhere, mild noise.
CPxBImage MakeScene() {
    CPxBImage image;
    image.Create(kSide, kSide, 1);
    std::mt19937 rng(3);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool disc = std::hypot(x - kCentre.x, y - kCentre.y) < 130;
            const int base = disc ? 200 : ((x / 37) % 2 ? 150 : 60);
            image.SetAt(x, y, static_cast<unsigned char>(base + int(rng() % 7) - 3));
        }
    }
    return image;
}

// The band points of a profile from p1 to p2, as the profile rounds and clamps them: row j of
// the result holds band line j.
std::vector<std::vector<CPoint>> BandPoints(CPxPointF p1, CPxPointF p2) {
    const int n = static_cast<int>(PXF_GetDistance(p1, p2));
    const float angle = PXF_GetAngle(p1, p2);
    const float across = static_cast<float>(angle + 3.141592653589793 / 2);
    std::vector<std::vector<CPoint>> band(kBand, std::vector<CPoint>(size_t(n)));
    for (int j = 0; j < kBand; ++j) {
        const CPxPointF o = PXF_GetDisplacementPoint(p1, across, float(j - kBand / 2));
        for (int i = 0; i < n; ++i) {
            const CPxPointF p = PXF_GetDisplacementPoint(o, angle, float(i));
            const int x = std::min(std::max(px::RoundToInt(p.x), 0), kSide - 1);
            const int y = std::min(std::max(px::RoundToInt(p.y), 0), kSide - 1);
            band[size_t(j)][size_t(i)] = CPoint(x, y);
        }
    }
    return band;
}

CPxProfileInfo BandInfo() {
    CPxProfileInfo info;
    info.SetLineWidth(kBand);
    return info;
}

void BM_LineProfile(benchmark::State& state) {
    CPxBImage image = MakeScene();
    CPxProfileInfo info = BandInfo();
    CPxProfile profile;
    for (auto _ : state) {
        profile.Create(&image, kLineStart, kLineEnd, &info);
        benchmark::DoNotOptimize(profile.GetData(PXPT_3RDDIFF, PXPD_SMOOTHED));
    }
}
BENCHMARK(BM_LineProfile)->Unit(benchmark::kMicrosecond);

void BM_CircleScan(benchmark::State& state) {
    CPxBImage image = MakeScene();
    CPxProfileManager manager;
    manager.SetImage(&image);
    CArray<CPxPointF, CPxPointF> points;
    for (auto _ : state) {
        manager.FindProfileCircle(points, kCentre, kInner, kOuter, 1.0f, 0);
        benchmark::DoNotOptimize(points.GetData());
    }
    state.counters["points"] = points.GetSize();
}
BENCHMARK(BM_CircleScan)->Unit(benchmark::kMicrosecond);

#if defined(PXV_HAVE_OPENCV)
cv::Mat Wrap(CPxBImage& image) {
    return cv::Mat(image.Height(), image.Width(), CV_8UC1, image.GetLineData(0),
                   -static_cast<ptrdiff_t>(image.GetDataWidthBytes()))
        .clone();
}

// One profile per map row group: rows [j * rays, (j + 1) * rays) of the map are band line j of
// every ray, so the band sum is the sum of kBand row blocks.
class OpenCVProfiles {
public:
    OpenCVProfiles(CPxBImage& image, const std::vector<std::pair<CPxPointF, CPxPointF>>& lines)
        : m_src(Wrap(image)), m_rays(int(lines.size())) {
        const int n = static_cast<int>(PXF_GetDistance(lines[0].first, lines[0].second));
        m_map.create(kBand * m_rays, n, CV_16SC2);
        for (int r = 0; r < m_rays; ++r) {
            const auto band = BandPoints(lines[size_t(r)].first, lines[size_t(r)].second);
            for (int j = 0; j < kBand; ++j) {
                auto* row = m_map.ptr<cv::Vec2s>(j * m_rays + r);
                for (int i = 0; i < n; ++i) {
                    row[i] = cv::Vec2s(short(band[size_t(j)][size_t(i)].x),
                                       short(band[size_t(j)][size_t(i)].y));
                }
            }
        }
    }
    void Run() {
        Sample();
        cv::Sobel(m_sum, m_gradient, CV_32F, 1, 0, 1);
    }
    // The band sums alone.
    void Sample() {
        cv::remap(m_src, m_samples, m_map, cv::noArray(), cv::INTER_NEAREST);
        m_samples.rowRange(0, m_rays).convertTo(m_sum, CV_32F);
        for (int j = 1; j < kBand; ++j)
            cv::add(m_sum, m_samples.rowRange(j * m_rays, (j + 1) * m_rays), m_sum, cv::noArray(),
                    CV_32F);
    }
    float Sum(int ray, int i) const { return m_sum.at<float>(ray, i); }

private:
    cv::Mat m_src, m_map, m_samples, m_sum, m_gradient;
    int m_rays;
};

std::vector<std::pair<CPxPointF, CPxPointF>> CircleRays() {
    std::vector<std::pair<CPxPointF, CPxPointF>> rays;
    const float s = PXF_Deg2Rad(1.0f);
    for (float a = 0; a <= 2 * 3.141592653589793; a += s) {
        rays.emplace_back(PXF_GetDisplacementPoint(kCentre, a, kInner),
                          PXF_GetDisplacementPoint(kCentre, a, kOuter));
    }
    return rays;
}

void BM_OpenCVLineProfile(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    CPxBImage image = MakeScene();
    OpenCVProfiles cv(image, {{kLineStart, kLineEnd}});
    for (auto _ : state) cv.Run();
}
BENCHMARK(BM_OpenCVLineProfile)->Unit(benchmark::kMicrosecond);

void BM_OpenCVCircleScan(benchmark::State& state) {
    pxbench::BothOnThreads one(1);
    CPxBImage image = MakeScene();
    OpenCVProfiles cv(image, CircleRays());
    for (auto _ : state) cv.Run();
}
BENCHMARK(BM_OpenCVCircleScan)->Unit(benchmark::kMicrosecond);

// Side by side on one thread (profiles are single-threaded): range 1 picks the line profile
// (0), the circle scan (1), or the like-for-like part of the line: the band sampling alone (2:
// CPxProfile::SetBase without smoothing against remap and the band sum). Mpix counts the band
// samples read per second.
void BM_ProfileRatio(benchmark::State& state) {
    const int which = int(state.range(1));
    CPxBImage image = MakeScene();
    const auto lines = which == 1
                           ? CircleRays()
                           : std::vector<std::pair<CPxPointF, CPxPointF>>{{kLineStart, kLineEnd}};
    OpenCVProfiles theirs(image, lines);
    CPxProfileInfo info = BandInfo();
    CPxProfile profile;
    profile.Create(&image, kLineStart, kLineEnd, &info);
    CPxProfileManager manager;
    manager.SetImage(&image);
    CArray<CPxPointF, CPxPointF> points;
    const double samples =
        double(lines.size()) * kBand * PXF_GetDistance(lines[0].first, lines[0].second);
    pxbench::SideBySide(
        state, samples,
        [&] {
            if (which == 1) {
                manager.FindProfileCircle(points, kCentre, kInner, kOuter, 1.0f, 0);
            } else if (which == 2) {
                profile.SetBase(kBand, 0);
            } else {
                profile.Create(&image, kLineStart, kLineEnd, &info);
            }
        },
        [&] { which == 2 ? theirs.Sample() : theirs.Run(); },
        [&] {
            // The last line sampled the same band sums (both read the same points).
            const auto& last = lines.back();
            profile.Create(&image, last.first, last.second, &info);
            for (int i = 0; i < profile.GetLength(); ++i) {
                const float sum = theirs.Sum(int(lines.size()) - 1, i);
                if (profile.GetData(PXPT_BASE, PXPD_RAW)[i] != LONGLONG(sum))
                    return std::string("band sums differ");
            }
            return std::string();
        });
}
BENCHMARK(BM_ProfileRatio)
    ->ArgNames({"threads", "case"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
