/*
 * Thresholds small synthetic pictures and compares the binary result pixel by pixel with the same
 * condition worked out here from the source. The object under test is bound to an image by
 * pointer, and an area of interest is set on that image before the object is built. A thresholding
 * call writes a destination and also leaves its white count in the object, so the count is read
 * before the next call. Inverting and border erasing change a grey source in place, while a colour
 * source is worked on through a grey copy that the object owns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/analysis/PxImageThreshold.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxRgn.h"
#include "tests/support/PxTestThreads.h"

namespace {

void Ramp(CPxBImage& img, int w, int h) {
    img.Create(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetAt(x, y, uint8_t((x * 7 + y * 13) % 256));
}

// Two populations (dark background, bright discs) under lighting that grows to the right and
// downwards, so every tile has a threshold of its own.
void UnevenScene(CPxBImage& img, int w, int h) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-30, 30);
    img.Create(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Discs sit in 20-pixel cells, centred at offset 10, with a radius a little over 6.
            const bool disc = ((x % 20) - 10) * ((x % 20) - 10) + ((y % 20) - 10) * ((y % 20) - 10) < 40;
            // The light adds up to 198 * 3 / 5 = 118 at the far corner of a 100 x 100 scene.
            // Background there is about 158, brighter than a disc of 150 at the near corner, so
            // one threshold cannot part the two.
            const int light = (x + y) * 3 / 5;
            img.SetAt(x, y, uint8_t(std::min(255, std::max(0, (disc ? 150 : 40) + light + noise(rng)))));
        }
}

TEST(ImageThreshold, BandMarksExactlyTheBandInsideTheArea) {
    CPxBImage src;
    Ramp(src, 40, 30);
    CRect area(5, 4, 33, 25);
    src.GetImageInfo().SetAOIRect(area);
    CPxImageThreshold th(&src);
    CPxBImage dst;
    ASSERT_EQ(th.GetBinaryImage(dst, 100, 100, 1), 1);
    int expected = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = area.PtInRect(CPoint(x, y));
            // The band takes in both of its ends, so 100..100 picks a single grey value; the ramp
            // has it at (5, 5), for example, 35 + 65.
            const bool on = inside && src.GetAt(x, y) == 100;
            expected += on;
            EXPECT_EQ(dst.GetAt(x, y), on ? 255 : 0) << x << "," << y;
        }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(th.GetWhitePixelCount(), expected);
    // The destination carries the source's area of interest.
    EXPECT_EQ(dst.GetImageInfo().GetAOIRect(), area);
}

TEST(ImageThreshold, WithoutClearingOnlyBandPixelsChange) {
    CPxBImage src;
    Ramp(src, 16, 8);
    CPxImageThreshold th(&src);
    CPxBImage dst;
    dst.Create(16, 8, 0);
    // The last argument 0 in the next call leaves the destination uncleared, so this 77 must show
    // through outside the band.
    dst.SetAll(77);
    ASSERT_EQ(th.GetBinaryImage(dst, 50, 120, 0), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const int v = src.GetAt(x, y);
            EXPECT_EQ(dst.GetAt(x, y), v >= 50 && v <= 120 ? 255 : 77);
        }
    ASSERT_EQ(th.GetBinaryImage(dst, 50, 1), 1);  // high 255, clearing
    for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.GetAt(x, 3), src.GetAt(x, 3) >= 50 ? 255 : 0);
    // An empty band, and one reaching beyond the grey range.
    ASSERT_EQ(th.GetBinaryImage(dst, 120, 50, 1), 1);
    // The call succeeds even though low exceeds high: nothing is white, and clearing alone sets
    // the picture.
    EXPECT_EQ(th.GetWhitePixelCount(), 0);
    EXPECT_EQ(dst.GetMean(), 0.0);
    ASSERT_EQ(th.GetBinaryImage(dst, -10, 300, 1), 1);
    EXPECT_EQ(th.GetWhitePixelCount(), 16 * 8);
}

TEST(ImageThreshold, BandIsTheSameOnOneAndManyThreadsAndEitherKernel) {
    CPxBImage src;
    src.Create(203, 150, 1);
    std::mt19937 rng(3);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 203; ++x) src.SetAt(x, y, uint8_t(rng()));
    CRgn a, b;
    a.CreateRectRgn(3, 5, 150, 140);
    b.CreateRectRgn(100, 20, 203, 60);
    // The exclusive-or drops the overlap, columns 100..149 in rows 20..59, so those rows fall into
    // two separate runs, 3..99 and 150..202.
    a.CombineRgn(&a, &b, RGN_XOR);
    src.GetImageInfo().SetAOIRgn(&a);
    // This object lasts until the test ends, while the blocks below end one thread setting before
    // the next begins.
    pxtest::SmallChunks split;
    CPxBImage one, many;
    int whiteOne, whiteMany;
    {
        pxtest::ThreadCount t(1);
        CPxImageThreshold th(&src);
        ASSERT_EQ(th.GetBinaryImage(one, 60, 190, 1), 1);
        whiteOne = th.GetWhitePixelCount();
    }
    {
        pxtest::ThreadCount t(8);
        CPxImageThreshold th(&src);
        ASSERT_EQ(th.GetBinaryImage(many, 60, 190, 1), 1);
        whiteMany = th.GetWhitePixelCount();
    }
    EXPECT_EQ(whiteOne, whiteMany);
    EXPECT_TRUE(pxtest::SameImage(one, many));
    {
        // The baseline kernel gives the same bytes as the vector one.
        pxtest::BaselineKernels baseline(true);
        CPxImageThreshold th(&src);
        CPxBImage plain;
        ASSERT_EQ(th.GetBinaryImage(plain, 60, 190, 1), 1);
        EXPECT_EQ(th.GetWhitePixelCount(), whiteOne);
        EXPECT_TRUE(pxtest::SameImage(one, plain));
    }
    // Three runs that agree could still share one mistake, so the result is also checked against
    // the region and the band directly.
    int expected = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 203; ++x) {
            const bool on = a.PtInRegion(x, y) && src.GetAt(x, y) >= 60 && src.GetAt(x, y) <= 190;
            expected += on;
            ASSERT_EQ(one.GetAt(x, y), on ? 255 : 0) << x << "," << y;
        }
    EXPECT_EQ(whiteOne, expected);
}

TEST(ImageThreshold, RefusesDestinationsItWouldOverrun) {
    CPxBImage src;
    Ramp(src, 20, 10);
    CPxImageThreshold th(&src);
    CPxBImage small;
    // One column narrower than the 20 of the source: the calls have to return 0 and leave the
    // picture as it was.
    small.Create(19, 10, 1);
    EXPECT_EQ(th.GetBinaryImage(small, 0, 255, 1), 0);
    EXPECT_EQ(th.GetPartialBinaryImage(small, 2), 0);
    EXPECT_EQ(small.GetAt(0, 0), 0);
    CPxImageThreshold unbound;
    CPxBImage dst;
    EXPECT_EQ(unbound.GetBinaryImage(dst, 0, 255, 1), 0);
    EXPECT_EQ(unbound.InvertImage(), 0);
    EXPECT_EQ(unbound.GetWhitePercent(), 0.0);
}

TEST(ImageThreshold, TilesAreCutAtTruncatedFractionsWithTheirOwnBestBin) {
    CPxBImage src;
    UnevenScene(src, 100, 100);
    CPxImageThreshold th(&src);
    CPxBImage dst;
    ASSERT_EQ(th.GetPartialBinaryImage(dst, 3), 1);

    // The same by hand with the cuts 0, 33, 66, 100.
    CPxHistogram global;
    global.SetImage(src);
    ASSERT_GE(global.FindBestBinPos(), 0);
    // The peaks on either side of the whole picture's best bin are handed to each tile's own
    // search as its limits.
    const int low = global.GetBestBinPosPrevMaxima(), high = global.GetBestBinPosNextMaxima();
    auto byHand = [&](const std::vector<int>& cuts, CPxBImage& out) {
        out.Create(100, 100, 1);
        CPxHistogram local;
        int white = 0;
        for (int ix = 0; ix < 3; ++ix)
            for (int iy = 0; iy < 3; ++iy) {
                CRect tile(cuts[ix], cuts[iy], cuts[ix + 1], cuts[iy + 1]);
                const int t = local.FindLocalBestBinPos(src, tile, low, high);
                for (int y = tile.top; y < tile.bottom; ++y)
                    for (int x = tile.left; x < tile.right; ++x) {
                        out.SetAt(x, y, src.GetAt(x, y) >= t ? 255 : 0);
                        white += src.GetAt(x, y) >= t;
                    }
            }
        return white;
    };
    CPxBImage expected, shifted;
    // The cuts are 100 * i / 3 rounded down, so 33.3 and 66.7 become 33 and 66; the shifted set
    // below has them rounded up.
    const int white = byHand({0, 33, 66, 100}, expected);
    byHand({0, 34, 67, 100}, shifted);
    int same = 0, sameShifted = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            same += dst.GetAt(x, y) == expected.GetAt(x, y);
            sameShifted += dst.GetAt(x, y) == shifted.GetAt(x, y);
        }
    EXPECT_EQ(same, 100 * 100);
    EXPECT_LT(sameShifted, 100 * 100);  // the cut positions are visible in the result
    EXPECT_EQ(th.GetWhitePixelCount(), white);

    // One part is the whole area with the global search's best bin.
    ASSERT_EQ(th.GetBinaryImage(dst), 1);
    EXPECT_EQ(th.GetPartialBinaryImage(dst, 0), 0);
}

// Once parts reaches the area's longer side every tile is one pixel, so any larger count
// gives the same picture; it must do so at the cost of the area, not of parts x parts.
TEST(ImageThreshold, MorePartsThanPixelsGiveTheOnePixelTiles) {
    const struct {
        // In the first case parts x parts would be 2 to the power 40 tiles, and a pixel position
        // times INT32_MAX no longer fits 32 bits.
        int w, h, parts;
    } cases[] = {{9, 5, 1 << 20}, {1, 40, INT32_MAX}, {40, 1, 100000}};
    for (const auto& c : cases) {
        CPxBImage src;
        UnevenScene(src, c.w, c.h);
        CPxImageThreshold th(&src);
        CPxBImage onePixel, huge;
        ASSERT_EQ(th.GetPartialBinaryImage(onePixel, std::max(c.w, c.h)), 1);
        // Read now, because the next call replaces the count.
        const int white = th.GetWhitePixelCount();
        ASSERT_EQ(th.GetPartialBinaryImage(huge, c.parts), 1) << c.w << " x " << c.h;
        EXPECT_EQ(th.GetWhitePixelCount(), white);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(huge.GetAt(x, y), onePixel.GetAt(x, y));
    }
}

TEST(ImageThreshold, WhitePercentIsAFraction) {
    CPxBImage src;
    src.Create(10, 10, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) src.SetAt(x, y, 200);
    CPxImageThreshold th(&src);
    CPxBImage dst;
    th.GetBinaryImage(dst, 128, 1);
    EXPECT_EQ(th.GetWhitePixelCount(), 25);
    // 25 of 100 pixels give 0.25, not 25.
    EXPECT_DOUBLE_EQ(th.GetWhitePercent(), 0.25);
}

TEST(ImageThreshold, EraseBorderAndInvertWorkInPlaceOnGrey) {
    CPxBImage src;
    src.Create(640, 480, 0);
    src.SetAll(9);
    CPxImageThreshold th(&src);
    ASSERT_EQ(th.EraseBorder(2), 1);
    for (int x : {0, 1, 638, 639}) EXPECT_EQ(src.GetAt(x, 240), 0);
    for (int y : {0, 1, 478, 479}) EXPECT_EQ(src.GetAt(320, y), 0);
    EXPECT_EQ(src.GetAt(2, 2), 9);
    EXPECT_EQ(src.GetAt(637, 477), 9);
    ASSERT_EQ(th.InvertImage(), 1);
    // Inverting gives 255 - v: 9 becomes 246 and the erased border 255.
    EXPECT_EQ(src.GetAt(2, 2), 246);
    EXPECT_EQ(src.GetAt(0, 0), 255);

    CPxBImage tiny;
    tiny.Create(3, 2, 0);
    tiny.SetAll(5);
    CPxImageThreshold t2(&tiny);
    EXPECT_EQ(t2.EraseBorder(1000), 1);  // at most the whole image
    EXPECT_EQ(tiny.GetMean(), 0.0);
}

TEST(ImageThreshold, ColourSourcesWorkOnAnOwnedGreyCopy) {
    CPxImage rgb;
    rgb.Create(PXCM_RGB24, 8, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Three equal channels make the grey value 30 * x, however the conversion weights
            // them.
            uint8_t* p = rgb.Get2DData()[y] + 3 * x;
            p[0] = uint8_t(30 * x);  // blue
            p[1] = uint8_t(30 * x);
            p[2] = uint8_t(30 * x);
        }
    CRect area(0, 0, 6, 4);
    rgb.GetImageInfo().SetAOIRect(area);
    CPxImageThreshold th(&rgb);
    ASSERT_NE(th.GetGrayImage(), &rgb);
    CPxImage masked;
    ASSERT_EQ(th.GetThresholdImage(masked, 60, 120), 1);
    for (int x = 0; x < 8; ++x) {
        const uint8_t* p = masked.Get2DData()[1] + 3 * x;
        // The band 60..120 holds columns 2 to 4, with 60, 90 and 120. Columns 0, 1 and 5 are
        // blacked out, while 6 and 7 lie outside the area and pass unchanged.
        const bool keep = (x >= 2 && x <= 4) || x >= 6;  // in the band, or outside the area
        EXPECT_EQ(p[1], keep ? 30 * x : 0) << x;
    }
    // Copies own their grey image; the colour source is not touched by inverting.
    CPxImageThreshold copy(th);
    ASSERT_NE(copy.GetGrayImage(), th.GetGrayImage());
    copy.InvertImage();
    EXPECT_EQ(th.GetGrayImage()->Get2DData()[0][1], 30);
    // Pixel 1 had 30, so its inverse in the copy is 255 - 30 = 225.
    EXPECT_EQ(copy.GetGrayImage()->Get2DData()[0][1], 225);
    EXPECT_EQ(rgb.Get2DData()[0][3], 30);
}

}  // namespace
