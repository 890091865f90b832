/*
 * Checks the plane geometry helpers against results worked out by hand: angles, signed distances,
 * feet of perpendiculars, gradients and intercepts, rounded centres and offsets, hit-test regions,
 * digit counts and points along a line. The tests share nothing but the constant kPi, so their
 * order does not matter. Exact comparison is used where the expected result is exact, and a
 * tolerance where square roots or trigonometry enter. Several helpers answer through reference or
 * pointer arguments, so the tests preload those outputs or compare them afterwards to show when
 * they are left alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pxvision/geometry/PxGeometryFunc.h"
#include "pxvision/platform/PxRgn.h"

namespace {

const float kPi = 3.14159265358979f;

// The range is not uniform: straight down gives 3 pi / 2 while (3, -3) gives -pi / 4, so a caller
// can assume neither 0..2 pi nor -pi..pi. Coincident points give 0.
TEST(PxGeometryFunc, AngleOfPairs) {
    struct Case {
        CPxPointF q;
        float angle;
    } cases[] = {
        {CPxPointF(0.f, 5.f), kPi / 2}, {CPxPointF(0.f, -5.f), 3 * kPi / 2},
        {CPxPointF(-5.f, 0.f), kPi},    {CPxPointF(-5.f, -0.f), kPi},  // -0 equals 0: pi, not -pi
        {CPxPointF(0.f, 0.f), 0.f},     {CPxPointF(3.f, -3.f), -kPi / 4}};
    for (const Case& c : cases)
        EXPECT_NEAR(PXF_GetAngle(CPxPointF(0.f, 0.f), c.q), c.angle, 1e-6) << c.q.x << "," << c.q.y;
}

TEST(PxGeometryFunc, ProjectionDistance) {
    const CPxPointF o(0.f, 0.f), r(3.f, 4.f);
    // The length of o->r along the direction o->q: (3 * 10 + 4 * 0) / 10 = 3. The length of o->q
    // itself cancels out.
    EXPECT_NEAR(PXF_GetDistance(o, CPxPointF(10.f, 0.f), r), 3.f, 1e-5);
    EXPECT_NEAR(PXF_GetDistance(o, o, r), 3.f, 1e-5);  // q == p projects on the x axis
    // The result is signed: with q on the other side, r projects behind o and the distance turns
    // negative.
    EXPECT_NEAR(PXF_GetDistance(o, CPxPointF(-10.f, 0.f), r), -3.f, 1e-5);
    EXPECT_NEAR(PXF_GetDistance(o, r), 5.f, 1e-6);
    // Point to line ax + by + c = 0: |3 * 0 + 4 * 0 - 10| / sqrt(9 + 16) = 10 / 5 = 2, without a
    // sign.
    EXPECT_NEAR(PXF_GetDistance(3.f, 4.f, -10.f, o), 2.f, 1e-6);  // 3x + 4y = 10
}

TEST(PxGeometryFunc, FootOfPerpendicularOnAxisLinesKeepsEnds) {
    CPxPointF a(0.f, 0.f), b(10.f, 0.f), pa, pb;
    CPxPointF p(5.f, 3.f);
    EXPECT_EQ(PXF_GetInterceptPoint(a, b, p, &pa, &pb), CPxPointF(5.f, 0.f));
    // pa and pb are the ends a and b shifted by the vector from the foot to p, here (0, 3), so
    // pa-pb is parallel to a-b and runs through p.
    EXPECT_EQ(pa, CPxPointF(0.f, 3.f));
    EXPECT_EQ(pb, CPxPointF(10.f, 3.f));
    p = CPxPointF(15.f, 3.f);
    // The foot x = 15 lies past b, yet on a horizontal line b and pb stay where they are; the
    // sloping line of the next test behaves differently.
    EXPECT_EQ(PXF_GetInterceptPoint(a, b, p, &pa, &pb), CPxPointF(15.f, 0.f));
    EXPECT_EQ(pb, CPxPointF(10.f, 3.f));
    EXPECT_EQ(b, CPxPointF(10.f, 0.f));
    CPxPointF va(2.f, 0.f), vb(2.f, 8.f), vp(7.f, 4.f);
    EXPECT_EQ(PXF_GetInterceptPoint(va, vb, vp), CPxPointF(2.f, 4.f));
}

// On a sloping line a foot outside the segment is written back into the nearer end, so the first
// two arguments are outputs too. Here p projects to t = (30 + 0) / 2 = 15 on the diagonal, and b
// moves from 10 to 15.
TEST(PxGeometryFunc, FootOfPerpendicularBeyondAnEndMovesIt) {
    CPxPointF a(0.f, 0.f), b(10.f, 10.f), p(30.f, 0.f), pa, pb;
    const CPxPointF f = PXF_GetInterceptPoint(a, b, p, &pa, &pb);
    EXPECT_NEAR(f.x, 15.f, 1e-4);
    EXPECT_NEAR(f.y, 15.f, 1e-4);
    EXPECT_NEAR(b.x, 15.f, 1e-4);
    EXPECT_NEAR(b.y, 15.f, 1e-4);
    EXPECT_EQ(a, CPxPointF(0.f, 0.f));
    // The offset from foot to p is (30 - 15, 0 - 15) = (15, -15); added to a it gives pa, and
    // added to the moved b it gives p itself.
    EXPECT_NEAR(pa.x, 15.f, 1e-4);
    EXPECT_NEAR(pa.y, -15.f, 1e-4);
    EXPECT_EQ(pb, p);
    // Only one output pointer: nothing moved.
    CPxPointF a2(0.f, 0.f), b2(10.f, 10.f);
    PXF_GetInterceptPoint(a2, b2, p, &pa, nullptr);
    EXPECT_EQ(b2, CPxPointF(10.f, 10.f));
    // Beyond the a end: a moves onto the foot.
    CPxPointF a3(0.f, 0.f), b3(10.f, 10.f), p3(-10.f, 0.f);
    PXF_GetInterceptPoint(a3, b3, p3, &pa, &pb);
    EXPECT_NEAR(a3.x, -5.f, 1e-4);
    EXPECT_NEAR(a3.y, -5.f, 1e-4);
    EXPECT_EQ(pa, p3);
}

TEST(PxGeometryFunc, GradientsAndIntercepts) {
    float g = 99.f, c = 99.f;
    // A vertical line has no gradient or y intercept and a horizontal one no x intercept; the call
    // returns 0 and leaves the 99 in the output.
    EXPECT_EQ(PXF_GetGradient(g, CPxPointF(1.f, 0.f), CPxPointF(1.f, 5.f)), 0);
    EXPECT_EQ(g, 99.f);
    EXPECT_EQ(PXF_GetYIntercept(c, CPxPointF(1.f, 0.f), CPxPointF(1.f, 5.f)), 0);
    EXPECT_EQ(PXF_GetXIntercept(c, CPxPointF(0.f, 2.f), CPxPointF(5.f, 2.f)), 0);
    EXPECT_EQ(c, 99.f);
    EXPECT_EQ(PXF_GetGradient(g, CPxPointF(0.f, 1.f), CPxPointF(2.f, 5.f)), 1);
    // The line through (0, 1) and (2, 5) has gradient 4 / 2 = 2, so it crosses the y axis at 1 and
    // the x axis at -1 / 2.
    EXPECT_EQ(g, 2.f);
    EXPECT_EQ(PXF_GetYIntercept(c, CPxPointF(0.f, 1.f), CPxPointF(2.f, 5.f)), 1);
    EXPECT_EQ(c, 1.f);
    EXPECT_EQ(PXF_GetXIntercept(c, CPxPointF(0.f, 1.f), CPxPointF(2.f, 5.f)), 1);
    EXPECT_EQ(c, -0.5f);
    // A vertical line still has an x intercept, so this succeeds although its gradient is
    // undefined.
    EXPECT_EQ(PXF_GetXIntercept(c, CPxPointF(3.f, 1.f), CPxPointF(3.f, 5.f)), 1);
    EXPECT_EQ(c, 3.f);
    // Far from the origin the intercept cancels: an unrounded gradient keeps it exact (2/3, -2).
    EXPECT_EQ(PXF_GetYIntercept(c, CPxPointF(1000.f, 334.f), CPxPointF(1003.f, 335.f)), 1);
    // The gradient is 1 / 3, so 334 - 1000 / 3 = 2 / 3; a gradient rounded to float first would
    // have its error multiplied by 1000.
    EXPECT_EQ(c, 2.f / 3.f);
    EXPECT_EQ(PXF_GetXIntercept(c, CPxPointF(1000.f, 334.f), CPxPointF(1003.f, 335.f)), 1);
    EXPECT_EQ(c, -2.f);
    // The perpendicular gradient is -1 / g; for g = 0 the finite value 2^31 is returned in place
    // of a division by zero.
    EXPECT_EQ(PXF_GetVertGradient(0.f), 2147483648.0f);
    EXPECT_EQ(PXF_GetVertGradient(2.f), -0.5f);
    EXPECT_EQ(PXF_GetInterceptPoint(1.f, 0.f, -1.f, 5.f), CPoint(2, 2));  // x = 2.5 truncated
    // Parallel lines have no common point, and both coordinates come back as INT32_MIN, which
    // callers must test for.
    EXPECT_EQ(PXF_GetInterceptPoint(1.f, 0.f, 1.f, 5.f), CPoint(INT32_MIN, INT32_MIN));
}

TEST(PxGeometryFunc, CentreAndDisplacementRound) {
    EXPECT_EQ(PXF_GetCenterPoint(CPoint(0, 0), CPoint(3, 3)), CPoint(2, 2));
    // Swapping the points changes the result: half the difference, 1.5 or -1.5, rounds away from
    // zero and is added to the first point, giving 0 + 2 = 2 but 3 - 2 = 1.
    EXPECT_EQ(PXF_GetCenterPoint(CPoint(3, 3), CPoint(0, 0)), CPoint(1, 1));
    EXPECT_EQ(PXF_GetCenterPoint(CPxPointF(0.f, 0.f), CPxPointF(3.f, 1.f)), CPxPointF(1.5f, 0.5f));
    CPoint a, b;
    PXF_Get2DisplacementPoint(a, b, CPoint(10, 10), kPi / 4, 2.f);  // offsets +-1.414
    // 10 + 1.414 rounds to 11 and 10 - 1.414 = 8.586 rounds to 9; truncation would give 8 for the
    // second.
    EXPECT_EQ(a, CPoint(11, 11));
    EXPECT_EQ(b, CPoint(9, 9));
    const CPxPointF d = PXF_GetDisplacementPoint(CPxPointF(1.f, 1.f), CPxPointF(1.f, -9.f), 2.f);
    EXPECT_NEAR(d.x, 1.f, 1e-6);
    EXPECT_NEAR(d.y, -1.f, 1e-6);
    EXPECT_NEAR(PXF_Rad2Deg(kPi), 180.f, 1e-4);
    EXPECT_NEAR(PXF_Deg2Rad(90.f), kPi / 2, 1e-6);
}

TEST(PxGeometryFunc, HitTestSquareAroundPoint) {
    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 100, 100);  // replaced, not combined
    PXF_CreateHTRgn(rgn, CPoint(10, 20), 4);
    CRect box;
    rgn.GetRgnBox(box);
    EXPECT_EQ(box, CRect(8, 18, 13, 23));  // 5 x 5 from (x-2, y-2) to (x+2, y+2)
    EXPECT_EQ(rgn.GetRectCount(), 1);
    PXF_CreateHTRgn(rgn, CPoint(0, 0), 3);  // odd size: h = 2, still size + 1 pixels
    rgn.GetRgnBox(box);
    EXPECT_EQ(box, CRect(-2, -2, 2, 2));
}

TEST(PxGeometryFunc, HitTestBandAroundSegment) {
    CRgn band, expected;
    // Here the size reaches 4 to each side of the segment, so the band is 8 high, whereas size 4
    // around a single point covers only 5 pixels. The band ends flush with the segment and does
    // not extend past its ends.
    PXF_CreateHTRgn(band, CPoint(0, 0), CPoint(10, 0), 4);
    const POINT quad[4] = {{0, 4}, {0, -4}, {10, -4}, {10, 4}};
    expected.CreatePolygonRgn(quad, 4, WINDING);
    EXPECT_TRUE(band.EqualRgn(&expected));
    CRect box;
    band.GetRgnBox(box);
    EXPECT_EQ(box, CRect(0, -4, 10, 4));
    // A vertical segment gets a horizontal band of the same reach.
    PXF_CreateHTRgn(band, CPoint(5, 0), CPoint(5, 10), 2);
    band.GetRgnBox(box);
    EXPECT_EQ(box, CRect(3, 0, 7, 10));
}

TEST(PxGeometryFunc, Decimals) {
    struct Case {
        float v;
        // In these cases eff is the number of decimals that shows two significant digits (0.05
        // gives 3, 10 gives 0), under the decimals needed to write the value, and over the digits
        // before the point, which is 1 even for 0.5.
        int eff, under, over;
    } cases[] = {{5.f, 1, 0, 1},  {0.5f, 2, 1, 1},    {0.05f, 3, 2, 1}, {9.99f, 1, 2, 1},
                 {0.f, 1, 0, 1},  {10.f, 0, 0, 2},    {3.25f, 1, 2, 1}, {4.f, 1, 0, 1},
                 {0.1f, 2, 1, 1}, {123.25f, 0, 2, 3}, {-3.25f, 1, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(PXF_GetEffDecimalPoint(c.v), c.eff) << c.v;
        EXPECT_EQ(PXF_GetDecimalUnder(c.v), c.under) << c.v;
        EXPECT_EQ(PXF_GetDecimalOver(c.v), c.over) << c.v;
    }
    EXPECT_EQ(PXF_GetDecimalOver(1e10f), 11);  // beyond 32 bits, still the digit count
    EXPECT_EQ(PXF_GetDecimalUnder(NAN), 0);
    EXPECT_EQ(PXF_GetEffDecimalPoint(NAN), 0);
}

TEST(PxGeometryFunc, LinePointsExcludeTheEnd) {
    CArray<CPxPointF, CPxPointF> pts;
    // The leftover point shows that the array is replaced, not appended to.
    pts.Add(CPxPointF(9.f, 9.f));
    EXPECT_EQ(PXF_GetLinePtArray(pts, CPxPointF(0.f, 0.f), CPxPointF(3.f, 0.f)), 1);
    ASSERT_EQ(pts.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pts[i], CPxPointF(static_cast<float>(i), 0.f));
    // The length fixes the number of points and the step stays one unit, so the three points lie
    // at y = 0, -1 and -2.
    PXF_GetLinePtArray(pts, CPxPointF(0.f, 0.f), CPxPointF(0.f, -2.6f));  // round(2.6) = 3
    ASSERT_EQ(pts.GetSize(), 3);
    EXPECT_NEAR(pts[2].y, -2.f, 1e-6);
    EXPECT_NEAR(pts[2].x, 0.f, 1e-6);
    // Length 2.49999998: rounded as computed, not after rounding it to the float 2.5.
    PXF_GetLinePtArray(pts, CPxPointF(0.f, 0.f), CPxPointF(2.23257136f, 1.125f));
    EXPECT_EQ(pts.GetSize(), 2);
    // Equal ends give an empty array, but the call still counts as a success.
    EXPECT_EQ(PXF_GetLinePtArray(pts, CPxPointF(4.f, 4.f), CPxPointF(4.f, 4.f)), 1);
    EXPECT_EQ(pts.GetSize(), 0);
}

}  // namespace
