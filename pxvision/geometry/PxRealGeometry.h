// The one implementation behind the single- and double-precision point, size and rectangle
// classes. CPxPointF, CPxSizeF and CPxRectF are RealPoint, RealSize and RealRect over float and
// the F records; CPxPointD, CPxSizeD and CPxRectD are the same templates over double and the D
// records.
//
// Why templates: the two precisions have the same operations under the same rules and differ
// only in the field type and the records underneath, so the logic is written once rather than
// twice with the types swapped, and a fix to one precision cannot miss the other. Each template
// derives from its record and adds no member, so a class is exactly as large as its record and
// an array of them is a packed array of floats or doubles. The one difference between the
// precisions, the single-precision point's (int, int) constructor, is kept apart in
// PointRecBase below.
//
// Rules the operations keep: point and size comparisons are numeric (+0 equals -0, a NaN never
// compares equal); rectangle equality is byte-wise (-0 differs from +0, equal NaN patterns are
// equal); conversions to integer types round half away from zero in double precision
// (px::RoundToInt); a comparison involving a NaN is false, so Max and Min take their second
// operand; intersection and union go edge by edge and never test the result.
#pragma once

#include <cstring>
#include <type_traits>

#include "pxvision/geometry/PxRealTypes.h"
#include "pxvision/platform/PxGeometry.h"

namespace px {
namespace detail {

// T is the field type (float or double); P, S and R are the point, size and rectangle records.
template <class T, class P, class S, class R>
class RealPoint;
template <class T, class P, class S, class R>
class RealSize;
template <class T, class P, class S, class R>
class RealRect;

// The record under a point with the constructors from two coordinates. A single-precision
// point also takes two ints, a double-precision one takes them as doubles. Both two-argument
// constructors of a precision are declared in this one class, as the integer-pair constructor
// has to sit beside (float, float) for overloads to resolve as for any class declaring both:
// CPxPointF(1, 2.7) chooses (int, int) and gives (1, 2), CPxPointF(1.5, 2.5) is ambiguous.
template <class PointRec>
struct PointRecBase : PointRec {
    using T = decltype(PointRec::x);
    PointRecBase() = default;
    PointRecBase(T initX, T initY) : PointRec{initX, initY} {}
};

template <>
struct PointRecBase<tagPOINTF> : tagPOINTF {
    PointRecBase() = default;
    PointRecBase(float initX, float initY) : tagPOINTF{initX, initY} {}
    PointRecBase(int initX, int initY)
        : tagPOINTF{static_cast<float>(initX), static_cast<float>(initY)} {}
};

// Point over the point record P (x, y).
template <class T, class P, class S, class R>
class PX_API RealPoint : public PointRecBase<P> {
    using SizeClass = RealSize<T, P, S, R>;
    using RectClass = RealRect<T, P, S, R>;
    using Base = PointRecBase<P>;

public:
    using P::x;
    using P::y;

    // (x, y), and for single precision also (int x, int y).
    using Base::Base;

    RealPoint() = default;                     // fields unset
    RealPoint(const P& p) : Base(p.x, p.y) {}  // NOLINT: implicit like the integer type
    explicit RealPoint(const S& s) : Base(s.cx, s.cy) {}
    RealPoint(const tagPOINT& p)  // NOLINT
        : Base(static_cast<T>(p.x), static_cast<T>(p.y)) {}
    // x from the low 16 bits, y from the high 16 bits, each read as a signed 16-bit integer.
    explicit RealPoint(LONG packed)
        : Base(static_cast<T>(px::LowWord16(packed)), static_cast<T>(px::HighWord16(packed))) {}

    RealPoint& operator=(const tagPOINT& p) {
        SetPoint(static_cast<T>(p.x), static_cast<T>(p.y));
        return *this;
    }

    void SetPoint(T X, T Y) {
        x = X;
        y = Y;
    }
    void Offset(T dx, T dy) {
        x += dx;
        y += dy;
    }
    void Offset(const P& p) { Offset(p.x, p.y); }
    void Offset(const S& s) { Offset(s.cx, s.cy); }

