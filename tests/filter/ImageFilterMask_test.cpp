// Mask (square and rectangular), MaskInt and KirschEdge against the per-pixel oracles, on
// random images of every accepted format with whole, rectangle, region and mask areas, in place,
// and the worked cases and refusals.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"
#include "tests/filter/ConvolutionOracle.h"
#include "tests/support/FilterTestSupport.h"

namespace {

using pxtest::AreaKind;
using pxtest::OracleKernel;

const AreaKind kAreas[] = {AreaKind::kWhole, AreaKind::kRect, AreaKind::kRegion, AreaKind::kMask};

// A random kernel of the size with weights in -range .. range.
std::vector<int> RandomKernel(int w, int h, int range, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> k(size_t(w) * h);
    for (int& v : k) v = int(rng() % unsigned(2 * range + 1)) - range;
    return k;
}

enum class Path { kSquare, kGeneric, kMaskInt };

struct PathRun {
    CPxImage result;
    CPxImage expected;
    int status = 0;
};

// Runs one path on a fresh pair (or in place) and the matching oracle on a copy.
PathRun RunPath(Path path, PXT_ColorModel srcModel, PXT_ColorModel dstModel, AreaKind area,
            const OracleKernel& k, bool inPlace, unsigned seed, int w = 23, int h = 17) {
    CPxImage src = pxtest::RandomImage(srcModel, w, h, seed);
    pxtest::SetArea(src, area);
    PathRun run;
    CPxImage dst = pxtest::RandomImage(dstModel, w, h, seed + 1);
    CPxImageFilter f;
    if (inPlace) {
        f.SetSingleImage(src);
    } else {
        f.SetImage(dst, src);
    }
    if (area == AreaKind::kMask) pxtest::ApplyMaskArea(f, w, h, seed + 2);
    CPxImage& out = inPlace ? src : dst;
    run.expected = out;
    const CPxImage srcCopy(src);
    const CPxImage& oracleSrc = inPlace ? run.expected : srcCopy;
    int* kernel = const_cast<int*>(k.k);
    switch (path) {
        case Path::kSquare:
            pxtest::SquareOracle(oracleSrc, run.expected, f.GetAOIRect(), f.GetAOIMask(), k);
            run.status = f.Mask(kernel, k.width, k.divisor, k.offset);
            break;
        case Path::kGeneric:
            if (srcModel == PXCM_FLOAT32) {
                pxtest::SquareOracle(oracleSrc, run.expected, f.GetAOIRect(), f.GetAOIMask(), k);
            } else {
                pxtest::GenericOracle(oracleSrc, run.expected, f.GetAOIRect(), f.GetAOIMask(), k);
            }
            run.status = f.Mask(kernel, k.width, k.height, k.divisor, k.offset);
            break;
        case Path::kMaskInt:
            pxtest::MaskIntOracle(oracleSrc, run.expected, f.GetAOIRect(), f.GetAOIMask(), k);
            run.status = f.MaskInt(kernel, k.width, k.height, k.divisor, k.offset);
            break;
    }
    run.result = out;
    return run;
}

struct FormatPair {
    PXT_ColorModel src, dst;
};

// Every pair of a path against its oracle, over kernel shapes, divisors, offsets, areas and in
// place; 2 x 2 and even sizes reach one column left of x = 0.
void CheckPath(Path path, const std::vector<FormatPair>& pairs, bool square) {
    struct Shape {
        int w, h, range, divisor, offset;
    };
    std::vector<Shape> shapes = {{3, 3, 4, 0, 0},   {2, 2, 3, 0, 5},  {5, 5, 9, 3, -40},
                                 {4, 4, 2, -2, 7},  {1, 1, 5, 2, 1},  {7, 7, 50, 16, 0}};
    if (!square) shapes.insert(shapes.end(), {{3, 7, 3, 0, 0}, {6, 2, 4, 5, 11}, {1, 5, 8, 0, -3}});
    unsigned seed = 11;
    for (const FormatPair& p : pairs)
        for (const Shape& s : shapes)
            for (AreaKind area : kAreas)
                for (bool inPlace : {false, true}) {
                    if (inPlace && p.src != p.dst) continue;
                    const std::vector<int> kv = RandomKernel(s.w, s.h, s.range, ++seed);
                    const OracleKernel k{kv.data(), s.w, s.h, s.divisor, s.offset};
                    const PathRun r = RunPath(path, p.src, p.dst, area, k, inPlace, seed);
                    SCOPED_TRACE(::testing::Message()
                                 << "src " << p.src << " dst " << p.dst << " kernel " << s.w << "x"
                                 << s.h << " div " << s.divisor << " off " << s.offset << " area "
                                 << pxtest::AreaName(area) << (inPlace ? " in place" : ""));
                    EXPECT_EQ(r.status, 1);
                    EXPECT_TRUE(pxtest::SamePixels(r.result, r.expected));
                }
}

TEST(ImageFilterMask, SquarePathsMatchTheOracle) {
    CheckPath(Path::kSquare,
              {{PXCM_GRAY8, PXCM_GRAY8}, {PXCM_GRAY8, PXCM_GRAY16}, {PXCM_GRAY8, PXCM_INT32},
               {PXCM_GRAY8, PXCM_FLOAT32}, {PXCM_GRAY8, PXCM_DOUBLE64}, {PXCM_RGB24, PXCM_RGB24},
               {PXCM_RGB24, PXCM_RGBA32}, {PXCM_RGBA32, PXCM_RGBA32}, {PXCM_RGBA32, PXCM_RGB24},
               {PXCM_FLOAT32, PXCM_FLOAT32}, {PXCM_FLOAT32, PXCM_GRAY8},
               {PXCM_FLOAT32, PXCM_GRAY16}, {PXCM_FLOAT32, PXCM_INT32},
               {PXCM_FLOAT32, PXCM_DOUBLE64}},
              true);
}

TEST(ImageFilterMask, GenericPathMatchesTheOracle) {
    CheckPath(Path::kGeneric,
              {{PXCM_GRAY8, PXCM_GRAY8}, {PXCM_GRAY8, PXCM_GRAY16}, {PXCM_GRAY8, PXCM_INT32},
               {PXCM_GRAY8, PXCM_FLOAT32}, {PXCM_GRAY16, PXCM_GRAY16}, {PXCM_GRAY16, PXCM_GRAY8},
               {PXCM_INT32, PXCM_INT32}, {PXCM_RGB24, PXCM_RGB24}, {PXCM_RGB24, PXCM_RGB48},
               {PXCM_RGBA32, PXCM_RGBA32}, {PXCM_RGB48, PXCM_RGB48}, {PXCM_RGBA64, PXCM_RGBA64},
               {PXCM_FLOAT32, PXCM_FLOAT32}},
              false);
}

TEST(ImageFilterMask, MaskIntMatchesTheOracle) {
    CheckPath(Path::kMaskInt,
              {{PXCM_GRAY8, PXCM_GRAY8}, {PXCM_GRAY16, PXCM_GRAY16}, {PXCM_RGB24, PXCM_RGB24},
               {PXCM_RGBA32, PXCM_RGBA32}, {PXCM_GRAY8, PXCM_INT32}, {PXCM_INT32, PXCM_GRAY16}},
              false);
}

// Tiny images, narrower and lower than the kernel: every tap clamps.
TEST(ImageFilterMask, ImagesSmallerThanTheKernel) {
    const std::vector<int> kv = RandomKernel(5, 5, 6, 3);
    const OracleKernel k{kv.data(), 5, 5, 3, 2};
    for (int w : {1, 2, 3})
        for (int h : {1, 2}) {
            for (Path p : {Path::kSquare, Path::kGeneric, Path::kMaskInt}) {
                const PathRun r = RunPath(p, PXCM_GRAY8, PXCM_GRAY8, AreaKind::kWhole, k, false, 5, w, h);
                EXPECT_TRUE(pxtest::SamePixels(r.result, r.expected)) << w << "x" << h;
            }
        }
}

struct FastCase {
    int w, h, divisor, offset;
};

// The 8-bit grey fast kernels (AVX2 where present), the baseline ones and 1 or N threads give
// the same bytes on an image large enough to be shared out, and those bytes are the oracle's.
void CheckFastAgrees(const CPxImage& src, std::vector<int> kv, const FastCase& c, bool square) {
    auto run = [&](bool baseline, int threads, AreaKind area = AreaKind::kWhole) {
        px::SetBaselineKernelsOnly(baseline);
        px::SetThreadCount(threads);
        CPxImage s(src), d(src);
        pxtest::SetArea(s, area);
        CPxImageFilter f(d, s);
        if (area == AreaKind::kMask) pxtest::ApplyMaskArea(f, s.Width(), s.Height(), 5);
        if (square) {
            EXPECT_EQ(f.Mask(kv.data(), c.w, c.divisor, c.offset), 1);
        } else {
            EXPECT_EQ(f.Mask(kv.data(), c.w, c.h, c.divisor, c.offset), 1);
        }
        px::SetBaselineKernelsOnly(false);
        px::SetThreadCount(0);
        return d;
    };
    const CPxImage reference = run(true, 1);
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " div " << c.divisor
                                      << (square ? " square" : " generic"));
    EXPECT_TRUE(pxtest::SamePixels(run(false, 1), reference));
    EXPECT_TRUE(pxtest::SamePixels(run(false, 0), reference));
    EXPECT_TRUE(pxtest::SamePixels(run(true, 0), reference));
    for (AreaKind area : {AreaKind::kRegion, AreaKind::kMask})
        EXPECT_TRUE(pxtest::SamePixels(run(false, 0, area), run(true, 1, area)));
    // And against the oracle, once.
    CPxImage expected(src);
    const OracleKernel k{kv.data(), c.w, c.h, c.divisor, c.offset};
    CPxBImage all;
    all.Create(src.Width(), src.Height());
    all.SetAll(255);
    if (square) {
        pxtest::SquareOracle(src, expected, src.GetRect(), all, k);
    } else {
        pxtest::GenericOracle(src, expected, src.GetRect(), all, k);
    }
    EXPECT_TRUE(pxtest::SamePixels(reference, expected));
}

