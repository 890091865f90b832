// A software drawing surface and its solid brush.
//
// CDC draws into a 32-bit raster it owns, so that whatever is drawn can be read back and checked
// pixel by pixel. Pixel layout: one DWORD per pixel holding a COLORREF, 0x00BBGGRR (red in the
// low byte, the high byte always 0); rows are stored top-down and contiguous, row y starting at
// GetBits() + y * GetWidth(). A surface that has not been created has size 0 x 0 and ignores
// drawing.
#pragma once

#include <vector>

#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

class CRgn;

// GetPixel's answer for a position outside the surface.
#ifndef CLR_INVALID
#define CLR_INVALID 0xFFFFFFFFu
#endif

// A solid brush: one colour. A brush that has not been created (GetSafeHandle() == nullptr)
// paints nothing.
class PX_API CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    // Makes this a solid brush of the colour (replacing any earlier one). Returns TRUE.
    BOOL CreateSolidBrush(COLORREF color);
    // Releases the brush; TRUE when one was held.
    BOOL DeleteObject();
    // Non-null while a brush is held.
    HBRUSH GetSafeHandle() const;
    // The brush colour with the high byte cleared (0 when no brush is held).
    COLORREF GetColor() const { return m_color; }

private:
    bool m_created = false;
    COLORREF m_color = 0;
};

class PX_API CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    CDC(CDC&& other) noexcept;
    CDC& operator=(CDC&& other) noexcept;

    // Gives the surface a width x height raster cleared to black (0), replacing any earlier one.
    // A size of 0 in either direction gives an empty raster. FALSE, and the surface left as it
    // was, for a negative size or one whose pixel count exceeds 2^28 (1 GiB of pixels).
    BOOL CreateSurface(int width, int height);
    // Releases the raster; TRUE when one was held.
    BOOL DeleteDC();
    // Non-null once CreateSurface has succeeded.
    HDC GetSafeHdc() const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    CSize GetSize() const { return CSize(m_width, m_height); }

    // The pixel at (x, y), or CLR_INVALID outside the surface.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(const POINT& p) const { return GetPixel(p.x, p.y); }
    // Sets the pixel (high byte cleared); returns the colour written, or CLR_INVALID outside.
    COLORREF SetPixel(int x, int y, COLORREF color);
    // Row y (0 <= y < height) of width pixels; null outside.
    DWORD* GetRow(int y);
    const DWORD* GetRow(int y) const;
    // The whole raster, height rows of width pixels each (null when empty).
    DWORD* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const DWORD* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }

    // Fills the rectangle (left, top inclusive; right, bottom exclusive) clipped to the surface.
    // An empty rectangle (right <= left or bottom <= top) fills nothing.
    void FillSolidRect(const RECT* rect, COLORREF color);
    // As FillSolidRect with the brush's colour; nothing with a null or uncreated brush.
    void FillRect(const RECT* rect, CBrush* brush);
    // Fills every rectangle of the region with the brush, one rectangle fill each. FALSE for a
    // null region or brush, a region object holding no region, or an uncreated brush.
    BOOL FillRgn(CRgn* rgn, CBrush* brush);

private:
    bool m_created = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<DWORD> m_bits;
};
