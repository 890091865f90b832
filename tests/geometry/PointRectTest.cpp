/*
 * Checks the float and double point, size and rectangle types: conversion to integer types,
 * construction from packed words, comparison, arithmetic and the rectangle operations. Behaviour
 * common to both precisions is written once as typed tests, instantiated for each family of types.
 * Points and sizes compare by numeric value but rectangles by their bytes, so negative zero and
 * NaN behave differently in the two groups. The rectangle operations accept inverted rectangles
 * and hand them on without normalising.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "pxvision/geometry/PxPointD.h"
#include "pxvision/geometry/PxPointF.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PxPointF, RoundingToIntegerTypes) {
    struct Case {
        float x, y;
        int rx, ry;
    } cases[] = {
        {2.5f, -2.5f, 3, -3}, {0.49f, -0.5f, 0, -1}, {-0.4f, 0.4f, 0, 0}, {1.5f, -1.49f, 2, -1}};
    // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3, while 0.49
    // gives 0.
    for (const Case& c : cases) {
        const CPoint p = CPxPointF(c.x, c.y);
        EXPECT_EQ(p, CPoint(c.rx, c.ry)) << c.x << "," << c.y;
        const tagSIZE s = CPxSizeF(c.x, c.y);
        EXPECT_EQ(s.cx, c.rx);
        EXPECT_EQ(s.cy, c.ry);
        const CPoint pd = CPxPointD(c.x, c.y);
        EXPECT_EQ(pd, CPoint(c.rx, c.ry));
    }
    // Just below a half must not round up through single-precision addition.
    EXPECT_EQ(CPoint(CPxPointF(0.49999997f, 0.f)).x, 0);
    // NaN and out-of-range values convert to the integer-indefinite value, not undefined.
    EXPECT_EQ(CPoint(CPxPointF(kNaN, 3e9f)), CPoint(INT32_MIN, INT32_MIN));
}

TEST(PxPointF, PackedConstructorsReadSignedWords) {
    // The low word is x and the high word y, each read as signed 16 bits: 0x0001 is 1 and 0xFFFF
    // is -1.
    const CPxPointF p(static_cast<LONG>(0xFFFF0001u));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, -1.0f);
    const CPxSizeD s(static_cast<DWORD>(0x7FFF8000u));
    EXPECT_EQ(s.cx, -32768.0);
    EXPECT_EQ(s.cy, 32767.0);
}

TEST(PxPointF, OnlySinglePrecisionHasAnIntPairConstructor) {
    // CPxPointF's own (int, int) wins whenever the first argument is an int; CPxPointD takes the
    // same arguments as doubles. Two doubles are ambiguous for the float point, as declared.
    const double y = 2.7;
    // The int constructor truncates 2.7 to 2 without any error, so mixing int and double arguments
    // loses the fraction in the float point.
    EXPECT_EQ(CPxPointF(1, y), CPxPointF(1.f, 2.f));
    EXPECT_EQ(CPxPointD(1, y), CPxPointD(1.0, 2.7));
    EXPECT_FALSE((std::is_constructible<CPxPointF, double, double>::value));
    EXPECT_TRUE((std::is_constructible<CPxPointD, double, double>::value));
}

TEST(PxPointF, EqualityIsNumeric) {
    EXPECT_TRUE(CPxPointF(0.0f, 1.f) == CPxPointF(-0.0f, 1.f));
    EXPECT_TRUE(CPxSizeF(-0.0f, 0.f) == CPxSizeF(0.0f, -0.0f));
    EXPECT_FALSE(CPxPointF(kNaN, 1.f) == CPxPointF(kNaN, 1.f));
    EXPECT_TRUE(CPxPointF(kNaN, 1.f) != CPxPointF(kNaN, 1.f));
    EXPECT_TRUE(CPxPointD(-0.0, 0.0) == CPxPointD(0.0, 0.0));
}

// Point, size and rectangle of one precision.
template <class P, class S, class R>
struct Family {
    using Point = P;
    using Size = S;
    using Rect = R;
};
template <class F>
class PxPointTest : public ::testing::Test {};
using Families = ::testing::Types<Family<CPxPointF, CPxSizeF, CPxRectF>,
                                  Family<CPxPointD, CPxSizeD, CPxRectD>>;
TYPED_TEST_SUITE(PxPointTest, Families, );

TYPED_TEST(PxPointTest, ArithmeticResultTypes) {
    using P = typename TypeParam::Point;
    using S = typename TypeParam::Size;
    using R = typename TypeParam::Rect;
    const P p(5.f, 7.f);
    const S s(1.f, 2.f);
    // The operand types choose the result type: a size only comes from point minus point or from
    // two sizes, and a mix of the two gives a point.
    const S d = p - P(2.f, 3.f);  // point minus point is a size
    EXPECT_EQ(d, S(3.f, 4.f));
    const P a = s + p;  // size plus point is a point
    EXPECT_EQ(a, P(6.f, 9.f));
    const P b = s - p;
    EXPECT_EQ(b, P(-4.f, -5.f));
    EXPECT_EQ(p - s, P(4.f, 5.f));
    EXPECT_EQ(p + s, P(6.f, 9.f));
    EXPECT_EQ(p + p, P(10.f, 14.f));
    EXPECT_EQ(s + s, S(2.f, 4.f));
    EXPECT_EQ(s - s, S(0.f, 0.f));
    EXPECT_EQ(-p, P(-5.f, -7.f));
    EXPECT_EQ(-s, S(-1.f, -2.f));
    P q = p;
    q += s;
    q -= P(1.f, 1.f);
    q.Offset(0.5f, -0.5f);
    // x: 5 + 1 - 1 + 0.5 = 5.5; y: 7 + 2 - 1 - 0.5 = 7.5.
    EXPECT_EQ(q, P(5.5f, 7.5f));
    q = CPoint(3, -4);
    EXPECT_EQ(q, P(3.f, -4.f));
    const R r(0.f, 0.f, 2.f, 2.f);
    EXPECT_EQ(p + &r, R(5.f, 7.f, 7.f, 9.f));
    // The rectangle is passed by address and is itself what moves: minus shifts it by the negated
    // point, so left is 0 - 5 and right 2 - 5.
    EXPECT_EQ(p - &r, R(-5.f, -7.f, -3.f, -5.f));
    EXPECT_EQ(s - &r, R(-1.f, -2.f, 1.f, 0.f));
    EXPECT_EQ(R(p, s), R(5.f, 7.f, 6.f, 9.f));
    EXPECT_EQ(R(p, s).Size(), s);
    EXPECT_EQ(r + p - p, r);
}

// Cases shared by both rectangle precisions.
template <class R>
class PxRectTest : public ::testing::Test {};
using RectTypes = ::testing::Types<CPxRectF, CPxRectD>;
TYPED_TEST_SUITE(PxRectTest, RectTypes, );

TYPED_TEST(PxRectTest, EmptinessNeedsBothExtentsZero) {
    using R = TypeParam;
    // A rectangle with width but no height does not count as empty, unlike in the usual Windows
    // test.
    EXPECT_FALSE(R(0, 0, 10, 0).IsRectEmpty());
    EXPECT_TRUE(R(5, 5, 5, 5).IsRectEmpty());
    EXPECT_TRUE(R(0, 0, 0, 0).IsRectNull());
    EXPECT_FALSE(R(0, 0, 0, 1).IsRectNull());
    R r(1, 2, 5, 6);
    r.SetRectEmpty();
    // Emptying collapses the rectangle onto its top-left corner instead of zeroing all four edges.
    EXPECT_EQ(r, R(1, 2, 1, 2));
}

TYPED_TEST(PxRectTest, PtInRectHalfOpen) {
    using R = TypeParam;
    using P = std::remove_reference_t<decltype(R().TopLeft())>;
    const R r(0, 0, 10, 10);
    EXPECT_TRUE(r.PtInRect(P(0, 0)));
    EXPECT_TRUE(r.PtInRect(P(9.9f, 9.9f)));
    EXPECT_FALSE(r.PtInRect(P(10, 5)));
    EXPECT_FALSE(r.PtInRect(P(5, 10)));
    // Comparisons with NaN are false, so such a point is outside.
    EXPECT_FALSE(r.PtInRect(P(kNaN, 5.f)));
}

TYPED_TEST(PxRectTest, EqualityIsBytewise) {
    using R = TypeParam;
    // 0.0 and -0.0 are numerically equal but differ in the sign bit, and the bytes decide here.
    EXPECT_FALSE(R(0.0, 1, 2, 3).EqualRect(R(-0.0, 1, 2, 3)));
    EXPECT_TRUE(R(0.0, 1, 2, 3) != R(-0.0, 1, 2, 3));
    const R n(kNaN, 0, 1, 1);
    const R same(n);
    EXPECT_TRUE(n == same);  // identical NaN patterns are equal
}

TYPED_TEST(PxRectTest, IntersectAndUnionNeverTestTheResult) {
    using R = TypeParam;
    R r;
    EXPECT_EQ(r.IntersectRect(R(0, 0, 4, 4), R(2, 1, 6, 3)), 1);
    EXPECT_EQ(r, R(2, 1, 4, 3));
    EXPECT_EQ(r.IntersectRect(R(0, 0, 1, 1), R(2, 2, 3, 3)), 1);
    // The left edge is the larger of 0 and 2, the right edge the smaller of 1 and 3. The return
    // value is 1 even though the two do not overlap, so callers must look at the edges.
    EXPECT_EQ(r, R(2, 2, 1, 1));  // inverted, not emptied
    EXPECT_EQ(r.UnionRect(R(0, 0, 1, 1), R(2, 2, 3, 3)), 1);
    EXPECT_EQ(r, R(0, 0, 3, 3));
    EXPECT_EQ(R(0, 0, 4, 4) & R(2, 1, 6, 3), R(2, 1, 4, 3));
    EXPECT_EQ(R(0, 0, 1, 1) | R(-1, 0, 0, 5), R(-1, 0, 1, 5));
    // A failed comparison with a NaN takes the second operand.
    const R a(kNaN, 0, 4, 4), b(1, 0, 3, 3);
    const R ab = a & b, ba = b & a;
    EXPECT_EQ(ab.left, 1);
    EXPECT_TRUE(std::isnan(ba.left));
}

TYPED_TEST(PxRectTest, MulDivRoundsThenScales) {
    using R = TypeParam;
    EXPECT_EQ(R(1.4f, 2.5f, -2.5f, 3).MulDiv(3, 2), R(2, 5, -5, 5));  // 1*3/2=1.5->2, 3*3/2=4.5->5
    // A zero divisor gives -1 in every edge, the failure value of the Windows MulDiv function.
    EXPECT_EQ(R(1, 2, 3, 4).MulDiv(1, 0), R(-1, -1, -1, -1));
    EXPECT_EQ(R(2e9f, 0, 0, 0).MulDiv(2, 1).left, -1);  // beyond 32 bits
}

TYPED_TEST(PxRectTest, ChangesInPlace) {
    using R = TypeParam;
    R r(0, 0, 4, 2);
    r.InflateRect(1, 2, 3, 4);
    // Each edge moves outwards by its own margin: 0 - 1, 0 - 2, 4 + 3, 2 + 4.
    EXPECT_EQ(r, R(-1, -2, 7, 6));
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, R(0, 0, 4, 2));
    r.MoveToXY(10, 20);
    EXPECT_EQ(r, R(10, 20, 14, 22));
    r = R(5, 6, 1, 2);
    r.NormalizeRect();
    EXPECT_EQ(r, R(1, 2, 5, 6));
    R::SwapLeftRight(r);
    EXPECT_EQ(r, R(5, 2, 1, 6));
    // Subtracting a rectangle from itself leaves nothing; the call returns 0 and r keeps its old
    // edges.
    EXPECT_EQ(r.SubtractRect(R(0, 0, 1, 1), R(0, 0, 1, 1)), 0);
    EXPECT_EQ(r, R(5, 2, 1, 6));
    // TopLeft returns a reference onto left and top, so moving the corner leaves right and bottom
    // in place and the width becomes 1 - 6 = -5.
    r.TopLeft().Offset(1, 1);  // the corner overlays the edges
    EXPECT_EQ(r, R(6, 3, 1, 6));
    EXPECT_EQ(r.Width(), -5);
    EXPECT_EQ(R(0, 0, 3, 5).CenterPoint().x, 1.5);
    // Used through its address, this rectangle is read as four margins: plus inflates and minus
    // deflates.
    const R margins(1, 2, 3, 4);
    EXPECT_EQ(R(0, 0, 1, 1) + &margins, R(-1, -2, 4, 5));
    EXPECT_EQ(R(0, 0, 10, 10) - &margins, R(1, 2, 7, 6));
}

}  // namespace
