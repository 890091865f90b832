// CPxRectD: double-precision rectangle over tagRECTD (left, top, right, bottom).
//
// Left and top edges belong to the rectangle, right and bottom do not. No invariant is kept:
// a rectangle may be inverted, and only NormalizeRect reorders edges. Unlike the integer CRect,
// a rectangle is empty only when both its width and height are zero, equality is byte-wise
// (-0 differs from +0, equal NaN patterns are equal), and intersection and union compute each
// edge on its own without testing the result (disjoint rectangles give an inverted one).
// Comparisons with a NaN are false; max/min take the second operand when the comparison fails.
#pragma once

#include <cstring>

#include "pxvision/geometry/PxPointD.h"

class PX_API CPxRectD : public tagRECTD {
public:
    CPxRectD() = default;  // fields unset
    CPxRectD(double l, double t, double r, double b) : tagRECTD{l, t, r, b} {}
    CPxRectD(const tagPOINTD& topLeft, const tagPOINTD& bottomRight)
        : tagRECTD{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
    CPxRectD(const tagPOINTD& p, const tagSIZED& s) : tagRECTD{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CPxRectD(const tagRECTD& r) : tagRECTD(r) {}   // NOLINT
    CPxRectD(const tagRECTD* r) : tagRECTD(*r) {}  // NOLINT
    CPxRectD& operator=(const tagRECTD& r) {
        *static_cast<tagRECTD*>(this) = r;
        return *this;
    }
    void CopyRect(const tagRECTD* r) { *static_cast<tagRECTD*>(this) = *r; }

    void SetRect(double l, double t, double r, double b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(const tagPOINTD& tl, const tagPOINTD& br) { SetRect(tl.x, tl.y, br.x, br.y); }
    // Collapses onto the top-left corner; nothing is zeroed.
    void SetRectEmpty() {
        right = left;
        bottom = top;
    }

    operator tagRECTD*() { return this; }              // NOLINT
    operator const tagRECTD*() const { return this; }  // NOLINT
    // Each edge rounded half away from zero.
    operator CRect() const {  // NOLINT
        return CRect(px::RoundToInt(left), px::RoundToInt(top), px::RoundToInt(right),
                     px::RoundToInt(bottom));
    }

    CPxPointD& TopLeft() { return *reinterpret_cast<CPxPointD*>(&left); }
    CPxPointD& BottomRight() { return *reinterpret_cast<CPxPointD*>(&right); }
    const CPxPointD& TopLeft() const { return *reinterpret_cast<const CPxPointD*>(&left); }
    const CPxPointD& BottomRight() const { return *reinterpret_cast<const CPxPointD*>(&right); }

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    CPxSizeD Size() const { return CPxSizeD(Width(), Height()); }
    CPxPointD CenterPoint() const {
        return CPxPointD(static_cast<double>((left + right) * 0.5),
                         static_cast<double>((top + bottom) * 0.5));
    }

    // Empty: zero width and zero height at once.
    BOOL IsRectEmpty() const { return (left == right && top == bottom) ? TRUE : FALSE; }
    BOOL IsRectNull() const {
        return (left == 0 && top == 0 && right == 0 && bottom == 0) ? TRUE : FALSE;
    }
    BOOL PtInRect(const tagPOINTD& p) const {
        return (left <= p.x && p.x < right && top <= p.y && p.y < bottom) ? TRUE : FALSE;
    }
    // Byte-wise identity of the two records.
    BOOL EqualRect(const tagRECTD* r) const {
        return std::memcmp(static_cast<const tagRECTD*>(this), r, sizeof(tagRECTD)) == 0 ? TRUE
                                                                                         : FALSE;
    }
    bool operator==(const tagRECTD& r) const { return EqualRect(&r) != 0; }
    bool operator!=(const tagRECTD& r) const { return EqualRect(&r) == 0; }

    void InflateRect(double dx, double dy) { InflateRect(dx, dy, dx, dy); }
    void InflateRect(const tagSIZED& s) { InflateRect(s.cx, s.cy); }
    void InflateRect(double l, double t, double r, double b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void InflateRect(const tagRECTD* d) { InflateRect(d->left, d->top, d->right, d->bottom); }
    void DeflateRect(double dx, double dy) { DeflateRect(dx, dy, dx, dy); }
    void DeflateRect(const tagSIZED& s) { DeflateRect(s.cx, s.cy); }
    void DeflateRect(double l, double t, double r, double b) {
        left += l;
        top += t;
        right -= r;
        bottom -= b;
    }
    void DeflateRect(const tagRECTD* d) { DeflateRect(d->left, d->top, d->right, d->bottom); }

    void OffsetRect(double dx, double dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(const tagPOINTD& p) { OffsetRect(p.x, p.y); }
    void OffsetRect(const tagSIZED& s) { OffsetRect(s.cx, s.cy); }
    void MoveToX(double X) {
        right = right - left + X;
        left = X;
    }
    void MoveToY(double Y) {
        bottom = bottom - top + Y;
        top = Y;
    }
    void MoveToXY(double X, double Y) {
        MoveToX(X);
        MoveToY(Y);
    }
    void MoveToXY(const tagPOINTD& p) { MoveToXY(p.x, p.y); }

    void NormalizeRect() {
        if (left > right) SwapLeftRight();
        if (top > bottom) {
            const double t = top;
            top = bottom;
            bottom = t;
        }
    }
    void SwapLeftRight() { SwapLeftRight(this); }
    static void SwapLeftRight(tagRECTD* r) {
        const double t = r->left;
        r->left = r->right;
        r->right = t;
    }

    // Edge by edge; never tests the result. Returns 1.
    int IntersectRect(const tagRECTD* a, const tagRECTD* b) {
        const tagRECTD o{Max(a->left, b->left), Max(a->top, b->top), Min(a->right, b->right),
                         Min(a->bottom, b->bottom)};
        *static_cast<tagRECTD*>(this) = o;
        return 1;
    }
    int UnionRect(const tagRECTD* a, const tagRECTD* b) {
        const tagRECTD o{Min(a->left, b->left), Min(a->top, b->top), Max(a->right, b->right),
                         Max(a->bottom, b->bottom)};
        *static_cast<tagRECTD*>(this) = o;
        return 1;
    }
    // Performs no subtraction: leaves the rectangle unchanged and returns 0.
    int SubtractRect(const tagRECTD*, const tagRECTD*) { return 0; }

    CPxRectD& operator+=(const tagPOINTD& p) {
        OffsetRect(p);
        return *this;
    }
    CPxRectD& operator+=(const tagSIZED& s) {
        OffsetRect(s);
        return *this;
    }
    CPxRectD& operator-=(const tagPOINTD& p) {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    CPxRectD& operator-=(const tagSIZED& s) {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    CPxRectD& operator+=(const tagRECTD* d) {
        InflateRect(d);
        return *this;
    }
    CPxRectD& operator-=(const tagRECTD* d) {
        DeflateRect(d);
        return *this;
    }
    CPxRectD& operator&=(const tagRECTD& r) {
        IntersectRect(this, &r);
        return *this;
    }
    CPxRectD& operator|=(const tagRECTD& r) {
        UnionRect(this, &r);
        return *this;
    }

    CPxRectD operator+(const tagPOINTD& p) const {
        CPxRectD r(*this);
        r += p;
        return r;
    }
    CPxRectD operator+(const tagSIZED& s) const {
        CPxRectD r(*this);
        r += s;
        return r;
    }
    CPxRectD operator-(const tagPOINTD& p) const {
        CPxRectD r(*this);
        r -= p;
        return r;
    }
    CPxRectD operator-(const tagSIZED& s) const {
        CPxRectD r(*this);
        r -= s;
        return r;
    }
    CPxRectD operator+(const tagRECTD* d) const {
        CPxRectD r(*this);
        r += d;
        return r;
    }
    CPxRectD operator-(const tagRECTD* d) const {
        CPxRectD r(*this);
        r -= d;
        return r;
    }
    CPxRectD operator&(const tagRECTD& o) const {
        CPxRectD r;
        r.IntersectRect(this, &o);
        return r;
    }
    CPxRectD operator|(const tagRECTD& o) const {
        CPxRectD r;
        r.UnionRect(this, &o);
        return r;
    }

    // Every edge rounded to an integer, scaled by numerator / denominator as the platform's
    // MulDiv does (-1 for a zero denominator or a result beyond 32 bits), stored back.
    CPxRectD MulDiv(int numerator, int denominator) const {
        auto f = [&](double v) {
            return static_cast<double>(px::MulDiv(px::RoundToInt(v), numerator, denominator));
        };
        return CPxRectD(f(left), f(top), f(right), f(bottom));
    }

private:
    static double Max(double a, double b) { return a > b ? a : b; }
    static double Min(double a, double b) { return a < b ? a : b; }
};

static_assert(sizeof(CPxRectD) == sizeof(tagRECTD), "the class adds no member");

inline CPxRectD CPxPointD::operator+(const tagRECTD* r) const {
    return CPxRectD(*r) + *this;
}
inline CPxRectD CPxPointD::operator-(const tagRECTD* r) const {
    return CPxRectD(*r) - *this;
}
inline CPxRectD CPxSizeD::operator+(const tagRECTD* r) const {
    return CPxRectD(*r) + *this;
}
inline CPxRectD CPxSizeD::operator-(const tagRECTD* r) const {
    return CPxRectD(*r) - *this;
}
