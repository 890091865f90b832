// CDC and CBrush: a software raster with rectangle fills.
#include "pxvision/platform/PxDC.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "pxvision/platform/PxRgn.h"

namespace {
// Provides the raster's lifetime, pixel access and rectangle fills, plus the solid brush. FillRgn
// hands each rectangle to FillRect, which hands it to FillSolidRect, the one place that clips and
// writes. SetPixel and the fills mask the colour first, so the pixels they store have a zero high
// byte. While a bitmap is selected its pixels live in m_bits, so code that replaces or drops the
// raster calls deselectBitmap first.
constexpr COLORREF kColorMask = 0x00FFFFFFu;
constexpr int64_t kMaxPixels = int64_t{1} << 28;
}  // namespace

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    m_created = true;
    m_color = color & kColorMask;
    return TRUE;
}

BOOL CBrush::DeleteObject() {
    const bool had = m_created;
    m_created = false;
    m_color = 0;
    return had ? TRUE : FALSE;
}

HBRUSH CBrush::GetSafeHandle() const {
    return m_created ? reinterpret_cast<HBRUSH>(const_cast<CBrush*>(this)) : nullptr;
}

CDC::CDC(CDC&& other) noexcept { moveFrom(other); }

CDC& CDC::operator=(CDC&& other) noexcept {
    if (this != &other) {
        // moveFrom overwrites the bitmap links without looking at them, so this surface's own
        // selection has to end first.
        deselectBitmap();
        moveFrom(other);
    }
    return *this;
}

CDC::~CDC() { deselectBitmap(); }

BOOL CDC::CreateSurface(int width, int height) {
    if (width < 0 || height < 0) return FALSE;
    // Widened before multiplying: 65536 x 65536 would wrap in 32 bits, but here gives 2^32 and is
    // refused.
    const int64_t pixels = int64_t{width} * height;
    if (pixels > kMaxPixels) return FALSE;
    deselectBitmap();
    std::vector<DWORD> bits(static_cast<size_t>(pixels), 0u);
    m_bits.swap(bits);
    m_width = width;
    m_height = height;
    m_created = true;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    deselectBitmap();
    const bool had = m_created;
    m_created = false;
    m_width = m_height = 0;
    // The swap with a temporary frees the memory; clear() would keep the capacity.
    std::vector<DWORD>().swap(m_bits);
    return had ? TRUE : FALSE;
}

// The handle is the object's address, so moving a surface gives it a different handle.
HDC CDC::GetSafeHdc() const {
    return m_created ? reinterpret_cast<HDC>(const_cast<CDC*>(this)) : nullptr;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    return m_bits[static_cast<size_t>(y) * m_width + x];
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    return m_bits[static_cast<size_t>(y) * m_width + x] = color & kColorMask;
}

DWORD* CDC::GetRow(int y) {
    if (y < 0 || y >= m_height || m_width == 0) return nullptr;
    return m_bits.data() + static_cast<size_t>(y) * m_width;
}

const DWORD* CDC::GetRow(int y) const {
    if (y < 0 || y >= m_height || m_width == 0) return nullptr;
    return m_bits.data() + static_cast<size_t>(y) * m_width;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    if (!rect) return;
    const int left = std::max<int>(rect->left, 0);
    const int top = std::max<int>(rect->top, 0);
    const int right = std::min<int>(rect->right, m_width);
    const int bottom = std::min<int>(rect->bottom, m_height);
    // Catches inverted rectangles and those wholly outside. On an 8 x 20 surface, (-5, 2, 10, 50)
    // clips to columns 0..7 and rows 2..19.
    if (right <= left || bottom <= top) return;
    const DWORD value = color & kColorMask;
    for (int y = top; y < bottom; ++y) {
        DWORD* row = m_bits.data() + static_cast<size_t>(y) * m_width;
        std::fill(row + left, row + right, value);
    }
}

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (!brush || !brush->GetSafeHandle()) return;
    FillSolidRect(rect, brush->GetColor());
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
    if (!rgn || !rgn->GetSafeHandle() || !brush || !brush->GetSafeHandle()) return FALSE;
    for (const RECT& r : rgn->GetRects()) FillRect(&r, brush);
    return TRUE;
}
