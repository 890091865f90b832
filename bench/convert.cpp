// Colour conversions on a 2048 x 2048 image: RGB -> grey, grey -> RGB, RGB -> HSI and HSI -> RGB
// against OpenCV's BGR2GRAY, GRAY2BGR, BGR2HSV and HSV2BGR when OpenCV is installed (different
// arithmetic - other weights, HSV instead of HSI - but the same work: the same pixels in, one or
// three bytes out), beside a memcpy of the source as the memory-speed baseline.
//
// BM_Kernel runs the row-level conversions into an existing destination (what OpenCV does with a
// preallocated cv::Mat); BM_Image runs the image-level functions, which re-create the
// destination on every call. pxvision shares large conversions out over its worker pool
// (px::SetThreadCount, default up to 8 threads); OpenCV is timed on one thread
// (BM_OpenCV/.../threads:1 and the ratios) and, for reference, with its default thread pool.
// BM_Ratio times pxvision's row-level conversion and single-threaded OpenCV in the same loop and
// reports ratio = pxvision time / OpenCV time.
// Images: "noise" (random bytes: every table lookup of the HSI kernel is a cache miss) and
// "scene" (smooth colour regions with noise, as a camera image). Counter: Mpix per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048;
enum Content { kNoise = 0, kScene = 1 };

CPxImage MakeImage(PXT_ColorModel model, int content) {
    CPxImage image(model, kSide, kSide, 1);
    std::mt19937 rng(11);
    const int bytes = image.GetByteCount();
    for (int y = 0; y < kSide; ++y) {
        BYTE* row = image.GetLineData(y);
        for (int x = 0; x < kSide * bytes; ++x) {
            if (content == kNoise) {
                row[x] = static_cast<BYTE>(rng());
            } else {
                const int c = x % bytes, cell = (x / bytes) / 96 + (y / 96) * 7;
                row[x] = static_cast<BYTE>((cell * (37 + 50 * c)) % 200 + rng() % 12);
            }
        }
    }
    return image;
}

std::vector<const BYTE*> Rows(const CPxImage& image) {
    std::vector<const BYTE*> rows;
    for (int y = 0; y < image.Height(); ++y) rows.push_back(image.GetLineData(y));
    return rows;
}
std::vector<BYTE*> Rows(CPxImage& image) {
    std::vector<BYTE*> rows;
    for (int y = 0; y < image.Height(); ++y) rows.push_back(image.GetLineData(y));
    return rows;
}

