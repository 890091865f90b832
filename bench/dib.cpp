// Bitmap files and region <-> mask conversions.
//
// BM_Save / BM_Load: SaveDIB and LoadDIB of a 4096 x 4096 image (8-bit grey and 24-bit colour)
// through the page cache, beside a memcpy of the pixel block (the memory-speed floor). With
// OpenCV, BM_CvWrite / BM_CvRead run cv::imwrite / cv::imread on the same file, and
// BM_LoadRatio / BM_SaveRatio time both libraries in the same loop and report
// ratio = pxvision time / OpenCV time. At start-up the file written by SaveDIB is read with
// cv::imread and compared pixel by pixel (an independent reader), and the outcome printed.
//
// BM_Rgn2Mask*: a region of 4096 rectangles (a staggered grid of 40 x 24 blocks) turned into a
// 4096 x 4096 mask by rectangle row fills, and by the pixel-wise reference form on a 1024 x 1024
// crop. BM_Mask2Rgn*: that mask back into a region in one pass, and the 1 x 1-rectangle
// reference form on the crop. Counter: Mpix per second of mask.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/image/PxDemoScene.h"
#include "pxvision/image/PxImage.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

constexpr int kSide = 4096;

std::string tempFile(const char* tag) {
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/pxv_bench_dib_" + std::to_string(getpid()) +
           "_" + tag + ".bmp";
}

// A 4096 x 4096 picture with structure: the inspection scene, tiled, in grey or colour.
const CPxImage& sample(int colour) {
    static CPxImage images[2];
    CPxImage& img = images[colour];
    if (!img.CheckCreated()) {
        CPxImage scene;
        px::MakeDemoScene(scene, 512, 512, 3);
        img.Create(colour ? PXCM_RGB24 : PXCM_GRAY8, kSide, kSide, 1);
        for (int y = 0; y < kSide; ++y) {
            BYTE* row = img.GetLineData(y);
            const BYTE* s = scene.GetLineData(y % 512);
            for (int x = 0; x < kSide; ++x) {
                const BYTE v = s[x % 512];
                if (colour) {
                    row[3 * x] = v;
                    row[3 * x + 1] = BYTE(255 - v);
                    row[3 * x + 2] = BYTE(v ^ (x >> 4));
                } else {
                    row[x] = v;
                }
            }
        }
    }
    return img;
}

const std::string& sampleFile(int colour) {
    static std::string files[2];
    if (files[colour].empty()) {
        files[colour] = tempFile(colour ? "rgb" : "grey");
        sample(colour).SaveDIB(files[colour].c_str());
    }
    return files[colour];
}

using pxbench::SetMpix;

