/*
 * Builds the row spans of an area in one of three forms and answers queries on them. The factories
 * clip their input and store it as bounds, a band list or a mask pointer; a factory that finds
 * nothing leaves the bounds empty. The row walks then run over the bounds and get their columns
 * from ForEachSpan, which rejects rows outside the bounds before it touches bands or mask. An
 * empty result therefore needs no special case in the callers.
 */
#include "pxvision/image/PxAOISpans.h"

#include <algorithm>
#include <cstring>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"

namespace px {

AOISpans AOISpans::FromRect(const CRect& rect) {
    AOISpans s;
    s.m_kind = Kind::kRect;
    if (!rect.IsRectEmpty()) s.m_bounds = rect;
    return s;
}

// The region's rectangles come in y-x banded order (bands by top, spans by left within a
// band), so each run of rectangles with the same top and bottom is one band; clipping keeps
// that order and cannot make two spans of a band touch.
AOISpans AOISpans::FromRegion(const CRgn& rgn, const CRect& clip) {
    AOISpans s;
    s.m_kind = Kind::kRegion;
    const CRect c = clip;
    if (c.IsRectEmpty()) return s;
    // Starts inverted so that the first kept rectangle sets all four edges. The box grows from the
    // clipped pieces, so it can be tighter than clip intersected with the region's own box.
    CRect box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (const RECT& rc : rgn.GetRects()) {
        const int top = std::max<int>(rc.top, c.top), bottom = std::min<int>(rc.bottom, c.bottom);
        const int left = std::max<int>(rc.left, c.left), right = std::min<int>(rc.right, c.right);
        if (top >= bottom || left >= right) continue;
        if (s.m_bands.empty() || s.m_bands.back().top != top || s.m_bands.back().bottom != bottom) {
            const uint32_t at = static_cast<uint32_t>(s.m_xs.size());
            s.m_bands.push_back(Band{top, bottom, at, at});
        }
        s.m_xs.push_back(left);
        s.m_xs.push_back(right);
        s.m_bands.back().end = static_cast<uint32_t>(s.m_xs.size());
        box.left = std::min<LONG>(box.left, left);
        box.right = std::max<LONG>(box.right, right);
        box.top = std::min<LONG>(box.top, top);
        box.bottom = std::max<LONG>(box.bottom, bottom);
    }
    if (!s.m_bands.empty()) s.m_bounds = box;
    return s;
}

AOISpans AOISpans::FromMask(const CPxImage& mask, const CRect& rect) {
    AOISpans s;
    s.m_kind = Kind::kMask;
    // Every early return leaves m_mask null, which is harmless because the empty bounds keep
    // maskRow from being reached.
    if (!mask.CheckCreated()) return s;
    CRect r = rect;
    if (r.IsRectEmpty()) return s;
    r &= CRect(0, 0, mask.Width(), mask.Height());
    if (r.IsRectEmpty()) return s;
    s.m_bounds = r;
    s.m_mask = &mask;
    return s;
}

AOISpans AOISpans::FromInfo(const CPxImageInfo& info) {
    const CPxImage* owner = info.GetOwner();
    if (!owner || !owner->CheckCreated()) return AOISpans();
    const CRect whole(0, 0, owner->Width(), owner->Height());
    if (!info.CheckAOI()) return FromRect(whole);
    const CRgn* rgn = info.GetAOIRgn();
    // A one-rectangle region takes the rectangle form, so IsRect() holds and rows need no band
    // search.
    if (rgn->GetRectCount() == 1) {
        CRect box;
        rgn->GetRgnBox(box);
        box &= whole;
        return FromRect(box);
    }
    return FromRegion(*rgn, whole);
}

int AOISpans::bandOf(int y) const {
    // The first band whose bottom lies below row y; it holds y unless y falls in a gap.
    auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                               [](int v, const Band& b) { return v < b.bottom; });
    // With bands [0, 4) and [6, 9), row 4 finds the second band, whose top 6 lies below the row,
    // so the result is -1.
    if (it == m_bands.end() || it->top > y) return -1;
    return static_cast<int>(it - m_bands.begin());
}

const uint8_t* AOISpans::maskRow(int y) const {
    return m_mask->GetLineData(y);
}

int64_t AOISpans::PixelCount() const {
    int64_t n = 0;
    switch (m_kind) {
        case Kind::kRect:
            return int64_t(m_bounds.Width()) * m_bounds.Height();
        case Kind::kRegion:
            // Coordinates are stored in pairs: 2, 5, 8, 9 in a band three rows high count (3 + 1)
            // x 3 = 12 pixels.
            for (const Band& b : m_bands)
                for (uint32_t k = b.first; k < b.end; k += 2)
                    n += int64_t(m_xs[k + 1] - m_xs[k]) * (b.bottom - b.top);
            return n;
        case Kind::kMask:
            for (int y = m_bounds.top; y < m_bounds.bottom; ++y)
                ForEachSpan(y, [&](int x0, int x1) { n += x1 - x0; });
            return n;
    }
    return n;
}

// Rows and columns are image coordinates, not offsets from the corner of Bounds().
void AOISpans::FillMask(CPxImage& mask, uint8_t fill) const {
    for (int y = m_bounds.top; y < m_bounds.bottom; ++y) {
        uint8_t* row = mask.GetLineData(y);
        ForEachSpan(y, [&](int x0, int x1) { std::memset(row + x0, fill, size_t(x1 - x0)); });
    }
}

}  // namespace px
