// CPxImage drawing on the software surface: unscaled and stretched transfers with the image's
// bottom-up rows, palette images, the constant-opacity form and the device-dependent copy,
// each checked pixel by pixel against the image.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxGdiObjects.h"
#include "tests/image/ImageUtilTestHelpers.h"

namespace {

// Draws images of random pixels onto small in-memory surfaces and compares the result with values
// worked out from the image itself. Each surface starts out filled with one background colour, so
// a pixel written outside the destination rectangle shows up as clearly as a wrong one inside it.
// Paint is checked against the image first; the opacity test then takes Paint's output as its
// reference. The last test copies an image into a bitmap and reads that back instead of a surface.
constexpr COLORREF kBackground = 0x00203040;

// The colour an image pixel shows: its bytes, or its palette entry for 8 bits.
COLORREF Shown(const CPxImage& img, int x, int y) {
    // Pixel bytes lie in memory as blue, green, red, so red is p[2]; an 8-bit pixel is an index
    // and has no colour until it is looked up.
    const BYTE* p = img.GetAt(x, y);
    if (img.GetBitCount() == 8) {
        const RGBQUAD& q = img.GetPalette()[*p];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return RGB(p[2], p[1], p[0]);
}

CDC Surface(int w, int h) {
    CDC dc;
    dc.CreateSurface(w, h);
    RECT all{0, 0, w, h};
    dc.FillSolidRect(&all, kBackground);
    return dc;
}

// Every surface pixel: the image's nearest-centre pixel inside dst, the background elsewhere.
void ExpectDrawn(const CDC& dc, const CPxImage& img, CRect dst, CRect src) {
    for (int y = 0; y < dc.GetHeight(); ++y)
        for (int x = 0; x < dc.GetWidth(); ++x) {
            COLORREF want = kBackground;
            if (dst.PtInRect(CPoint(x, y))) {
                const int i = x - dst.left, j = y - dst.top;
                // Integer form of floor((i + 0.5) * source / destination), the source pixel under
                // the centre of destination pixel i. Equal widths give i itself. For 77 columns
                // shrunk to 43, i = 0 gives 77 / 86 = 0 and i = 42 gives 6545 / 86 = 76, the last
                // column, so the result stays inside src.
                want = Shown(img, src.left + (2 * i + 1) * src.Width() / (2 * dst.Width()),
                             src.top + (2 * j + 1) * src.Height() / (2 * dst.Height()));
            }
            // A failed ASSERT leaves only this helper, at the first wrong pixel; the calling test
            // goes on with its next case.
            ASSERT_EQ(dc.GetPixel(x, y), want) << x << "," << y;
        }
}

CPxImage Picture(PXT_ColorModel model, int w, int h, unsigned seed) {
    CPxImage img(model, w, h, 1);
    pxtest::FillRandom(img, seed);
    return img;
}

TEST(ImagePaint, UnscaledAndStretchedTransfersShowTheSourceRectangle) {
    const CPxImage img = Picture(PXCM_RGB24, 100, 50, 1);
    struct Case {
        CRect dst, src;
    } cases[] = {
        {CRect(10, 10, 110, 60), CRect(0, 0, 100, 50)},  // unscaled
        {CRect(0, 0, 200, 100), CRect(0, 0, 100, 50)},   // stretched 2x
        {CRect(0, 0, 100, 10), CRect(0, 0, 100, 10)},    // the top band, unscaled
        {CRect(5, 5, 205, 45), CRect(0, 0, 100, 10)},    // the top band, stretched
        {CRect(3, 4, 23, 17), CRect(61, 30, 81, 43)},    // an inner rectangle
        {CRect(7, 9, 50, 40), CRect(13, 17, 90, 48)},    // shrunk unevenly
    };
    for (const Case& c : cases) {
        CDC dc = Surface(210, 110);
        // Paint gets its own copies, so the comparison below uses the rectangles as listed in the
        // table.
        CRect dst = c.dst, src = c.src;
        EXPECT_NE(const_cast<CPxImage&>(img).Paint(&dc, dst, src, COLORONCOLOR), 0);
        EXPECT_EQ(dc.GetStretchBltMode(), COLORONCOLOR);
        ExpectDrawn(dc, img, c.dst, c.src);
    }
}

TEST(ImagePaint, PaletteImagesAndOtherRowAlignments) {
    CPxImage pal = Picture(PXCM_GRAY8, 30, 20, 2);
    // RGBQUAD lists blue, green, red, so this entry is RGB(99, 10, 200), the literal expected
    // below without going through Shown.
    pal.GetPalette()[7] = RGBQUAD{200, 10, 99, 0};  // a colour entry
    pal.GetAt(3, 4)[0] = 7;
    CDC dc = Surface(40, 30);
    CRect dst(0, 0, 30, 20), src(0, 0, 30, 20);
    ASSERT_NE(pal.Paint(&dc, dst, src, HALFTONE), 0);
    ExpectDrawn(dc, pal, dst, src);
    EXPECT_EQ(dc.GetPixel(3, 4), RGB(99, 10, 200));

    // Rows aligned to single bytes are drawn as the padded rows a bitmap holds.
    CPxImage packed(24, 3, 1, 5, 3);
    pxtest::FillRandom(packed, 3);
    CDC dc2 = Surface(12, 8);
    CRect d2(1, 1, 11, 7), s2(0, 0, 5, 3);
    ASSERT_NE(packed.Paint(&dc2, d2, s2, COLORONCOLOR), 0);
    ExpectDrawn(dc2, packed, d2, s2);

    CPxImage wide(PXCM_GRAY16, 4, 4, 1), empty;
    CRect r(0, 0, 4, 4);
    EXPECT_EQ(wide.Paint(&dc2, r, r, COLORONCOLOR), 0);
    EXPECT_EQ(empty.Paint(&dc2, r, r, COLORONCOLOR), 0);
    EXPECT_EQ(wide.Paint(nullptr, r, r, COLORONCOLOR), 0);
}

TEST(ImagePaint, AlphaPaintBlendsThePaintedRectangle) {
    CPxImage img = Picture(PXCM_RGB24, 40, 30, 4);
    CRect src(5, 6, 25, 21);
    // The first destination is 20x15 like src, the second doubles it.
    for (CRect dst : {CRect(2, 3, 22, 18), CRect(0, 0, 40, 30)}) {
        CDC painted = Surface(45, 35);
        ASSERT_NE(img.Paint(&painted, dst, src, COLORONCOLOR), 0);
        CDC opaque = Surface(45, 35);
        ASSERT_NE(img.PaintAlpha(&opaque, dst, src, 255, COLORONCOLOR), 0);
        // Full opacity must match Paint byte for byte, background included; the size counts four
        // bytes per pixel and no row padding.
        EXPECT_EQ(std::memcmp(opaque.GetBits(), painted.GetBits(), 45 * 35 * 4), 0);
        for (int alpha : {0, 100}) {
            CDC blended = Surface(45, 35);
            ASSERT_EQ(img.PaintAlpha(&blended, dst, src, alpha, COLORONCOLOR), 1);
            for (int y = 0; y < 35; ++y)
                for (int x = 0; x < 45; ++x) {
                    const COLORREF s = painted.GetPixel(x, y), d = kBackground;
                    COLORREF want = 0;
                    // Blends one 8-bit channel per pass; adding 127 rounds to the nearest value.
                    // With alpha 100, 200 over 64 gives (20000 + 9920 + 127) / 255 = 117. Outside
                    // dst both inputs are the background, so the formula returns it unchanged.
                    for (int sh = 0; sh < 24; sh += 8)
                        want |= COLORREF(((s >> sh & 255) * alpha +
                                          (d >> sh & 255) * (255 - alpha) + 127) /
                                         255)
                                << sh;
                    ASSERT_EQ(blended.GetPixel(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(ImagePaint, DeviceBitmapCopyShowsTheImage) {
    CPxImage img = Picture(PXCM_RGB24, 17, 9, 5);
    // The surface is smaller than the image, so the 17x9 size expected below can only come from
    // the image.
    CDC dc = Surface(1, 1);
    for (int round = 0; round < 2; ++round) {  // a second copy replaces the first
        CBitmap bmp;
        ASSERT_EQ(img.GetBitmap(bmp, &dc), 1);
        BITMAP bm;
        bmp.GetBitmap(&bm);
        EXPECT_EQ(bm.bmWidth, 17);
        EXPECT_EQ(bm.bmHeight, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) ASSERT_EQ(bmp.GetPixel(x, y), Shown(img, x, y));
    }
    CBitmap none;
    CPxImage wide(PXCM_GRAY16, 4, 4, 1);
    // The surface is valid here and the image is valid in the next call, so each refusal has a
    // single cause: the 16-bit model, then the null context.
    EXPECT_EQ(wide.GetBitmap(none, &dc), 0);
    EXPECT_EQ(img.GetBitmap(none, nullptr), 0);
}

}  // namespace
