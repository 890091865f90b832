// CPxRectF: single-precision rectangle over tagRECTF (left, top, right, bottom).
//
// Left and top edges belong to the rectangle, right and bottom do not. No invariant is kept:
// a rectangle may be inverted, and only NormalizeRect reorders edges. Unlike the integer CRect,
// a rectangle is empty only when both its width and height are zero, equality is byte-wise
// (-0 differs from +0, equal NaN patterns are equal), and intersection and union compute each
// edge on its own without testing the result (disjoint rectangles give an inverted one).
// Comparisons with a NaN are false; max/min take the second operand when the comparison fails.
#pragma once

#include <cstring>

#include "pxvision/geometry/PxPointF.h"

class PX_API CPxRectF : public tagRECTF {
public:
    CPxRectF() = default;  // fields unset
    CPxRectF(float l, float t, float r, float b) : tagRECTF{l, t, r, b} {}
    CPxRectF(const tagPOINTF& topLeft, const tagPOINTF& bottomRight)
        : tagRECTF{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
    CPxRectF(const tagPOINTF& p, const tagSIZEF& s) : tagRECTF{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CPxRectF(const tagRECTF& r) : tagRECTF(r) {}   // NOLINT
    CPxRectF(const tagRECTF* r) : tagRECTF(*r) {}  // NOLINT
    CPxRectF& operator=(const tagRECTF& r) {
        *static_cast<tagRECTF*>(this) = r;
        return *this;
    }
    void CopyRect(const tagRECTF* r) { *static_cast<tagRECTF*>(this) = *r; }

    void SetRect(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(const tagPOINTF& tl, const tagPOINTF& br) { SetRect(tl.x, tl.y, br.x, br.y); }
    // Collapses onto the top-left corner; nothing is zeroed.
    void SetRectEmpty() {
        right = left;
        bottom = top;
    }

    operator tagRECTF*() { return this; }              // NOLINT
    operator const tagRECTF*() const { return this; }  // NOLINT
    // Each edge rounded half away from zero.
    operator CRect() const {  // NOLINT
        return CRect(px::RoundToInt(left), px::RoundToInt(top), px::RoundToInt(right),
                     px::RoundToInt(bottom));
    }

    CPxPointF& TopLeft() { return *reinterpret_cast<CPxPointF*>(&left); }
    CPxPointF& BottomRight() { return *reinterpret_cast<CPxPointF*>(&right); }
    const CPxPointF& TopLeft() const { return *reinterpret_cast<const CPxPointF*>(&left); }
    const CPxPointF& BottomRight() const { return *reinterpret_cast<const CPxPointF*>(&right); }

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    CPxSizeF Size() const { return CPxSizeF(Width(), Height()); }
    CPxPointF CenterPoint() const {
        return CPxPointF(static_cast<float>((left + right) * 0.5),
                         static_cast<float>((top + bottom) * 0.5));
    }

    // Empty: zero width and zero height at once.
    BOOL IsRectEmpty() const { return (left == right && top == bottom) ? TRUE : FALSE; }
    BOOL IsRectNull() const {
        return (left == 0 && top == 0 && right == 0 && bottom == 0) ? TRUE : FALSE;
    }
    BOOL PtInRect(const tagPOINTF& p) const {
        return (left <= p.x && p.x < right && top <= p.y && p.y < bottom) ? TRUE : FALSE;
    }
    // Byte-wise identity of the two records.
    BOOL EqualRect(const tagRECTF* r) const {
        return std::memcmp(static_cast<const tagRECTF*>(this), r, sizeof(tagRECTF)) == 0 ? TRUE
                                                                                         : FALSE;
    }
    bool operator==(const tagRECTF& r) const { return EqualRect(&r) != 0; }
    bool operator!=(const tagRECTF& r) const { return EqualRect(&r) == 0; }

    void InflateRect(float dx, float dy) { InflateRect(dx, dy, dx, dy); }
    void InflateRect(const tagSIZEF& s) { InflateRect(s.cx, s.cy); }
    void InflateRect(float l, float t, float r, float b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void InflateRect(const tagRECTF* d) { InflateRect(d->left, d->top, d->right, d->bottom); }
    void DeflateRect(float dx, float dy) { DeflateRect(dx, dy, dx, dy); }
    void DeflateRect(const tagSIZEF& s) { DeflateRect(s.cx, s.cy); }
    void DeflateRect(float l, float t, float r, float b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void DeflateRect(const tagRECTF* d) { DeflateRect(d->left, d->top, d->right, d->bottom); }

    void OffsetRect(float dx, float dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(const tagPOINTF& p) { OffsetRect(p.x, p.y); }
    void OffsetRect(const tagSIZEF& s) { OffsetRect(s.cx, s.cy); }
    void MoveToX(float X) {
        right = right - left + X;
        left = X;
    }
    void MoveToY(float Y) {
        bottom = bottom - top + Y;
        top = Y;
    }
    void MoveToXY(float X, float Y) {
        MoveToX(X);
        MoveToY(Y);
    }
    void MoveToXY(const tagPOINTF& p) { MoveToXY(p.x, p.y); }

    void NormalizeRect() {
        if (left > right) SwapLeftRight();
        if (top > bottom) {
            const float t = top;
            top = bottom;
            bottom = t;
        }
    }
    void SwapLeftRight() { SwapLeftRight(this); }
    static void SwapLeftRight(tagRECTF* r) {
        const float t = r->left;
        r->left = r->right;
        r->right = t;
    }

    // Edge by edge; never tests the result. Returns 1.
    int IntersectRect(const tagRECTF* a, const tagRECTF* b) {
        const tagRECTF o{Max(a->left, b->left), Max(a->top, b->top), Min(a->right, b->right),
                         Min(a->bottom, b->bottom)};
        *static_cast<tagRECTF*>(this) = o;
        return 1;
    }
    int UnionRect(const tagRECTF* a, const tagRECTF* b) {
        const tagRECTF o{Min(a->left, b->left), Min(a->top, b->top), Max(a->right, b->right),
                         Max(a->bottom, b->bottom)};
        *static_cast<tagRECTF*>(this) = o;
        return 1;
    }
    // Performs no subtraction: leaves the rectangle unchanged and returns 0.
    int SubtractRect(const tagRECTF*, const tagRECTF*) { return 0; }

    CPxRectF& operator+=(const tagPOINTF& p) {
        OffsetRect(p);
        return *this;
    }
    CPxRectF& operator+=(const tagSIZEF& s) {
        OffsetRect(s);
        return *this;
    }
    CPxRectF& operator-=(const tagPOINTF& p) {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    CPxRectF& operator-=(const tagSIZEF& s) {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    CPxRectF& operator+=(const tagRECTF* d) {
        InflateRect(d);
        return *this;
    }
    CPxRectF& operator-=(const tagRECTF* d) {
        DeflateRect(d);
        return *this;
    }
    CPxRectF& operator&=(const tagRECTF& r) {
        IntersectRect(this, &r);
        return *this;
    }
    CPxRectF& operator|=(const tagRECTF& r) {
        UnionRect(this, &r);
        return *this;
    }

    CPxRectF operator+(const tagPOINTF& p) const {
        CPxRectF r(*this);
        r += p;
        return r;
    }
    CPxRectF operator+(const tagSIZEF& s) const {
        CPxRectF r(*this);
        r += s;
        return r;
    }
    CPxRectF operator-(const tagPOINTF& p) const {
        CPxRectF r(*this);
        r -= p;
        return r;
    }
    CPxRectF operator-(const tagSIZEF& s) const {
        CPxRectF r(*this);
        r -= s;
        return r;
    }
    CPxRectF operator+(const tagRECTF* d) const {
        CPxRectF r(*this);
        r += d;
        return r;
    }
    CPxRectF operator-(const tagRECTF* d) const {
        CPxRectF r(*this);
        r -= d;
        return r;
    }
    CPxRectF operator&(const tagRECTF& o) const {
        CPxRectF r;
        r.IntersectRect(this, &o);
        return r;
    }
    CPxRectF operator|(const tagRECTF& o) const {
        CPxRectF r;
        r.UnionRect(this, &o);
        return r;
    }

    // Every edge rounded to an integer, scaled by numerator / denominator as the platform's
    // MulDiv does (-1 for a zero denominator or a result beyond 32 bits), stored back.
    CPxRectF MulDiv(int numerator, int denominator) const {
        auto f = [&](float v) {
            return static_cast<float>(px::MulDiv(px::RoundToInt(v), numerator, denominator));
        };
        return CPxRectF(f(left), f(top), f(right), f(bottom));
    }

private:
    static float Max(float a, float b) { return a > b ? a : b; }
    static float Min(float a, float b) { return a < b ? a : b; }
};

static_assert(sizeof(CPxRectF) == sizeof(tagRECTF), "the class adds no member");

inline CPxRectF CPxPointF::operator+(const tagRECTF* r) const {
    return CPxRectF(*r) + *this;
}
inline CPxRectF CPxPointF::operator-(const tagRECTF* r) const {
    return CPxRectF(*r) - *this;
}
inline CPxRectF CPxSizeF::operator+(const tagRECTF* r) const {
    return CPxRectF(*r) + *this;
}
inline CPxRectF CPxSizeF::operator-(const tagRECTF* r) const {
    return CPxRectF(*r) - *this;
}
