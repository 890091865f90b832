// CPxPointD and CPxSizeD: double-precision points and sizes over tagPOINTD and tagSIZED.
//
// Plain values with the integer CPoint/CSize operator set. Comparisons are numeric (+0 equals
// -0, a NaN never compares equal); conversions to integer types round half away from zero.
// The default constructors leave the fields unset. Unlike CPxPointF, a point has no (int, int)
// constructor: two ints are taken by CPxPointD(double x, double y). The implementation is shared
// with the single-precision classes (PxRealGeometry.h).
#pragma once

#include "pxvision/geometry/PxRealGeometry.h"

using CPxPointD = px::detail::RealPoint<double, tagPOINTD, tagSIZED, tagRECTD>;
using CPxSizeD = px::detail::RealSize<double, tagPOINTD, tagSIZED, tagRECTD>;

// The rectangle class completes the point-plus-rectangle operators.
#include "pxvision/geometry/PxRectD.h"
