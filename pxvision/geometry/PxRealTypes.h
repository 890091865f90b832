// Real-valued geometry records: the plain storage under CPxPointF/D, CPxSizeF/D and
// CPxRectF/D. Field order and types are fixed, so arrays of them are packed arrays of floats or
// doubles and a rectangle is also two points (top-left, bottom-right).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "pxvision/platform/PxTypes.h"

struct tagPOINTF {
    float x;
    float y;
};
struct tagSIZEF {
    float cx;
    float cy;
};
struct tagRECTF {
    float left;
    float top;
    float right;
    float bottom;
};
struct tagPOINTD {
    double x;
    double y;
};
struct tagSIZED {
    double cx;
    double cy;
};
struct tagRECTD {
    double left;
    double top;
    double right;
    double bottom;
};

static_assert(sizeof(tagPOINTF) == 8 && sizeof(tagSIZEF) == 8 && sizeof(tagRECTF) == 16,
              "float records are packed");
static_assert(sizeof(tagPOINTD) == 16 && sizeof(tagSIZED) == 16 && sizeof(tagRECTD) == 32,
              "double records are packed");

namespace px {

// The low and high 16 bits of a packed 32-bit value, each read as a signed 16-bit integer.
inline int16_t LowWord16(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFFu);
}
inline int16_t HighWord16(uint32_t v) {
    return static_cast<int16_t>(v >> 16);
}

// Rounds half away from zero: v >= 0 gives the integer part of v + 0.5, v < 0 the integer part
// of v - 0.5. The shift is done in double precision. A NaN or a value outside the 32-bit range
// gives INT32_MIN (the processor's "integer indefinite"), so no conversion is undefined.
inline int32_t RoundToInt(double v) {
    const double s = v >= 0 ? v + 0.5 : v - 0.5;
    if (!(s > -2147483649.0 && s < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(s);
}

// Truncates towards zero; NaN and out-of-range values give INT32_MIN as above.
inline int32_t TruncToInt(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The platform's MulDiv: number * numerator / denominator with a 64-bit product, rounded half
// away from zero; -1 when the denominator is 0 or the result does not fit in 32 bits.
inline int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    const int64_t p = static_cast<int64_t>(number) * numerator;
    int64_t q = p / denominator;
    const int64_t r = p % denominator;
    const int64_t ar = r < 0 ? -r : r;
    const int64_t ad = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
    if (2 * ar >= ad) q += ((p < 0) != (denominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

}  // namespace px
