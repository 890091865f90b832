// Typed images and colour values: typed access, line statistics, area-of-interest operations,
// RGBA fill, alpha mask, canvas resize; CPxRGB / CPxRGBA arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pxvision/image/PxTypedImage.h"
#include "tests/support/PxTestAOI.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxTestThreads.h"

namespace {

CPxWImage wordImage(int w, int h, std::vector<unsigned short> values) {
    CPxWImage img;
    img.Create(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetAt(x, y, values[size_t(y * w + x)]);
    return img;
}

TEST(TypedImage, CreateFixesModelAndSharesVirtualSlots) {
    CPxWImage w;
    EXPECT_EQ(w.Create(3, 2, 1), 1);
    EXPECT_EQ(w.GetColorModel(), PXCM_GRAY16);
    CPxDWImage dw;
    dw.Create(3, 2, 1);
    EXPECT_EQ(dw.GetColorModel(), PXCM_INT32);
    dw.SetAt(2, 1, 0xDEADBEEFu);
    EXPECT_EQ(dw.GetAt(2, 1), 0xDEADBEEFu);

    // Re-created through the base class, as operators create their destinations.
    CPxFloatImage f;
    CPxImage& base = f;
    base.Create(PXCM_FLOAT32, 2, 2, 1);
    f.SetAt(1, 0, -2.5f);
    EXPECT_EQ(f.GetAt(1, 0), -2.5f);
    EXPECT_EQ(f.GetAtMask(1, 0), -2.5f);
    EXPECT_EQ(f.GetAtMask(2, 0), 0.0f);
    EXPECT_EQ(f.GetAtMask(0, -1), 0.0f);

    // Copies have their own pixels and the area of interest.
    CRect r(1, 0, 3, 2);
    w.SetAt(2, 1, 77);
    w.GetImageInfo().SetAOIRect(r);
    CPxWImage copy(w);
    w.SetAt(2, 1, 1);
    EXPECT_EQ(copy.GetAt(2, 1), 77);
    EXPECT_EQ(copy.GetImageInfo().CheckAOI(), 1);
    EXPECT_EQ(copy.GetImageInfo().GetAOIRect(), CRect(1, 0, 3, 2));
    CPxRGBAImage rgba, other;
    rgba.Create(PXCM_RGBA32, 1, 1, 1);
    rgba.SetAt(0, 0, _PxRGBA{1, 2, 3, 4});
    other = rgba;
    EXPECT_EQ(other.GetAt(0, 0).alpha, 4);
}

TEST(TypedImage, LineStatisticsTakeRectangleAndMask) {
    const CPxWImage img = wordImage(4, 3,
                                    {0, 0, 4, 8,  //
                                     1, 9, 2, 0,  //
                                     5, 0, 7, 3});
    EXPECT_DOUBLE_EQ(img.GetRowMean(0, 0), 6.0);
    EXPECT_DOUBLE_EQ(img.GetRowMean(0, 1), 3.0);
    EXPECT_EQ(img.GetRowMax(1), 9);
    EXPECT_EQ(img.GetColumnMax(0), 5);
    EXPECT_DOUBLE_EQ(img.GetColumnMean(1, 0), 9.0);
    EXPECT_DOUBLE_EQ(img.GetColumnMean(1, 1), 3.0);

    CPxBImage mask;
    mask.Create(4, 3, 1);
    mask.SetAt(0, 1, 255);
    mask.SetAt(2, 1, 255);
    mask.SetAt(2, 2, 255);
    CRect r(0, 1, 3, 3);
    EXPECT_EQ(img.GetRowMax(1, &r, &mask), 2);  // 9 at x = 1 is masked out
    EXPECT_DOUBLE_EQ(img.GetRowMean(1, 1, &r, &mask), 1.5);
    EXPECT_EQ(img.GetColumnMax(2, &r, &mask), 7);
    EXPECT_DOUBLE_EQ(img.GetColumnMean(2, 1, &r, &mask), 4.5);
    // Nothing taken: 0. A line that does not cross the rectangle still takes the rectangle's
    // columns (rows) where the mask is set.
    EXPECT_EQ(img.GetRowMax(0, &r, &mask), 0);
    EXPECT_EQ(img.GetColumnMax(3, &r, &mask), 0);
    EXPECT_DOUBLE_EQ(img.GetRowMean(2, 1, &r, &mask), 7.0);
    mask.SetAt(2, 0, 255);
    mask.SetAt(3, 0, 255);
    mask.SetAt(3, 2, 255);
    EXPECT_EQ(img.GetRowMax(0, &r, &mask), 4);     // (3, 0) lies right of the rectangle
    EXPECT_EQ(img.GetColumnMax(3, &r, &mask), 3);  // (3, 0) lies above it
    CRect only0(1, 0, 2, 1);
    EXPECT_DOUBLE_EQ(img.GetRowMean(0, 0, &only0, nullptr), 0.0);
    // A rectangle reaching beyond the image is clipped; a line outside the image takes nothing.
    CRect wide(-5, -5, 50, 50);
    EXPECT_EQ(img.GetRowMax(2, &wide, nullptr), 7);
    EXPECT_EQ(img.GetRowMax(3), 0);
    EXPECT_EQ(img.GetColumnMax(-1, &wide, nullptr), 0);
    EXPECT_DOUBLE_EQ(img.GetColumnMean(4, 1), 0.0);
}

TEST(TypedImage, AoiOperationsVisitOnlyTheArea) {
    CPxWImage img = wordImage(3, 2,
                              {10, 0, 65530,  //
                               3, 20, 40});
    EXPECT_EQ(img.GetMax(), 65530);
    EXPECT_EQ(img.GetMin(), 0);
    EXPECT_DOUBLE_EQ(img.GetMean(1), (10 + 65530 + 3 + 20 + 40) / 6.0);
    EXPECT_DOUBLE_EQ(img.GetMean(0), (10 + 65530 + 3 + 20 + 40) / 5.0);

    CRect r(0, 0, 2, 2);
    img.GetImageInfo().SetAOIRect(r);
    EXPECT_EQ(img.GetMax(), 20);
    EXPECT_EQ(img.GetMin(), 0);
    EXPECT_DOUBLE_EQ(img.GetMean(0), 11.0);
    img += 65530;
    EXPECT_EQ(img.GetAt(0, 0), 65535);  // saturated
    EXPECT_EQ(img.GetAt(1, 0), 65530);
    EXPECT_EQ(img.GetAt(2, 0), 65530);  // outside the area: unchanged
    EXPECT_EQ(img.GetAt(2, 1), 40);

    // An area with only zero pixels, mean without zeros: 0.0. Empty images: the start values.
    CRect zero(1, 0, 2, 1);
    CPxWImage z = wordImage(3, 2, {1, 0, 1, 1, 1, 1});
    z.GetImageInfo().SetAOIRect(zero);
    EXPECT_DOUBLE_EQ(z.GetMean(0), 0.0);
    EXPECT_DOUBLE_EQ(z.GetMean(1), 0.0);
    CPxWImage empty;
    EXPECT_EQ(empty.GetMin(), 65535);
    EXPECT_EQ(empty.GetMax(), 0);
}

// The area statistics and the addition against a pixel-by-pixel walk of the area, for every kind
// of area, on one thread and on eight (rows split into many chunks).
TEST(TypedImage, AoiOperationsMatchThePixelWalkOnAnyThreadCount) {
    pxtest::SmallChunks split;
    for (pxtest::AOIShape shape : pxtest::AllAOIShapes()) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << pxtest::AOIShapeName(shape) << ", " << threads);
            pxtest::ThreadCount t(threads);
            CPxWImage img;
            img.Create(53, 41, 1);
            pxtest::FillRandomSamples(img, 5);
            for (int y = 0; y < 41; y += 3) img.SetAt(7, y, 0);  // zeros for the mean without them
            pxtest::SetAOIShape(img, shape);
            uint16_t mx = 0, mn = 65535;
            uint64_t sum = 0, n = 0, nonZero = 0;
            pxtest::ForEachAOIPixel(img, [&](int x, int y) {
                const uint16_t v = img.GetAt(x, y);
                mx = std::max(mx, v);
                mn = std::min(mn, v);
                sum += v;
                ++n;
                nonZero += v != 0;
            });
            EXPECT_EQ(img.GetMax(), mx);
            EXPECT_EQ(img.GetMin(), mn);
            EXPECT_DOUBLE_EQ(img.GetMean(1), n ? double(sum) / double(n) : 0.0);
            EXPECT_DOUBLE_EQ(img.GetMean(0), nonZero ? double(sum) / double(nonZero) : 0.0);
            CPxWImage want(img);
            pxtest::ForEachAOIPixel(img, [&](int x, int y) {
                want.SetAt(x, y, uint16_t(std::min(65535, img.GetAt(x, y) + 3000)));
            });
            img += 3000;
            EXPECT_TRUE(pxtest::SameImage(img, want));
        }
    }
}

