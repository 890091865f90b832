// Integer geometry values: CPoint, CSize and CRect over the records tagPOINT, tagSIZE, tagRECT.
//
// Rectangles are left, top inclusive and right, bottom exclusive. A rectangle is empty when its
// width or height is zero or negative; it is null when all four fields are zero. Default
// construction zeroes the fields.
#pragma once

#include "pxvision/platform/PxTypes.h"

class CSize;
class CRect;

class PX_API CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
    CPoint(const tagPOINT& p) : tagPOINT(p) {}  // NOLINT: implicit like the framework's
    explicit CPoint(const tagSIZE& s) : tagPOINT{s.cx, s.cy} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(const tagPOINT& p) { x += p.x; y += p.y; }
    void Offset(const tagSIZE& s) { x += s.cx; y += s.cy; }
    void SetPoint(int X, int Y) { x = X; y = Y; }

    bool operator==(const tagPOINT& p) const { return x == p.x && y == p.y; }
    bool operator!=(const tagPOINT& p) const { return !(*this == p); }
    CPoint& operator+=(const tagSIZE& s) { x += s.cx; y += s.cy; return *this; }
    CPoint& operator-=(const tagSIZE& s) { x -= s.cx; y -= s.cy; return *this; }
    CPoint& operator+=(const tagPOINT& p) { x += p.x; y += p.y; return *this; }
    CPoint& operator-=(const tagPOINT& p) { x -= p.x; y -= p.y; return *this; }
    CPoint operator+(const tagSIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(const tagSIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(const tagPOINT& p) const { return CPoint(x + p.x, y + p.y); }
    inline CSize operator-(const tagPOINT& p) const;
    CPoint operator-() const { return CPoint(-x, -y); }
};

class PX_API CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
    CSize(const tagSIZE& s) : tagSIZE(s) {}  // NOLINT
    explicit CSize(const tagPOINT& p) : tagSIZE{p.x, p.y} {}

    void SetSize(int CX, int CY) { cx = CX; cy = CY; }
    bool operator==(const tagSIZE& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const tagSIZE& s) const { return !(*this == s); }
    CSize& operator+=(const tagSIZE& s) { cx += s.cx; cy += s.cy; return *this; }
    CSize& operator-=(const tagSIZE& s) { cx -= s.cx; cy -= s.cy; return *this; }
    CSize operator+(const tagSIZE& s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(const tagSIZE& s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

inline CSize CPoint::operator-(const tagPOINT& p) const { return CSize(x - p.x, y - p.y); }

class PX_API CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const tagRECT& r) : tagRECT(r) {}  // NOLINT
    CRect(const tagRECT* r) : tagRECT(*r) {}  // NOLINT
    CRect(const tagPOINT& topLeft, const tagSIZE& size)
        : tagRECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(const tagPOINT& topLeft, const tagPOINT& bottomRight)
        : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // References into the rectangle, as the framework hands them out.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Centre, each coordinate the truncated mean of the two edges.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    operator tagRECT*() { return this; }              // NOLINT
    operator const tagRECT*() const { return this; }  // NOLINT

    // Empty: width <= 0 or height <= 0. Null: all four fields zero.
    BOOL IsRectEmpty() const { return (right <= left || bottom <= top) ? TRUE : FALSE; }
    BOOL IsRectNull() const { return (left == 0 && top == 0 && right == 0 && bottom == 0); }
    // Left and top inclusive, right and bottom exclusive.
    BOOL PtInRect(const tagPOINT& p) const {
        return (p.x >= left && p.x < right && p.y >= top && p.y < bottom) ? TRUE : FALSE;
    }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRect(const tagPOINT& tl, const tagPOINT& br) { SetRect(tl.x, tl.y, br.x, br.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(const tagRECT* r) { *static_cast<tagRECT*>(this) = *r; }
    BOOL EqualRect(const tagRECT* r) const {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }

    // Swaps left/right and top/bottom where they are reversed.
    void NormalizeRect();
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(const tagPOINT& p) { OffsetRect(p.x, p.y); }
    void OffsetRect(const tagSIZE& s) { OffsetRect(s.cx, s.cy); }
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToXY(const tagPOINT& p) { MoveToXY(p.x, p.y); }
    // Grows each side outwards by the given amounts (negative values shrink).
    void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
    void InflateRect(const tagSIZE& s) { InflateRect(s.cx, s.cy); }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void InflateRect(const tagRECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(const tagSIZE& s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void DeflateRect(const tagRECT* r) { InflateRect(-r->left, -r->top, -r->right, -r->bottom); }

    // The overlap of two rectangles. When either is empty or they do not overlap, the result is
    // (0, 0, 0, 0) and FALSE is returned.
    BOOL IntersectRect(const tagRECT* r1, const tagRECT* r2);
    // The smallest rectangle holding both. An empty rectangle is ignored; when both are empty
    // the result is (0, 0, 0, 0) and FALSE is returned.
    BOOL UnionRect(const tagRECT* r1, const tagRECT* r2);

    bool operator==(const tagRECT& r) const { return EqualRect(&r) != 0; }
    bool operator!=(const tagRECT& r) const { return !EqualRect(&r); }
    CRect& operator+=(const tagPOINT& p) { OffsetRect(p); return *this; }
    CRect& operator-=(const tagPOINT& p) { OffsetRect(-p.x, -p.y); return *this; }
    CRect& operator+=(const tagSIZE& s) { OffsetRect(s); return *this; }
    CRect& operator-=(const tagSIZE& s) { OffsetRect(-s.cx, -s.cy); return *this; }
    CRect operator+(const tagPOINT& p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(const tagPOINT& p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect& operator&=(const tagRECT& r) { IntersectRect(this, &r); return *this; }
    CRect& operator|=(const tagRECT& r) { UnionRect(this, &r); return *this; }
    CRect operator&(const tagRECT& r) const { CRect o; o.IntersectRect(this, &r); return o; }
    CRect operator|(const tagRECT& r) const { CRect o; o.UnionRect(this, &r); return o; }
};
