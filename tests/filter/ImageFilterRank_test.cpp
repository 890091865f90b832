// The rank, statistic and point operations of the image filter against the plain per-pixel
// versions (RankOracle.h) on random images of every accepted format, odd and even sizes and
// windows (larger than the image too), every kind of area and in place; the worked cases; the
// refusals; the write rule into a destination of another width; 1 and N threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"
#include "tests/filter/RankOracle.h"
#include "tests/support/FilterTestSupport.h"

namespace {

using pxtest::RankCase;

// Small images split their rows over the pool as large ones do, for the scope.
struct SmallChunks {
    SmallChunks() { px::detail::SetMinChunkWork(64); }
    ~SmallChunks() { px::detail::SetMinChunkWork(0); }
};
using pxtest::RankOp;

int RunCase(CPxImageFilter& f, const RankCase& c) {
    switch (c.op) {
        case RankOp::kMax:
            return f.Max(c.a);
        case RankOp::kMin:
            return f.Min(c.a);
        case RankOp::kMedian:
            return f.Median(c.a);
        case RankOp::kMean:
            return f.Mean(c.a);
        case RankOp::kVariance:
            return f.Variance(c.a);
        case RankOp::kVarianceS:
            return f.VarianceS(c.a);
        case RankOp::kDiff:
            return f.Diff(c.a, c.b);
        case RankOp::kDiffMax:
            return f.DiffMax(c.a, 0);
        default:
            return f.BrightContrast(c.a, c.b);
    }
}

const char* Name(RankOp op) {
    static const char* names[] = {"Max",       "Min",  "Median",  "Mean",          "Variance",
                                  "VarianceS", "Diff", "DiffMax", "BrightContrast"};
    return names[int(op)];
}

// The models each operation processes.
std::vector<PXT_ColorModel> Accepted(RankOp op) {
    switch (op) {
        case RankOp::kMax:
        case RankOp::kMean:
            return {PXCM_GRAY8, PXCM_GRAY16, PXCM_RGB24, PXCM_RGBA32};
        case RankOp::kMin:
        case RankOp::kMedian:
        case RankOp::kBrightContrast:
            return {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32};
        default:
            return {PXCM_GRAY8, PXCM_GRAY16};
    }
}

// A random image whose samples repeat often (few distinct lumas), so that ties are common.
CPxImage TieImage(PXT_ColorModel model, int w, int h, unsigned seed) {
    CPxImage img = pxtest::RandomImage(model, w, h, seed);
    if (img.GetByteCount() >= 3)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x + y) % 2)
                    std::swap(img.GetAt(x, y)[0], img.GetAt(x, y)[2]);  // same luma only by chance
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 3) % 5 == 0)
                std::memcpy(img.GetAt(x, y), img.GetAt(0, 0), size_t(img.GetByteCount()));
    return img;
}

// Runs the case on a copy of src with the area kind, into a random D or in place, and compares
// D with the oracle's result (the untouched pixels included).
void CheckAgainstOracle(const CPxImage& src, pxtest::AreaKind area, bool inPlace,
                        const RankCase& c) {
    CPxImage s(src);
    pxtest::SetArea(s, area);
    CPxImage d = pxtest::RandomImage(src.GetColorModel(), src.Width(), src.Height(), 99);
    CPxImageFilter f;
    if (inPlace) {
        d = s;
        f.SetSingleImage(d);
    } else {
        f.SetImage(d, s);
    }
    if (area == pxtest::AreaKind::kMask) pxtest::ApplyMaskArea(f, src.Width(), src.Height(), 7);
    CPxImage expected(d);
    CPxImage mask(f.GetAOIMask());
    pxtest::OracleRun(s, expected, mask, c, inPlace);
    ASSERT_EQ(RunCase(f, c), 1);
    ASSERT_TRUE(pxtest::SamePixels(d, expected))
        << Name(c.op) << "(" << c.a << ", " << c.b << ") model " << src.GetColorModel() << " "
        << src.Width() << "x" << src.Height() << " " << pxtest::AreaName(area)
        << (inPlace ? " in place" : "");
}

