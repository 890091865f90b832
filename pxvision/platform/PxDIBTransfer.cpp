// Device-independent bitmaps onto the software surface: the unscaled and stretched transfers
// and the device-dependent copy (see PxGdiObjects.h for what is read and the sampling).
//
// A transfer validates the bitmap's header once (kind, size, colour table), turns the colour
// table into surface colours once, and then decodes each visible source row straight into the
// destination row (unscaled) or into one row buffer that the destination columns sample
// through a precomputed column map (stretched). Only visible rows and columns are visited.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxGdiObjects.h"

namespace {

// A validated bitmap: its geometry, its colours and where its stored rows are.
struct Dib {
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    size_t stride = 0;
    const BYTE* data = nullptr;
    COLORREF colors[256] = {};  // the colour table as surface colours (black beyond it)
};

bool readableDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

void fillColors(Dib& d, const BITMAPINFO* info, UINT colorUse, const CDC& dc) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (d.bits > 8) return;
    const DWORD full = DWORD(1) << d.bits;
    const DWORD count = h.biClrUsed ? std::min(h.biClrUsed, full) : full;
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
    const std::vector<COLORREF>& palette = dc.GetPaletteColors();
    for (DWORD i = 0; i < count; ++i) {
        if (colorUse == DIB_PAL_COLORS) {
            WORD index;
            std::memcpy(&index, table + 2 * i, 2);
            d.colors[i] = index < palette.size() ? palette[index] : 0;
        } else {
            RGBQUAD q;
            std::memcpy(&q, table + 4 * i, 4);
            d.colors[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    }
}

// False for a bitmap the transfers do not read.
// True for 32-bit bit fields that name the plain byte order (red 0xFF0000, green 0xFF00, blue
// 0xFF): the three masks follow the 40 bytes of the header, inside a longer header or after a
// 40-byte one alike.
bool plainBitFields(const BITMAPINFO* info) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression != BI_BITFIELDS || h.biBitCount != 32) return false;
    DWORD masks[3];
    std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER),
                sizeof masks);
    return masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu;
}

bool makeDib(Dib& d, const BITMAPINFO* info, const void* bits, UINT colorUse, const CDC& dc) {
    if (!info || !bits || (colorUse != DIB_RGB_COLORS && colorUse != DIB_PAL_COLORS)) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return false;
    if (h.biCompression != BI_RGB && !plainBitFields(info)) return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        !readableDepth(h.biBitCount))
        return false;
    d.width = h.biWidth;
    d.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    d.topDown = h.biHeight < 0;
    d.bits = h.biBitCount;
    d.stride = size_t((uint64_t(d.bits) * uint64_t(d.width) + 31) / 32 * 4);
    d.data = static_cast<const BYTE*>(bits);
    fillColors(d, info, colorUse, dc);
    return true;
}

// n surface colours of a stored row from column x0.
void decodeRow(const Dib& d, const BYTE* row, int x0, int n, DWORD* out) {
    switch (d.bits) {
        case 1:
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                out[i] = d.colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
            }
            return;
        case 4:
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                out[i] = d.colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            }
            return;
        case 8:
            for (int i = 0; i < n; ++i) out[i] = d.colors[row[x0 + i]];
            return;
        default: {
            const int step = d.bits / 8;
            const BYTE* p = row + size_t(x0) * step;
            for (int i = 0; i < n; ++i, p += step) out[i] = RGB(p[2], p[1], p[0]);
            return;
        }
    }
}

// The stored row that rect row k (0 = the rectangle's top) of a source rectangle starting at
// ySrc with `rows` rows shows.
int64_t storedRow(const Dib& d, int64_t ySrc, int64_t rows, int64_t k) {
    return d.topDown ? ySrc + k : ySrc + rows - 1 - k;
}

