// CPxPointF and CPxSizeF: single-precision points and sizes over tagPOINTF and tagSIZEF.
//
// Plain values with the integer CPoint/CSize operator set. Comparisons are numeric (+0 equals
// -0, a NaN never compares equal); conversions to integer types round half away from zero.
// The default constructors leave the fields unset.
#pragma once

#include "pxvision/geometry/PxRealTypes.h"
#include "pxvision/platform/PxGeometry.h"

class CPxRectF;
class CPxSizeF;

class PX_API CPxPointF : public tagPOINTF {
public:
    CPxPointF() = default;  // fields unset
    CPxPointF(float initX, float initY) : tagPOINTF{initX, initY} {}
    CPxPointF(int initX, int initY)
        : tagPOINTF{static_cast<float>(initX), static_cast<float>(initY)} {}
    CPxPointF(const tagPOINTF& p) : tagPOINTF(p) {}  // NOLINT: implicit like the integer type
    explicit CPxPointF(const tagSIZEF& s) : tagPOINTF{s.cx, s.cy} {}
    CPxPointF(const tagPOINT& p)  // NOLINT
        : tagPOINTF{static_cast<float>(p.x), static_cast<float>(p.y)} {}
    // x from the low 16 bits, y from the high 16 bits, each read as a signed 16-bit integer.
    explicit CPxPointF(LONG packed)
        : tagPOINTF{static_cast<float>(px::LowWord16(packed)),
                    static_cast<float>(px::HighWord16(packed))} {}

    CPxPointF& operator=(const tagPOINT& p) {
        x = static_cast<float>(p.x);
        y = static_cast<float>(p.y);
        return *this;
    }

    void SetPoint(float X, float Y) {
        x = X;
        y = Y;
    }
    void Offset(float dx, float dy) {
        x += dx;
        y += dy;
    }
    void Offset(const tagPOINTF& p) { Offset(p.x, p.y); }
    void Offset(const tagSIZEF& s) { Offset(s.cx, s.cy); }

    bool operator==(const tagPOINTF& p) const { return x == p.x && y == p.y; }
    bool operator!=(const tagPOINTF& p) const { return !(*this == p); }

    CPxPointF& operator+=(const tagPOINTF& p) {
        Offset(p);
        return *this;
    }
    CPxPointF& operator+=(const tagSIZEF& s) {
        Offset(s);
        return *this;
    }
    CPxPointF& operator-=(const tagPOINTF& p) {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    CPxPointF& operator-=(const tagSIZEF& s) {
        x -= s.cx;
        y -= s.cy;
        return *this;
    }

    CPxPointF operator+(const tagPOINTF& p) const { return CPxPointF(x + p.x, y + p.y); }
    CPxPointF operator+(const tagSIZEF& s) const { return CPxPointF(x + s.cx, y + s.cy); }
    CPxPointF operator-(const tagSIZEF& s) const { return CPxPointF(x - s.cx, y - s.cy); }
    inline CPxSizeF operator-(const tagPOINTF& p) const;
    CPxPointF operator-() const { return CPxPointF(-x, -y); }
    // The rectangle moved by (x, y) or (-x, -y); defined in PxRectF.h.
    inline CPxRectF operator+(const tagRECTF* r) const;
    inline CPxRectF operator-(const tagRECTF* r) const;

    operator CPoint() const { return CPoint(px::RoundToInt(x), px::RoundToInt(y)); }      // NOLINT
    operator tagPOINT() const { return tagPOINT{px::RoundToInt(x), px::RoundToInt(y)}; }  // NOLINT
};

class PX_API CPxSizeF : public tagSIZEF {
public:
    CPxSizeF() = default;  // fields unset
    CPxSizeF(float initCX, float initCY) : tagSIZEF{initCX, initCY} {}
    CPxSizeF(const tagSIZEF& s) : tagSIZEF(s) {}  // NOLINT
    explicit CPxSizeF(const tagPOINTF& p) : tagSIZEF{p.x, p.y} {}
    CPxSizeF(const tagSIZE& s)  // NOLINT
        : tagSIZEF{static_cast<float>(s.cx), static_cast<float>(s.cy)} {}
    // cx from the low 16 bits, cy from the high 16 bits, each read as a signed 16-bit integer.
    explicit CPxSizeF(DWORD packed)
        : tagSIZEF{static_cast<float>(px::LowWord16(packed)),
                   static_cast<float>(px::HighWord16(packed))} {}

    CPxSizeF& operator=(const tagSIZE& s) {
        cx = static_cast<float>(s.cx);
        cy = static_cast<float>(s.cy);
        return *this;
    }

    void SetSize(float CX, float CY) {
        cx = CX;
        cy = CY;
    }

    bool operator==(const tagSIZEF& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const tagSIZEF& s) const { return !(*this == s); }

    CPxSizeF& operator+=(const tagSIZEF& s) {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CPxSizeF& operator-=(const tagSIZEF& s) {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }

    CPxSizeF operator+(const tagSIZEF& s) const { return CPxSizeF(cx + s.cx, cy + s.cy); }
    CPxSizeF operator-(const tagSIZEF& s) const { return CPxSizeF(cx - s.cx, cy - s.cy); }
    CPxPointF operator+(const tagPOINTF& p) const { return CPxPointF(cx + p.x, cy + p.y); }
    CPxPointF operator-(const tagPOINTF& p) const { return CPxPointF(cx - p.x, cy - p.y); }
    CPxSizeF operator-() const { return CPxSizeF(-cx, -cy); }
    inline CPxRectF operator+(const tagRECTF* r) const;
    inline CPxRectF operator-(const tagRECTF* r) const;

    operator CSize() const { return CSize(px::RoundToInt(cx), px::RoundToInt(cy)); }      // NOLINT
    operator tagSIZE() const { return tagSIZE{px::RoundToInt(cx), px::RoundToInt(cy)}; }  // NOLINT
};

inline CPxSizeF CPxPointF::operator-(const tagPOINTF& p) const {
    return CPxSizeF(x - p.x, y - p.y);
}

static_assert(sizeof(CPxPointF) == sizeof(tagPOINTF) && sizeof(CPxSizeF) == sizeof(tagSIZEF),
              "the classes add no member");

// The rectangle class completes the point-plus-rectangle operators.
#include "pxvision/geometry/PxRectF.h"
