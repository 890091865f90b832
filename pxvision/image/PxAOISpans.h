// The spans of an area of interest: for each row, the runs [x0, x1) of columns an operator
// processes, taken straight from the area's region so that the cost of walking an area follows
// the area, not the image.
//
// Three forms, one interface:
//   - a rectangle (the whole image, or a rectangle area): one span per row;
//   - a region: the region's y-x bands clipped to a bounding rectangle, each band a sorted list
//     of disjoint spans, found for a row by binary search over the bands;
//   - a mask (a full-size byte image, non-zero inside): the runs of non-zero bytes of the row,
//     found by px::ForEachSpan (PxRowLoop.h). Used when the area is given only as a mask.
// Spans never leave Bounds(), which is clipped to the image the spans were made for.
//
// An AOISpans does not own a mask it walks: the mask must outlive it (CPxIPBase keeps both).
// Copying is cheap for the rectangle form and copies the band lists for the region form.
//
// Example:
//
//     const px::AOISpans spans = px::AOISpans::FromInfo(src.GetImageInfo());
//     px::ForEachRow(info, spans.Bounds().top, spans.Bounds().bottom, [&](int y) {
//         spans.ForEachSpan(y, [&](int x0, int x1) { kernel(row(y), x0, x1); });
//     });
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/image/PxRowLoop.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxRgn.h"

class CPxImage;
class CPxImageInfo;

namespace px {

class PX_API AOISpans {
public:
    enum class Kind { kRect, kRegion, kMask };

    // The empty area: no rows, no spans.
    AOISpans() = default;

    // Every pixel of rect (an empty or inverted rectangle gives the empty area).
    static AOISpans FromRect(const CRect& rect);
    // The pixels of rgn inside clip (empty for an empty or inverted clip).
    static AOISpans FromRegion(const CRgn& rgn, const CRect& clip);
    // The non-zero bytes of mask inside rect (clipped to the mask). The mask is not copied.
    static AOISpans FromMask(const CPxImage& mask, const CRect& rect);
    // The area of interest of an image info: its owner's whole image without an explicit area,
    // else its region clipped to the owner. Empty without an owner.
    static AOISpans FromInfo(const CPxImageInfo& info);

    Kind GetKind() const { return m_kind; }
    // The rows and columns the spans lie in (for the region form the rectangle it was clipped
    // to, intersected with the region's bounding box).
    const CRect& Bounds() const { return m_bounds; }
    bool IsEmpty() const { return m_bounds.IsRectEmpty() != 0; }
    // True when every row of Bounds() is one full-width span (the rectangle form).
    bool IsRect() const { return m_kind == Kind::kRect; }

    // Calls span(x0, x1) for the spans of row y, left to right (nothing for a row outside
    // Bounds()).
    template <class Span>
    void ForEachSpan(int y, Span&& span) const {
        if (y < m_bounds.top || y >= m_bounds.bottom) return;
        switch (m_kind) {
            case Kind::kRect:
                span(static_cast<int>(m_bounds.left), static_cast<int>(m_bounds.right));
                return;
            case Kind::kRegion: {
                const int b = bandOf(y);
                if (b < 0) return;
                const Band& band = m_bands[b];
                for (uint32_t k = band.first; k < band.end; k += 2) span(m_xs[k], m_xs[k + 1]);
                return;
            }
            case Kind::kMask:
                px::ForEachSpan(maskRow(y), m_bounds.left, m_bounds.right, span);
                return;
        }
    }

    // Number of pixels of the area (walks the rows for the mask form).
    int64_t PixelCount() const;
    // Writes fill into every pixel of the area of an 8-bit image (a mask) of at least
    // Bounds()' size; other pixels are left alone.
    void FillMask(CPxImage& mask, uint8_t fill) const;

private:
    struct Band {
        int top, bottom;
        uint32_t first, end;  // indices into m_xs of the band's span coordinates
    };
    // Index of the band holding row y, or -1.
    int bandOf(int y) const;
    const uint8_t* maskRow(int y) const;

    Kind m_kind = Kind::kRect;
    CRect m_bounds{0, 0, 0, 0};
    std::vector<Band> m_bands;
    std::vector<int> m_xs;
    const CPxImage* m_mask = nullptr;
};

// The usual operator loop over an area: the progress-protocol row loop over the rows of
// spans.Bounds() (steps and order as for ForEachRowParallel; info is the source image's) and,
// in each row, span(y, x0, x1) for every span. span may return void or bool (false ends the
// loop, as a kernel's failure). Returns true when every row ran.
template <class Span>
bool ForEachSpanRow(CPxImageInfo& info, const AOISpans& spans, Span&& span,
                    RowOrder order = RowOrder::kAny, unsigned steps = kRowsFull) {
    const CRect& r = spans.Bounds();
    const int64_t workPerRow = r.right > r.left ? int64_t(r.right) - r.left : 0;
    return ForEachRowParallel(
        info, r.top, r.bottom, workPerRow,
        [&](int y) {
            bool go = true;
            spans.ForEachSpan(y, [&](int x0, int x1) {
                if (go) go = detail::callGoesOn(span, y, x0, x1);
            });
            return go;
        },
        order, steps);
}

}  // namespace px
