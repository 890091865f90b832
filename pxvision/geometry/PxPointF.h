// CPxPointF and CPxSizeF: single-precision points and sizes over tagPOINTF and tagSIZEF.
//
// Plain values with the integer CPoint/CSize operator set. Comparisons are numeric (+0 equals
// -0, a NaN never compares equal); conversions to integer types round half away from zero.
// The default constructors leave the fields unset. Unlike CPxPointD, a point is also built from
// two ints: CPxPointF(int x, int y). The implementation is shared with the double-precision
// classes (PxRealGeometry.h).
#pragma once

#include "pxvision/geometry/PxRealGeometry.h"

using CPxPointF = px::detail::RealPoint<float, tagPOINTF, tagSIZEF, tagRECTF>;
using CPxSizeF = px::detail::RealSize<float, tagPOINTF, tagSIZEF, tagRECTF>;

// The rectangle class completes the point-plus-rectangle operators.
#include "pxvision/geometry/PxRectF.h"
