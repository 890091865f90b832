// Hough line voting: CPxHoughTransform::HoughTransform against cv::HoughLines on the same edge
// image when OpenCV is installed.
//
// Image: 2048 x 2048 with about 166 000 edge pixels of value 255 (the main diagonal, segments
// and circles one pixel wide, seeded), 360 theta rows on both sides (OpenCV: rho step 1, theta step
// pi/360, a threshold high enough that only a few lines come out, so its time is its voting). Ours
// clears the accumulator and votes; it is counted against OpenCV's whole call, which votes into
// a cleared accumulator of its own and then picks the few peaks. BM_HoughSideBySide reports
// ratio = pxvision time / OpenCV time (at most 0.5 is the aim on one thread) and checks that
// the strongest cell names OpenCV's strongest line. BM_DetectLine times the whole detection
// (voting, the theta and rho profiles, end points and the line image) for scale.
// Counter: Mpix is millions of edge-image pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/detect/PxHoughTransform.h"
#include "tests/support/HoughLines.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;
constexpr int kEdgePixels = 166000;
constexpr int kThetaRows = 360;

void setEdge(CPxImage& image, int x, int y, int& count) {
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return;
    BYTE& p = image.GetLineData(y)[x];
    count += p == 0;
    p = 255;
}

// The main diagonal (the one strongest line), then segments of up to 600 pixels and circles,
// one pixel wide, until about `target` pixels are set.
CPxImage MakeEdgeImage(int side, int target) {
    CPxImage image(PXCM_GRAY8, side, side, 1);
    std::mt19937 rng(21);
    auto coord = [&] { return double(rng() % unsigned(side)); };
    int count = 0;
    for (int i = 0; i < side; ++i) setEdge(image, i, i, count);
    for (int shape = 0; count < target; ++shape) {
        if (shape % 3 != 2) {
            const double x0 = coord(), y0 = coord();
            const double x1 = x0 + double(rng() % 1201) - 600, y1 = y0 + double(rng() % 1201) - 600;
            const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
            for (int i = 0; i <= steps && count < target; ++i) {
                const double t = double(i) / steps;
                setEdge(image, int(std::lround(x0 + t * (x1 - x0))),
                        int(std::lround(y0 + t * (y1 - y0))), count);
            }
        } else {
            const double cx = coord(), cy = coord(), r = 20 + rng() % 200;
            const int steps = int(2 * houghtest::kPi * r);
            for (int i = 0; i < steps && count < target; ++i) {
                const double a = 2 * houghtest::kPi * i / steps;
                setEdge(image, int(std::lround(cx + r * std::cos(a))),
                        int(std::lround(cy + r * std::sin(a))), count);
            }
        }
    }
    return image;
}

const CPxImage& EdgeImage() {
    static const CPxImage image = MakeEdgeImage(kSide, kEdgePixels);
    return image;
}

void ClearAndVote(CPxHoughTransform& hough) {
    CPxDWImage& acc = *hough.GetAccumulator();
    for (int k = 0; k < acc.Height(); ++k) {
        std::memset(acc.GetLineData(k), 0, size_t(acc.Width()) * 4);
    }
    hough.HoughTransform();
}

void BM_HoughVote(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxImage image(EdgeImage());
    CPxHoughTransform hough(kThetaRows);
    hough.SetImage(&image);
    for (auto _ : state) {
        ClearAndVote(hough);
        benchmark::DoNotOptimize(hough.GetAccumulator()->GetLineData(0));
    }
    pxbench::SetMpix(state, pxbench::Pixels(image));
}
BENCHMARK(BM_HoughVote)->Apply(pxbench::ThreadFigures);

void BM_DetectLine(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxImage image(EdgeImage());
    for (auto _ : state) {
        CPxHoughTransform hough(kThetaRows);
        hough.SetImage(&image);
        hough.DetectLine();
        benchmark::DoNotOptimize(hough.GetThetaRhoArray().GetSize());
    }
    pxbench::SetMpix(state, pxbench::Pixels(image));
}
BENCHMARK(BM_DetectLine)->Apply(pxbench::ThreadFigures);

#if defined(PXV_HAVE_OPENCV)
void BM_HoughSideBySide(benchmark::State& state) {
    CPxImage image(EdgeImage());
    const cv::Mat mat = pxbench::TopDownCopy(image);
    CPxHoughTransform hough(kThetaRows);
    hough.SetImage(&image);
    std::vector<cv::Vec2f> lines;
    pxbench::SideBySide(
        state, pxbench::Figure{"Hough voting", &image}, [&] { ClearAndVote(hough); },
        [&] { cv::HoughLines(mat, lines, 1, houghtest::kPi / kThetaRows, 400); },
        [&]() -> std::string {
            if (lines.empty()) return "OpenCV found no line";
            const houghtest::CvLine mine = houghtest::StrongestCellAsCvLine(
                *hough.GetAccumulator(), hough.GetRhoMax(), image.Height());
            const houghtest::CvLine theirs{lines[0][1], lines[0][0]};
            const double dTheta = 1.01 * houghtest::kPi / kThetaRows;
            return houghtest::SameCvLine(mine, theirs, dTheta, 1.01 * hough.GetRhoStep())
                       ? ""
                       : "the strongest lines differ: theta " + std::to_string(mine.theta) +
                             " rho " + std::to_string(mine.rho) + " vs theta " +
                             std::to_string(theirs.theta) + " rho " + std::to_string(theirs.rho);
        });
}
BENCHMARK(BM_HoughSideBySide)->Apply(pxbench::ThreadFigures);
#endif

}  // namespace

BENCHMARK_MAIN();