TEST(ImageFilterMask, FastAndBaselineKernelsAndThreadCountsAgree) {
    const CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 531, 517, 9);
    struct Case {
        FastCase size;
        int range;
    };
    const Case cases[] = {{{3, 3, 16, 0}, 2},  {{3, 3, 0, 0}, 2},  {{5, 5, 7, -3}, 1}, {{3, 3, 0, 0}, 40},
                          {{2, 2, 0, 127}, 1}, {{7, 3, -4, 9}, 3}, {{5, 5, 3, 0}, 9},  {{9, 9, 8, 5}, 1},
                          // offsets at the ends of the 32-bit range
                          {{3, 3, 0, INT32_MIN}, 2}, {{3, 3, 4, INT32_MIN}, 2}, {{3, 3, 0, INT32_MAX}, 2},
                          // an all-zero kernel
                          {{3, 3, 1, 4}, 0}};
    unsigned seed = 1;
    for (const Case& c : cases)
        for (bool square : {true, false}) {
            if (square && c.size.w != c.size.h) continue;
            CheckFastAgrees(src, RandomKernel(c.size.w, c.size.h, c.range, ++seed), c.size, square);
        }
}

// Kernels that are outer products of integer column and row weights (the two-pass fast path),
// with negative and zero weights, rows sharing a factor, 1-wide and 1-high, the unrolled and the
// general sizes; and a near miss that is not a product. The 41-pixel image gives spans both
// shorter and longer than a vector block.
TEST(ImageFilterMask, ProductKernelsAgreeWithTheBaseline) {
    struct Case {
        std::vector<int> column, row;
        int divisor, offset;
    };
    const Case cases[] = {{{1, 2, 1}, {1, 2, 1}, 16, 0},     {{1, 2, 1}, {-1, 0, 1}, 0, 0},
                          {{-1, 0, 1}, {2, 4, 2}, 3, -2},    {{1, 4, 6, 4, 1}, {1, 2, 1}, 64, 0},
                          {{1, 0, -1, 0, 1}, {3, 1, -2, 1, 3}, -5, 7},
                          {{1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 3, 2, 1}, 49, 0},
                          {{1}, {1, 3, 5, 3, 1}, 13, 1},     {{2, -3, 2}, {1}, 0, 200},
                          {{1, 2, 2, 1}, {1, 1, 2, 1, 1, 1, 2, 1, 1}, 0, -100},
                          {{0, 1, 0}, {0, 5, 0}, 4, 0}};
    for (int side : {531, 41}) {
        const CPxImage src = pxtest::RandomImage(PXCM_GRAY8, side, side - 14, 11);
        for (const Case& c : cases) {
            const int w = int(c.row.size()), h = int(c.column.size());
            std::vector<int> kv;
            for (int v : c.column)
                for (int u : c.row) kv.push_back(v * u);
            for (bool square : {true, false}) {
                if (square && w != h) continue;
                CheckFastAgrees(src, kv, {w, h, c.divisor, c.offset}, square);
            }
            kv[kv.size() / 2 + 1] += 1;  // no longer a product
            CheckFastAgrees(src, kv, {w, h, c.divisor, c.offset}, false);
        }
    }
}

