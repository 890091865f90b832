// CPxImageFilter::KirschEdge: compass edge strength of 8- and 16-bit grey images.
//
// For each pixel P with neighbours NW, N, NE, W, E, SW, S, SE seven values are formed, each the
// sum of a three-pixel arc minus the sum of the opposite arc, plus (P - N):
//   e1 = (N + NE + E) - (S + SW + W),   e2 = (NW + N + NE) - (SE + S + SW),
//   e3 = (W + NW + N) - (E + SE + S),   e4 = (SW + W + NW) - (NE + E + SE),
//   e5 = -e1 arc,  e6 = -e2 arc,  e7 = (E + SE + S) - (W + NW + N)   (each + P - N);
// the arc (NE + E + SE) - (NW + W + SW) takes no part. D := min(|max(e1 .. e7)|, 255) for both
// sample widths.
//
// Border: pixels of the area on the image's outer one-pixel frame are set to 0 (all of D's
// bytes) before the rows run, and the others never need a neighbour outside the image. Colour
// images are refused with 0 before anything is written; other formats that are not 8- or
// 16-bit grey get the frame, the completion mark and the result 1.
// In place: rows in order, pixels one at a time, so later pixels see the results (and the frame)
// already written. Threads: rows on the worker pool otherwise.
#include <cstring>

#include "pxvision/filter/PxFilterRows.h"
#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxDispatch.h"

namespace {

constexpr int kRefused = -0x7fffffff;

// Zeroes the area's pixels on the image's outer frame: rows 0 and height-1, columns 0 and
// width-1.
void zeroFrame(CPxImage& dst, const px::AOISpans& spans, int width, int height) {
    const size_t bytes = static_cast<size_t>(dst.GetByteCount());
    const CRect& r = spans.Bounds();
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = dst.GetLineData(y);
        const bool edgeRow = y == 0 || y == height - 1;
        spans.ForEachSpan(y, [&](int x0, int x1) {
            if (edgeRow) {
                std::memset(row + static_cast<size_t>(x0) * bytes, 0, bytes * size_t(x1 - x0));
                return;
            }
            if (x0 == 0) std::memset(row, 0, bytes);
            if (x1 == width) std::memset(row + static_cast<size_t>(width - 1) * bytes, 0, bytes);
        });
    }
}

// The edge strength of one pixel from its three rows at column x.
template <class T>
inline int kirschAt(const T* up, const T* mid, const T* down, int x) {
    const int nw = up[x - 1], n = up[x], ne = up[x + 1];
    const int w = mid[x - 1], p = mid[x], e = mid[x + 1];
    const int sw = down[x - 1], s = down[x], se = down[x + 1];
    const int pn = p - n;
    const int a1 = (n + ne + e) - (s + sw + w);
    const int a2 = (nw + n + ne) - (se + s + sw);
    const int a3 = (w + nw + n) - (e + se + s);
    const int a4 = (sw + w + nw) - (ne + e + se);
    const int a7 = (e + se + s) - (w + nw + n);
    const int best = std::max({a1, a2, a3, a4, -a1, -a2, a7}) + pn;
    const int v = best < 0 ? -best : best;
    return v > 255 ? 255 : v;
}

template <class T, class DT>
int kirschRows(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark) {
    const int width = src.Width(), height = src.Height();
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        if (y == 0 || y == height - 1) return;
        const T* up = px::RowPtr<T>(src, y - 1);
        const T* mid = px::RowPtr<T>(src, y);
        const T* down = px::RowPtr<T>(src, y + 1);
        DT* d = px::RowPtr<DT>(dst, y);
        const int a = std::max(x0, 1), b = std::min(x1, width - 1);
        for (int x = a; x < b; ++x) px::detail::StoreInt(d + x, kirschAt(up, mid, down, x));
    });
}

}  // namespace

int CPxImageFilter::KirschEdge() {
    if (!CheckDstFits()) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    const PXT_IDataFormat format = src.GetDataFormat();
    if (format == PXDF_8U_C3 || format == PXDF_8U_C4) return 0;
    const px::AOISpans& spans = GetAOISpans();
    const int32_t mark = m_rectAOI.Height();
    zeroFrame(dst, spans, src.Width(), src.Height());
    const int r = px::DispatchImage2<px::Formats<PXDF_8U, PXDF_16U>,
                                     px::Formats<PXDF_8U, PXDF_16U, PXDF_32, PXDF_32F, PXDF_64F>>(
        src, dst, kRefused, [&](auto st, auto dt) {
            return kirschRows<typename decltype(st)::Sample, typename decltype(dt)::Sample>(
                src, dst, spans, mark);
        });
    return r == kRefused ? px::Refuse(src.GetImageInfo(), mark, px::Refusal::kMarkAndOne) : r;
}