    bool operator==(const P& p) const { return x == p.x && y == p.y; }
    bool operator!=(const P& p) const { return !(*this == p); }

    RealPoint& operator+=(const P& p) {
        Offset(p);
        return *this;
    }
    RealPoint& operator+=(const S& s) {
        Offset(s);
        return *this;
    }
    RealPoint& operator-=(const P& p) {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    RealPoint& operator-=(const S& s) {
        x -= s.cx;
        y -= s.cy;
        return *this;
    }

    RealPoint operator+(const P& p) const { return RealPoint(x + p.x, y + p.y); }
    RealPoint operator+(const S& s) const { return RealPoint(x + s.cx, y + s.cy); }
    RealPoint operator-(const S& s) const { return RealPoint(x - s.cx, y - s.cy); }
    SizeClass operator-(const P& p) const { return SizeClass(x - p.x, y - p.y); }
    RealPoint operator-() const { return RealPoint(-x, -y); }
    // The rectangle moved by (x, y) or (-x, -y).
    RectClass operator+(const R* r) const { return RectClass(*r) + *this; }
    RectClass operator-(const R* r) const { return RectClass(*r) - *this; }

    operator CPoint() const { return CPoint(px::RoundToInt(x), px::RoundToInt(y)); }      // NOLINT
    operator tagPOINT() const { return tagPOINT{px::RoundToInt(x), px::RoundToInt(y)}; }  // NOLINT
};

// Size over the size record S (cx, cy).
template <class T, class P, class S, class R>
class PX_API RealSize : public S {
    using PointClass = RealPoint<T, P, S, R>;
    using RectClass = RealRect<T, P, S, R>;

public:
    using S::cx;
    using S::cy;

    RealSize() = default;  // fields unset
    RealSize(T initCX, T initCY) : S{initCX, initCY} {}
    RealSize(const S& s) : S(s) {}  // NOLINT
    explicit RealSize(const P& p) : S{p.x, p.y} {}
    RealSize(const tagSIZE& s) : S{static_cast<T>(s.cx), static_cast<T>(s.cy)} {}  // NOLINT
    // cx from the low 16 bits, cy from the high 16 bits, each read as a signed 16-bit integer.
    explicit RealSize(DWORD packed)
        : S{static_cast<T>(px::LowWord16(packed)), static_cast<T>(px::HighWord16(packed))} {}

    RealSize& operator=(const tagSIZE& s) {
        cx = static_cast<T>(s.cx);
        cy = static_cast<T>(s.cy);
        return *this;
    }

    void SetSize(T CX, T CY) {
        cx = CX;
        cy = CY;
    }

    bool operator==(const S& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const S& s) const { return !(*this == s); }

    RealSize& operator+=(const S& s) {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    RealSize& operator-=(const S& s) {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }

    RealSize operator+(const S& s) const { return RealSize(cx + s.cx, cy + s.cy); }
    RealSize operator-(const S& s) const { return RealSize(cx - s.cx, cy - s.cy); }
    PointClass operator+(const P& p) const { return PointClass(cx + p.x, cy + p.y); }
    PointClass operator-(const P& p) const { return PointClass(cx - p.x, cy - p.y); }
    RealSize operator-() const { return RealSize(-cx, -cy); }
    // The rectangle moved by (cx, cy) or (-cx, -cy).
    RectClass operator+(const R* r) const { return RectClass(*r) + *this; }
    RectClass operator-(const R* r) const { return RectClass(*r) - *this; }

    operator CSize() const { return CSize(px::RoundToInt(cx), px::RoundToInt(cy)); }      // NOLINT
    operator tagSIZE() const { return tagSIZE{px::RoundToInt(cx), px::RoundToInt(cy)}; }  // NOLINT
};

// Rectangle over the rectangle record R (left, top, right, bottom).
template <class T, class P, class S, class R>
class PX_API RealRect : public R {
    using PointClass = RealPoint<T, P, S, R>;
    using SizeClass = RealSize<T, P, S, R>;

public:
    using R::bottom;
    using R::left;
    using R::right;
    using R::top;

