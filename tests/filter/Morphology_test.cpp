// CPxIPMorphology: erosion and dilation against the plain window loop on random images of the
// three processed models (every kind of area, in place, windows larger than the image) and
// against OpenCV's erode/dilate with replicated borders; opening and closing against the two
// plain steps with their zeroed surround; thinning against a literal transcription of the
// rules; the worked cases, refusals and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pxvision/filter/PxMorphology.h"
#include "tests/support/PxTestAOI.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxTestThreads.h"

#ifdef PXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Map = std::vector<uint8_t>;

// Every pixel of w x h.
Map Everything(const CPxImage& img) {
    return Map(size_t(img.Width()) * size_t(img.Height()), 1);
}

// The plain window: each of the first three bytes of `at` := the min (max) of that byte under
// the clamped n x n element of `from`, for the pixels of `inside`, row by row, left to right; a
// fourth byte := from's at the same pixel. With from == at (in place) later pixels read the
// results already written.
void PlainMorph(const CPxImage& from, CPxImage& at, const Map& inside, int n, bool dilate) {
    const int w = at.Width(), h = at.Height(), bytes = at.GetByteCount();
    const int lo = -(n / 2), hi = n - 1 - n / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inside[size_t(y) * size_t(w) + size_t(x)]) continue;
            if (bytes == 4) at.GetAt(x, y)[3] = from.GetAt(x, y)[3];
            for (int c = 0; c < std::min(bytes, 3); ++c) {
                int v = dilate ? 0 : 255;
                for (int dy = lo; dy <= hi; ++dy)
                    for (int dx = lo; dx <= hi; ++dx) {
                        const int s = pxtest::ClampedSample<uint8_t>(from, x + dx, y + dy, c);
                        v = dilate ? std::max(v, s) : std::min(v, s);
                    }
                at.GetAt(x, y)[c] = BYTE(v);
            }
        }
}

// How the operator is bound and given its area.
enum class Binding { kTwoImages, kInPlace };

struct Outcome {
    CPxImage result;
    Map inside;
    int status;
};

// Erode/Dilate(n) of src with the area of `shape` (kEmpty + operator mask: see below); the
// destination of the two-image binding starts as random bytes, so untouched pixels show.
Outcome RunMorph(const CPxImage& srcIn, pxtest::AOIShape shape, bool operatorMask, Binding binding,
                 int n, bool dilate) {
    CPxImage src(srcIn);
    pxtest::SetAOIShape(src, shape, 3);
    Outcome r{CPxImage(), pxtest::AOIMap(src), 0};
    CPxImage dst = pxtest::RandomImage(src.GetColorModel(), src.Width(), src.Height(), 99);
    CPxIPMorphology op;
    if (binding == Binding::kInPlace) {
        op.SetSingleImage(src);
    } else {
        op.SetImage(dst, src);
    }
    if (operatorMask) {  // the operator's own mask: spans walked from the mask bytes
        CPxBImage mask = pxtest::MakeTestMask(src.Width(), src.Height(), 5);
        op.SetAOI(&mask);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                r.inside[size_t(y) * size_t(src.Width()) + size_t(x)] = mask.GetAt(x, y) ? 1 : 0;
    }
    r.status = dilate ? op.Dilate(n) : op.Erode(n);
    r.result = binding == Binding::kInPlace ? src : dst;
    return r;
}

