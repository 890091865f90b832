// Shared pieces of the benchmarks: test images, Mpix/s counters, the memcpy baselines, a
// zero-copy OpenCV view of a CPxImage, and the side-by-side loop that times pxvision and OpenCV
// on the same thread count and checks that both computed the same thing.
//
// Figures. Every comparison is reported twice: "threads:1" runs both libraries on one thread
// (px::SetThreadCount(1), cv::setNumThreads(1)), the single-thread figure; "threads:N" runs both
// on N threads. A comparison of pxvision's pool against OpenCV on one thread (or the reverse)
// says nothing and is not made. SideBySide times both in one loop (alternating, so both see the
// same machine load) and reports ratio = pxvision time / OpenCV time (at most 1 is the aim).
// Given a Figure (the operator's name and its source image), it also names the row of
// bench/REPORT.md (make bench-report) and times a memcpy of the source in the same loop.
//
//     void BM_Invert(benchmark::State& state) {
//         CPxImage src = pxbench::MakeImage(PXCM_GRAY8, 2048, 2048, pxbench::kNoise);
//         ...
//         pxbench::SideBySide(state, pxbench::Figure{"invert", &src}, [&] { ours(); },
//                             [&] { theirs(); },
//                             [&] { return pxbench::SameBytes(oursOut, theirsView); });
//     }
//     BENCHMARK(BM_Invert)->Apply(pxbench::ThreadFigures);
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxRgn.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core.hpp>
#endif