// The visible part [b, e) of a span of n destination pixels from d0 on a surface of `limit`.
void visibleSpan(int64_t d0, int64_t n, int64_t limit, int64_t& b, int64_t& e) {
    b = std::max<int64_t>(0, -d0);
    e = std::min<int64_t>(n, limit - d0);
}

}  // namespace

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanCount, const void* bits, const BITMAPINFO* info,
                      UINT colorUse) {
    CDC* dc = CDC::FromHandle(hdc);
    Dib d;
    if (!dc || !dc->GetSafeHdc() || !makeDib(d, info, bits, colorUse, *dc)) return 0;
    if (width > INT_MAX || height > INT_MAX) return 0;
    int64_t jb, je, ib, ie;
    visibleSpan(yDest, height, dc->GetHeight(), jb, je);
    visibleSpan(xDest, width, dc->GetWidth(), ib, ie);
    // Columns that are also inside the bitmap.
    ib = std::max<int64_t>(ib, -int64_t(xSrc));
    ie = std::min<int64_t>(ie, int64_t(d.width) - xSrc);
    if (ie <= ib) return static_cast<int>(scanCount);
    for (int64_t j = jb; j < je; ++j) {
        const int64_t stored = storedRow(d, ySrc, height, j);
        if (stored < 0 || stored >= d.height || stored < startScan ||
            stored >= int64_t(startScan) + scanCount)
            continue;
        const BYTE* row = d.data + size_t(stored - startScan) * d.stride;
        decodeRow(d, row, int(xSrc + ib), int(ie - ib), dc->GetRow(int(yDest + j)) + xDest + ib);
    }
    return static_cast<int>(scanCount);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT colorUse, DWORD rop) {
    CDC* dc = CDC::FromHandle(hdc);
    Dib d;
    if (!dc || !dc->GetSafeHdc() || rop != SRCCOPY || !makeDib(d, info, bits, colorUse, *dc))
        return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
    int64_t jb, je, ib, ie;
    visibleSpan(yDest, destHeight, dc->GetHeight(), jb, je);
    visibleSpan(xDest, destWidth, dc->GetWidth(), ib, ie);
    // The source columns inside the bitmap, decoded once per source row into `line`.
    const int64_t cb = std::max<int64_t>(xSrc, 0),
                  ce = std::min<int64_t>(int64_t(xSrc) + srcWidth, d.width);
    if (ie <= ib || je <= jb || ce <= cb) return srcHeight;
    std::vector<int> column(size_t(ie - ib));
    for (int64_t i = ib; i < ie; ++i)
        column[size_t(i - ib)] = int(xSrc + (2 * i + 1) * srcWidth / (2 * int64_t(destWidth)) - cb);
    std::vector<DWORD> line(size_t(ce - cb));
    int64_t decoded = -1;
    for (int64_t j = jb; j < je; ++j) {
        const int64_t k = (2 * j + 1) * srcHeight / (2 * int64_t(destHeight));
        const int64_t stored = storedRow(d, ySrc, srcHeight, k);
        if (stored < 0 || stored >= d.height) continue;
        if (stored != decoded) {
            decodeRow(d, d.data + size_t(stored) * d.stride, int(cb), int(ce - cb), line.data());
            decoded = stored;
        }
        DWORD* out = dc->GetRow(int(yDest + j)) + xDest;
        for (int64_t i = ib; i < ie; ++i) {
            const int c = column[size_t(i - ib)];
            if (c >= 0 && c < ce - cb) out[i] = line[size_t(c)];
        }
    }
    return srcHeight;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT colorUse) {
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc || !dc->GetSafeHdc() || !header || header->biHeight == INT32_MIN) return nullptr;
    const int width = header->biWidth,
              height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    Dib d;
    if ((init & CBM_INIT) &&
        (!makeDib(d, info, bits, colorUse, *dc) || d.width != width || d.height != height))
        return nullptr;
    CBitmap bitmap;
    if (!bitmap.CreateBitmap(width, height, 1, 32, nullptr)) return nullptr;
    if (init & CBM_INIT) {
        std::vector<DWORD> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            decodeRow(d, d.data + size_t(storedRow(d, 0, height, y)) * d.stride, 0, width,
                      &pixels[size_t(y) * width]);
        bitmap.SetBitmapBits(DWORD(pixels.size() * 4), pixels.data());
    }
    return bitmap.Detach();
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground) {
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc) return nullptr;
    CPalette* previous = dc->SelectPalette(CPalette::FromHandle(palette), forceBackground);
    return previous ? previous->GetSafeHandle() : nullptr;
}

UINT RealizePalette(HDC hdc) {
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->RealizePalette() : 0;
}

int SetStretchBltMode(HDC hdc, int mode) {
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->SetStretchBltMode(mode) : 0;
}
