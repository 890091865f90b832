// Bitmaps, palettes and the bitmap-drawing calls of the software drawing surface (CDC in
// PxDC.h).
//
// CBitmap is a device-dependent bitmap of the software surface: a 32-bit raster in the
// surface's pixel layout (one DWORD per pixel, a COLORREF 0x00BBGGRR, rows top-down). Selected
// into a memory surface (CDC::CreateCompatibleDC, CDC::SelectObject), it is what that surface
// draws into; a bitmap is selected into at most one surface at a time, and destroying either
// side first deselects it.
//
// CPalette is a logical palette (LOGPALETTE). The surface is true-colour: selecting and
// realising a palette never changes colours already drawn; a selected palette is what the
// transfers look up for colour tables given as palette indices (DIB_PAL_COLORS). The surface
// keeps a copy of the entries it selected, so deleting a palette that is still selected
// leaves nothing dangling.
//
// The transfers (SetDIBitsToDevice, StretchDIBits, CreateDIBitmap) read device-independent
// bitmaps of 1, 4 and 8 bits with a colour table, and of 24 and 32 bits (blue, green, red
// bytes, the fourth byte of a 32-bit pixel ignored), uncompressed (BI_RGB, and 32-bit
// BI_BITFIELDS whose masks are the plain byte order red 0xFF0000, green 0xFF00, blue 0xFF),
// with bottom-up (positive height) or top-down (negative height) rows; anything else is
// refused. The source origin (xSrc, ySrc) counts from the bitmap's first stored row: its
// lower-left corner for a bottom-up bitmap, its upper-left corner for a top-down one. Start
// scan and scan count name stored rows in that order too. Colour-table indices beyond the
// table give black.
//
// Stretching samples the nearest source pixel of each destination pixel's centre: destination
// column i of a span of dw pixels shows source column xSrc + floor((2i + 1) x sw / (2 dw)),
// and rows likewise from the top of the source rectangle, so an integer enlargement repeats
// every source pixel in a block and an equal size is an exact copy. Every stretch mode gives
// this sampling (the mode is kept and returned, as the surface reports it). Destination
// pixels outside the surface, and those whose source pixel lies outside the bitmap, are left
// as they are.
#pragma once

#include <vector>

#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxTypes.h"

class CDC;

// 24-bit pixel record under its tag name.
typedef RGBTRIPLE tagRGBTRIPLE;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
// A logical palette: version 0x300, then palNumEntries entries (the array runs past its
// declared length, as the record is allocated for its entries).
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// Description of a device-dependent bitmap.
struct BITMAP {
    LONG bmType;  // 0
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;  // bytes per row: width x 4
    WORD bmPlanes;      // 1
    WORD bmBitsPixel;   // 32
    LPVOID bmBits;      // null (the bits are read with GetBitmapBits)
};

// Blending of CDC::AlphaBlend: source-over with a constant source opacity.
struct BLENDFUNCTION {
    BYTE BlendOp;              // AC_SRC_OVER
    BYTE BlendFlags;           // 0
    BYTE SourceConstantAlpha;  // 0 (transparent) .. 255 (opaque)
    BYTE AlphaFormat;          // 0: constant opacity only (AC_SRC_ALPHA is refused)
};

enum : BYTE { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : DWORD { CBM_INIT = 4, SRCCOPY = 0x00CC0020 };

namespace px::detail {
// The pixels of a device-dependent bitmap. While the bitmap is selected into a surface its
// pixels live in that surface (bits is empty and selectedInto names the surface).
struct BitmapData {
    int width = 0;
    int height = 0;
    std::vector<DWORD> bits;
    CDC* selectedInto = nullptr;
};
}  // namespace px::detail

class PX_API CBitmap {
public:
    CBitmap() = default;
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // A width x height bitmap for the surface, cleared to black (replacing any held one).
    // FALSE for a null surface, a size below 1 or more than 2^28 pixels.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // A bitmap of the description; planes must be 1 and bitsPerPixel 32 (the surface's
    // format); bits (when not null) supplies width x height DWORDs, else it is cleared.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateBitmapIndirect(const BITMAP* bm);
    // Takes ownership of a bitmap handle (from CreateDIBitmap), releasing any held one.
    BOOL Attach(HBITMAP bitmap);
    // Gives up the bitmap without releasing it; the caller frees it with DeleteObject.
    HBITMAP Detach();
    // Releases the bitmap (deselecting it first); TRUE when one was held.
    BOOL DeleteObject();
    HBITMAP GetSafeHandle() const { return reinterpret_cast<HBITMAP>(m_data); }
    operator HBITMAP() const { return GetSafeHandle(); }  // NOLINT

    // Fills the description; returns sizeof(BITMAP), 0 when no bitmap is held.
    int GetBitmap(BITMAP* bm) const;
    // Copies up to count bytes of the pixels (rows top-down, 4 bytes per pixel) out of or
    // into the bitmap; returns the bytes copied (0 without a bitmap).
    DWORD GetBitmapBits(DWORD count, void* bits) const;
    DWORD SetBitmapBits(DWORD count, const void* bits);
    // The pixel at (x, y), or CLR_INVALID outside.
    COLORREF GetPixel(int x, int y) const;

private:
    // The pixels wherever they are: in the surface the bitmap is selected into, or its own.
    DWORD* pixels() const;

    px::detail::BitmapData* m_data = nullptr;
};

// Releases a bitmap made by CreateDIBitmap (or detached from a CBitmap); TRUE when it was one.
PX_API BOOL DeleteObject(HBITMAP bitmap);

class PX_API CPalette {
public:
    CPalette() = default;
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    // The palette of the record: version 0x300 and 1 .. 65535 entries, else FALSE (the held
    // palette unchanged).
    BOOL CreatePalette(const LOGPALETTE* log);
    BOOL DeleteObject();
    HPALETTE GetSafeHandle() const {
        return m_created ? reinterpret_cast<HPALETTE>(const_cast<CPalette*>(this)) : nullptr;
    }
    operator HPALETTE() const { return GetSafeHandle(); }  // NOLINT
    static CPalette* FromHandle(HPALETTE palette) { return reinterpret_cast<CPalette*>(palette); }

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // Copies count entries from start (as many as exist); returns the number copied.
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
    const std::vector<PALETTEENTRY>& Entries() const { return m_entries; }

private:
    bool m_created = false;
    std::vector<PALETTEENTRY> m_entries;
};

// Copies the rectangle (xSrc, ySrc, width, height) of the bitmap unscaled to (xDest, yDest);
// bits holds the scans startScan .. startScan + scanCount - 1. Returns scanCount, 0 for a null
// surface, header or bits, a bitmap of a kind not read (see above) or a negative size.
PX_API int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                             int ySrc, UINT startScan, UINT scanCount, const void* bits,
                             const BITMAPINFO* info, UINT colorUse);
// Stretches the source rectangle onto the destination rectangle (nearest pixel centres, see
// above) with the copy raster operation. Returns the source height, 0 for a failure as above,
// a size that is not positive or another raster operation.
PX_API int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                         int ySrc, int srcWidth, int srcHeight, const void* bits,
                         const BITMAPINFO* info, UINT colorUse, DWORD rop);
// A device-dependent bitmap of the header's size, initialised from bits and info with
// CBM_INIT (else black). Null for a null surface or a bitmap of a kind not read.
PX_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT colorUse);
// The surface's calls on its handle (see CDC).
PX_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
PX_API UINT RealizePalette(HDC dc);
PX_API int SetStretchBltMode(HDC dc, int mode);