TEST(Morphology, MatchesThePlainWindowOnRandomImages) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 3}, {5, 4}, {8, 9}, {9, 7}, {37, 23}};
    for (bool baseline : {false, true})  // the processor's kernels and the baseline ones
        for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32})
            for (const Size& s : sizes) {
                pxtest::BaselineKernels kernels(baseline);
                const CPxImage src = pxtest::RandomImage(model, s.w, s.h, unsigned(s.w * 31 + s.h));
                std::vector<int> windows = {1, 2, 3, 4, 5, 6, 7, 8, 13};
                if (s.w < 10)
                    windows.push_back(2 * std::max(s.w, s.h) + 1);  // larger than the image
                for (int n : windows)
                    for (int shape = 0; shape <= int(pxtest::AOIShape::kEmpty) + 1; ++shape)
                        for (Binding binding : {Binding::kTwoImages, Binding::kInPlace})
                            for (bool dilate : {false, true}) {
                                const bool opMask = shape > int(pxtest::AOIShape::kEmpty);
                                const auto aoi =
                                    opMask ? pxtest::AOIShape::kWhole : pxtest::AOIShape(shape);
                                SCOPED_TRACE(
                                    ::testing::Message()
                                    << model << " " << s.w << "x" << s.h << " n=" << n << " "
                                    << (opMask ? "operator mask" : pxtest::AOIShapeName(aoi))
                                    << (binding == Binding::kInPlace ? " in place" : "")
                                    << (dilate ? " dilate" : " erode"));
                                const Outcome r = RunMorph(src, aoi, opMask, binding, n, dilate);
                                EXPECT_EQ(r.status, 1);
                                CPxImage expected = binding == Binding::kInPlace
                                                        ? CPxImage(src)
                                                        : pxtest::RandomImage(model, s.w, s.h, 99);
                                PlainMorph(binding == Binding::kInPlace ? expected : src, expected,
                                           r.inside, n, dilate);
                                ASSERT_TRUE(pxtest::SameImage(r.result, expected));
                            }
            }
}

// Open (Close) through its two plain steps: the first from the area of src into a cleared
// image, the second from all of that image into every pixel of the result.
CPxImage PlainOpenClose(const CPxImage& src, const Map& inside, int n, bool open) {
    CPxImage temp(src.GetColorModel(), src.Width(), src.Height(), 1);
    PlainMorph(src, temp, inside, n, !open);
    CPxImage out(temp);
    PlainMorph(temp, out, Everything(temp), n, open);
    return out;
}

TEST(MorphologyOpenClose, MatchTheirTwoStepsWithTheZeroedSurround) {
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32})
        for (auto shape : {pxtest::AOIShape::kWhole, pxtest::AOIShape::kRect,
                           pxtest::AOIShape::kRegion, pxtest::AOIShape::kMask})
            for (int n : {2, 3, 5})
                for (bool inPlace : {false, true})
                    for (bool open : {true, false}) {
                        SCOPED_TRACE(::testing::Message()
                                     << model << " " << pxtest::AOIShapeName(shape) << " n=" << n
                                     << (inPlace ? " in place" : "")
                                     << (open ? " open" : " close"));
                        CPxImage src = pxtest::RandomImage(model, 23, 19, 13);
                        pxtest::SetAOIShape(src, shape);
                        const CPxImage expected = PlainOpenClose(src, pxtest::AOIMap(src), n, open);
                        CPxImage dst = pxtest::RandomImage(model, 23, 19, 14);
                        CPxIPMorphology op;
                        if (inPlace) {
                            op.SetSingleImage(src);
                        } else {
                            op.SetImage(dst, src);
                        }
                        CPxImage* boundSrc = op.GetSrcImage();
                        EXPECT_EQ(open ? op.Open(n) : op.Close(n), 1);
                        EXPECT_EQ(op.GetSrcImage(), boundSrc);  // bindings unchanged
                        EXPECT_TRUE(pxtest::SameImage(inPlace ? src : dst, expected));
                    }
}

TEST(MorphologyOpenClose, FirstStepTakesTheOperatorsOwnArea) {
    // An area set on the operator (not on the image) bounds the first step as it bounds Erode.
    const CPxImage src = pxtest::RandomImage(PXCM_RGB24, 23, 19, 15);
    CPxBImage mask = pxtest::MakeTestMask(23, 19, 6);
    Map inside(size_t(23 * 19));
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 23; ++x) inside[size_t(y * 23 + x)] = mask.GetAt(x, y) ? 1 : 0;
    for (bool open : {true, false}) {
        CPxImage s(src), dst;
        CPxIPMorphology op(dst, s);
        op.SetAOI(&mask);
        ASSERT_EQ(open ? op.Open(3) : op.Close(3), 1);
        EXPECT_TRUE(pxtest::SameImage(dst, PlainOpenClose(src, inside, 3, open)));
    }
}