CPxImage Flat(PXT_ColorModel model, int w, int h, BYTE v) {
    CPxImage img(model, w, h, 1);
    for (int y = 0; y < h; ++y) std::memset(img.GetLineData(y), v, size_t(w) * img.GetByteCount());
    return img;
}

TEST(ImageFilterMask, WorkedCases) {
    // Emboss on a flat image: 127 inside the area, through the operation and the square path.
    CPxImage flat = Flat(PXCM_GRAY8, 9, 7, 60);
    CRect area(2, 1, 8, 6);
    flat.GetImageInfo().SetAOIRect(area);
    CPxImageFilter f(flat, 0);
    f.FilterDirect(PXIP_EMBOSS, 0, 0);
    EXPECT_EQ(f.GetResult(), 1);
    const CPxImage& d = *f.GetDstImage();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(d.GetAt(x, y)[0], area.PtInRect(CPoint(x, y)) ? 127 : 60);

    // Laplacian on a flat image gives 0; on a step the absolute response on both sides.
    int* lap;
    int div, off, w, h;
    ASSERT_EQ(CPxConvolutionMask::GetDefinedMask(PXDM_LAPLACE3, lap, div, off, w, h), 1);
    CPxImage step = Flat(PXCM_GRAY8, 8, 4, 10);
    for (int y = 0; y < 4; ++y) std::memset(step.GetLineData(y) + 4, 50, 4);
    CPxImageFilter g(step, 0);
    EXPECT_EQ(g.Mask(lap, 3, 0, 0), 1);
    const BYTE row[8] = {0, 0, 0, 40, 40, 0, 0, 0};
    for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(g.GetDstImage()->GetLineData(y), row, 8), 0);

    // A 2 x 2 kernel at x = 0 reads column 0 twice: weight on (x - 1, y - 1) copies the
    // up-left neighbour, clamped.
    CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 5, 4, 3);
    int k2[] = {1, 0, 0, 0};
    CPxImageFilter e(img, 0);
    EXPECT_EQ(e.Mask(k2, 2, 0, 0), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(e.GetDstImage()->GetAt(x, y)[0],
                      img.GetAt(std::max(x - 1, 0), std::max(y - 1, 0))[0]);
}