TEST(TypedImage, DoubleWordLimitsAtSignedMaximum) {
    CPxDWImage img;
    img.Create(3, 1, 1);
    img.SetAt(0, 0, 0xFFFFFFFFu);
    img.SetAt(1, 0, 2147483647u);
    img.SetAt(2, 0, 0x80000005u);
    EXPECT_EQ(img.GetMax(), 0xFFFFFFFFu);  // unsigned comparison
    EXPECT_EQ(img.GetMin(), 2147483647u);  // values above never become the minimum
    EXPECT_EQ(img.GetRowMax(0), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(img.GetRowMean(0, 1), (4294967295.0 + 2147483647.0 + 2147483653.0) / 3);
    img += 1;
    EXPECT_EQ(img.GetAt(0, 0), 0u);           // wraps to 0, which is not negative
    EXPECT_EQ(img.GetAt(1, 0), 2147483647u);  // 0x80000000 reads negative
    EXPECT_EQ(img.GetAt(2, 0), 2147483647u);
    CRect r(0, 0, 1, 1);
    img.GetImageInfo().SetAOIRect(r);
    img.SetAt(0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(img.GetMin(), 2147483647u);
}

TEST(TypedImage, RgbaFillResizeAndAlphaMask) {
    CPxRGBAImage img;
    EXPECT_EQ(img.SetColor(0x00112233u), 0);  // not created
    img.Create(PXCM_RGBA32, 2, 2, 1);
    img.SetAt(0, 0, _PxRGBA{1, 2, 3, 9});
    EXPECT_EQ(img.SetColor(0x00302010u, CRect(0, 0, 0, 0)), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const _PxRGBA c = img.GetAt(x, y);
            EXPECT_EQ(c.red, 0x10);
            EXPECT_EQ(c.green, 0x20);
            EXPECT_EQ(c.blue, 0x30);
        }
    EXPECT_EQ(img.GetAt(0, 0).alpha, 9);  // alpha left as it was
    EXPECT_EQ(img.SetColor(0x00FFFFFFu, CRect(1, 1, 2, 2)), 1);
    EXPECT_EQ(img.GetAt(1, 1).red, 255);
    EXPECT_EQ(img.GetAt(0, 1).red, 0x10);
    EXPECT_EQ(img.SetColor(0x000000FFu, CRect(1, -3, 9, 1)), 1);  // clipped to (1, 0, 2, 1)
    EXPECT_EQ(img.GetAt(1, 0).red, 255);
    EXPECT_EQ(img.GetAt(1, 0).blue, 0);

    // Canvas: 2 x 2 grows to 4 x 4 with the old pixels at (1..2, 1..2) and the fill around.
    img.SetAt(1, 1, _PxRGBA{7, 8, 9, 200});
    const _PxRGBA old00 = img.GetAt(0, 0);
    EXPECT_EQ(img.ReSize(1, 1, 1, 1, 0x00C0B0A0u), 1);
    ASSERT_EQ(img.Width(), 4);
    ASSERT_EQ(img.Height(), 4);
    EXPECT_EQ(img.GetColorModel(), PXCM_RGBA32);
    const _PxRGBA corner = img.GetAt(0, 0), edge = img.GetAt(3, 2);
    EXPECT_EQ(corner.red, 0xA0);
    EXPECT_EQ(corner.green, 0xB0);
    EXPECT_EQ(corner.blue, 0xC0);
    EXPECT_EQ(corner.alpha, 0);
    EXPECT_EQ(edge.alpha, 0);
    EXPECT_EQ(img.GetAt(1, 1).alpha, old00.alpha);
    EXPECT_EQ(img.GetAt(2, 2).alpha, 200);
    EXPECT_EQ(img.GetAt(2, 2).blue, 7);

    // Alpha mask of a rectangle: bounding box in mask coordinates.
    CPxBImage mask;
    CRect r(1, 1, 4, 4);
    EXPECT_EQ(img.GetUsingImage(mask, r), CRect(0, 0, 2, 2));
    EXPECT_EQ(mask.Width(), 3);
    EXPECT_EQ(mask.GetAt(1, 1), 255);
    EXPECT_EQ(mask.GetAt(2, 2), 0);
    CRect beyond(2, 2, 9, 9);  // reaches outside the image: the outside counts as alpha 0
    EXPECT_EQ(img.GetUsingImage(mask, beyond), CRect(0, 0, 1, 1));
    CRect clear(3, 0, 4, 4);
    EXPECT_EQ(img.GetUsingImage(mask, clear), CRect(0, 0, 0, 0));
    CRect huge(INT32_MIN, 0, 4, 4);  // width beyond an int
    EXPECT_EQ(img.GetUsingImage(mask, huge), CRect(0, 0, 0, 0));
    EXPECT_EQ(mask.Width(), 1);

    // Negative margins crop; a non-positive new size is refused.
    EXPECT_EQ(img.ReSize(-2, -2, 0, 0, 0), 1);
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.GetAt(0, 0).alpha, 200);
    EXPECT_EQ(img.ReSize(-2, 0, 0, 0, 0), 0);
    EXPECT_EQ(img.Width(), 2);
}

// An operator's destination keeps its class but takes the operator's model: the typed
// statistics and arithmetic must not walk its rows with the class's pixel size.
TEST(TypedImage, OtherPixelSizesTakeNothing) {
    CPxWImage w;
    w.CPxImage::Create(PXCM_GRAY8, 5, 2, 1);
    w.GetLineData(0)[0] = 9;
    EXPECT_EQ(w.GetMax(), 0);
    EXPECT_EQ(w.GetMin(), 65535);
    EXPECT_DOUBLE_EQ(w.GetMean(1), 0.0);
    EXPECT_EQ(w.GetRowMax(0), 0);
    EXPECT_DOUBLE_EQ(w.GetColumnMean(0, 1), 0.0);
    w += 1;
    EXPECT_EQ(w.GetLineData(0)[0], 9);
    EXPECT_EQ(w.GetLineData(0)[1], 0);
    CPxDWImage dw;
    dw.CPxImage::Create(PXCM_GRAY16, 3, 1, 1);
    dw += 1;
    EXPECT_EQ(dw.GetLineData(0)[0], 0);
    EXPECT_EQ(dw.GetMax(), 0u);
    CPxRGBAImage rgb;
    rgb.Create(PXCM_RGB24, 3, 1, 1);
    rgb += 10;
    EXPECT_EQ(rgb.GetLineData(0)[0], 0);
}

TEST(TypedImage, RgbaOperationsByModel) {
    CPxRGBAImage img;
    img.Create(PXCM_RGB24, 2, 1, 1);
    EXPECT_EQ(img.SetColor(0x00030201u), 1);  // blue, green, red bytes of a 24-bit pixel
    EXPECT_EQ(img.GetLineData(0)[3], 3);
    EXPECT_EQ(img.GetLineData(0)[4], 2);
    EXPECT_EQ(img.GetLineData(0)[5], 1);
    CPxBImage mask;
    CRect r(0, 0, 2, 1);
    EXPECT_EQ(img.GetUsingImage(mask, r), CRect(0, 0, 0, 0));  // not RGBA: nothing
    EXPECT_FALSE(mask.CheckCreated());
    EXPECT_EQ(img.ReSize(1, 0, 0, 0, 0), 0);  // 3-byte pixels are not copied as 4-byte ones
    img.Create(PXCM_GRAY16, 2, 1, 1);
    EXPECT_EQ(img.SetColor(0x00FFFFFFu), 0);

    img.Create(PXCM_RGBA32, 2, 1, 1);
    img.SetAt(0, 0, _PxRGBA{250, 5, 100, 40});
    img += 10;
    EXPECT_EQ(img.GetAt(0, 0).blue, 255);
    EXPECT_EQ(img.GetAt(0, 0).green, 15);
    EXPECT_EQ(img.GetAt(0, 0).alpha, 40);
    img += -20;
    EXPECT_EQ(img.GetAt(0, 0).green, 251);  // 15 - 20 wraps
    EXPECT_EQ(img.GetAt(0, 0).red, 90);
}

TEST(ColorValue, PackedFormAndArithmetic) {
    EXPECT_EQ(DWORD(CPxRGB(10, 20, 30)), 0x001E140Au);
    const CPxRGB sum = CPxRGB(200, 100, 50) + CPxRGB(100, 100, 100);
    EXPECT_EQ(DWORD(sum), DWORD(CPxRGB(255, 200, 150)));
    const CPxRGB c(0x00332211u);
    EXPECT_EQ(c.red, 0x11);
    EXPECT_EQ(c.blue, 0x33);
    EXPECT_EQ(DWORD(CPxRGB()), 0u);

    struct AddCase {
        int start, n, expected;
    };
    const AddCase adds[] = {{250, 10, 255}, {200, 55, 255}, {5, -10, 251},
                            {0, 254, 254},  {100, -356, 0}, {3, 1000, 255}};
    for (const AddCase& a : adds) {
        CPxRGB v(BYTE(a.start), 0, 0);
        v += a.n;
        EXPECT_EQ(v.red, a.expected) << a.start << " + " << a.n;
        CPxRGBA w(BYTE(a.start), 0, 0, 77);
        w += a.n;
        EXPECT_EQ(w.red, a.expected) << a.start << " + " << a.n;
        EXPECT_EQ(w.alpha, 77);
    }

    const CPxRGB scaled = CPxRGB(101, 200, 3) * 0.5f;
    EXPECT_EQ(scaled.red, 51);  // 50.5 + 0.5 truncated
    EXPECT_EQ(scaled.green, 100);
    EXPECT_EQ(scaled.blue, 2);
    EXPECT_EQ((CPxRGB(200, 1, 0) * 2.0f).red, 255);
    EXPECT_EQ((CPxRGB(200, 1, 0) * -1.0f).red, 0);  // negative products are limited to 0

    const CPxRGBA a(0x80FF0000u);
    EXPECT_EQ(a.red, 0);
    EXPECT_EQ(a.green, 0);
    EXPECT_EQ(a.blue, 255);
    EXPECT_EQ(a.alpha, 128);
    EXPECT_EQ(DWORD(a), 0x80FF0000u);
    const CPxRGBA wrapped = CPxRGBA(200, 10, 255, 1) + CPxRGBA(100, 10, 1, 2);
    EXPECT_EQ(wrapped.red, 44);  // modulo 256, no saturation
    EXPECT_EQ(wrapped.green, 20);
    EXPECT_EQ(wrapped.blue, 0);
    EXPECT_EQ(wrapped.alpha, 1);  // the left operand's alpha
    const CPxRGBA half = CPxRGBA(9, 255, 0, 200) * 0.5f;
    EXPECT_EQ(half.red, 5);
    EXPECT_EQ(half.green, 128);
    EXPECT_EQ(half.alpha, 0);
    const _PxRGB rgb{1, 2, 3};
    const CPxRGBA fromRgb(rgb);
    EXPECT_EQ(DWORD(fromRgb), 0x00010203u);
}

}  // namespace