void SetCounters(benchmark::State& state) {
    state.counters["Mpix"] = benchmark::Counter(double(kSide) * kSide * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

enum Op { kRgbToGray = 0, kGrayToRgb = 1, kRgbToHsi = 2, kHsiToRgb = 3 };

PXT_ColorModel SourceModel(int op) {
    return op == kGrayToRgb ? PXCM_GRAY8 : (op == kHsiToRgb ? PXCM_HSI24 : PXCM_RGB24);
}
PXT_ColorModel TargetModel(int op) {
    return op == kRgbToGray ? PXCM_GRAY8 : (op == kRgbToHsi ? PXCM_HSI24 : PXCM_RGB24);
}

struct Setup {
    int op;
    CPxImage src, dst;
    std::vector<const BYTE*> srcRows;
    std::vector<BYTE*> dstRows;
    Setup(int operation, int content)
        : op(operation),
          src(MakeImage(SourceModel(operation), content)),
          dst(TargetModel(operation), kSide, kSide, 1),
          srcRows(Rows(static_cast<const CPxImage&>(src))),
          dstRows(Rows(dst)) {}
    void RunKernel() {
        switch (op) {
            case kRgbToGray:
                RGBtoG(dstRows.data(), srcRows.data(), kSide, kSide, 3);
                break;
            case kGrayToRgb:
                GtoRGB(dstRows.data(), srcRows.data(), kSide, kSide, 3);
                break;
            default:
                RGBtoHSI(dstRows.data(), srcRows.data(), kSide, kSide, 3);
                break;
        }
    }
};

void BM_Memcpy(benchmark::State& state) {
    CPxImage image = MakeImage(PXCM_RGB24, kNoise);
    std::vector<BYTE> dst(image.GetDataSizeBytes());
    for (auto _ : state) {
        std::memcpy(dst.data(), image.GetData(), dst.size());
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_Memcpy);

void BM_Kernel(benchmark::State& state) {
    Setup s(int(state.range(0)), int(state.range(1)));
    s.RunKernel();  // builds the HSI tables once, outside the timing
    for (auto _ : state) {
        s.RunKernel();
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_Kernel)->ArgsProduct({{kRgbToGray, kGrayToRgb, kRgbToHsi, kHsiToRgb},
                                   {kNoise, kScene}});

void BM_Image(benchmark::State& state) {
    const int op = int(state.range(0));
    const CPxImage src = MakeImage(op == kGrayToRgb ? PXCM_GRAY8 : PXCM_RGB24, kScene);
    CPxImage dst;
    for (auto _ : state) {
        switch (op) {
            case kRgbToGray:
                RGBtoG(dst, src);
                break;
            case kGrayToRgb:
                GtoRGB(dst, src);
                break;
            default:
                RGBtoHSI(dst, src);
                break;
        }
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_Image)->Arg(kRgbToGray)->Arg(kGrayToRgb)->Arg(kRgbToHsi);

#if defined(PXV_HAVE_OPENCV)
cv::Mat Wrap(const CPxImage& image, int type) {
    // Top row first, as OpenCV keeps it; a copy so that OpenCV reads its own memory layout.
    cv::Mat m(image.Height(), image.Width(), type);
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(m.ptr(y), image.GetLineData(y), m.cols * m.elemSize());
    return m;
}

int CvCode(int op) {
    switch (op) {
        case kRgbToGray:
            return cv::COLOR_BGR2GRAY;
        case kGrayToRgb:
            return cv::COLOR_GRAY2BGR;
        case kRgbToHsi:
            return cv::COLOR_BGR2HSV;
        default:
            return cv::COLOR_HSV2BGR;
    }
}

// range(2): OpenCV threads (0: its default pool).
void BM_OpenCV(benchmark::State& state) {
    const int op = int(state.range(0));
    const int previous = cv::getNumThreads();
    if (state.range(2) > 0) cv::setNumThreads(int(state.range(2)));
    const CPxImage src = MakeImage(SourceModel(op), int(state.range(1)));
    const cv::Mat m = Wrap(src, op == kGrayToRgb ? CV_8UC1 : CV_8UC3);
    cv::Mat out;
    cv::cvtColor(m, out, CvCode(op));
    for (auto _ : state) {
        cv::cvtColor(m, out, CvCode(op));
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(previous);
    SetCounters(state);
}
BENCHMARK(BM_OpenCV)->ArgsProduct({{kRgbToGray, kGrayToRgb, kRgbToHsi, kHsiToRgb},
                                   {kNoise, kScene},
                                   {1, 0}});

// Both in one loop, so the ratio compares runs under the same machine load.
void BM_Ratio(benchmark::State& state) {
    const int op = int(state.range(0));
    Setup s(op, int(state.range(1)));
    const cv::Mat m = Wrap(s.src, op == kGrayToRgb ? CV_8UC1 : CV_8UC3);
    const int previous = cv::getNumThreads();
    cv::setNumThreads(1);
    cv::Mat out;
    cv::cvtColor(m, out, CvCode(op));
    s.RunKernel();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.RunKernel();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        cv::cvtColor(m, out, CvCode(op));
        benchmark::DoNotOptimize(out.data);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    cv::setNumThreads(previous);
    // Grey -> RGB is the same arithmetic in both: check that the work is equal.
    if (op == kGrayToRgb && std::memcmp(out.ptr(7), s.dst.GetLineData(7), 3 * kSide) != 0) {
        state.SkipWithError("grey -> RGB results differ");
        return;
    }
    state.counters["ratio"] = double(ours.count()) / double(theirs.count());
}
BENCHMARK(BM_Ratio)->ArgsProduct({{kRgbToGray, kGrayToRgb, kRgbToHsi, kHsiToRgb},
                                  {kNoise, kScene}});
#endif

}  // namespace

BENCHMARK_MAIN();
