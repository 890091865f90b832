/*
 * Derives new regions by combining whole moved copies of a region with set operations, so the cost
 * follows the region's rectangles and not its pixels. Growing, shrinking and framing share one
 * helper that shifts a copy and merges it into a running result. Scaling instead exports the
 * rectangles to a buffer, rebuilds them through a transform and moves the outcome back into place.
 * The class methods forward to a region they only point to, so that region must outlive them.
 */
#include "pxvision/geometry/PxRgnUtil.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxRgn.h"

namespace {

// a := a <op> (a moved by dx, dy); a region that cannot be moved (coordinate range) is kept.
void CombineShifted(CRgn& acc, const CRgn& base, int dx, int dy, int mode) {
    CRgn moved;
    moved.CopyRgn(&base);
    if (moved.OffsetRgn(dx, dy) == RGN_ERROR) return;
    acc.CombineRgn(&acc, &moved, mode);
}

// Moves rgn by a 64-bit amount in steps that each fit an int; every step ends between the start
// and the target, so a target inside the coordinate range is reached. 0 when a step is refused.
bool OffsetBy(CRgn& rgn, int64_t dx, int64_t dy) {
    do {
        // A move of 3000000000 is taken as 2147483647, then 852516353.
        const int sx = static_cast<int>(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX));
        const int sy = static_cast<int>(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX));
        if (rgn.OffsetRgn(sx, sy) == RGN_ERROR) return false;
        dx -= sx;
        dy -= sy;
    } while (dx != 0 || dy != 0);
    return true;
}

}  // namespace

int PXF_ResizeRgn(CRgn& dst, CRgn& src, float sx, float sy, int centre) {
    const int bytes = src.GetRegionData(nullptr, 0);
    if (bytes <= 0) return 0;
    // Header-sized elements give storage aligned for RGNDATA, with the count rounded up: 80 bytes
    // take 3 elements of 32.
    std::vector<RGNDATAHEADER> buffer;
    try {
        buffer.resize((static_cast<size_t>(bytes) + sizeof(RGNDATAHEADER) - 1) /
                      sizeof(RGNDATAHEADER));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (src.GetRegionData(data, bytes) != bytes) return 0;

    // This scales about the origin, so the region's position is scaled too and has to be corrected
    // below.
    const XFORM xform{sx, 0.0f, 0.0f, sy, 0.0f, 0.0f};
    CRgn scaled;
    if (!scaled.CreateFromData(&xform, bytes, data)) return 0;

    CRect from, to;
    src.GetRgnBox(from);
    scaled.GetRgnBox(to);
    // Centres and the move in 64 bits: edges near the ends of the integer range would overflow.
    int64_t dx, dy;
    // Columns 10 to 20 doubled become 20 to 40: centring moves them by 15 - 30 = -15, corner
    // alignment by 10 - 20 = -10.
    if (centre) {
        dx = (int64_t{from.left} + from.right) / 2 - (int64_t{to.left} + to.right) / 2;
        dy = (int64_t{from.top} + from.bottom) / 2 - (int64_t{to.top} + to.bottom) / 2;
    } else {
        dx = int64_t{from.left} - to.left;
        dy = int64_t{from.top} - to.top;
    }
    if (!OffsetBy(scaled, dx, dy)) return 0;
    dst = std::move(scaled);
    return 1;
}

int PXF_InflateRgn(CRgn& rgn, int left, int top, int right, int bottom) {
    // Each shift starts from this snapshot. Shifting the growing region instead would fill the
    // corners: one pixel with margins of 1 must give a 5-pixel cross, not a 3 x 3 square.
    CRgn base;
    base.CopyRgn(&rgn);
    CombineShifted(rgn, base, -left, 0, RGN_OR);
    CombineShifted(rgn, base, 0, -top, RGN_OR);
    CombineShifted(rgn, base, right, 0, RGN_OR);
    CombineShifted(rgn, base, 0, bottom, RGN_OR);
    return 1;
}

int PXF_DeflateRgn(CRgn& rgn, int left, int top, int right, int bottom) {
    CRgn base;
    base.CopyRgn(&rgn);
    // Columns 0 to 10 with left = 2 meet their copy at 2 to 12, leaving 2 to 10.
    CombineShifted(rgn, base, left, 0, RGN_AND);
    CombineShifted(rgn, base, 0, top, RGN_AND);
    CombineShifted(rgn, base, -right, 0, RGN_AND);
    CombineShifted(rgn, base, 0, -bottom, RGN_AND);
    return 1;
}

int PXF_GetFrameRgn(CRgn& dst, CRgn& src, int dy, int dx) {
    CRgn frame;
    frame.CreateRectRgn(0, 0, 0, 0);
    const int shifts[4][2] = {{0, dy}, {0, -dy}, {dx, 0}, {-dx, 0}};
    for (const auto& s : shifts) {
        CRgn part;
        part.CopyRgn(&src);
        // Subtracting the copy moved down by dy leaves the pixels with nothing dy above them, the
        // top edge.
        CombineShifted(part, src, s[0], s[1], RGN_DIFF);
        frame.CombineRgn(&frame, &part, RGN_OR);
    }
    dst = std::move(frame);
    return 1;
}

int PXF_FillRgn(CDC* dc, CRgn* rgn, CBrush* brush) {
    if (!dc || !rgn || !brush) return 0;
    for (const RECT& r : rgn->GetRects()) dc->FillRect(&r, brush);
    return 1;
}

int CPxRgnUtil::GetRegionDataCount() const {
    return m_pRgn ? m_pRgn->GetRegionData(nullptr, 0) : 0;
}

int CPxRgnUtil::GetRegionData(unsigned char* buffer, int bufferSize) const {
    // A null buffer would turn the call into a size query and return a count with nothing written.
    if (!m_pRgn || !buffer) return 0;
    return m_pRgn->GetRegionData(reinterpret_cast<RGNDATA*>(buffer), bufferSize);
}

int CPxRgnUtil::CreateFromData(unsigned char* buffer, int count) {
    if (!m_pRgn || !buffer) return 0;
    return m_pRgn->CreateFromData(nullptr, count, reinterpret_cast<const RGNDATA*>(buffer)) ? 1 : 0;
}

int CPxRgnUtil::Resize(CRgn& dst, float sx, float sy, int centre) {
    return m_pRgn ? PXF_ResizeRgn(dst, *m_pRgn, sx, sy, centre) : 0;
}
