// CPxRectF: single-precision rectangle over tagRECTF (left, top, right, bottom).
//
// Left and top edges belong to the rectangle, right and bottom do not. No invariant is kept:
// a rectangle may be inverted, and only NormalizeRect reorders edges. Unlike the integer CRect,
// a rectangle is empty only when both its width and height are zero, equality is byte-wise
// (-0 differs from +0, equal NaN patterns are equal), and intersection and union compute each
// edge on its own without testing the result (disjoint rectangles give an inverted one).
// Comparisons with a NaN are false; max/min take the second operand when the comparison fails.
// The implementation is shared with CPxRectD (PxRealGeometry.h).
#pragma once

#include "pxvision/geometry/PxPointF.h"

using CPxRectF = px::detail::RealRect<float, tagPOINTF, tagSIZEF, tagRECTF>;
