/*
 * Reorders, intersects and unites rectangles in place; the set operations report through their
 * BOOL whether the result has any area.
 */
#include "pxvision/platform/PxGeometry.h"

#include <algorithm>

void CRect::NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

BOOL CRect::IntersectRect(const tagRECT* r1, const tagRECT* r2) {
    // Nothing is written to this rectangle until both inputs have been copied, so either may alias
    // it, as in operator&=.
    const CRect a(*r1), b(*r2);
    const CRect o(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    // Edges that merely touch do not overlap: x ranges 0..10 and 10..20 give left = right = 10,
    // which is empty.
    if (a.IsRectEmpty() || b.IsRectEmpty() || o.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    *this = o;
    return TRUE;
}

BOOL CRect::UnionRect(const tagRECT* r1, const tagRECT* r2) {
    const CRect a(*r1), b(*r2);
    const bool ea = a.IsRectEmpty() != 0, eb = b.IsRectEmpty() != 0;
    if (ea && eb) {
        SetRectEmpty();
        return FALSE;
    }
    if (ea) {
        *this = b;
    } else if (eb) {
        *this = a;
    } else {
        SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
    }
    return TRUE;
}
