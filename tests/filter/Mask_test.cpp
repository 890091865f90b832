// CPxMask: the region and mask forms agree, the worked cases, inversion and owning copies.
#include <gtest/gtest.h>

#include <cstring>

#include "pxvision/filter/PxMask.h"

namespace {

// A region with a hole and a slanted edge, inside a 40 x 30 mask.
void MakeShape(CRgn& out) {
    CRgn outer, hole, tri;
    outer.CreateRectRgn(2, 3, 30, 25);
    hole.CreateRectRgn(10, 8, 15, 12);
    POINT pts[3] = {{20, 5}, {38, 5}, {38, 28}};
    tri.CreatePolygonRgn(pts, 3, ALTERNATE);
    // CombineRgn writes into a region that must already exist, so out gets an empty one first.
    out.CreateRectRgn(0, 0, 0, 0);
    out.CombineRgn(&outer, &hole, RGN_DIFF);
    // The triangle starts at x = 20, right of the hole's end at 15, so the hole stays open. It
    // overlaps the rectangle and reaches past its right edge at 30, which gives the outline its
    // slanted part.
    out.CombineRgn(&out, &tri, RGN_OR);
}

// Every mask byte is 255 on the region's pixels and 0 elsewhere.
void ExpectMaskIsRegion(CPxMask& m, const CRgn& rgn) {
    // The loops run over the image's size, not the region's box, so stray bytes outside the region
    // are found too. A failed ASSERT leaves only this helper; the calling test goes on.
    CPxBImage& img = m.GetImage();
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            ASSERT_EQ(img.GetAt(x, y), rgn.PtInRegion(x, y) ? 255 : 0) << x << "," << y;
}

TEST(Mask, SetRgnBuildsTheMaskOfTheRegionInItsCoordinates) {
    CRgn shape;
    MakeShape(shape);
    CPxMask m;
    ASSERT_EQ(m.SetRgn(shape, CSize(40, 30), 0), 1);
    ASSERT_EQ(m.GetImage().Width(), 40);
    ASSERT_EQ(m.GetImage().Height(), 30);
    ExpectMaskIsRegion(m, shape);
    CRect box;
    shape.GetRgnBox(box);
    EXPECT_EQ(m.GetRect(), box);
    // Width and Height follow the region's box, not the 40 x 30 image.
    EXPECT_EQ(m.Width(), box.Width());
    EXPECT_EQ(m.Height(), box.Height());
    EXPECT_TRUE(m.GetRgn().EqualRgn(&shape));
    // The expected area is counted pixel by pixel from the region, so the hole and the slanted
    // edge count as they are, and a set pixel adds 1, not 255.
    int area = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) area += shape.PtInRegion(x, y) ? 1 : 0;
    EXPECT_EQ(m.GetMaskArea(), area);
}

// The mask's own region handed back (to rebuild the image at another size) is kept, not
// cleared before it is copied.
TEST(Mask, SetRgnWithItsOwnRegionRebuildsTheImage) {
    CRgn shape;
    MakeShape(shape);
    CPxMask m;
    m.SetRgn(shape, CSize(40, 30), 0);
    ASSERT_EQ(m.SetRgn(m.GetRgn(), CSize(50, 40), 0), 1);
    EXPECT_TRUE(m.GetRgn().EqualRgn(&shape));
    CRect box;
    shape.GetRgnBox(box);
    EXPECT_EQ(m.GetRect(), box);
    // The larger image does not scale or move the region: its box is unchanged and the added
    // columns 40 to 49 must be 0.
    ASSERT_EQ(m.GetImage().Width(), 50);
    ExpectMaskIsRegion(m, shape);
}

TEST(Mask, RegionAwayFromTheOriginWithItsOwnSizeHoldsNoPixel) {
    CRgn r;
    r.CreateRectRgn(20, 30, 30, 35);
    CPxMask m;
    // Size 0 x 0 takes the size of the region's box, 10 x 5, but the region keeps its coordinates.
    // The image covers x 0 to 9 and y 0 to 4 while the region starts at (20, 30), so no pixel is
    // set. The fill argument 1 does not change that, as the region is not empty.
    m.SetRgn(r, CSize(0, 0), 1);
    EXPECT_EQ(m.GetImage().Width(), 10);
    EXPECT_EQ(m.GetImage().Height(), 5);
    EXPECT_EQ(m.GetMaskArea(), 0);
    EXPECT_EQ(m.GetRect(), CRect(20, 30, 30, 35));
}

