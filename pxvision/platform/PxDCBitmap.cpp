// The surface's bitmaps, palettes and constant-opacity blend (see PxGdiObjects.h, PxDC.h).
//
// Selecting a bitmap swaps rasters: the bitmap's pixels become the surface's raster (so every
// drawing call of the surface draws into the bitmap unchanged) and the surface's own raster is
// set aside until the bitmap is deselected, which swaps them back.
#include <algorithm>
#include <cstring>
#include <utility>

#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxGdiObjects.h"

namespace {
// Moves pixel storage between surfaces and bitmaps, and adds palette selection and blending to the
// surface. A BitmapData record is linked both ways while selected: the surface holds m_pBitmapData
// and the record names the surface in selectedInto. SelectObject sets both links, moveFrom
// repoints them and deselectBitmap clears them, so they must change together. CBitmap reaches
// pixels through pixels(), which follows selectedInto to wherever they currently are. Palette
// colours, in contrast, are copied into the surface when selected.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// The 64-bit product cannot wrap, and the limit keeps a bitmap's byte count (at most 2^30) within
// a DWORD. 16384 x 16384 is exactly 2^28 and still passes.
bool validBitmapSize(int width, int height) {
    return width >= 1 && height >= 1 && int64_t{width} * height <= kMaxBitmapPixels;
}

px::detail::BitmapData* newBitmap(int width, int height) {
    auto* d = new px::detail::BitmapData;
    d->width = width;
    d->height = height;
    d->bits.assign(size_t(width) * size_t(height), 0u);
    return d;
}

}  // namespace

// --- CDC

void CDC::moveFrom(CDC& other) {
    // Expects this surface to have no bitmap selected, as any links held here are overwritten. The
    // source ends up as an uncreated surface with default settings.
    m_created = other.m_created;
    m_width = other.m_width;
    m_height = other.m_height;
    m_bits = std::move(other.m_bits);
    m_ownBits = std::move(other.m_ownBits);
    m_ownWidth = other.m_ownWidth;
    m_ownHeight = other.m_ownHeight;
    m_pBitmapData = other.m_pBitmapData;
    m_pBitmap = other.m_pBitmap;
    m_pPalette = other.m_pPalette;
    m_paletteColors = std::move(other.m_paletteColors);
    m_stretchMode = other.m_stretchMode;
    // The record must name the new owner; otherwise pixels() and a later DeleteObject would go to
    // the surface moved from.
    if (m_pBitmapData) m_pBitmapData->selectedInto = this;
    other.m_created = false;
    other.m_width = other.m_height = other.m_ownWidth = other.m_ownHeight = 0;
    other.m_bits.clear();
    other.m_ownBits.clear();
    other.m_pBitmapData = nullptr;
    other.m_pBitmap = nullptr;
    other.m_pPalette = nullptr;
    other.m_paletteColors.clear();
    other.m_stretchMode = BLACKONWHITE;
}