TEST(ImageFilterRank, WindowOperationsEqualThePlainWindow) {
    SmallChunks split;
    const RankOp ops[] = {RankOp::kMax,      RankOp::kMin,       RankOp::kMedian, RankOp::kMean,
                          RankOp::kVariance, RankOp::kVarianceS, RankOp::kDiff,   RankOp::kDiffMax};
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {5, 4}, {9, 8}, {17, 6}};
    // Both kernel sets (the processor's and the baseline) give the oracle's bytes.
    struct Baseline {
        explicit Baseline(bool on) { px::SetBaselineKernelsOnly(on); }
        ~Baseline() { px::SetBaselineKernelsOnly(false); }
    };
    for (bool baseline : {false, true}) {
        Baseline kernels(baseline);
        for (RankOp op : ops)
            for (PXT_ColorModel model : Accepted(op))
                for (auto [w, h] : sizes) {
                    const CPxImage src = TieImage(model, w, h, unsigned(w * 10 + h));
                    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12})
                        for (auto area : {pxtest::AreaKind::kWhole, pxtest::AreaKind::kRect,
                                          pxtest::AreaKind::kRegion, pxtest::AreaKind::kMask})
                            for (bool inPlace : {false, true}) {
                                CheckAgainstOracle(src, area, inPlace,
                                                   {op, n, op == RankOp::kDiff ? n % 3 : 0});
                                if (HasFatalFailure()) return;
                            }
                }
    }
}

TEST(ImageFilterRank, LargeWindowsAndImagesEqualThePlainWindow) {
    // Windows many times the image (edge pixels repeated thousands of times), and a larger
    // image where the sliding histograms move far and the strips split.
    SmallChunks split;
    for (RankOp op :
         {RankOp::kMax, RankOp::kMin, RankOp::kMedian, RankOp::kMean, RankOp::kVariance}) {
        for (PXT_ColorModel model : Accepted(op)) {
            CheckAgainstOracle(TieImage(model, 5, 4, 3), pxtest::AreaKind::kWhole, false, {op, 61});
            // Beyond 256 (255 for the histograms): the 64-bit sums and 32-bit counts.
            CheckAgainstOracle(TieImage(model, 4, 3, 6), pxtest::AreaKind::kWhole, false,
                               {op, 300});
            CheckAgainstOracle(TieImage(model, 110, 100, 4), pxtest::AreaKind::kRegion, false,
                               {op, 5});
            CheckAgainstOracle(TieImage(model, 23, 90, 5), pxtest::AreaKind::kWhole, false,
                               {op, 33});
        }
    }
}

TEST(ImageFilterRank, BrightContrastEqualsTheFormula) {
    for (PXT_ColorModel model : Accepted(RankOp::kBrightContrast))
        for (auto [b, c] : {std::pair{0, 0},
                            {0, -100},
                            {200, 0},
                            {-40, 35},
                            {17, 1},
                            {0, 250},
                            {-300, -150},
                            {2147483647, -2147483647}})
            for (bool inPlace : {false, true})
                CheckAgainstOracle(pxtest::RandomImage(model, 9, 5, 2), pxtest::AreaKind::kRegion,
                                   inPlace, {RankOp::kBrightContrast, b, c});
}

// A 3 x 3 grey image with the given samples, filtered whole into a new D; returns D.
CPxImage Grey3(std::initializer_list<int> v, const std::function<int(CPxImageFilter&)>& op,
               int w = 3) {
    CPxImage s(PXCM_GRAY8, w, int(v.size()) / w, 1), d;
    int i = 0;
    for (int x : v) s.GetAt(i % w, i / w)[0] = uint8_t(x), ++i;
    CPxImageFilter f(d, s);
    EXPECT_EQ(op(f), 1);
    return d;
}

