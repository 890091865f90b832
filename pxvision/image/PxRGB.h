// Colour values: the plain pixel records _PxRGB (blue, green, red: a 24-bit bitmap pixel) and
// _PxRGBA (blue, green, red, alpha: a 32-bit bitmap pixel), and the value classes CPxRGB and
// CPxRGBA that hold exactly those bytes and add arithmetic and the packed 32-bit form.
//
// The packed form has red in the low byte: 0x00BBGGRR for CPxRGB, 0xAABBGGRR for CPxRGBA (the
// order of the RGB() macro of platform/PxTypes.h).
#pragma once

#include "pxvision/platform/PxTypes.h"

struct _PxRGB {
    BYTE blue;
    BYTE green;
    BYTE red;
};

struct _PxRGBA {
    BYTE blue;
    BYTE green;
    BYTE red;
    BYTE alpha;
};

static_assert(sizeof(_PxRGB) == 3 && sizeof(_PxRGBA) == 4, "pixel records are packed bytes");

namespace px {
namespace detail {

// b + n where a sum of `limit` + 1 or more gives 255 and any other sum (negative ones included)
// is kept modulo 256.
inline BYTE AddWrapSat(BYTE b, int n) {
    const long long s = static_cast<long long>(b) + n;
    return s > 255 ? BYTE(255) : BYTE(static_cast<unsigned long long>(s) & 0xFF);
}
// b x f + 0.5, limited to 0 .. 255, truncated. A NaN factor gives 0.
inline BYTE ScaleByte(BYTE b, float f) {
    const float v = b * f + 0.5f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? BYTE(255) : BYTE(v);
}
inline BYTE AddSat(BYTE a, BYTE b) {
    const int s = a + b;
    return s > 255 ? BYTE(255) : BYTE(s);
}

}  // namespace detail
}  // namespace px

class CPxRGB : public _PxRGB {
public:
    // All three bytes 0.
    CPxRGB() : _PxRGB{0, 0, 0} {}
    CPxRGB(BYTE r, BYTE g, BYTE b) : _PxRGB{b, g, r} {}
    CPxRGB(const _PxRGB& c) : _PxRGB(c) {}  // NOLINT: converts like the record
    // Red = byte 0, green = byte 1, blue = byte 2 of the value.
    CPxRGB(const DWORD& c)  // NOLINT
        : _PxRGB{GetBValue(c), GetGValue(c), GetRValue(c)} {}
    ~CPxRGB() {}

    CPxRGB& operator=(const _PxRGB& c) {
        blue = c.blue;
        green = c.green;
        red = c.red;
        return *this;
    }
    CPxRGB& operator=(const CPxRGB& c) { return *this = static_cast<const _PxRGB&>(c); }
    CPxRGB& operator=(const DWORD& c) { return *this = CPxRGB(c); }

    // Each byte the sum of the two bytes, limited to 255.
    CPxRGB operator+(const _PxRGB& c) const {
        using px::detail::AddSat;
        return CPxRGB(AddSat(red, c.red), AddSat(green, c.green), AddSat(blue, c.blue));
    }
    // Adds n to each byte: a sum of 255 or more gives 255, any other sum is kept modulo 256
    // (so a negative n wraps: 5 + (-10) gives 251).
    CPxRGB& operator+=(int n) {
        using px::detail::AddWrapSat;
        blue = AddWrapSat(blue, n);
        green = AddWrapSat(green, n);
        red = AddWrapSat(red, n);
        return *this;
    }
    // Each byte x f + 0.5, limited to 0 .. 255, truncated.
    CPxRGB operator*(float f) const {
        using px::detail::ScaleByte;
        return CPxRGB(ScaleByte(red, f), ScaleByte(green, f), ScaleByte(blue, f));
    }
    // 0x00BBGGRR.
    operator DWORD() const { return RGB(red, green, blue); }  // NOLINT
};

class CPxRGBA : public _PxRGBA {
public:
    // Leaves the four bytes unset, like the record.
    CPxRGBA() {}
    CPxRGBA(BYTE r, BYTE g, BYTE b, BYTE a) : _PxRGBA{b, g, r, a} {}
    // Blue, green and red copied, alpha 0.
    CPxRGBA(const _PxRGB& c) : _PxRGBA{c.blue, c.green, c.red, 0} {}  // NOLINT
    CPxRGBA(const _PxRGBA& c) : _PxRGBA(c) {}                         // NOLINT
    // Red = byte 0, green = byte 1, blue = byte 2, alpha = byte 3 of the value.
    CPxRGBA(const DWORD& c)  // NOLINT
        : _PxRGBA{GetBValue(c), GetGValue(c), GetRValue(c), BYTE(c >> 24)} {}
    ~CPxRGBA() {}

    CPxRGBA& operator=(const _PxRGBA& c) {
        blue = c.blue;
        green = c.green;
        red = c.red;
        alpha = c.alpha;
        return *this;
    }
    CPxRGBA& operator=(const CPxRGBA& c) { return *this = static_cast<const _PxRGBA&>(c); }
    CPxRGBA& operator=(const DWORD& c) { return *this = CPxRGBA(c); }

    // Blue, green and red the byte sums modulo 256 (no saturation); the alpha of this colour.
    CPxRGBA operator+(const _PxRGBA& c) const {
        return CPxRGBA(BYTE(red + c.red), BYTE(green + c.green), BYTE(blue + c.blue), alpha);
    }
    // Adds n to blue, green and red: a sum above 255 gives 255, any other sum is kept modulo
    // 256; alpha unchanged.
    CPxRGBA& operator+=(int n) {
        using px::detail::AddWrapSat;
        blue = AddWrapSat(blue, n);
        green = AddWrapSat(green, n);
        red = AddWrapSat(red, n);
        return *this;
    }
    // Blue, green, red as CPxRGB::operator*; alpha of the result 0.
    CPxRGBA operator*(float f) const {
        using px::detail::ScaleByte;
        return CPxRGBA(ScaleByte(red, f), ScaleByte(green, f), ScaleByte(blue, f), 0);
    }
    // 0xAABBGGRR.
    operator DWORD() const { return RGB(red, green, blue) | (DWORD(alpha) << 24); }  // NOLINT
};

static_assert(sizeof(CPxRGB) == 3 && sizeof(CPxRGBA) == 4, "colour values hold only the bytes");