void CDC::deselectBitmap() {
    if (!m_pBitmapData) return;
    // Order matters: the first swap returns the drawn pixels to the bitmap and leaves m_bits
    // empty, and only then can the waiting raster move back into m_bits.
    m_pBitmapData->bits.swap(m_bits);
    m_pBitmapData->selectedInto = nullptr;
    m_bits.swap(m_ownBits);
    m_ownBits.clear();
    m_width = m_ownWidth;
    m_height = m_ownHeight;
    m_pBitmapData = nullptr;
    m_pBitmap = nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    CreateSurface(1, 1);
    return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* previous = m_pBitmap;
    if (!bitmap) {
        deselectBitmap();
        return previous;
    }
    auto* data = reinterpret_cast<px::detail::BitmapData*>(bitmap->GetSafeHandle());
    if (!data || !m_created) return nullptr;
    // Has to precede the next test, which would refuse the bitmap already selected here because
    // its selectedInto is set. All refusals come before deselectBitmap, so they change nothing.
    if (data == m_pBitmapData) return previous;
    if (data->selectedInto) return nullptr;
    // Any earlier bitmap goes out first, so that the raster set aside below is the surface's own
    // and not that bitmap's pixels.
    deselectBitmap();
    m_ownBits.swap(m_bits);
    m_ownWidth = m_width;
    m_ownHeight = m_height;
    m_bits.swap(data->bits);
    m_width = data->width;
    m_height = data->height;
    data->selectedInto = this;
    m_pBitmapData = data;
    m_pBitmap = bitmap;
    return previous;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL) {
    CPalette* previous = m_pPalette;
    m_pPalette = palette;
    // Colours are rebuilt from scratch, so a null or uncreated palette leaves none. Later changes
    // to the palette's entries reach the surface only when it is selected again.
    m_paletteColors.clear();
    if (palette && palette->GetSafeHandle()) {
        for (const PALETTEENTRY& e : palette->Entries())
            m_paletteColors.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    return previous;
}

UINT CDC::RealizePalette() {
    return static_cast<UINT>(m_paletteColors.size());
}

int CDC::SetStretchBltMode(int mode) {
    // 0 can serve as the failure answer because the lowest accepted mode, BLACKONWHITE, is 1.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = m_stretchMode;
    m_stretchMode = mode;
    return previous;
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int destWidth, int destHeight, CDC* src, int xSrc,
                     int ySrc, int srcWidth, int srcHeight, BLENDFUNCTION blend) {
    if (!src || !src->m_created || blend.BlendOp != AC_SRC_OVER || blend.AlphaFormat != 0)
        return FALSE;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    // The sums are 64-bit so that a large offset plus size cannot wrap past the test. Passing it
    // also means GetRow returns a row for each line copied below.
    if (xSrc < 0 || ySrc < 0 || int64_t{xSrc} + srcWidth > src->m_width ||
        int64_t{ySrc} + srcHeight > src->m_height)
        return FALSE;
    // The source rectangle first, so that a surface may blend onto itself.
    std::vector<DWORD> s(size_t(srcWidth) * size_t(srcHeight));
    for (int y = 0; y < srcHeight; ++y)
        std::memcpy(&s[size_t(y) * srcWidth], src->GetRow(ySrc + y) + xSrc, size_t(srcWidth) * 4);
    const uint32_t a = blend.SourceConstantAlpha, na = 255 - a;
    // Only the destination is clipped; source positions are still computed from the unclipped
    // xDest and yDest, so clipping does not shift the image.
    const int x0 = std::max(xDest, 0),
              x1 = int(std::min<int64_t>(int64_t{xDest} + destWidth, m_width));
    const int y0 = std::max(yDest, 0),
              y1 = int(std::min<int64_t>(int64_t{yDest} + destHeight, m_height));
    std::vector<int> column(size_t(std::max(x1 - x0, 0)));
    // Maps each destination pixel centre to a source column, once for all rows. Stretching 2
    // columns to 4 gives 2/8, 6/8, 10/8 and 14/8, so columns 0, 0, 1, 1.
    for (int x = x0; x < x1; ++x)
        column[size_t(x - x0)] =
            int((2 * int64_t(x - xDest) + 1) * srcWidth / (2 * int64_t(destWidth)));
    for (int y = y0; y < y1; ++y) {
        const int sy = int((2 * int64_t(y - yDest) + 1) * srcHeight / (2 * int64_t(destHeight)));
        const DWORD* srow = &s[size_t(sy) * srcWidth];
        DWORD* drow = GetRow(y);
        for (int x = x0; x < x1; ++x) {
            const DWORD sp = srow[column[size_t(x - x0)]], dp = drow[x];
            DWORD out = 0;
            // Three channels only, so the high byte of the result stays 0. The 127 rounds to
            // nearest: s = 200, d = 100, a = 128 gives (25600 + 12700 + 127) / 255 = 150.
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t c =
                    (((sp >> shift) & 0xFF) * a + ((dp >> shift) & 0xFF) * na + 127) / 255;
                out |= c << shift;
            }
            drow[x] = out;
        }
    }
    return TRUE;
}

// --- CBitmap

CBitmap::~CBitmap() {
    DeleteObject();
}

