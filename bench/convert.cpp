// Colour conversions on 2048 x 2048 (and the cache-sized 512 x 512) images: RGB -> grey,
// grey -> RGB, RGB -> HSI and HSI -> RGB against OpenCV's BGR2GRAY, GRAY2BGR, BGR2HSV and
// HSV2BGR when OpenCV is installed, beside a memcpy of the source as the memory-speed baseline.
// The HSV pair is different arithmetic (HSV instead of HSI) but the same work: the same pixels
// in, three bytes out.
//
// BM_Kernel runs the row-level conversions into an existing destination (what OpenCV does with
// a preallocated cv::Mat); BM_Image runs the image-level functions, which re-create the
// destination on every call. BM_SideBySide times pxvision's row-level conversion and OpenCV in
// the same loop, both on one thread (threads:1, the single-thread figure) and both on eight
// (threads:8), and reports ratio = pxvision time / OpenCV time. Its check: grey -> RGB is the
// same arithmetic in both (bytes equal); RGB -> grey differs by the rounding only (at most 1);
// the HSI conversions equal pxvision's image-level conversion in the named direction.
// Images: "noise" (random bytes: every table lookup of the HSI kernel is a cache miss) and
// "scene" (smooth colour regions with noise, as a camera image). Counter: Mpix per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

enum Op { kRgbToGray = 0, kGrayToRgb = 1, kRgbToHsi = 2, kHsiToRgb = 3 };

PXT_ColorModel SourceModel(int op) {
    return op == kGrayToRgb ? PXCM_GRAY8 : (op == kHsiToRgb ? PXCM_HSI24 : PXCM_RGB24);
}
PXT_ColorModel TargetModel(int op) {
    return op == kRgbToGray ? PXCM_GRAY8 : (op == kRgbToHsi ? PXCM_HSI24 : PXCM_RGB24);
}

std::vector<BYTE*> Rows(CPxImage& image) {
    std::vector<BYTE*> rows;
    for (int y = 0; y < image.Height(); ++y) rows.push_back(image.GetLineData(y));
    return rows;
}

// Source, destination and their row tables for one conversion.
struct Setup {
    int op;
    CPxImage src, dst;
    std::vector<const BYTE*> srcRows;
    std::vector<BYTE*> dstRows;
    Setup(int operation, int side, int content)
        : op(operation),
          src(pxbench::MakeImage(SourceModel(operation), side, side, content)),
          dst(TargetModel(operation), side, side, 1),
          dstRows(Rows(dst)) {
        for (BYTE* row : Rows(src)) srcRows.push_back(row);
    }
    void RunKernel() {
        const int w = src.Width(), h = src.Height();
        switch (op) {
            case kRgbToGray:
                RGBtoG(dstRows.data(), srcRows.data(), w, h, 3);
                break;
            case kGrayToRgb:
                GtoRGB(dstRows.data(), srcRows.data(), w, h, 3);
                break;
            case kRgbToHsi:
                RGBtoHSI(dstRows.data(), srcRows.data(), w, h, 3);
                break;
            case kHsiToRgb:
                HSItoRGB(dstRows.data(), srcRows.data(), w, h, 3);
                break;
        }
    }
};

int RunImage(int op, CPxImage& dst, const CPxImage& src) {
    switch (op) {
        case kRgbToGray:
            return RGBtoG(dst, src);
        case kGrayToRgb:
            return GtoRGB(dst, src);
        case kRgbToHsi:
            return RGBtoHSI(dst, src);
        default:
            return HSItoRGB(dst, src);
    }
}

constexpr int kSide = 2048;

void BM_Memcpy(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const CPxImage image = pxbench::MakeImage(PXCM_RGB24, kSide, kSide, pxbench::kNoise);
    pxbench::MemcpyBaseline(state, image, true);
}
BENCHMARK(BM_Memcpy)->Apply(pxbench::ThreadFigures);

