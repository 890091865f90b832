// CPxPointD and CPxSizeD: double-precision points and sizes over tagPOINTD and tagSIZED.
//
// Plain values with the integer CPoint/CSize operator set. Comparisons are numeric (+0 equals
// -0, a NaN never compares equal); conversions to integer types round half away from zero.
// The default constructors leave the fields unset.
#pragma once

#include "pxvision/geometry/PxRealTypes.h"
#include "pxvision/platform/PxGeometry.h"

class CPxRectD;
class CPxSizeD;

class PX_API CPxPointD : public tagPOINTD {
public:
    CPxPointD() = default;  // fields unset
    CPxPointD(double initX, double initY) : tagPOINTD{initX, initY} {}
    CPxPointD(const tagPOINTD& p) : tagPOINTD(p) {}  // NOLINT: implicit like the integer type
    explicit CPxPointD(const tagSIZED& s) : tagPOINTD{s.cx, s.cy} {}
    CPxPointD(const tagPOINT& p)  // NOLINT
        : tagPOINTD{static_cast<double>(p.x), static_cast<double>(p.y)} {}
    // x from the low 16 bits, y from the high 16 bits, each read as a signed 16-bit integer.
    explicit CPxPointD(LONG packed)
        : tagPOINTD{static_cast<double>(px::LowWord16(packed)),
                    static_cast<double>(px::HighWord16(packed))} {}

    CPxPointD& operator=(const tagPOINT& p) {
        x = static_cast<double>(p.x);
        y = static_cast<double>(p.y);
        return *this;
    }

    void SetPoint(double X, double Y) {
        x = X;
        y = Y;
    }
    void Offset(double dx, double dy) {
        x += dx;
        y += dy;
    }
    void Offset(const tagPOINTD& p) { Offset(p.x, p.y); }
    void Offset(const tagSIZED& s) { Offset(s.cx, s.cy); }

    bool operator==(const tagPOINTD& p) const { return x == p.x && y == p.y; }
    bool operator!=(const tagPOINTD& p) const { return !(*this == p); }

    CPxPointD& operator+=(const tagPOINTD& p) {
        Offset(p);
        return *this;
    }
    CPxPointD& operator+=(const tagSIZED& s) {
        Offset(s);
        return *this;
    }
    CPxPointD& operator-=(const tagPOINTD& p) {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    CPxPointD& operator-=(const tagSIZED& s) {
        x -= s.cx;
        y -= s.cy;
        return *this;
    }

    CPxPointD operator+(const tagPOINTD& p) const { return CPxPointD(x + p.x, y + p.y); }
    CPxPointD operator+(const tagSIZED& s) const { return CPxPointD(x + s.cx, y + s.cy); }
    CPxPointD operator-(const tagSIZED& s) const { return CPxPointD(x - s.cx, y - s.cy); }
    inline CPxSizeD operator-(const tagPOINTD& p) const;
    CPxPointD operator-() const { return CPxPointD(-x, -y); }
    // The rectangle moved by (x, y) or (-x, -y); defined in PxRectD.h.
    inline CPxRectD operator+(const tagRECTD* r) const;
    inline CPxRectD operator-(const tagRECTD* r) const;

    operator CPoint() const { return CPoint(px::RoundToInt(x), px::RoundToInt(y)); }      // NOLINT
    operator tagPOINT() const { return tagPOINT{px::RoundToInt(x), px::RoundToInt(y)}; }  // NOLINT
};

class PX_API CPxSizeD : public tagSIZED {
public:
    CPxSizeD() = default;  // fields unset
    CPxSizeD(double initCX, double initCY) : tagSIZED{initCX, initCY} {}
    CPxSizeD(const tagSIZED& s) : tagSIZED(s) {}  // NOLINT
    explicit CPxSizeD(const tagPOINTD& p) : tagSIZED{p.x, p.y} {}
    CPxSizeD(const tagSIZE& s)  // NOLINT
        : tagSIZED{static_cast<double>(s.cx), static_cast<double>(s.cy)} {}
    // cx from the low 16 bits, cy from the high 16 bits, each read as a signed 16-bit integer.
    explicit CPxSizeD(DWORD packed)
        : tagSIZED{static_cast<double>(px::LowWord16(packed)),
                   static_cast<double>(px::HighWord16(packed))} {}

    CPxSizeD& operator=(const tagSIZE& s) {
        cx = static_cast<double>(s.cx);
        cy = static_cast<double>(s.cy);
        return *this;
    }

    void SetSize(double CX, double CY) {
        cx = CX;
        cy = CY;
    }

    bool operator==(const tagSIZED& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const tagSIZED& s) const { return !(*this == s); }

    CPxSizeD& operator+=(const tagSIZED& s) {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CPxSizeD& operator-=(const tagSIZED& s) {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }

    CPxSizeD operator+(const tagSIZED& s) const { return CPxSizeD(cx + s.cx, cy + s.cy); }
    CPxSizeD operator-(const tagSIZED& s) const { return CPxSizeD(cx - s.cx, cy - s.cy); }
    CPxPointD operator+(const tagPOINTD& p) const { return CPxPointD(cx + p.x, cy + p.y); }
    CPxPointD operator-(const tagPOINTD& p) const { return CPxPointD(cx - p.x, cy - p.y); }
    CPxSizeD operator-() const { return CPxSizeD(-cx, -cy); }
    inline CPxRectD operator+(const tagRECTD* r) const;
    inline CPxRectD operator-(const tagRECTD* r) const;

    operator CSize() const { return CSize(px::RoundToInt(cx), px::RoundToInt(cy)); }      // NOLINT
    operator tagSIZE() const { return tagSIZE{px::RoundToInt(cx), px::RoundToInt(cy)}; }  // NOLINT
};

inline CPxSizeD CPxPointD::operator-(const tagPOINTD& p) const {
    return CPxSizeD(x - p.x, y - p.y);
}

static_assert(sizeof(CPxPointD) == sizeof(tagPOINTD) && sizeof(CPxSizeD) == sizeof(tagSIZED),
              "the classes add no member");

// The rectangle class completes the point-plus-rectangle operators.
#include "pxvision/geometry/PxRectD.h"