TEST(ImageFilterRank, WorkedCases) {
    // Median(3) removes one bright outlier.
    EXPECT_EQ(Grey3({10, 10, 10, 10, 250, 10, 10, 10, 10}, [](auto& f) { return f.Median(3); })
                  .GetAt(1, 1)[0],
              10);
    // Median(4) picks element 8 of the 16 sorted samples: a 4 x 4 image 0 .. 15, window at
    // (2, 2) covers offsets -2 .. 1, i.e. the whole image.
    std::initializer_list<int> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(Grey3(
                  ramp, [](auto& f) { return f.Median(4); }, 4)
                  .GetAt(2, 2)[0],
              8);
    // Min(3) at the corner counts the corner pixel four times: corner 5 among larger values.
    EXPECT_EQ(Grey3({5, 9, 9, 9, 9, 9, 9, 9, 1}, [](auto& f) { return f.Min(3); }).GetAt(0, 0)[0],
              5);
    // Mean(3) of eight 0s and one 8 truncates to 0; of eight 0s and a 9 gives 1.
    EXPECT_EQ(Grey3({0, 0, 0, 0, 8, 0, 0, 0, 0}, [](auto& f) { return f.Mean(3); }).GetAt(1, 1)[0],
              0);
    EXPECT_EQ(Grey3({0, 0, 0, 0, 9, 0, 0, 0, 0}, [](auto& f) { return f.Mean(3); }).GetAt(1, 1)[0],
              1);
    // Variance(3) of eight 0s and a 255: 6422, written as 255 on 8 bits; 6422 on 16 bits.
    EXPECT_EQ(
        Grey3({0, 0, 0, 0, 255, 0, 0, 0, 0}, [](auto& f) { return f.Variance(3); }).GetAt(1, 1)[0],
        255);
    CPxImage s16(PXCM_GRAY16, 3, 3, 1), d16;
    reinterpret_cast<uint16_t*>(s16.GetLineData(1))[1] = 255;
    CPxImageFilter f16(d16, s16);
    ASSERT_EQ(f16.Variance(3), 1);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(d16.GetLineData(1))[1], 6422);
    // Diff(3, 0) at a corner sums the four in-image samples only: |10-0| * 3.
    EXPECT_EQ(
        Grey3({10, 0, 7, 0, 0, 7, 7, 7, 7}, [](auto& f) { return f.Diff(3, 0); }).GetAt(0, 0)[0],
        30);
    // BrightContrast(200, 0) gives 255 from 55 up, 254 at 54.
    const CPxImage bc = Grey3({54, 55, 200}, [](auto& f) { return f.BrightContrast(200, 0); });
    EXPECT_EQ(bc.GetAt(0, 0)[0], 254);
    EXPECT_EQ(bc.GetAt(1, 0)[0], 255);
    EXPECT_EQ(bc.GetAt(2, 0)[0], 255);
    EXPECT_EQ(Grey3({0, 77, 255}, [](auto& f) { return f.BrightContrast(0, -100); }).GetAt(2, 0)[0],
              128);
    EXPECT_EQ(Grey3({0, 77, 255}, [](auto& f) { return f.BrightContrast(0, 0); }).GetAt(1, 0)[0],
              77);
}

TEST(ImageFilterRank, ColourTiesTakeTheWindowOrder) {
    // Two pixels of equal luma in a 1 x 2 image, window 2 (offsets -1 .. 0): the window at x = 1
    // reads column 0 then column 1. Min takes the first (column 0), Max the last (column 1).
    CPxImage s(PXCM_RGB24, 2, 1, 1);
    const uint8_t a[3] = {0, 0, 100},
                  b[3] = {0, 51, 0};  // luma (306*100)>>10 = 29, (601*51)>>10 = 29
    std::memcpy(s.GetAt(0, 0), a, 3);
    std::memcpy(s.GetAt(1, 0), b, 3);
    for (auto [op, expect] :
         {std::pair{RankOp::kMin, a}, {RankOp::kMax, b}, {RankOp::kMedian, b}}) {
        CPxImage d;
        CPxImageFilter f(d, s);
        ASSERT_EQ(RunCase(f, {op, 2}), 1);
        EXPECT_EQ(std::memcmp(d.GetAt(1, 0), expect, 3), 0) << Name(op);
    }
}