TEST(MorphologyOpenClose, IsolatedPixelsAndHoles) {
    // Open(3) removes isolated white pixels and keeps a 4 x 4 block; Close(3) fills single
    // black holes in white and keeps a 4 x 4 black block.
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "close");
        const int bg = open ? 0 : 255, fg = 255 - bg;
        CPxImage src(PXCM_GRAY8, 16, 12, 1);
        for (int y = 0; y < 12; ++y) std::memset(src.GetLineData(y), bg, 16);
        for (auto p : {CPoint(2, 2), CPoint(13, 3), CPoint(5, 9), CPoint(0, 11)})
            src.GetLineData(p.y)[p.x] = BYTE(fg);
        for (int y = 4; y < 8; ++y) std::memset(src.GetLineData(y) + 7, fg, 4);
        CPxImage dst;
        CPxIPMorphology op(dst, src);
        ASSERT_EQ(open ? op.Open(3) : op.Close(3), 1);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inBlock = x >= 7 && x < 11 && y >= 4 && y < 8;
                EXPECT_EQ(dst.GetLineData(y)[x], inBlock ? fg : bg) << x << ", " << y;
            }
    }
    // With an area, the surround is dilated from zeros: far from the area it is 0.
    CPxImage flat(PXCM_GRAY8, 20, 20, 1);
    for (int y = 0; y < 20; ++y) std::memset(flat.GetLineData(y), 200, 20);
    CRect area(5, 5, 15, 15);
    flat.GetImageInfo().SetAOIRect(area);
    CPxImage dst;
    CPxIPMorphology op(dst, flat);
    ASSERT_EQ(op.Open(3), 1);
    EXPECT_EQ(dst.GetLineData(10)[10], 200);
    EXPECT_EQ(dst.GetLineData(10)[4], 200);  // next to the area: the dilation reaches it
    EXPECT_EQ(dst.GetLineData(0)[0], 0);
    EXPECT_EQ(dst.GetLineData(10)[2], 0);
}

TEST(Morphology, SameBytesOnOneAndManyThreads) {
    // Several bands of rows and chunks that cut bands apart.
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGBA32})
        for (int n : {3, 7, 40})
            for (auto shape : {pxtest::AOIShape::kWhole, pxtest::AOIShape::kRegion}) {
                SCOPED_TRACE(::testing::Message() << model << " n=" << n);
                CPxImage src = pxtest::RandomImage(model, 150, 301, 8);
                pxtest::SetAOIShape(src, shape);
                EXPECT_TRUE(pxtest::SameOnOneAndManyThreads([&](CPxImage& out) {
                    CPxIPMorphology op(out, src);
                    return op.Dilate(n) + op.Erode(n + 1);
                }));
            }
}

#ifdef PXV_HAVE_OPENCV
cv::Mat TopDown(const CPxImage& img) {
    const int type =
        img.GetByteCount() == 1 ? CV_8UC1 : (img.GetByteCount() == 3 ? CV_8UC3 : CV_8UC4);
    cv::Mat m(img.Height(), img.Width(), type);
    for (int y = 0; y < img.Height(); ++y)
        std::memcpy(m.ptr(y), img.GetLineData(y), size_t(img.Width()) * size_t(img.GetByteCount()));
    return m;
}

