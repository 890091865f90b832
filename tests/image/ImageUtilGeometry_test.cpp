// CPxImageUtil rotations and nearest-neighbour resizing, against per-pixel oracles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ImageUtilTestHelpers.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImageUtil.h"

using pxtest::FillRandom;
using pxtest::SamePixels;

namespace {

// Models covering every pixel size the copies specialise: 1, 2, 3, 4, 6, 8, 12, 16 bytes.
const PXT_ColorModel kModels[] = {PXCM_GRAY8, PXCM_GRAY16,  PXCM_RGB24,    PXCM_RGBA32, PXCM_RGB48,
                                  PXCM_INT64, PXCM_FLOAT96, PXCM_FLOAT128, PXCM_INT24};

bool samePixel(const CPxImage& a, int ax, int ay, const CPxImage& b, int bx, int by) {
    return std::memcmp(a.GetAt(ax, ay), b.GetAt(bx, by), size_t(a.GetByteCount())) == 0;
}

TEST(ImageUtilRotate, HalfTurnOf3x2MovesTheCorner) {
    CPxImage img(PXCM_GRAY8, 3, 2, 1);
    for (int i = 0; i < 6; ++i) *img.GetAt(i % 3, i / 3) = BYTE(i + 1);
    CPxImage out;
    ASSERT_EQ(CPxImageUtil(&img).Rotate(out, 180), 1);
    ASSERT_EQ(out.GetSize(), CSize(3, 2));
    const BYTE want[2][3] = {{6, 5, 4}, {3, 2, 1}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(*out.GetAt(x, y), want[y][x]);
    }
    EXPECT_EQ(*out.GetAt(2, 1), *img.GetAt(0, 0));
}

TEST(ImageUtilRotate, RightAnglesAgreeWithThePerPixelMapping) {
    // Sizes around the 32-pixel tile, square and not, with the processor's best kernels and
    // the baseline ones (the vector row reversals step 32, 5 and 8 pixels: widths 33, 40, 70
    // end in every kind of remainder).
    // 64 x 64: the last tile of every row ends in whole 4 x 4 and 8 x 8 blocks.
    const CSize sizes[] = {CSize(1, 1),   CSize(7, 7), CSize(33, 33), CSize(64, 64),
                           CSize(70, 70), CSize(5, 3), CSize(40, 65)};
    for (bool baseline : {false, true})
        for (PXT_ColorModel model : kModels) {
            px::SetBaselineKernelsOnly(baseline);
            for (CSize sz : sizes) {
                CPxImage img(model, sz.cx, sz.cy, 1);
                FillRandom(img, unsigned(model + sz.cx));
                CPxImageUtil util(&img);
                const int W = sz.cx, H = sz.cy;
                for (int deg : {90, 180, 270}) {
                    CPxImage out;
                    ASSERT_EQ(util.Rotate(out, deg), 1);
                    const bool swap = deg != 180;
                    ASSERT_EQ(out.Width(), swap ? H : W);
                    ASSERT_EQ(out.Height(), swap ? W : H);
                    ASSERT_EQ(out.GetColorModel(), model);
                    for (int y = 0; y < out.Height(); ++y) {
                        for (int x = 0; x < out.Width(); ++x) {
                            int sx, sy;
                            if (deg == 90) {
                                sx = y, sy = H - 1 - x;
                            } else if (deg == 180) {
                                sx = W - 1 - x, sy = H - 1 - y;
                            } else {
                                sx = W - 1 - y, sy = x;
                            }
                            ASSERT_TRUE(samePixel(out, x, y, img, sx, sy))
                                << model << " " << W << "x" << H << " " << deg << " at " << x << ","
                                << y << (baseline ? " baseline" : "");
                        }
                    }
                }
            }
        }
    px::SetBaselineKernelsOnly(false);
}

TEST(ImageUtilRotate, RightAngleCopiesAndRefusals) {
    CPxImage img(PXCM_GRAY8, 6, 6, 1);
    FillRandom(img, 3);
    CRect aoi(1, 2, 4, 5);
    img.GetImageInfo().SetAOIRect(aoi);
    CPxImageUtil util(&img);
    CPxImage out, back;
    // A square image keeps its area unrotated, as a copy does.
    ASSERT_EQ(util.Rotate(out, 90), 1);
    EXPECT_EQ(out.GetImageInfo().GetAOIRect(), aoi);
    // 90 then 270 is the identity.
    ASSERT_EQ(CPxImageUtil(&out).Rotate(back, 270), 1);
    EXPECT_TRUE(SamePixels(back, img));
    // Other angles: 0 with a plain copy.
    for (int deg : {0, 45, -90, 360}) {
        CPxImage copy;
        EXPECT_EQ(util.Rotate(copy, deg), 0) << deg;
        EXPECT_TRUE(SamePixels(copy, img));
    }
    // Onto the bound image itself.
    CPxImage self(img), expected;
    util.Rotate(expected, 270);
    CPxImageUtil selfUtil(&self);
    ASSERT_EQ(selfUtil.Rotate(self, 270), 1);
    EXPECT_TRUE(SamePixels(self, expected));
    CPxImage none;
    EXPECT_EQ(CPxImageUtil().Rotate(none, 90), 0);
}

TEST(ImageUtilRotate, FortyFiveDegreesOf10x10Gives14x14WithoutTheCorners) {
    CPxImage img(PXCM_GRAY8, 10, 10, 1);
    FillRandom(img, 4);
    CPxImage out;
    ASSERT_EQ(CPxImageUtil(&img).Rotate(out, 45.0f), 1);
    ASSERT_EQ(out.Width(), 14);
    ASSERT_EQ(out.Height(), 14);
    EXPECT_EQ(out.GetImageInfo().CheckAOI(), 1);
    CPxBImage mask;
    out.GetImageInfo().GetAOIMask(mask);
    // The four corner triangles lie outside, the centre and the edge midpoints inside.
    for (CPoint p : {CPoint(0, 0), CPoint(13, 0), CPoint(0, 13), CPoint(13, 13), CPoint(2, 1)}) {
        EXPECT_EQ(mask.GetAt(p.x, p.y), 0) << p.x << "," << p.y;
    }
    for (CPoint p : {CPoint(7, 7), CPoint(7, 1), CPoint(1, 7), CPoint(12, 7), CPoint(7, 12)}) {
        EXPECT_EQ(mask.GetAt(p.x, p.y), 255) << p.x << "," << p.y;
    }
}

TEST(ImageUtilRotate, AnyAngleAgreesWithThePerPixelOracle) {
    const float angles[] = {45.0f,  30.0f,  -30.0f, 90.0f,  180.0f,
                            271.5f, 359.9f, 730.0f, -1e-3f, 12.345f};
    const CSize sizes[] = {CSize(10, 10), CSize(7, 5), CSize(1, 1), CSize(64, 33), CSize(2, 9)};
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24, PXCM_GRAY16, PXCM_FLOAT128}) {
        for (CSize sz : sizes) {
            CPxImage img(model, sz.cx, sz.cy, 1);
            FillRandom(img, unsigned(model * 3 + sz.cy));
            for (float a : angles) {
                CPxImage out, want;
                CPxBImage wantMask, gotMask;
                ASSERT_EQ(CPxImageUtil(&img).Rotate(out, a), 1);
                pxtest::RotateOracle(img, a, want, wantMask);
                ASSERT_TRUE(SamePixels(out, want))
                    << model << " " << sz.cx << "x" << sz.cy << " " << a;
                // The area of interest is exactly the pixels that were copied; when none was
                // (a 1 x 1 image turned between its corners), the area falls back to the
                // whole image, as for any empty mask.
                if (wantMask.GetMean() == 0.0) wantMask.SetAll(255);
                out.GetImageInfo().GetAOIMask(gotMask);
                ASSERT_TRUE(SamePixels(gotMask, wantMask))
                    << sz.cx << "x" << sz.cy << " " << a << " model " << model;
            }
        }
    }
}