TEST(ImageFilterRank, Refusals) {
    const CPxImage cleared(PXCM_GRAY8, 6, 5, 1);
    auto run = [&](PXT_ColorModel model, const RankCase& c, int result, int rowPos) {
        CPxImage s = pxtest::RandomImage(model, 6, 5, 1), d(model, 6, 5, 1);
        s.GetImageInfo().ResetProgress(5);
        CPxImageFilter f(d, s);
        EXPECT_EQ(RunCase(f, c), result) << Name(c.op) << " model " << model << " n " << c.a;
        EXPECT_EQ(s.GetImageInfo().GetRowPos(), rowPos) << Name(c.op);
        EXPECT_TRUE(pxtest::SamePixels(d, CPxImage(model, 6, 5, 1))) << Name(c.op);
    };
    for (int op = 0; op < 8; ++op) {
        // Window sizes outside 1 .. 46340: 0 before any row.
        for (int n : {0, -1, -46341, 46341, 2147483647}) run(PXCM_GRAY8, {RankOp(op), n}, 0, 0);
        // Formats not taken: 0, except VarianceS's mark-and-one for non-colour formats.
        for (PXT_ColorModel model : {PXCM_FLOAT32, PXCM_INT32, PXCM_RGB48}) {
            const bool markAndOne = RankOp(op) == RankOp::kVarianceS;
            run(model, {RankOp(op), 3}, markAndOne ? 1 : 0, markAndOne ? 5 : 0);
        }
    }
    run(PXCM_RGB24, {RankOp::kVarianceS, 3}, 0, 0);
    for (RankOp op : {RankOp::kMin, RankOp::kMedian}) run(PXCM_GRAY16, {op, 3}, 0, 0);
    for (RankOp op : {RankOp::kVariance, RankOp::kDiff, RankOp::kDiffMax})
        run(PXCM_RGBA32, {op, 3}, 0, 0);
    for (PXT_ColorModel model : {PXCM_GRAY16, PXCM_FLOAT32})
        run(model, {RankOp::kBrightContrast, 5, 5}, 1, 5);
    // StdDev and MaxDev: 0, nothing written, progress untouched.
    CPxImage s = pxtest::RandomImage(PXCM_GRAY8, 6, 5, 1), d(PXCM_GRAY8, 6, 5, 1);
    CPxImageFilter f(d, s);
    EXPECT_EQ(f.StdDev(3), 0);
    EXPECT_EQ(f.MaxDev(3), 0);
    EXPECT_TRUE(pxtest::SamePixels(d, cleared));
    // D smaller than S.
    CPxImage small(PXCM_GRAY8, 5, 5, 1);
    CPxImageFilter g(small, s);
    EXPECT_EQ(g.Max(3), 0);
    EXPECT_EQ(g.BrightContrast(1, 1), 0);
}

TEST(ImageFilterRank, TheLargestWindowRuns) {
    // 46340 is taken (every window covers the whole 7 x 5 image): Max is the image's maximum.
    CPxImage s = pxtest::RandomImage(PXCM_GRAY8, 7, 5, 8), d;
    CPxImageFilter f(d, s);
    ASSERT_EQ(f.Max(46340), 1);
    uint8_t top = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) top = std::max(top, s.GetAt(x, y)[0]);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(d.GetAt(x, y)[0], top);
    for (int op = 0; op < 8; ++op)
        EXPECT_EQ(RunCase(f, {RankOp(op), 46340}), 1) << Name(RankOp(op));
}

TEST(ImageFilterRank, ResultsAreWrittenByTheDestinationsWidth) {
    // 16-bit results into an 8-bit D keep their low byte; 8-bit results into a 16-bit D are
    // zero-extended.
    CPxImage s16(PXCM_GRAY16, 4, 3, 1), d8(PXCM_GRAY8, 4, 3, 1);
    for (int x = 0; x < 4; ++x)
        reinterpret_cast<uint16_t*>(s16.GetLineData(1))[x] = uint16_t(0x1234 + x);
    CPxImageFilter f(d8, s16);
    ASSERT_EQ(f.Max(1), 1);
    EXPECT_EQ(d8.GetAt(2, 1)[0], 0x36);
    CPxImage s8 = pxtest::RandomImage(PXCM_GRAY8, 4, 3, 1),
             d16 = pxtest::RandomImage(PXCM_GRAY16, 4, 3, 2);
    CPxImageFilter g(d16, s8);
    ASSERT_EQ(g.Median(1), 1);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(d16.GetLineData(2))[3], s8.GetAt(3, 2)[0]);
}