TEST(Mask, EmptyRegionIsFilledOrClearedBySize) {
    // With an empty region the fill argument decides: 1 makes the whole 8 x 8 image the mask (area
    // 64), 0 leaves it clear with an empty rectangle.
    struct Case {
        bool holdsRegion;
        int fill;
        int expectArea;
        CRect expectRect;
    } cases[] = {
        {true, 1, 64, CRect(0, 0, 8, 8)},
        {true, 0, 0, CRect(0, 0, 0, 0)},
        {false, 1, 64, CRect(0, 0, 8, 8)},  // a region object holding no region is empty too
    };
    for (const Case& c : cases) {
        CRgn r;
        if (c.holdsRegion) r.CreateRectRgn(0, 0, 0, 0);
        CPxMask m;
        EXPECT_EQ(m.SetRgn(r, CSize(8, 8), c.fill), 1);
        EXPECT_EQ(m.GetImage().Width(), 8);
        EXPECT_EQ(m.GetMaskArea(), c.expectArea);
        EXPECT_EQ(m.GetRect(), c.expectRect);
        EXPECT_EQ(m.PtInMask(7, 7), c.fill ? 255 : 0);
    }
}

TEST(Mask, PointTestsOutsideTheImageAreZero) {
    CRgn r;
    r.CreateRectRgn(0, 0, 4, 4);
    CPxMask m;
    m.SetRgn(r, CSize(6, 6), 0);
    EXPECT_EQ(m.PtInMask(-1, 0), 0);
    EXPECT_EQ(m.PtInMask(0, -1), 0);
    EXPECT_EQ(m.PtInMask(6, 0), 0);
    EXPECT_EQ(m.PtInMask(CPoint(3, 3)), 255);
    // Inside the 6 x 6 image but outside the region, whose right edge 4 is exclusive.
    EXPECT_EQ(m.PtInMask(4, 3), 0);
    CPxMask none;
    EXPECT_EQ(none.PtInMask(0, 0), 0);
    EXPECT_EQ(none.GetMaskArea(), 0);
}

TEST(Mask, RgnInMaskIsTheOverlapHeight) {
    CRgn r;
    r.CreateRectRgn(10, 10, 20, 20);
    CPxMask m;
    m.SetRgn(r, CSize(30, 30), 0);
    // The height is that of the common part: rows 12 to 16 of the third case give 5, although only
    // columns 10 and 11 overlap.
    struct Case {
        CRect other;
        int height;
    } cases[] = {
        {CRect(19, 19, 25, 25), 1},  // the corner pixel only
        {CRect(20, 10, 25, 20), 0},  // touching the edge from outside
        {CRect(0, 12, 12, 17), 5},
        {CRect(0, 0, 30, 30), 10},
    };
    for (const Case& c : cases) {
        CRgn o;
        o.CreateRectRgnIndirect(&c.other);
        EXPECT_EQ(m.RgnInMask(o), c.height);
    }
    CRgn none;
    EXPECT_EQ(m.RgnInMask(none), 0);
}

TEST(Mask, InvertingGivesTheComplementAndTwiceRestores) {
    CRgn shape;
    MakeShape(shape);
    CPxMask m;
    m.SetRgn(shape, CSize(40, 30), 0);
    // Held by value, because the inversion below changes the mask's own image.
    const CPxBImage before = m.GetImage();
    const CRect rect = m.GetRect();
    const int area = m.GetMaskArea();

    ASSERT_EQ(m.InvertMask(), 1);
    EXPECT_EQ(m.GetMaskArea(), 40 * 30 - area);
    // The rectangle stays that of the region before the inversion, although GetRgn now gives the
    // complement.
    EXPECT_EQ(m.GetRect(), rect);
    CRgn whole, complement;
    whole.CreateRectRgn(0, 0, 40, 30);
    complement.CreateRectRgn(0, 0, 0, 0);
    complement.CombineRgn(&whole, &shape, RGN_DIFF);
    EXPECT_TRUE(m.GetRgn().EqualRgn(&complement));
    ExpectMaskIsRegion(m, complement);

    m.InvertMask();
    EXPECT_EQ(std::memcmp(m.GetImage().GetData(), before.GetData(), before.GetDataSizeBytes()), 0);
    EXPECT_TRUE(m.GetRgn().EqualRgn(&shape));
}

TEST(Mask, CopiesOwnTheirRegionAndImage) {
    CRgn shape;
    MakeShape(shape);
    // On the heap, so that it can be destroyed before the copies are checked.
    auto* original = new CPxMask;
    original->SetRgn(shape, CSize(40, 30), 0);
    CPxMask copy(*original);
    CPxMask assigned;
    assigned = *original;
    assigned = assigned;  // self-assignment keeps it
    CRgn other;
    other.CreateRectRgn(0, 0, 2, 2);
    // Changing the original before deleting it would show up in a copy that shared its region or
    // image.
    original->SetRgn(other, CSize(5, 5), 0);
    delete original;
    for (CPxMask* m : {&copy, &assigned}) {
        EXPECT_TRUE(m->GetRgn().EqualRgn(&shape));
        ExpectMaskIsRegion(*m, shape);
    }
    CPxMask empty, fromEmpty(empty);
    // A copy of an empty mask still holds a valid region handle, one that overlaps nothing.
    EXPECT_NE(fromEmpty.GetRgn().GetSafeHandle(), nullptr);
    EXPECT_EQ(fromEmpty.RgnInMask(shape), 0);
}

}  // namespace
