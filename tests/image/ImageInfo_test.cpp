// Area of interest and the region <-> mask conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace {

// Right and bottom are exclusive, so (2, 1, 5, 3) holds columns 2 to 4 and rows 1 to 2. Equal
// edges give an empty region, which randomRegion uses as its starting value.
CRgn rectRgn(int l, int t, int r, int b) {
    CRgn rgn;
    rgn.CreateRectRgn(l, t, r, b);
    return rgn;
}

std::vector<RECT> rectsOf(const CRgn& rgn) {
    return rgn.GetRects();
}

// Compares position by position, so the expected lists must be in the order GetRects returns: top
// to bottom, and left to right within a row.
bool sameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!CRect(a[i]).EqualRect(&b[i])) return false;
    }
    return true;
}

// A random region: the union of a few random rectangles, some reaching outside (0..w, 0..h).
CRgn randomRegion(std::mt19937& rng, int w, int h) {
    // Both ends are inclusive: coordinates run from -3 to w + 3 or h + 3. A count of 0 leaves the
    // region empty, so that case is covered too.
    std::uniform_int_distribution<int> xs(-3, w + 3), ys(-3, h + 3), n(0, 6);
    CRgn rgn = rectRgn(0, 0, 0, 0);
    const int count = n(rng);
    for (int i = 0; i < count; ++i) {
        // Separate declarators are evaluated left to right. Drawing inside the argument list of
        // rectRgn would leave the order to the compiler, and the same seed could give other
        // regions.
        int x0 = xs(rng), x1 = xs(rng), y0 = ys(rng), y1 = ys(rng);
        CRgn r = rectRgn(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        // The third and sixth rectangles are subtracted from what has been gathered so far, which
        // cuts holes and notches that a plain union would not have.
        rgn.CombineRgn(&rgn, &r, (i % 3 == 2) ? RGN_DIFF : RGN_OR);
    }
    return rgn;
}

// SetAOIRect writes the clipped rectangle back to the caller. For (12, 12, 20, 20) on a 10 x 10
// image, left stays 12 while right becomes 10: the written rectangle is inverted, the region is
// empty, and the area still counts as explicit.
TEST(ImageInfo, SetAOIRectClipsOrResets) {
    const struct {
        CRect in;
        int flag;
        CRect area;     // the region's box afterwards
        CRect written;  // the caller's rectangle afterwards
    } cases[] = {
        {{-5, -5, 20, 20}, 1, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {{2, 3, 6, 8}, 1, {2, 3, 6, 8}, {2, 3, 6, 8}},
        {{3, 3, 3, 8}, 0, {0, 0, 10, 10}, {3, 3, 3, 8}},  // no width: whole image
        {{3, 3, 8, 3}, 0, {0, 0, 10, 10}, {3, 3, 8, 3}},
        // Clipped to nothing: an explicit area without pixels.
        {{12, 12, 20, 20}, 1, {0, 0, 0, 0}, {12, 12, 10, 10}},
    };
    for (const auto& c : cases) {
        CPxImage img(PXCM_GRAY8, 10, 10, 1);
        // A copy, because the call changes its argument and the table is const.
        CRect r = c.in;
        img.GetImageInfo().SetAOIRect(r);
        EXPECT_EQ(img.GetImageInfo().CheckAOI(), c.flag);
        EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), c.area);
        EXPECT_EQ(r, c.written);
    }
}

TEST(ImageInfo, CombineWithoutAreaTakesTheRegion) {
    CPxImage img(PXCM_GRAY8, 10, 10, 1);
    CPxImageInfo& info = img.GetImageInfo();
    CRgn r = rectRgn(2, 2, 6, 6), s = rectRgn(4, 0, 10, 4);
    // Subtracting r from the whole image would instead leave the frame around it, so RGN_DIFF
    // tells the two behaviours apart.
    info.CombineAOIRgn(&r, RGN_DIFF);  // no explicit area: the area becomes r
    EXPECT_EQ(info.CheckAOI(), 1);
    CRgn want = rectRgn(2, 2, 6, 6);
    EXPECT_TRUE(info.GetAOIRgn()->EqualRgn(&want));
    info.CombineAOIRgn(&s, RGN_AND);
    // The overlap of r and s: columns max(2, 4) to min(6, 10), rows max(2, 0) to min(6, 4).
    want.CreateRectRgn(4, 2, 6, 4);
    EXPECT_TRUE(info.GetAOIRgn()->EqualRgn(&want));
    info.CombineAOIRgn(nullptr, RGN_OR);  // nothing
    EXPECT_TRUE(info.GetAOIRgn()->EqualRgn(&want));
    // Null removes the explicit area here, whereas the null passed to CombineAOIRgn above left it
    // alone.
    info.SetAOIRgn(nullptr);
    EXPECT_EQ(info.CheckAOI(), 0);
    EXPECT_EQ(info.GetAOIRect(), CRect(0, 0, 10, 10));
}

