// CPxRectD: double-precision rectangle over tagRECTD (left, top, right, bottom).
//
// The same rules as CPxRectF (PxRectF.h): half-open edges, no invariant, empty only when both
// extents are zero, byte-wise equality, and intersection and union edge by edge without testing
// the result. The implementation is shared with CPxRectF (PxRealGeometry.h).
#pragma once

#include "pxvision/geometry/PxPointD.h"

using CPxRectD = px::detail::RealRect<double, tagPOINTD, tagSIZED, tagRECTD>;
