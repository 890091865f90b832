// CPxImageUtil nearest-neighbour resizing. The source index of every output column and row is
// computed once (px::NearestIndexMap, the same map CPxImage::SetImage uses, so both scale an
// image identically); the rows are then gathered with fixed-size pixel copies, in chunks of
// rows shared out by px::ParallelRows.
#include <cstring>
#include <vector>

#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxImageUtilDetail.h"
#include "pxvision/image/PxParallel.h"

using px::detail::WithPixelSize;

namespace {

// The step k when index[x] == index[0] + k * x for every x (k = 1 or 2), else 0.
int ConstantStep(const int* index, int n) {
    const int step = n > 1 ? index[1] - index[0] : 1;
    if (step != 1 && step != 2) return 0;
    for (int x = 1; x < n; ++x)
        if (index[x] != index[0] + step * x) return 0;
    return step;
}

// d[x] = s[kStep * x] for pixels of n bytes (a compile-time constant for the common sizes).
template <int kStep, class N>
void GatherStride(BYTE* d, const BYTE* s, int w, N n) {
    const size_t bc = size_t(n);
    for (int x = 0; x < w; ++x) {
        for (size_t c = 0; c < bc; ++c) d[size_t(x) * bc + c] = s[size_t(x) * kStep * bc + c];
    }
}

}  // namespace

int CPxImageUtil::Resize(CPxImage& target, CSize size, CRect rect) {
    if (!m_pImage || !m_pImage->CheckCreated()) return 0;
    if (&target == m_pImage) {
        return px::detail::OnOwnCopy(*this, *m_pImage,
                                     [&](CPxImageUtil& util) { return util.Resize(target, size, rect); });
    }
    const CPxImage& src = *m_pImage;
    if (rect.top == rect.bottom) rect = src.GetRect();
    if (rect.Height() <= 0 || rect.Width() <= 0 || rect.left < 0 || rect.top < 0 ||
        rect.right > src.Width() || rect.bottom > src.Height()) {
        return 0;
    }
    if (size.cx <= 0 || size.cy <= 0) return 0;
    // Every pixel is written below: only the row padding is cleared (in the chunks), as a
    // cleared image would have it.
    target.Create(src.GetColorModel(), size.cx, size.cy, 0);
    if (!target.CheckCreated()) return 0;

    const int w = size.cx, h = size.cy;
    std::vector<int> cols(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
    px::NearestIndexMap(rect.left, rect.Width(), w, cols.data());
    px::NearestIndexMap(rect.top, rect.Height(), h, rows.data());
    // Where the column map is a plain stride (equal size: 1; exact halving: 2, as the map gives
    // for even widths), the row is a block copy or a fixed-stride gather the compiler vectorises.
    const int colStep = ConstantStep(cols.data(), w);
    WithPixelSize(size_t(src.GetByteCount()), [&](auto n) {
        const size_t bc = size_t(n);
        const size_t used = size_t(w) * bc, stride = size_t(target.GetDataWidthBytes());
        px::ParallelRows(0, h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                // Consecutive output rows reading the same source row are copies of the first
                // (within the chunk: the row before it belongs to another one).
                BYTE* d = target.GetLineData(y);
                if (stride > used) std::memset(d + used, 0, stride - used);
                if (y > y0 && rows[y] == rows[y - 1]) {
                    std::memcpy(d, target.GetLineData(y - 1), size_t(w) * bc);
                    continue;
                }
                const BYTE* s = src.GetLineData(rows[y]);
                if (colStep == 1) {
                    std::memcpy(d, s + size_t(cols[0]) * bc, used);
                } else if (colStep == 2) {
                    GatherStride<2>(d, s + size_t(cols[0]) * bc, w, n);
                } else {
                    for (int x = 0; x < w; ++x)
                        std::memcpy(d + size_t(x) * bc, s + size_t(cols[x]) * bc, bc);
                }
            }
        });
    });
    return 1;
}

int CPxImageUtil::Resize(CPxImage& target, PXT_ZoomLevel level) {
    if (!m_pImage || !m_pImage->CheckCreated()) return 0;
    const float f = PXF_GetZoomFactor(level);
    const double w = double(f * m_pImage->Width()), h = double(f * m_pImage->Height());
    if (w >= 2147483647.0 || h >= 2147483647.0) return 0;  // no such image can be made
    const CSize size(static_cast<int>(w), static_cast<int>(h));
    return Resize(target, size, CRect(0, 0, m_pImage->Width(), m_pImage->Height()));
}