void BM_Memcpy(benchmark::State& state) {
    const CPxImage& img = sample(int(state.range(0)));
    std::vector<BYTE> dst(img.GetBlockSize());
    for (auto _ : state) {
        std::memcpy(dst.data(), img.GetBIH(), img.GetBlockSize());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const CPxImage& img = sample(int(state.range(0)));
    const std::string path = tempFile("save");
    for (auto _ : state) benchmark::DoNotOptimize(img.SaveDIB(path.c_str()));
    std::remove(path.c_str());
    SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    const std::string& path = sampleFile(int(state.range(0)));
    CPxImage img;
    for (auto _ : state) benchmark::DoNotOptimize(img.LoadDIB(path.c_str()));
    if (!img.CheckCreated()) state.SkipWithError("LoadDIB failed");
    SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if defined(PXV_HAVE_OPENCV)
cv::Mat cvSample(int colour) {
    const CPxImage& img = sample(colour);
    cv::Mat m(kSide, kSide, colour ? CV_8UC3 : CV_8UC1);
    for (int y = 0; y < kSide; ++y) std::memcpy(m.ptr(y), img.GetLineData(y), m.step[0]);
    return m;
}

void BM_CvWrite(benchmark::State& state) {
    const cv::Mat m = cvSample(int(state.range(0)));
    const std::string path = tempFile("cvsave");
    for (auto _ : state) benchmark::DoNotOptimize(cv::imwrite(path, m));
    std::remove(path.c_str());
    SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_CvWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int cvFlags(int colour) {
    return colour ? cv::IMREAD_COLOR : cv::IMREAD_GRAYSCALE;
}

void BM_CvRead(benchmark::State& state) {
    const int colour = int(state.range(0));
    const std::string& path = sampleFile(colour);
    cv::Mat m;
    for (auto _ : state) m = cv::imread(path, cvFlags(colour));
    if (m.empty()) state.SkipWithError("cv::imread failed");
    SetMpix(state, double(kSide) * kSide);
}
BENCHMARK(BM_CvRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

void BM_LoadRatio(benchmark::State& state) {
    const int colour = int(state.range(0));
    const std::string& path = sampleFile(colour);
    CPxImage img;
    cv::Mat m;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        img.LoadDIB(path.c_str());
        const auto t1 = Clock::now();
        m = cv::imread(path, cvFlags(colour));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_LoadRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveRatio(benchmark::State& state) {
    const int colour = int(state.range(0));
    const CPxImage& img = sample(colour);
    const cv::Mat m = cvSample(colour);
    const std::string a = tempFile("ratio_pxv"), b = tempFile("ratio_cv");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        img.SaveDIB(a.c_str());
        const auto t1 = Clock::now();
        cv::imwrite(b, m);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    std::remove(a.c_str());
    std::remove(b.c_str());
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_SaveRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The independent-reader check printed before the timings.
void checkWithOpenCV() {
    for (int colour = 0; colour < 2; ++colour) {
        const cv::Mat m = cv::imread(sampleFile(colour), cvFlags(colour));
        const CPxImage& img = sample(colour);
        bool same = !m.empty() && m.rows == kSide && m.cols == kSide;
        for (int y = 0; same && y < kSide; ++y)
            same = std::memcmp(m.ptr(y), img.GetLineData(y), m.step[0]) == 0;
        printf("cv::imread of the SaveDIB %s file: %s\n", colour ? "24-bit" : "8-bit",
               same ? "same pixels" : "DIFFERENT");
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// Region <-> mask

// 4096 rectangles: a grid of 64 x 64 cells of 64 pixels, each holding one 40 x 24 block at a
// staggered offset, so that bands hold many spans and neighbouring bands differ.
CRgn gridRegion(int side) {
    std::vector<RECT> buf(2);  // room for the 32-byte header
    for (int cy = 0; cy < side / 64; ++cy) {
        for (int cx = 0; cx < side / 64; ++cx) {
            const int ox = cx * 64 + (cy * 7) % 20, oy = cy * 64 + (cx * 5) % 30;
            buf.push_back(RECT{ox, oy, ox + 40, oy + 24});
        }
    }
    RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(buf.size() - 2), 0, {0, 0, 0, 0}};
    std::memcpy(buf.data(), &h, sizeof h);
    CRgn rgn;
    rgn.CreateFromData(nullptr, int(buf.size() * sizeof(RECT)),
                       reinterpret_cast<const RGNDATA*>(buf.data()));
    return rgn;
}

// Region -> mask and mask -> region, each timed for the current conversion and the old one
// through the same body; mask -> region checks that the region comes back unchanged.
using Rgn2MaskFn = int (*)(CPxBImage&, CSize, CRgn&, int, unsigned char, unsigned char);
using Mask2RgnFn = int (*)(CRgn&, CPxBImage&, CRect, int, int);

void rgn2Mask(benchmark::State& state, Rgn2MaskFn convert) {
    const int side = int(state.range(0));
    CRgn rgn = gridRegion(side);
    CPxBImage mask;
    for (auto _ : state) convert(mask, CSize(side, side), rgn, 1, 255, 0);
    state.counters["rects"] = rgn.GetRectCount();
    SetMpix(state, double(side) * side);
}

void mask2Rgn(benchmark::State& state, Mask2RgnFn convert) {
    const int side = int(state.range(0));
    CRgn rgn = gridRegion(side), out;
    CPxBImage mask;
    PXF_Rgn2MaskImage(mask, CSize(side, side), rgn, 1, 255, 0);
    for (auto _ : state) convert(out, mask, CRect(), 1, 255);
    if (!out.EqualRgn(&rgn)) state.SkipWithError("mask -> region differs from the region");
    SetMpix(state, double(side) * side);
}

void BM_Rgn2Mask(benchmark::State& state) {
    rgn2Mask(state, PXF_Rgn2MaskImage);
}
BENCHMARK(BM_Rgn2Mask)->Arg(1024)->Arg(kSide)->Unit(benchmark::kMillisecond);

void BM_Rgn2Mask_Old(benchmark::State& state) {
    rgn2Mask(state, PXF_Rgn2MaskImage_Old);
}
BENCHMARK(BM_Rgn2Mask_Old)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_Mask2Rgn(benchmark::State& state) {
    mask2Rgn(state, PXF_MaskImage2Rgn);
}
BENCHMARK(BM_Mask2Rgn)->Arg(1024)->Arg(kSide)->Unit(benchmark::kMillisecond);

void BM_Mask2Rgn_Old(benchmark::State& state) {
    mask2Rgn(state, PXF_MaskImage2Rgn_Old);
}
BENCHMARK(BM_Mask2Rgn_Old)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#if defined(PXV_HAVE_OPENCV)
    checkWithOpenCV();
#else
    printf("OpenCV not found: no side-by-side timings\n");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int colour = 0; colour < 2; ++colour) std::remove(sampleFile(colour).c_str());
    return 0;
}