// 17 x 17 Gaussian sums of 8-bit images pass 2^31: exact 64-bit sums keep a flat 100 at 100;
// 19 x 19 has no 32-bit divisor and is refused with D unchanged.
TEST(ImageFilterMask, LargeGeneratedGaussians) {
    CPxImage flat = Flat(PXCM_GRAY8, 40, 30, 100);
    CPxImageFilter f(flat, 0);
    f.FilterDirect(PXIP_GAUSS, 17, 0);
    EXPECT_EQ(f.GetResult(), 1);
    EXPECT_TRUE(pxtest::SamePixels(*f.GetDstImage(), flat));
    CPxImage before(*f.GetDstImage());
    for (int y = 0; y < 30; ++y) std::memset(f.GetDstImage()->GetLineData(y), 7, 40);
    const CPxImage sevens(*f.GetDstImage());
    f.FilterDirect(PXIP_GAUSS, 19, 0);
    EXPECT_EQ(f.GetResult(), 0);
    EXPECT_TRUE(pxtest::SamePixels(*f.GetDstImage(), sevens));
}

TEST(ImageFilterMask, RefusalsAndFormatOutcomes) {
    int k3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    struct Case {
        const char* what;
        PXT_ColorModel src, dst;
        int size, width, height;
        bool square;
        int status;
    };
    const Case cases[] = {
        {"square on 16-bit: mark, 1", PXCM_GRAY16, PXCM_GRAY16, 3, 3, 3, true, 1},
        {"square on double: mark, 1", PXCM_DOUBLE64, PXCM_DOUBLE64, 3, 3, 3, true, 1},
        {"square grey into colour: not written, 1", PXCM_GRAY8, PXCM_RGB24, 3, 3, 3, true, 1},
        {"square colour into grey", PXCM_RGB24, PXCM_GRAY8, 3, 3, 3, true, 0},
        {"square size 0", PXCM_GRAY8, PXCM_GRAY8, 0, 3, 3, true, 0},
        {"square float into 64-bit integers: not written, 1", PXCM_FLOAT32, PXCM_INT64, 3, 3, 3, true, 1},
        {"generic float takes the square float path", PXCM_FLOAT32, PXCM_INT64, 3, 3, 3, false, 1},
        {"generic on double", PXCM_DOUBLE64, PXCM_DOUBLE64, 3, 3, 3, false, 0},
        {"generic on three floats", PXCM_FLOAT96, PXCM_FLOAT96, 3, 3, 3, false, 0},
        {"generic on 64-bit integers", PXCM_INT64, PXCM_INT64, 3, 3, 3, false, 0},
        {"generic channel mismatch", PXCM_RGB24, PXCM_GRAY8, 3, 3, 3, false, 0},
        {"generic zero height", PXCM_GRAY8, PXCM_GRAY8, 3, 3, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPxImage src = pxtest::RandomImage(c.src, 8, 6, 1);
        CPxImage dst = pxtest::RandomImage(c.dst, 8, 6, 2);
        const CPxImage before(dst);
        CPxImageFilter f(dst, src);
        src.GetImageInfo().SetRowPos(-5);
        const int r = c.square ? f.Mask(k3, c.size, 16, 0) : f.Mask(k3, c.width, c.height, 16, 0);
        EXPECT_EQ(r, c.status);
        EXPECT_TRUE(pxtest::SamePixels(dst, before));
        EXPECT_EQ(src.GetImageInfo().GetRowPos(), c.status ? 6 : -5);
    }
    CPxImageFilter unbound;
    EXPECT_EQ(unbound.Mask(k3, 3, 16, 0), 0);
    EXPECT_EQ(unbound.Mask(nullptr, 3, 3, 16, 0), 0);
    EXPECT_EQ(unbound.MaskInt(k3, 3, 3, 0, 0), 0);
}

// The operations do not reset the stop request: set before a direct call, it ends the loop at
// once; D is unchanged, the mark is written and the result is 1.
TEST(ImageFilterMask, StopRequestSetBeforeADirectCall) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 30, 20, 4);
    CRect r(3, 4, 20, 14);
    src.GetImageInfo().SetAOIRect(r);
    CPxImage dst = pxtest::RandomImage(PXCM_GRAY8, 30, 20, 5);
    const CPxImage before(dst);
    CPxImageFilter f(dst, src);
    src.GetImageInfo().SetStopRequest(1);
    int k[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(f.Mask(k, 3, 9, 0), 1);
    EXPECT_EQ(f.KirschEdge(), 1);
    EXPECT_TRUE(pxtest::SamePixels(dst, before));
    EXPECT_EQ(src.GetImageInfo().GetRowPos(), 10);
    EXPECT_EQ(src.GetImageInfo().GetStopRequest(), 1);
}

TEST(ImageFilterMask, MaskIntOnAFlatImageWritesZero) {
    CPxImage flat = Flat(PXCM_GRAY8, 12, 9, 77);
    CPxImageFilter f(flat, 0);
    int* lap;
    int div, off, w, h;
    CPxConvolutionMask::GetDefinedMask(PXDM_LAPLACE5, lap, div, off, w, h);
    EXPECT_EQ(f.MaskInt(lap, w, h, div, off), 1);
    EXPECT_EQ(f.GetChImageCount(), 1);
    EXPECT_TRUE(pxtest::SamePixels(*f.GetDstImage(), Flat(PXCM_GRAY8, 12, 9, 0)));
}

}  // namespace