TEST(ImageInfo, RawAndClippedRectangle) {
    CPxImage img(PXCM_GRAY8, 10, 10, 1);
    CRgn r = rectRgn(-4, 0, 4, 4);
    img.GetImageInfo().SetAOIRgn(&r);
    // Argument 0 gives the box of the region as set, 1 the box cut to the image.
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), CRect(-4, 0, 4, 4));
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(1), CRect(0, 0, 4, 4));
    // The region is a copy: changing the original changes nothing.
    r.OffsetRgn(100, 100);
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), CRect(-4, 0, 4, 4));
}

TEST(ImageInfo, GetAOIInfoGivesRectangleAndFullSizeMask) {
    CPxImage img(PXCM_RGB24, 6, 4, 1);
    CRect rect;
    CPxBImage mask;
    img.GetAOIInfo(rect, mask);
    EXPECT_EQ(rect, CRect(0, 0, 6, 4));
    ASSERT_EQ(mask.GetSize(), CSize(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(mask.GetAt(x, y), 255);

    CRgn a = rectRgn(1, 1, 3, 3), b = rectRgn(4, 2, 9, 3);
    a.CombineRgn(&a, &b, RGN_OR);
    img.GetImageInfo().SetAOIRgn(&a);
    img.GetAOIInfo(rect, mask);
    // The union's box is (1, 1, 9, 3). GetAOIInfo returns it cut to the image width of 6.
    EXPECT_EQ(rect, CRect(1, 1, 6, 3));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(mask.GetAt(x, y), a.PtInRegion(x, y) ? 255 : 0);
    // A mask of another size on request.
    img.GetImageInfo().GetAOIMask(mask, CSize(3, 2));
    EXPECT_EQ(mask.GetSize(), CSize(3, 2));
    EXPECT_EQ(mask.GetAt(1, 1), 255);
    EXPECT_EQ(mask.GetAt(0, 1), 0);
}

TEST(ImageInfo, SetAOIImage) {
    CPxImage img(PXCM_GRAY8, 6, 5, 1);
    CPxBImage mask;
    mask.Create(6, 5, 1);
    EXPECT_EQ(img.GetImageInfo().SetAOIImage(mask), 0);  // all zero
    EXPECT_EQ(img.GetImageInfo().CheckAOI(), 0);
    EXPECT_EQ(img.GetImageInfo().GetAOIRect(0), CRect(0, 0, 6, 5));

    // The values 1, 255 and 17 all count as set: any nonzero byte belongs to the area.
    mask.SetAt(2, 1, 1);
    mask.SetAt(3, 1, 255);
    mask.SetAt(4, 3, 17);
    EXPECT_EQ(img.GetImageInfo().SetAOIImage(mask), 1);
    EXPECT_EQ(img.GetImageInfo().CheckAOI(), 1);
    // Pixels 2 and 3 of row 1 merge into one run with the exclusive right edge 4. The single pixel
    // in row 3 becomes a 1 x 1 rectangle.
    const std::vector<RECT> want = {{2, 1, 4, 2}, {4, 3, 5, 4}};
    EXPECT_TRUE(sameRects(rectsOf(*img.GetImageInfo().GetAOIRgn()), want));

    CPxBImage notByte;
    notByte.Create(PXCM_GRAY16, 6, 5, 1);
    EXPECT_EQ(img.GetImageInfo().SetAOIImage(notByte), 0);
    // A refused mask also drops the area set by the previous call, so the image is back to having
    // no explicit area.
    EXPECT_EQ(img.GetImageInfo().CheckAOI(), 0);
    CPxBImage empty;
    EXPECT_EQ(img.GetImageInfo().SetAOIImage(empty), 0);
}

TEST(ImageInfo, CopyKeepsOwnerAndCopiesAreaAndProgress) {
    CPxImage a(PXCM_GRAY8, 10, 10, 1), b(PXCM_GRAY8, 4, 4, 1);
    CRect r(1, 2, 3, 4);
    a.GetImageInfo().SetAOIRect(r);
    a.GetImageInfo().ResetProgress(9);
    a.GetImageInfo().SetRowPos(5);
    a.GetImageInfo().SetStopRequest(1);
    CPxImageInfo copy(a.GetImageInfo());
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_EQ(copy.GetRowTotal(), 9);
    EXPECT_EQ(copy.GetRowPos(), 5);
    EXPECT_EQ(copy.GetStopRequest(), 1);
    EXPECT_EQ(copy.GetAOIRect(0), r);
    // Unlike the copy constructor, which leaves the owner null, this takes over the area but keeps
    // b as the owner.
    b.SetImageInfo(a.GetImageInfo());
    EXPECT_EQ(b.GetImageInfo().GetOwner(), &b);
    EXPECT_EQ(b.GetImageInfo().CheckAOI(), 1);
    EXPECT_EQ(b.GetImageInfo().GetAOIRect(0), r);
    // An info without owner treats the image as 0 x 0 instead of failing.
    CPxImageInfo orphan;
    orphan.InitAOI();
    EXPECT_EQ(orphan.GetAOIRect(1), CRect(0, 0, 0, 0));
}

TEST(RegionMask, RectangleFillsAndBackground) {
    CPxBImage mask;
    CRgn r = rectRgn(2, 1, 5, 3);
    EXPECT_EQ(PXF_Rgn2MaskImage(mask, CSize(4, 4), r, 1, 255, 0), 1);
    ASSERT_EQ(mask.GetSize(), CSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.GetAt(x, y), (x >= 2 && x <= 3 && y >= 1 && y <= 2) ? 255 : 0);
    // Background covers the padding too.
    PXF_Rgn2MaskImage(mask, CSize(3, 2), r, 1, 200, 7);
    // Rows are padded to a multiple of 4 bytes, so with a width of 3 the byte at index 3 is
    // padding.
    EXPECT_EQ(mask.GetLineData(0)[3], 7);
    EXPECT_EQ(mask.GetAt(2, 1), 200);
    // Without re-creation: only the region is written, and never outside a smaller mask.
    CPxBImage small;
    small.Create(3, 3, 1);
    small.SetAt(0, 0, 9);
    CRgn big = rectRgn(1, 1, 50, 50);
    // With the fourth argument 0 the mask stays 3 x 3 despite the size passed, and the background
    // value is not written: the 9 outside the region survives.
    EXPECT_EQ(PXF_Rgn2MaskImage(small, CSize(50, 50), big, 0, 255, 0), 1);
    EXPECT_EQ(small.GetAt(0, 0), 9);
    EXPECT_EQ(small.GetAt(2, 2), 255);
    EXPECT_EQ(small.GetAt(0, 2), 0);
    // The value 3 differs from the 255 already there, so a call that wrote nothing would be
    // noticed.
    EXPECT_EQ(PXF_Rgn2MaskImage_Old(small, CSize(50, 50), big, 0, 3, 0), 1);
    EXPECT_EQ(small.GetAt(2, 2), 3);
}

TEST(RegionMask, MaskRunsToRectangles) {
    CPxBImage mask;
    mask.Create(5, 1, 1);
    const unsigned char row[5] = {0, 9, 9, 0, 9};
    for (int x = 0; x < 5; ++x) mask.SetAt(x, 0, row[x]);
    CRgn rgn;
    // An empty rectangle means the whole mask.
    ASSERT_EQ(PXF_MaskImage2Rgn(rgn, mask, CRect(0, 0, 0, 0), 1, 255), 1);
    EXPECT_TRUE(sameRects(rectsOf(rgn), {{1, 0, 3, 1}, {4, 0, 5, 1}}));

    // Limits select the values.
    const struct {
        // Both limits are inclusive and may lie outside 0..255. If low exceeds high nothing
        // qualifies, yet the call still succeeds with an empty region.
        int low, high;
        std::vector<RECT> want;
    } limits[] = {
        {10, 255, {}},
        {0, 0, {{0, 0, 1, 1}, {3, 0, 4, 1}}},
        {0, 255, {{0, 0, 5, 1}}},
        {9, 9, {{1, 0, 3, 1}, {4, 0, 5, 1}}},
        {-100, 1000, {{0, 0, 5, 1}}},
        {200, 100, {}},
    };
    for (const auto& l : limits) {
        // The same rgn is passed each time, so every call has to replace the earlier content; the
        // first row expects no rectangles although rgn still holds two.
        ASSERT_EQ(PXF_MaskImage2Rgn(rgn, mask, CRect(0, 0, 0, 0), l.low, l.high), 1);
        EXPECT_TRUE(sameRects(rectsOf(rgn), l.want)) << l.low << ".." << l.high;
    }
}

TEST(RegionMask, RectangleLimitsTheScanAndKeepsMaskCoordinates) {
    CPxBImage mask;
    mask.Create(6, 6, 0);
    mask.SetAll(255);
    CRgn rgn;
    ASSERT_EQ(PXF_MaskImage2Rgn(rgn, mask, CRect(2, 2, 4, 4), 1, 255), 1);
    CRgn want = rectRgn(2, 2, 4, 4);
    EXPECT_TRUE(rgn.EqualRgn(&want));
    // Parts of the rectangle outside the mask never qualify.
    ASSERT_EQ(PXF_MaskImage2Rgn(rgn, mask, CRect(-3, 4, 10, 9), 0, 255), 1);
    // The scan rectangle cut to the 6 x 6 mask. The low limit of 0 matters: outside pixels read as
    // zero would qualify and widen the region.
    want.CreateRectRgn(0, 4, 6, 6);
    EXPECT_TRUE(rgn.EqualRgn(&want));
}

TEST(RegionMask, RefusesMasksThatAreNotCreatedByteImages) {
    // Starts non-empty so that a refused call that cleared or replaced it would show.
    CRgn rgn = rectRgn(1, 1, 2, 2);
    CPxBImage wide, empty;
    wide.Create(PXCM_GRAY16, 4, 4, 1);
    EXPECT_EQ(PXF_MaskImage2Rgn(rgn, wide, CRect(), 1, 255), 0);
    EXPECT_EQ(PXF_MaskImage2Rgn_Old(rgn, wide, CRect(), 1, 255), 0);
    EXPECT_EQ(PXF_MaskImage2Rgn(rgn, empty, CRect(), 1, 255), 0);
    EXPECT_EQ(PXF_MaskImage2Rgn_Old(rgn, empty, CRect(), 1, 255), 0);
    CRgn want = rectRgn(1, 1, 2, 2);
    EXPECT_TRUE(rgn.EqualRgn(&want));  // untouched
}

// The fast conversions agree with the pixel-wise ones, and region -> mask -> region is the
// region (clipped to the mask).
TEST(RegionMask, FastFormsAgreeWithPixelwiseFormsOnRandomInput) {
    std::mt19937 rng(20261223);
    for (int iter = 0; iter < 300; ++iter) {
        // Widths cycle through 1..23 and heights through 1..17. The periods share no factor, so no
        // size pair repeats within the 300 rounds.
        const int w = 1 + iter % 23, h = 1 + (iter * 7) % 17;
        CRgn rgn = randomRegion(rng, w, h);
        CPxBImage fast, slow;
        PXF_Rgn2MaskImage(fast, CSize(w, h), rgn, 1, 255, 0);
        PXF_Rgn2MaskImage_Old(slow, CSize(w, h), rgn, 1, 255, 0);
        // Compares the whole buffer, so both forms must agree on the row padding as well as the
        // pixels.
        ASSERT_EQ(std::memcmp(fast.GetData(), slow.GetData(), fast.GetDataSizeBytes()), 0);

        CRgn back, backOld;
        ASSERT_EQ(PXF_MaskImage2Rgn(back, fast, CRect(), 1, 255), 1);
        ASSERT_EQ(PXF_MaskImage2Rgn_Old(backOld, fast, CRect(), 1, 255), 1);
        // Parts of the region beyond the mask are lost on the way through it, so the round trip
        // can only return the overlap.
        CRgn clipped = rectRgn(0, 0, w, h);
        clipped.CombineRgn(&clipped, &rgn, RGN_AND);
        EXPECT_TRUE(back.EqualRgn(&clipped)) << iter;
        EXPECT_TRUE(backOld.EqualRgn(&clipped)) << iter;

        // Random byte masks with random limits against a brute-force pixel test.
        std::uniform_int_distribution<int> byte(0, 4);
        // Overwrites every pixel of the region mask with 0, 60, 120, 180 or 240.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fast.SetAt(x, y, static_cast<unsigned char>(byte(rng) * 60));
        // Low is 0 to 200 in steps of 50, high 95 to 255 in steps of 40. They can cross, as with
        // 200 and 95, and then no pixel may be in the region.
        const int low = byte(rng) * 50, high = 255 - byte(rng) * 40;
        ASSERT_EQ(PXF_MaskImage2Rgn(back, fast, CRect(), low, high), 1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int v = fast.GetAt(x, y);
                ASSERT_EQ(back.PtInRegion(x, y) != 0, v >= low && v <= high) << x << "," << y;
            }
        }
    }
}

}  // namespace