TEST(Morphology, EqualsOpenCVWithReplicatedBorders) {
    // Colour too: blue, green and red are eroded each on its own, as cv::erode does; a fourth
    // byte is the source's. The wide, smooth image with a 700-row window takes the column pass
    // in strips of columns (its work rows would exceed a band's buffers); smooth, so that so
    // large a window still gives different extrema across the image.
    struct Case {
        PXT_ColorModel model;
        int w, h;
        std::vector<int> windows;
    };
    const std::vector<int> usual = {1, 2, 3, 4, 5, 7, 8, 15, 31, 64, 500};
    const Case cases[] = {{PXCM_GRAY8, 211, 197, usual},
                          {PXCM_RGB24, 211, 197, usual},
                          {PXCM_RGBA32, 211, 197, usual},
                          {PXCM_GRAY8, 1500, 400, {700}}};
    for (const Case& k : cases) {
        const PXT_ColorModel model = k.model;
        CPxImage src = pxtest::RandomImage(model, k.w, k.h, 21);
        if (k.w > 1000)
            for (int y = 0; y < k.h; ++y)
                for (int x = 0; x < k.w; ++x)
                    src.GetLineData(y)[x] =
                        BYTE((x / 3 + y / 5 + src.GetLineData(y)[x] % 16) % 256);
        const cv::Mat in = TopDown(src);
        for (int n : k.windows)
            for (bool dilate : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << model << " n=" << n << (dilate ? " dilate" : " erode"));
                CPxImage dst;
                CPxIPMorphology op(dst, src);
                ASSERT_EQ(dilate ? op.Dilate(n) : op.Erode(n), 1);
                cv::Mat theirs;
                const cv::Mat element = cv::Mat::ones(n, n, CV_8U);
                if (dilate) {
                    cv::dilate(in, theirs, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                } else {
                    cv::erode(in, theirs, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                }
                const int bytes = src.GetByteCount();
                for (int y = 0; y < src.Height(); ++y)
                    for (int x = 0; x < src.Width(); ++x)
                        for (int c = 0; c < bytes; ++c)
                            ASSERT_EQ(dst.GetAt(x, y)[c],
                                      c == 3 ? src.GetAt(x, y)[3] : theirs.ptr(y)[x * bytes + c])
                                << x << ", " << y << " channel " << c;
            }
    }
}
#endif

CPxImage Grey(int w, int h, std::initializer_list<std::initializer_list<int>> rows = {}) {
    CPxImage img(PXCM_GRAY8, w, h, 1);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (int v : row) img.GetLineData(y)[x++] = BYTE(v);
        ++y;
    }
    return img;
}

int Count(const CPxImage& img, int value) {
    int n = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) n += img.GetAt(x, y)[0] == value ? 1 : 0;
    return n;
}

TEST(Morphology, WorkedCases) {
    // A single white pixel: erosion removes it, dilation grows the 3 x 3 square around it.
    CPxImage dot = Grey(7, 6);
    dot.GetLineData(2)[3] = 255;
    CPxImage eroded, dilated;
    CPxIPMorphology e(eroded, dot), d(dilated, dot);
    ASSERT_EQ(e.Erode(3), 1);
    ASSERT_EQ(d.Dilate(3), 1);
    EXPECT_EQ(Count(eroded, 255), 0);
    EXPECT_EQ(Count(dilated, 255), 9);
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 4; ++x) EXPECT_EQ(dilated.GetLineData(y)[x], 255);
    // Size 1 copies the source inside the area.
    CPxImage src = pxtest::RandomImage(PXCM_RGBA32, 9, 8, 4), one;
    CPxIPMorphology c(one, src);
    ASSERT_EQ(c.Erode(1), 1);
    EXPECT_TRUE(pxtest::SameImage(one, src));
    // A pure red and a pure blue neighbour dilate to magenta at the centre.
    CPxImage colour(PXCM_RGB24, 3, 3, 1), out;
    const BYTE red[3] = {0, 0, 255}, blue[3] = {255, 0, 0};
    colour.SetAt(0, 0, red);
    colour.SetAt(2, 2, blue);
    CPxIPMorphology m(out, colour);
    ASSERT_EQ(m.Dilate(3), 1);
    const BYTE* centre = out.GetAt(1, 1);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 255);
}