    RealRect() = default;  // fields unset
    RealRect(T l, T t, T r, T b) : R{l, t, r, b} {}
    RealRect(const P& topLeft, const P& bottomRight)
        : R{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
    RealRect(const P& p, const S& s) : R{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    RealRect(const R& r) : R(r) {}   // NOLINT
    RealRect(const R* r) : R(*r) {}  // NOLINT
    RealRect& operator=(const R& r) {
        Record() = r;
        return *this;
    }
    void CopyRect(const R* r) { Record() = *r; }

    void SetRect(T l, T t, T r, T b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(const P& tl, const P& br) { SetRect(tl.x, tl.y, br.x, br.y); }
    // Collapses onto the top-left corner; nothing is zeroed.
    void SetRectEmpty() {
        right = left;
        bottom = top;
    }

    operator R*() { return this; }              // NOLINT
    operator const R*() const { return this; }  // NOLINT
    // Each edge rounded half away from zero.
    operator CRect() const {  // NOLINT
        return CRect(px::RoundToInt(left), px::RoundToInt(top), px::RoundToInt(right),
                     px::RoundToInt(bottom));
    }

    // The corners overlay the edges: a rectangle's storage is also two points.
    PointClass& TopLeft() { return *reinterpret_cast<PointClass*>(&left); }
    PointClass& BottomRight() { return *reinterpret_cast<PointClass*>(&right); }
    const PointClass& TopLeft() const { return *reinterpret_cast<const PointClass*>(&left); }
    const PointClass& BottomRight() const { return *reinterpret_cast<const PointClass*>(&right); }

    T Width() const { return right - left; }
    T Height() const { return bottom - top; }
    SizeClass Size() const { return SizeClass(Width(), Height()); }
    PointClass CenterPoint() const {
        return PointClass(static_cast<T>((left + right) * 0.5),
                          static_cast<T>((top + bottom) * 0.5));
    }

    // Empty: zero width and zero height at once.
    BOOL IsRectEmpty() const { return (left == right && top == bottom) ? TRUE : FALSE; }
    BOOL IsRectNull() const {
        return (left == 0 && top == 0 && right == 0 && bottom == 0) ? TRUE : FALSE;
    }
    BOOL PtInRect(const P& p) const {
        return (left <= p.x && p.x < right && top <= p.y && p.y < bottom) ? TRUE : FALSE;
    }
    // Byte-wise identity of the two records.
    BOOL EqualRect(const R* r) const {
        return std::memcmp(&Record(), r, sizeof(R)) == 0 ? TRUE : FALSE;
    }
    bool operator==(const R& r) const { return EqualRect(&r) != 0; }
    bool operator!=(const R& r) const { return EqualRect(&r) == 0; }

    void InflateRect(T dx, T dy) { InflateRect(dx, dy, dx, dy); }
    void InflateRect(const S& s) { InflateRect(s.cx, s.cy); }
    void InflateRect(T l, T t, T r, T b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void InflateRect(const R* d) { InflateRect(d->left, d->top, d->right, d->bottom); }
    void DeflateRect(T dx, T dy) { DeflateRect(dx, dy, dx, dy); }
    void DeflateRect(const S& s) { DeflateRect(s.cx, s.cy); }
    void DeflateRect(T l, T t, T r, T b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void DeflateRect(const R* d) { DeflateRect(d->left, d->top, d->right, d->bottom); }

    void OffsetRect(T dx, T dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(const P& p) { OffsetRect(p.x, p.y); }
    void OffsetRect(const S& s) { OffsetRect(s.cx, s.cy); }
    void MoveToX(T X) {
        right = right - left + X;
        left = X;
    }
    void MoveToY(T Y) {
        bottom = bottom - top + Y;
        top = Y;
    }
    void MoveToXY(T X, T Y) {
        MoveToX(X);
        MoveToY(Y);
    }
    void MoveToXY(const P& p) { MoveToXY(p.x, p.y); }

    void NormalizeRect() {
        if (left > right) SwapLeftRight();
        if (top > bottom) {
            const T t = top;
            top = bottom;
            bottom = t;
        }
    }
    void SwapLeftRight() { SwapLeftRight(this); }
    static void SwapLeftRight(R* r) {
        const T t = r->left;
        r->left = r->right;
        r->right = t;
    }

    // Edge by edge; never tests the result. Returns 1. a or b may be this rectangle.
    int IntersectRect(const R* a, const R* b) {
        Record() = R{Max(a->left, b->left), Max(a->top, b->top), Min(a->right, b->right),
                     Min(a->bottom, b->bottom)};
        return 1;
    }
    int UnionRect(const R* a, const R* b) {
        Record() = R{Min(a->left, b->left), Min(a->top, b->top), Max(a->right, b->right),
                     Max(a->bottom, b->bottom)};
        return 1;
    }
    // Performs no subtraction: leaves the rectangle unchanged and returns 0.
    int SubtractRect(const R*, const R*) { return 0; }

    RealRect& operator+=(const P& p) {
        OffsetRect(p);
        return *this;
    }
    RealRect& operator+=(const S& s) {
        OffsetRect(s);
        return *this;
    }
    RealRect& operator-=(const P& p) {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    RealRect& operator-=(const S& s) {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    RealRect& operator+=(const R* d) {
        InflateRect(d);
        return *this;
    }
    RealRect& operator-=(const R* d) {
        DeflateRect(d);
        return *this;
    }
    RealRect& operator&=(const R& r) {
        IntersectRect(this, &r);
        return *this;
    }
    RealRect& operator|=(const R& r) {
        UnionRect(this, &r);
        return *this;
    }

    // Each returns a changed copy and leaves this rectangle as it is.
    RealRect operator+(const P& p) const { return RealRect(*this) += p; }
    RealRect operator+(const S& s) const { return RealRect(*this) += s; }
    RealRect operator-(const P& p) const { return RealRect(*this) -= p; }
    RealRect operator-(const S& s) const { return RealRect(*this) -= s; }
    RealRect operator+(const R* d) const { return RealRect(*this) += d; }
    RealRect operator-(const R* d) const { return RealRect(*this) -= d; }
    RealRect operator&(const R& o) const { return RealRect(*this) &= o; }
    RealRect operator|(const R& o) const { return RealRect(*this) |= o; }

    // Every edge rounded to an integer, scaled by numerator / denominator as the platform's
    // MulDiv does (-1 for a zero denominator or a result beyond 32 bits), stored back.
    RealRect MulDiv(int numerator, int denominator) const {
        auto f = [&](T v) {
            return static_cast<T>(px::MulDiv(px::RoundToInt(v), numerator, denominator));
        };
        return RealRect(f(left), f(top), f(right), f(bottom));
    }

private:
    R& Record() { return *this; }
    const R& Record() const { return *this; }
    static T Max(T a, T b) { return a > b ? a : b; }
    static T Min(T a, T b) { return a < b ? a : b; }
};

// No class adds a member to its record, and each stays a plain standard-layout value.
template <class C, class Rec>
constexpr bool SameStorage() {
    return sizeof(C) == sizeof(Rec) && std::is_standard_layout<C>::value &&
           std::is_trivially_copyable<C>::value;
}
static_assert(SameStorage<RealPoint<float, tagPOINTF, tagSIZEF, tagRECTF>, tagPOINTF>() &&
                  SameStorage<RealSize<float, tagPOINTF, tagSIZEF, tagRECTF>, tagSIZEF>() &&
                  SameStorage<RealRect<float, tagPOINTF, tagSIZEF, tagRECTF>, tagRECTF>(),
              "single-precision classes are their records");
static_assert(SameStorage<RealPoint<double, tagPOINTD, tagSIZED, tagRECTD>, tagPOINTD>() &&
                  SameStorage<RealSize<double, tagPOINTD, tagSIZED, tagRECTD>, tagSIZED>() &&
                  SameStorage<RealRect<double, tagPOINTD, tagSIZED, tagRECTD>, tagRECTD>(),
              "double-precision classes are their records");

}  // namespace detail
}  // namespace px