void BM_Kernel(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(2)));
    Setup s(int(state.range(0)), kSide, int(state.range(1)));
    s.RunKernel();  // builds the HSI tables once, outside the timing
    for (auto _ : state) {
        s.RunKernel();
        benchmark::ClobberMemory();
    }
    pxbench::SetMpix(state, pxbench::Pixels(s.src));
}
BENCHMARK(BM_Kernel)
    ->ArgNames({"op", "content", "threads"})
    ->ArgsProduct({{kRgbToGray, kGrayToRgb, kRgbToHsi, kHsiToRgb},
                   {pxbench::kNoise, pxbench::kScene},
                   {1, 8}})
    ->UseRealTime();

void BM_Image(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(1)));
    const int op = int(state.range(0));
    const CPxImage src = pxbench::MakeImage(SourceModel(op), kSide, kSide, pxbench::kScene);
    CPxImage dst;
    for (auto _ : state) {
        RunImage(op, dst, src);
        benchmark::ClobberMemory();
    }
    pxbench::SetMpix(state, pxbench::Pixels(src));
}
BENCHMARK(BM_Image)
    ->ArgNames({"op", "threads"})
    ->ArgsProduct({{kRgbToGray, kGrayToRgb, kRgbToHsi, kHsiToRgb}, {1, 8}})
    ->UseRealTime();

#if defined(PXV_HAVE_OPENCV)
const char* OpName(int op) {
    static const char* const kNames[] = {"RGB->grey", "grey->RGB", "RGB->HSI", "HSI->RGB"};
    return kNames[op];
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

// What the check compares: see the opening comment.
std::string CheckSame(Setup& s, const pxbench::CvView& theirs) {
    if (s.op == kGrayToRgb) return pxbench::SameBytes(s.dst, theirs);
    if (s.op == kRgbToGray) {
        for (int y = 0; y < s.dst.Height(); ++y) {
            const BYTE* a = s.dst.GetLineData(y);
            const BYTE* b = theirs.ImageRow(y);
            for (int x = 0; x < s.dst.Width(); ++x) {
                if (std::abs(int(a[x]) - int(b[x])) > 1)
                    return "grey values differ by more than rounding in row " + std::to_string(y);
            }
        }
        return "";
    }
    CPxImage reference;
    if (RunImage(s.op, reference, s.src) != 1) return "image-level conversion failed";
    for (int y = 0; y < s.dst.Height(); ++y) {
        if (std::memcmp(reference.GetLineData(y), s.dst.GetLineData(y),
                        size_t(3) * size_t(s.dst.Width())) != 0)
            return "row conversion is not the named direction (row " + std::to_string(y) + ")";
    }
    return "";
}

// Both libraries read the same pixels: OpenCV through a zero-copy view of the source and
// writes into a view of an image of the target model.
void BM_SideBySide(benchmark::State& state) {
    const int op = int(state.range(1));
    Setup s(op, int(state.range(3)), int(state.range(2)));
    CPxImage cvOut(TargetModel(op), s.src.Width(), s.src.Height(), 1);
    const pxbench::CvView in = pxbench::ViewOf(s.src);
    pxbench::CvView out = pxbench::ViewOf(cvOut);
    pxbench::SideBySide(
        state,
        pxbench::Figure{
            std::string(OpName(op)) + (state.range(2) == pxbench::kNoise ? " noise" : " scene"),
            &s.src},
        [&] { s.RunKernel(); }, [&] { cv::cvtColor(in.mat, out.mat, CvCode(op)); },
        [&] { return CheckSame(s, out); });
}
BENCHMARK(BM_SideBySide)
    ->ArgNames({"threads", "op", "content", "side"})
    ->ArgsProduct({{1, 8},
                   {kRgbToGray, kGrayToRgb, kRgbToHsi, kHsiToRgb},
                   {pxbench::kNoise, pxbench::kScene},
                   {512, kSide}})
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
