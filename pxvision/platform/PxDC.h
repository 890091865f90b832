// A software drawing surface and its solid brush.
//
// CDC draws into a 32-bit raster it owns, so that whatever is drawn can be read back and checked
// pixel by pixel. Pixel layout: one DWORD per pixel holding a COLORREF, 0x00BBGGRR (red in the
// low byte, the high byte always 0); rows are stored top-down and contiguous, row y starting at
// GetBits() + y * GetWidth(). A surface that has not been created has size 0 x 0 and ignores
// drawing.
//
// Bitmaps and palettes (PxGdiObjects.h): a memory surface (CreateCompatibleDC) draws into the
// bitmap selected into it; the bitmap-drawing calls and the constant-opacity blend are
// declared there and here.
#pragma once

#include <vector>

#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

class CRgn;
class CBitmap;
class CPalette;
struct BLENDFUNCTION;
namespace px::detail {
struct BitmapData;
}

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
    // Deselects a selected bitmap (it keeps its pixels).
    ~CDC();

    // The surface of a handle from GetSafeHdc (null for null).
    static CDC* FromHandle(HDC dc) { return reinterpret_cast<CDC*>(dc); }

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

    // --- Bitmaps, palettes and blending (PxDCBitmap.cpp)

    // Makes this a memory surface with a 1 x 1 black raster of its own (dc is not used: every
    // surface has the same format). TRUE.
    BOOL CreateCompatibleDC(CDC* dc);
    // Makes the surface draw into the bitmap (its size becomes the bitmap's) and returns the
    // bitmap selected before, or null when it drew into its own raster; null selects the own
    // raster again. A bitmap holding nothing, or selected into another surface, is refused:
    // null, nothing changed.
    CBitmap* SelectObject(CBitmap* bitmap);
    // Selects the palette (null: none) and returns the one selected before. The surface keeps
    // a copy of the entries (see PxGdiObjects.h); forceBackground is not used.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // The number of entries of the selected palette (0 without one).
    UINT RealizePalette();
    // Sets the stretch mode (BLACKONWHITE .. HALFTONE) and returns the previous one (the
    // initial mode is BLACKONWHITE); 0 and nothing changed for another value.
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_stretchMode; }
    // Blends the source rectangle of src onto the destination rectangle with the constant
    // opacity a = blend.SourceConstantAlpha, channel by channel:
    //     d := (s x a + d x (255 - a) + 127) / 255 (integer division),
    // so 255 copies the source and 0 leaves the destination. Sizes that differ are stretched
    // by nearest pixel centres. FALSE for a null or empty source, sizes that are not positive,
    // a source rectangle not inside src, or another blend (AC_SRC_ALPHA, another operation).
    BOOL AlphaBlend(int xDest, int yDest, int destWidth, int destHeight, CDC* src, int xSrc,
                    int ySrc, int srcWidth, int srcHeight, BLENDFUNCTION blend);
    // The colours of the selected palette (empty without one), for palette-index colour tables.
    const std::vector<COLORREF>& GetPaletteColors() const { return m_paletteColors; }

private:
    friend class CBitmap;
    friend BOOL DeleteObject(HBITMAP);
    // Gives a selected bitmap its pixels back and the surface its own raster.
    void deselectBitmap();
    void moveFrom(CDC& other);

    bool m_created = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<DWORD> m_bits;
    // While a bitmap is selected: its pixels are m_bits, the own raster waits here.
    std::vector<DWORD> m_ownBits;
    int m_ownWidth = 0;
    int m_ownHeight = 0;
    px::detail::BitmapData* m_pBitmapData = nullptr;
    CBitmap* m_pBitmap = nullptr;
    CPalette* m_pPalette = nullptr;
    std::vector<COLORREF> m_paletteColors;
    int m_stretchMode = 1;  // BLACKONWHITE
};