TEST(ImageFilterRank, SameBytesOnOneAndManyThreads) {
    const RankCase cases[] = {
        {RankOp::kMax, 7},     {RankOp::kMin, 2},      {RankOp::kMedian, 5},
        {RankOp::kMean, 9},    {RankOp::kVariance, 4}, {RankOp::kVarianceS, 3},
        {RankOp::kDiff, 3, 2}, {RankOp::kDiffMax, 5},  {RankOp::kBrightContrast, 20, 30}};
    for (const RankCase& c : cases)
        for (PXT_ColorModel model : Accepted(c.op)) {
            const CPxImage src = pxtest::RandomImage(model, 97, 130, 3);
            SmallChunks split;
            CPxImage one, many;
            for (int threads : {1, 8}) {
                px::SetThreadCount(threads);
                CPxImage s(src);
                CPxImageFilter f(threads == 1 ? one : many, s);
                EXPECT_EQ(RunCase(f, c), 1);
            }
            px::SetThreadCount(0);
            EXPECT_TRUE(pxtest::SamePixels(one, many)) << Name(c.op) << " model " << model;
        }
}

TEST(ImageFilterRank, DispatcherRunsTheOperations) {
    const CPxImage src = pxtest::RandomImage(PXCM_RGB24, 20, 15, 4);
    auto viaFilter = [&](PXT_ImageProcessor op, unsigned first, LONG second) {
        CPxImage s(src), d;
        CPxImageFilter f(d, s);
        f.Filter(op, first, second);
        EXPECT_EQ(f.GetResult(), 1) << op;
        return d;
    };
    auto direct = [&](const RankCase& c) {
        CPxImage s(src), d;
        CPxImageFilter f(d, s);
        EXPECT_EQ(RunCase(f, c), 1);
        return d;
    };
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_MAX, 3, 9), direct({RankOp::kMax, 3})));
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_MIN, 4, 0), direct({RankOp::kMin, 4})));
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_MEDIAN, 5, 0), direct({RankOp::kMedian, 5})));
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_MEAN, 3, 0), direct({RankOp::kMean, 3})));
    // Brightness raises the slope by 1 % (contrast 1); contrast passes brightness 0.
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_BRIGHTNESS, 30, 0),
                                   direct({RankOp::kBrightContrast, 30, 1})));
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_CONTRAST, 30, 7),
                                   direct({RankOp::kBrightContrast, 0, 30})));
    EXPECT_TRUE(pxtest::SamePixels(viaFilter(PXIP_BRIGHT_CONTRAST, 30, -20),
                                   direct({RankOp::kBrightContrast, 30, -20})));
    const CPxImage grey = pxtest::RandomImage(PXCM_GRAY16, 20, 15, 4);
    auto greyOp = [&](auto run) {
        CPxImage s(grey), d;
        CPxImageFilter f(d, s);
        run(f);
        return d;
    };
    EXPECT_TRUE(pxtest::SamePixels(greyOp([](auto& f) { f.Filter(PXIP_VARIANCE, 3, 0); }),
                                   greyOp([](auto& f) { f.Variance(3); })));
    EXPECT_TRUE(pxtest::SamePixels(greyOp([](auto& f) { f.Filter(PXIP_VARIANCE_S, 3, 0); }),
                                   greyOp([](auto& f) { f.VarianceS(3); })));
    EXPECT_TRUE(pxtest::SamePixels(greyOp([](auto& f) { f.Filter(PXIP_DIFF, 3, 2); }),
                                   greyOp([](auto& f) { f.Diff(3, 2); })));
    EXPECT_TRUE(pxtest::SamePixels(greyOp([](auto& f) { f.Filter(PXIP_DIFF_MAX, 3, 2); }),
                                   greyOp([](auto& f) { f.DiffMax(3, 0); })));
}

TEST(ImageFilterRank, StopRequestEndsAtARow) {
    // A stop request set before the run: no row is written, the mark is set, the result is 1.
    CPxImage s = pxtest::RandomImage(PXCM_GRAY8, 30, 20, 1), d(PXCM_GRAY8, 30, 20, 1);
    CPxImageFilter f(d, s);
    s.GetImageInfo().SetStopRequest(1);
    EXPECT_EQ(f.Median(5), 1);
    EXPECT_EQ(s.GetImageInfo().GetRowPos(), 20);
    EXPECT_TRUE(pxtest::SamePixels(d, CPxImage(PXCM_GRAY8, 30, 20, 1)));
}

}  // namespace
