// CPoint, CSize, CRect: emptiness, normalisation, point tests, intersection and union.
#include <gtest/gtest.h>

#include "pxvision/platform/PxGeometry.h"

namespace {

// Table-driven and single-case checks of the rectangle, point and size types, each comparing
// results with literal values worked out by hand. One struct describes emptiness cases and another
// describes pairs of rectangles with their expected intersection and union. The tests loop over
// these tables and trace the current coordinates, so a failing row can be identified. The
// remaining tests change one rectangle step by step, so each expectation there depends on the
// calls before it.
struct EmptyCase {
    CRect r;
    BOOL empty, null;
};

TEST(RectTest, EmptinessIsWidthOrHeightNotPositive) {
    const EmptyCase cases[] = {
        {CRect(0, 0, 0, 0), TRUE, TRUE},       {CRect(0, 0, 1, 1), FALSE, FALSE},
        {CRect(5, 5, 5, 9), TRUE, FALSE},      {CRect(5, 5, 9, 5), TRUE, FALSE},
        {CRect(9, 0, 5, 4), TRUE, FALSE},      {CRect(0, 9, 4, 5), TRUE, FALSE},
        {CRect(-3, -3, -1, -1), FALSE, FALSE}, {CRect(0, 0, 0, 7), TRUE, FALSE},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
        // The empty result is compared exactly with TRUE or FALSE, while the null result below
        // only has to agree in being zero or non-zero. A rectangle such as 5,5,5,9 has no width
        // and so is empty, but it is not null because its coordinates are not all zero.
        EXPECT_EQ(c.r.IsRectEmpty(), c.empty);
        EXPECT_EQ(c.r.IsRectNull() != 0, c.null != 0);
    }
}

TEST(RectTest, NormalizeSwapsReversedEdgesOnly) {
    CRect r(10, 20, 2, 4);
    EXPECT_EQ(r.Width(), -8);
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(2, 4, 10, 20));
    // Only the vertical edges are reversed here (9 > 3), so top and bottom swap while left 1 and
    // right 5 stay.
    CRect half(1, 9, 5, 3);
    half.NormalizeRect();
    EXPECT_EQ(half, CRect(1, 3, 5, 9));
    EXPECT_FALSE(half.IsRectEmpty());
}

TEST(RectTest, PointInsideIsLeftTopInclusiveRightBottomExclusive) {
    const CRect r(1, 2, 4, 6);
    EXPECT_TRUE(r.PtInRect(CPoint(1, 2)));
    EXPECT_TRUE(r.PtInRect(CPoint(3, 5)));
    EXPECT_FALSE(r.PtInRect(CPoint(4, 5)));
    EXPECT_FALSE(r.PtInRect(CPoint(3, 6)));
    EXPECT_FALSE(r.PtInRect(CPoint(0, 2)));
    EXPECT_FALSE(CRect(4, 6, 1, 2).PtInRect(CPoint(2, 3))) << "a reversed rectangle holds nothing";
}

struct PairCase {
    CRect a, b;
    BOOL intersects;
    CRect intersection;
    BOOL unites;
    CRect unionRect;
};

TEST(RectTest, IntersectAndUnionTable) {
    const CRect zero(0, 0, 0, 0);
    const PairCase cases[] = {
        // overlapping
        {CRect(0, 0, 10, 10), CRect(5, 5, 15, 15), TRUE, CRect(5, 5, 10, 10), TRUE,
         CRect(0, 0, 15, 15)},
        // one inside the other
        {CRect(0, 0, 10, 10), CRect(2, 3, 4, 5), TRUE, CRect(2, 3, 4, 5), TRUE,
         CRect(0, 0, 10, 10)},
        // touching edges share no pixel
        {CRect(0, 0, 5, 5), CRect(5, 0, 9, 5), FALSE, zero, TRUE, CRect(0, 0, 9, 5)},
        // apart
        {CRect(0, 0, 2, 2), CRect(8, 8, 9, 9), FALSE, zero, TRUE, CRect(0, 0, 9, 9)},
        // an empty operand is ignored by the union and empties the intersection
        {CRect(3, 3, 3, 9), CRect(1, 1, 4, 4), FALSE, zero, TRUE, CRect(1, 1, 4, 4)},
        {CRect(1, 1, 4, 4), CRect(9, 9, 2, 2), FALSE, zero, TRUE, CRect(1, 1, 4, 4)},
        // both empty
        {CRect(0, 0, 0, 0), CRect(5, 5, 5, 5), FALSE, zero, FALSE, zero},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a.left << "," << c.a.top << "," << c.a.right
                                        << "," << c.a.bottom);
        // Both results start as 7,7,7,7, which no row expects, so a call that returns FALSE must
        // still overwrite its target with zeros to pass.
        CRect i(7, 7, 7, 7), u(7, 7, 7, 7);
        EXPECT_EQ(i.IntersectRect(&c.a, &c.b), c.intersects);
        EXPECT_EQ(i, c.intersection);
        EXPECT_EQ(u.UnionRect(&c.a, &c.b), c.unites);
        EXPECT_EQ(u, c.unionRect);
        EXPECT_EQ(c.a & c.b, c.intersection);
        EXPECT_EQ(c.a | c.b, c.unionRect);
    }
}

TEST(RectTest, IntersectMayUseItselfAsOperand) {
    CRect r(0, 0, 10, 10);
    const CRect other(4, -2, 20, 6);
    // The target is also the first source, so writing an edge before all inputs are read could
    // spoil the result. Expected: left max(0,4)=4, top max(0,-2)=0, right min(10,20)=10, bottom
    // min(10,6)=6.
    EXPECT_TRUE(r.IntersectRect(&r, &other));
    EXPECT_EQ(r, CRect(4, 0, 10, 6));
    r |= CRect(-1, 0, 0, 1);
    EXPECT_EQ(r, CRect(-1, 0, 10, 6));
}

TEST(RectTest, OffsetInflateAndCornerReferences) {
    CRect r(1, 2, 5, 8);
    r.OffsetRect(10, -2);
    EXPECT_EQ(r, CRect(11, 0, 15, 6));
    r.InflateRect(1, 2);
    EXPECT_EQ(r, CRect(10, -2, 16, 8));
    // Four arguments move the edges separately: 10+1, -2+2, 16-3 and 8-4 give 11,0,13,4.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(11, 0, 13, 4));
    r.TopLeft() = CPoint(0, 0);  // the corners are the rectangle's own fields
    r.BottomRight().x = 3;
    EXPECT_EQ(r, CRect(0, 0, 3, 4));
    EXPECT_EQ(r.Size(), CSize(3, 4));
    // The horizontal centre of 0 and 3 is 1.5, and the expected value is 1.
    EXPECT_EQ(r.CenterPoint(), CPoint(1, 2));
    EXPECT_EQ(CPoint(5, 7) - CPoint(2, 3), CSize(3, 4));
    EXPECT_EQ(CRect(CPoint(2, 3), CSize(4, 5)), CRect(2, 3, 6, 8));
}

}  // namespace