// While the bitmap is selected its own vector is empty and the pixels sit in the surface's raster.
// Fetch the pointer anew for each use, since selecting or deselecting can change which vector
// holds them.
DWORD* CBitmap::pixels() const {
    if (!m_data) return nullptr;
    std::vector<DWORD>& v = m_data->selectedInto ? m_data->selectedInto->m_bits : m_data->bits;
    return v.data();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    if (!dc || !validBitmapSize(width, height)) return FALSE;
    DeleteObject();
    m_data = newBitmap(width, height);
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                           const void* bits) {
    if (planes != 1 || bitsPerPixel != 32 || !validBitmapSize(width, height)) return FALSE;
    DeleteObject();
    m_data = newBitmap(width, height);
    if (bits) std::memcpy(m_data->bits.data(), bits, m_data->bits.size() * 4);
    return TRUE;
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bm) {
    // CreateBitmap copies the pixels as one block without a stride, so rows must have no padding:
    // a width of 3 needs exactly 12 bytes per row.
    if (!bm || bm->bmWidthBytes != bm->bmWidth * 4) return FALSE;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

BOOL CBitmap::Attach(HBITMAP bitmap) {
    if (!bitmap) return FALSE;
    // Attaching the handle already held must stop here, or DeleteObject would free the record
    // about to be kept. Otherwise this object takes over ownership and frees it later.
    if (GetSafeHandle() == bitmap) return TRUE;
    DeleteObject();
    m_data = reinterpret_cast<px::detail::BitmapData*>(bitmap);
    return TRUE;
}

// Ownership passes to the caller, who must free the handle with the global DeleteObject or attach
// it to another CBitmap.
HBITMAP CBitmap::Detach() {
    HBITMAP h = GetSafeHandle();
    m_data = nullptr;
    return h;
}

BOOL CBitmap::DeleteObject() {
    if (!m_data) return FALSE;
    ::DeleteObject(Detach());
    return TRUE;
}

// The pixel pointer is reported as null; callers read pixels through GetBitmapBits.
int CBitmap::GetBitmap(BITMAP* bm) const {
    if (!m_data || !bm) return 0;
    *bm = BITMAP{0, m_data->width, m_data->height, m_data->width * 4, 1, 32, nullptr};
    return static_cast<int>(sizeof(BITMAP));
}

DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const {
    if (!m_data || !bits) return 0;
    // Counts are bytes, not pixels. A 2 x 2 bitmap holds 16, so asking for 100 copies 16 and
    // asking for 6 stops midway through the second pixel.
    const DWORD n =
        static_cast<DWORD>(std::min<uint64_t>(count, uint64_t(m_data->width) * m_data->height * 4));
    std::memcpy(bits, pixels(), n);
    return n;
}

DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
    if (!m_data || !bits) return 0;
    const DWORD n =
        static_cast<DWORD>(std::min<uint64_t>(count, uint64_t(m_data->width) * m_data->height * 4));
    // Writes to a selected bitmap show on its surface at once, because pixels() then points into
    // that raster.
    std::memcpy(pixels(), bits, n);
    return n;
}

COLORREF CBitmap::GetPixel(int x, int y) const {
    if (!m_data || x < 0 || y < 0 || x >= m_data->width || y >= m_data->height) return CLR_INVALID;
    return pixels()[size_t(y) * m_data->width + x];
}

BOOL DeleteObject(HBITMAP bitmap) {
    auto* data = reinterpret_cast<px::detail::BitmapData*>(bitmap);
    if (!data) return FALSE;
    // Deselecting first gives the surface its own raster back and clears its pointer to the
    // record, which would otherwise dangle after the delete.
    if (data->selectedInto) data->selectedInto->deselectBitmap();
    delete data;
    return TRUE;
}

// --- CPalette

BOOL CPalette::CreatePalette(const LOGPALETTE* log) {
    // A refused call leaves the earlier entries in place.
    if (!log || log->palVersion != 0x300 || log->palNumEntries == 0) return FALSE;
    m_entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    m_created = true;
    return TRUE;
}

BOOL CPalette::DeleteObject() {
    const bool had = m_created;
    m_created = false;
    m_entries.clear();
    return had ? TRUE : FALSE;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
    if (!entries || start >= m_entries.size()) return 0;
    // The start test above keeps this subtraction from wrapping. With 10 entries, start 8 and
    // count 5 yield 2.
    const UINT n = static_cast<UINT>(std::min<size_t>(count, m_entries.size() - start));
    std::copy_n(m_entries.begin() + start, n, entries);
    return n;
}