namespace pxbench {

// Image contents: random samples (every table lookup a cache miss, no run of equal values);
// smooth regions with a little noise, as a camera image; one value everywhere; 0 and 255 in
// bands (a binary image, as thresholds and masks give).
enum Content { kNoise = 0, kScene = 1, kFlat = 2, kBinary = 3 };

// A w x h image of the model with the content; seeded, so every run times the same pixels.
inline CPxImage MakeImage(PXT_ColorModel model, int w, int h, int content, unsigned seed = 11) {
    CPxImage image(model, w, h, 1);
    std::mt19937 rng(seed);
    const int bytes = image.GetByteCount();
    for (int y = 0; y < h; ++y) {
        BYTE* row = image.GetLineData(y);
        for (int i = 0; i < w * bytes; ++i) {
            const int x = i / bytes, c = i % bytes;
            switch (content) {
                case kNoise:
                    row[i] = static_cast<BYTE>(rng());
                    break;
                case kScene: {
                    const int cell = x / 96 + (y / 96) * 7;
                    row[i] = static_cast<BYTE>((cell * (37 + 50 * c)) % 200 + rng() % 12);
                    break;
                }
                case kFlat:
                    row[i] = 77;
                    break;
                default:
                    row[i] = ((x / 7 + y / 5) & 1) ? 255 : 0;
                    break;
            }
        }
    }
    return image;
}

inline double Pixels(const CPxImage& image) {
    return double(image.Width()) * double(image.Height());
}

// counters["Mpix"] := millions of `pixels` per second (pixels per iteration).
inline void SetMpix(benchmark::State& state, double pixels) {
    state.counters["Mpix"] =
        benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// A destination for copies of `bytes` bytes from src that starts 64 bytes past src's offset in
// a page, so the copy does not stall on 4 KiB aliasing between its loads and stores.
class CopyTarget {
public:
    CopyTarget(const void* src, size_t bytes) : m_buffer(bytes + 8192) {
        const uintptr_t s = reinterpret_cast<uintptr_t>(src);
        const uintptr_t base = reinterpret_cast<uintptr_t>(m_buffer.data());
        m_dst = m_buffer.data() + ((s + 64 - base) & 4095);
    }
    BYTE* Data() { return m_dst; }

private:
    std::vector<BYTE> m_buffer;
    BYTE* m_dst;
};

// A copy of `bytes` bytes in blocks shared out over the worker pool (all its threads; one
// thread with px::SetThreadCount(1)): the memory-speed ceiling of a multi-threaded operator.
inline void ParallelMemcpy(BYTE* dst, const BYTE* src, size_t bytes) {
    constexpr size_t kBlock = size_t(1) << 16;
    const int blocks = static_cast<int>((bytes + kBlock - 1) / kBlock);
    px::ParallelRows(0, blocks, int64_t(kBlock), [&](int b0, int b1) {
        const size_t from = size_t(b0) * kBlock;
        const size_t to = std::min(bytes, size_t(b1) * kBlock);
        std::memcpy(dst + from, src + from, to - from);
    });
}

// The memcpy baseline of an image's pixel block on the current thread setting; Mpix counts
// the image's pixels, so it reads beside the operators on the same image.
inline void MemcpyBaseline(benchmark::State& state, const CPxImage& image, bool parallel) {
    const size_t bytes = image.GetDataSizeBytes();
    CopyTarget target(image.GetData(), bytes);
    for (auto _ : state) {
        if (parallel) {
            ParallelMemcpy(target.Data(), image.GetData(), bytes);
        } else {
            std::memcpy(target.Data(), image.GetData(), bytes);
        }
        benchmark::ClobberMemory();
    }
    SetMpix(state, Pixels(image));
}

// Thread figures for a benchmark: argument "threads" 1 and 8.
inline void ThreadFigures(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime();
}

// Both libraries on `threads` threads for the scope; the previous settings afterwards.
class BothOnThreads {
public:
    explicit BothOnThreads(int threads) {
        px::SetThreadCount(threads);
#if defined(PXV_HAVE_OPENCV)
        m_cvPrevious = cv::getNumThreads();
        cv::setNumThreads(threads);
#endif
    }
    ~BothOnThreads() {
        px::SetThreadCount(0);
#if defined(PXV_HAVE_OPENCV)
        cv::setNumThreads(m_cvPrevious);
#endif
    }
    BothOnThreads(const BothOnThreads&) = delete;
    BothOnThreads& operator=(const BothOnThreads&) = delete;

private:
    int m_cvPrevious = 0;
};

// What a side-by-side figure measures, for bench/REPORT.md: the operator (with its
// parameters, e.g. "median 7x7"), the source image (its size and colour model name the row, and
// its pixel bytes are what the memcpy baseline copies) and the pixels counted per iteration by
// Mpix (0: the source's pixels).
struct Figure {
    std::string op;
    const CPxImage* source = nullptr;
    double pixels = 0;
};

namespace detail {

// The loop of SideBySide; `copy`, when given, is timed in the same loop as a third party.
inline void TimeSideBySide(benchmark::State& state, double pixels,
                           const std::function<void()>& ours, const std::function<void()>& theirs,
                           const std::function<std::string()>& check,
                           const std::function<void()>& copy) {
    BothOnThreads threads(static_cast<int>(state.range(0)));
    ours();  // first runs outside the timing: tables, pages of fresh outputs
    theirs();
    if (copy) copy();
    using Clock = std::chrono::steady_clock;
    Clock::duration tOurs{}, tTheirs{}, tCopy{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        theirs();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        if (copy) {
            copy();
            benchmark::ClobberMemory();
            tCopy += Clock::now() - t2;
        }
        tOurs += t1 - t0;
        tTheirs += t2 - t1;
    }
    const std::string difference = check();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    const double n = double(state.iterations()) * pixels / 1e6;
    state.counters["ratio"] = double(tOurs.count()) / double(tTheirs.count());
    state.counters["Mpix"] = n / std::chrono::duration<double>(tOurs).count();
    state.counters["cv_Mpix"] = n / std::chrono::duration<double>(tTheirs).count();
    state.counters["ms"] =
        std::chrono::duration<double, std::milli>(tOurs).count() / double(state.iterations());
    if (copy) state.counters["memcpy_ratio"] = double(tOurs.count()) / double(tCopy.count());
}

}  // namespace detail

// Times ours() and theirs() alternately in one loop with both libraries on state.range(0)
// threads, then runs check() (an empty string: both computed the same thing; else what
// differs, and the benchmark is marked as failed). Counters: ratio = our time / their time,
// Mpix (ours) and cv_Mpix of `pixels` per iteration, ms = our milliseconds per iteration.
inline void SideBySide(benchmark::State& state, double pixels, const std::function<void()>& ours,
                       const std::function<void()>& theirs,
                       const std::function<std::string()>& check) {
    detail::TimeSideBySide(state, pixels, ours, theirs, check, nullptr);
}

// The same with the figure named for the report (label "op=...;size=WxH;format=...") and a
// memcpy of the source's pixel bytes timed in the same loop, on the same thread count
// (ParallelMemcpy beyond one thread): counter memcpy_ratio = our time / copy time, robust to
// the machine's load as the ratio to OpenCV is.
inline void SideBySide(benchmark::State& state, const Figure& figure,
                       const std::function<void()>& ours, const std::function<void()>& theirs,
                       const std::function<std::string()>& check) {
    const CPxImage& src = *figure.source;
    state.SetLabel("op=" + figure.op + ";size=" + std::to_string(src.Width()) + "x" +
                   std::to_string(src.Height()) +
                   ";format=" + px::ColorModelName(src.GetColorModel()));
    const size_t bytes = src.GetDataSizeBytes();
    CopyTarget target(src.GetData(), bytes);
    const bool parallel = state.range(0) > 1;
    const auto copy = [&] {
        if (parallel) {
            ParallelMemcpy(target.Data(), src.GetData(), bytes);
        } else {
            std::memcpy(target.Data(), src.GetData(), bytes);
        }
    };
    detail::TimeSideBySide(state, figure.pixels > 0 ? figure.pixels : Pixels(src), ours, theirs,
                           check, copy);
}

#if defined(PXV_HAVE_OPENCV)
// The OpenCV element type of a colour model's pixels, or -1 (the packed 24- and 48-bit
// integers have none).
inline int CvType(PXT_ColorModel model) {
    switch (PXF_GetIDataFormat(model)) {
        case PXDF_8U:
            return CV_8UC1;
        case PXDF_8U_C3:
            return CV_8UC3;
        case PXDF_8U_C4:
            return CV_8UC4;
        case PXDF_16U:
            return CV_16UC1;
        case PXDF_16U_C3:
            return CV_16UC3;
        case PXDF_16U_C4:
            return CV_16UC4;
        case PXDF_32:
            return PXF_GetByteCount(model) == 4 ? CV_32SC1 : -1;
        case PXDF_32F:
            return CV_32FC1;
        case PXDF_32F_C3:
            return CV_32FC3;
        case PXDF_32F_C4:
            return CV_32FC4;
        case PXDF_64F:
            return CV_64FC1;
        default:
            return -1;
    }
}

// A cv::Mat over a CPxImage's own pixels, without a copy, and the row map between them.
// OpenCV rows must follow each other at a positive step; an image whose rows are stored
// bottom-up (the usual bitmap layout: row y+1 below row y in memory) is seen upside down: Mat
// row r is image row Height()-1-r. Point operations and vertically symmetric windows do not
// care; anything else compares through ImageRow or takes TopDownCopy.
struct CvView {
    cv::Mat mat;
    bool flipped = false;
    int height = 0;
    // The Mat row holding image row y.
    int MatRow(int y) const { return flipped ? height - 1 - y : y; }
    const BYTE* ImageRow(int y) const { return mat.ptr(MatRow(y)); }
    BYTE* ImageRow(int y) { return mat.ptr(MatRow(y)); }
};

inline CvView ViewOf(CPxImage& image) {
    CvView v;
    v.height = image.Height();
    const int type = CvType(image.GetColorModel());
    if (type < 0 || image.Height() <= 0) return v;
    const ptrdiff_t step = image.Height() > 1 ? image.GetLineData(1) - image.GetLineData(0)
                                              : ptrdiff_t(image.GetDataWidthBytes());
    v.flipped = step < 0;
    BYTE* first = v.flipped ? image.GetLineData(image.Height() - 1) : image.GetLineData(0);
    v.mat = cv::Mat(image.Height(), image.Width(), type, first,
                    static_cast<size_t>(step < 0 ? -step : step));
    return v;
}

// A top-down copy (Mat row y = image row y), for operations that are not symmetric under a
// vertical flip.
inline cv::Mat TopDownCopy(const CPxImage& image) {
    cv::Mat m(image.Height(), image.Width(), CvType(image.GetColorModel()));
    const size_t rowBytes = size_t(image.Width()) * size_t(image.GetByteCount());
    for (int y = 0; y < image.Height(); ++y) std::memcpy(m.ptr(y), image.GetLineData(y), rowBytes);
    return m;
}

// "" when every pixel byte of image row y equals row rowOf(y) of mat, for all rows; else the
// first difference.
inline std::string SameBytes(const CPxImage& image, const cv::Mat& mat,
                             const std::function<int(int)>& rowOf) {
    if (mat.rows != image.Height() || mat.cols != image.Width() ||
        int(mat.elemSize()) != image.GetByteCount())
        return "sizes differ";
    const size_t rowBytes = size_t(image.Width()) * size_t(image.GetByteCount());
    for (int y = 0; y < image.Height(); ++y) {
        if (std::memcmp(image.GetLineData(y), mat.ptr(rowOf(y)), rowBytes) != 0)
            return "results differ in row " + std::to_string(y);
    }
    return "";
}
inline std::string SameBytes(const CPxImage& image, const CvView& view) {
    return SameBytes(image, view.mat, [&](int y) { return view.MatRow(y); });
}
inline std::string SameBytesTopDown(const CPxImage& image, const cv::Mat& mat) {
    return SameBytes(image, mat, [](int y) { return y; });
}
// "" when every 8-bit grey pixel is within `tolerance` of OpenCV's (where we truncate a quotient
// and OpenCV rounds it), else where the first one is not.
inline std::string WithinTolerance(const CPxImage& ours, const CvView& view, int tolerance) {
    for (int y = 0; y < ours.Height(); ++y) {
        const BYTE* a = ours.GetLineData(y);
        const BYTE* b = view.ImageRow(y);
        for (int x = 0; x < ours.Width(); ++x)
            if (std::abs(int(a[x]) - int(b[x])) > tolerance)
                return "results differ by more than " + std::to_string(tolerance) + " at (" +
                       std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}
#endif

// A region of 200 seeded, overlapping 32-gon discs over a side x side image: an area of
// interest with many bands and spans, as a hand-drawn inspection area has.
inline void MakeDiscRegion(CRgn& aoi, int side) {
    std::mt19937 rng(5);
    CRgn disc, sum;
    aoi.CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 200; ++i) {
        const int cx = int(rng() % unsigned(side)), cy = int(rng() % unsigned(side));
        const int r = side / 40 + int(rng() % unsigned(side / 40));
        POINT pts[32];
        for (int k = 0; k < 32; ++k) {
            pts[k].x = cx + int(r * std::cos(k * 0.19634954));
            pts[k].y = cy + int(r * std::sin(k * 0.19634954));
        }
        disc.CreatePolygonRgn(pts, 32, WINDING);
        sum.CombineRgn(&aoi, &disc, RGN_OR);
        aoi.CopyRgn(&sum);
    }
}

}  // namespace pxbench