TEST(ImageUtilRotate, AnyAngleTakesTheAngleInSinglePrecision) {
    // 90 degrees through the general path: the single-precision angle is a little more than a
    // right angle (cos = -4.37e-8), which moves whole pixels at the integer boundaries. Target
    // column 0 holds only (0, 3) := bound (3, 3); a double-precision angle would leave it empty.
    CPxImage img(PXCM_GRAY8, 4, 4, 1);
    for (int i = 0; i < 16; ++i) *img.GetAt(i % 4, i / 4) = BYTE(i + 1);
    CPxImage out;
    ASSERT_EQ(CPxImageUtil(&img).Rotate(out, 90.0f), 1);
    ASSERT_EQ(out.GetSize(), CSize(4, 4));
    CPxBImage mask;
    out.GetImageInfo().GetAOIMask(mask);
    EXPECT_EQ(*out.GetAt(0, 3), *img.GetAt(3, 3));
    EXPECT_EQ(mask.GetAt(0, 3), 255);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(mask.GetAt(0, y), 0) << y;
    EXPECT_EQ(*out.GetAt(3, 3), *img.GetAt(2, 0));
}

TEST(ImageUtilRotate, FullTurnTakesTheGeneralPathWithAnExplicitArea) {
    CPxImage img(PXCM_GRAY8, 10, 10, 1);
    FillRandom(img, 5);
    CPxImageUtil util(&img);
    CPxImage out;
    ASSERT_EQ(util.Rotate(out, 360.0f), 1);
    EXPECT_TRUE(SamePixels(out, img));
    EXPECT_EQ(out.GetImageInfo().CheckAOI(), 1);
    EXPECT_EQ(out.GetImageInfo().GetAOIRect(), CRect(0, 0, 10, 10));
    // Zero itself is a plain copy with the copy's (whole-image) area.
    CPxImage zero;
    ASSERT_EQ(util.Rotate(zero, 0.0f), 1);
    EXPECT_TRUE(SamePixels(zero, img));
    EXPECT_EQ(zero.GetImageInfo().CheckAOI(), 0);
    // Angles that are not numbers are refused.
    EXPECT_EQ(util.Rotate(out, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(util.Rotate(out, std::numeric_limits<float>::infinity()), 0);
    // A huge angle ends (brought into range exactly first).
    EXPECT_EQ(util.Rotate(out, 3.0e30f), 1);
}

TEST(ImageUtilResize, SameSizeReproducesAndZoomHalvesTruncated) {
    CPxImage img(PXCM_RGB24, 9, 5, 1);
    FillRandom(img, 6);
    CPxImageUtil util(&img);
    CPxImage out;
    ASSERT_EQ(util.Resize(out, CSize(9, 5), CRect(0, 0, 0, 0)), 1);
    EXPECT_TRUE(SamePixels(out, img));
    ASSERT_EQ(util.Resize(out, PXZL_1_2), 1);
    EXPECT_EQ(out.GetSize(), CSize(4, 2));
    ASSERT_EQ(util.Resize(out, PXZL_2_1), 1);
    EXPECT_EQ(out.GetSize(), CSize(18, 10));
    // Doubling repeats every pixel in a 2 x 2 block.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 18; ++x) ASSERT_TRUE(samePixel(out, x, y, img, x / 2, y / 2));
    }
}

TEST(ImageUtilResize, AgreesWithTheContainersScaledCopy) {
    // CPxImage::SetImage and CPxImageUtil::Resize must scale identically.
    const CRect rects[] = {CRect(0, 0, 13, 11), CRect(2, 3, 9, 7), CRect(5, 0, 6, 11)};
    const CSize sizes[] = {CSize(1, 1), CSize(4, 3), CSize(26, 22), CSize(7, 40), CSize(13, 11)};
    for (PXT_ColorModel model : kModels) {
        CPxImage img(model, 13, 11, 1);
        FillRandom(img, unsigned(model));
        CPxImageUtil util(&img);
        for (const CRect& r : rects) {
            for (CSize sz : sizes) {
                CPxImage out, want(model, sz.cx, sz.cy, 1);
                ASSERT_EQ(util.Resize(out, sz, r), 1);
                ASSERT_EQ(want.SetImage(CRect(0, 0, sz.cx, sz.cy), img, r), 1);
                ASSERT_TRUE(SamePixels(out, want)) << model << " " << sz.cx << "x" << sz.cy;
            }
        }
    }
}

TEST(ImageUtilResize, Refusals) {
    CPxImage img(PXCM_GRAY8, 6, 4, 1);
    CPxImage out(PXCM_GRAY8, 2, 2, 1);
    CPxImageUtil util(&img);
    const struct {
        CSize size;
        CRect rect;
    } cases[] = {
        {CSize(3, 3), CRect(0, 0, 7, 4)},                                     // not inside
        {CSize(3, 3), CRect(-1, 0, 6, 4)}, {CSize(3, 3), CRect(2, 0, 2, 4)},  // no width
        {CSize(3, 3), CRect(0, 3, 6, 1)},                                     // upside down
        {CSize(0, 3), CRect(0, 0, 0, 0)},                                     // no size
        {CSize(3, -1), CRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util.Resize(out, c.size, c.rect), 0);
        EXPECT_EQ(out.GetSize(), CSize(2, 2));
    }
    EXPECT_EQ(CPxImageUtil().Resize(out, CSize(3, 3), CRect(0, 0, 0, 0)), 0);
    EXPECT_EQ(util.Resize(out, PXZL_1_256), 0);  // 6 x 4 at 1/256 is no image
    // Onto the bound image.
    CPxImage self(img);
    FillRandom(self, 7);
    const CPxImage before(self);
    ASSERT_EQ(CPxImageUtil(&self).Resize(self, CSize(12, 8), CRect(0, 0, 0, 0)), 1);
    EXPECT_TRUE(samePixel(self, 11, 7, before, 5, 3));
}

}  // namespace