TEST(Morphology, RefusedBeforeAnyRow) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 10, 8, 1);
    CPxImage small(PXCM_GRAY8, 9, 8, 1), rgb(PXCM_RGB24, 10, 8, 1), fits(PXCM_GRAY8, 10, 8, 1);
    struct Case {
        const char* what;
        CPxImage* dst;
        int size;
    };
    const Case cases[] = {{"size 0", &fits, 0},
                          {"negative size", &fits, -3},
                          {"n * n beyond 32 bits", &fits, 46341},
                          {"destination too small", &small, 3},
                          {"destination of other pixel size", &rgb, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const CPxImage before(*k.dst);
        src.GetImageInfo().SetRowPos(-7);
        CPxIPMorphology op(*k.dst, src);
        EXPECT_EQ(op.Erode(k.size), 0);
        EXPECT_EQ(op.Dilate(k.size), 0);
        EXPECT_EQ(op.Open(k.size), 0);
        EXPECT_EQ(op.Close(k.size), 0);
        EXPECT_EQ(src.GetImageInfo().GetRowPos(), -7);
        EXPECT_TRUE(pxtest::SameImage(*k.dst, before));
    }
    CPxIPMorphology unbound;
    EXPECT_EQ(unbound.Erode(3), 0);
    EXPECT_EQ(unbound.Open(3), 0);
    // The largest size runs (cut to the image): every pixel the image's minimum.
    CPxImage dst;
    CPxIPMorphology largest(dst, src);
    EXPECT_EQ(largest.Erode(CPxIPMorphology::kMaxSize), 1);
    uint8_t lowest = 255;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) lowest = std::min(lowest, src.GetLineData(y)[x]);
    EXPECT_EQ(Count(dst, lowest), 80);
}

TEST(Morphology, OtherModelsAreSkippedWithTheMark) {
    for (PXT_ColorModel model : {PXCM_GRAY16, PXCM_HSI24, PXCM_INDEX8, PXCM_FLOAT32, PXCM_RGBA64}) {
        SCOPED_TRACE(model);
        CPxImage src = pxtest::RandomImage(model, 12, 9, 2);
        CRect area(1, 2, 11, 7);
        src.GetImageInfo().SetAOIRect(area);
        CPxImage dst = pxtest::RandomImage(model, 12, 9, 3);
        const CPxImage before(dst);
        CPxIPMorphology op(dst, src);
        for (int k = 0; k < 4; ++k) {
            src.GetImageInfo().SetRowPos(-1);
            const int r = k == 0   ? op.Erode(3)
                          : k == 1 ? op.Dilate(3)
                          : k == 2 ? op.Open(3)
                                   : op.Close(3);
            EXPECT_EQ(r, 1);
            EXPECT_EQ(src.GetImageInfo().GetRowPos(), 5);  // the AOI rectangle's height
        }
        EXPECT_TRUE(pxtest::SameImage(dst, before));
    }
}

TEST(Morphology, StopRequestEndsTheRowsAndTheMarkIsWritten) {
    CPxImage src = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 6);
    CPxImage dst(PXCM_GRAY8, 40, 30, 1);
    const CPxImage before(dst);
    src.GetImageInfo().SetStopRequest(1);
    CPxIPMorphology op(dst, src);
    EXPECT_EQ(op.Dilate(5), 1);
    EXPECT_EQ(src.GetImageInfo().GetRowPos(), 30);
    EXPECT_EQ(src.GetImageInfo().GetRowTotal(), 30);
    EXPECT_TRUE(pxtest::SameImage(dst, before));  // stopped before the first row
    // Open stops after its first step and leaves the destination alone.
    EXPECT_EQ(op.Open(3), 1);
    EXPECT_TRUE(pxtest::SameImage(dst, before));
}

}  // namespace
