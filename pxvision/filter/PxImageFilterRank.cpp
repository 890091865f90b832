// CPxImageFilter's rank filters: Max, Min and Median over the clamped n x n window.
//
// Algorithms (each gives exactly the sorted-window result):
//   - grey Max and Min: separable van Herk / Gil-Werman passes (PxRankKernels.h), three
//     operations per sample whatever n is;
//   - 8-bit grey Median: sliding column histograms (PxRankHistogram.h, Perreault-Hebert), a
//     cost per pixel that does not grow with n;
//   - colour Max, Min and Median: the same histograms over the image's luma plane select the
//     luma of the wanted rank and its place among the window's pixels of that luma; the place
//     gives the pixel by the tie rule (window read column by column, each column top to
//     bottom, stably sorted by luma), found by walking the window's columns and then one
//     column's rows: O(n) per pixel.
// Border: neighbours clamped to the nearest edge pixel, every window holds n * n samples.
// In place (SetSingleImage): the plain window loop in row order, so later pixels see the
// results already written. Threads: strips of rows on the worker pool otherwise; same bytes
// with any thread count.
#include <algorithm>
#include <vector>

#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/filter/PxRankDetail.h"
#include "pxvision/filter/PxRankHistogram.h"
#include "pxvision/filter/PxRankKernels.h"
#include "pxvision/image/PxDispatch.h"

namespace {

using px::detail::ResultPlane;
using px::detail::WindowPixel;

// Which sample of the ascending window order an operation takes.
enum class Rank { kMin, kMedian, kMax };

uint32_t rankIndex(Rank rank, int n) {
    const uint32_t count = uint32_t(n) * uint32_t(n);
    return rank == Rank::kMin ? 0 : (rank == Rank::kMax ? count - 1 : count / 2);
}

template <class T>
T sampleAt(const CPxImage& img, int x, int y) {
    return px::RowPtr<T>(img, y)[x];
}

// The k-th sample (ascending) of a grey window given as distinct pixels with weights.
template <class T>
T plainGreyRank(const CPxImage& src, const std::vector<WindowPixel>& window, Rank rank, uint32_t k) {
    if (rank != Rank::kMedian) {
        T best = sampleAt<T>(src, window[0].x, window[0].y);
        for (const WindowPixel& p : window) {
            const T v = sampleAt<T>(src, p.x, p.y);
            best = rank == Rank::kMax ? std::max(best, v) : std::min(best, v);
        }
        return best;
    }
    uint64_t hist[256] = {};
    for (const WindowPixel& p : window) hist[sampleAt<uint8_t>(src, p.x, p.y)] += uint64_t(p.wx) * uint64_t(p.wy);
    uint64_t below = 0;
    int v = 0;
    while (below + hist[v] <= k) below += hist[v++];
    return static_cast<T>(v);
}

// The pixel of rank k of a colour window given as distinct pixels in tie order. A column
// repeated by clamping is a whole copy of the column in the tie order, so among pixels of
// equal luma the copies follow one another: the place r within that luma is found column by
// column (r modulo one copy's count in the column that holds it), then row by row.
template <int C>
void plainColourRank(const CPxImage& src, const std::vector<WindowPixel>& window, uint32_t k, uint8_t* out) {
    auto luma = [&](const WindowPixel& p) { return px::detail::Luma(src.GetLineData(p.y) + p.x * C); };
    uint64_t hist[256] = {};
    for (const WindowPixel& p : window) hist[luma(p)] += uint64_t(p.wx) * uint64_t(p.wy);
    uint64_t r = k;
    int L = 0;
    while (r >= hist[L]) r -= hist[L++];
    const WindowPixel* pick = &window[0];
    for (size_t i = 0; i < window.size();) {
        size_t e = i;
        uint64_t count = 0;
        for (; e < window.size() && window[e].x == window[i].x; ++e)
            if (luma(window[e]) == L) count += uint64_t(window[e].wy);
        if (r >= count * uint64_t(window[i].wx)) {
            r -= count * uint64_t(window[i].wx);
            i = e;
            continue;
        }
        r %= count;
        for (size_t j = i; j < e; ++j) {
            if (luma(window[j]) != L) continue;
            if (r < uint64_t(window[j].wy)) {
                pick = &window[j];
                break;
            }
            r -= uint64_t(window[j].wy);
        }
        break;
    }
    std::copy_n(src.GetLineData(pick->y) + pick->x * C, C, out);
}

// Small windows: the direct row kernel fused into the row loop, straight into D.
template <class Op, class T>
int greyExtremumRows(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    const int dstBytes = dst.GetByteCount();
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        thread_local std::vector<T> work, out;
        work.resize(size_t(4) * size_t(x1 - x0 + 2 * n));
        out.resize(size_t(x1 - x0));
        px::ClampedExtremumRow<Op, 1, T>(src, y, x0, x1, n, out.data(), work.data());
        px::detail::WritePixels<T, 1>(out.data(), x1 - x0, dst.GetLineData(y) + ptrdiff_t(x0) * dstBytes, dstBytes);
    });
}

template <class T>
int greyExtremum(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
                 Rank rank) {
    if (n <= px::kRankDirectSize)
        return rank == Rank::kMax ? greyExtremumRows<px::MaxOp, T>(src, dst, spans, mark, n)
                                  : greyExtremumRows<px::MinOp, T>(src, dst, spans, mark, n);
    ResultPlane<T, 1> plane(spans.Bounds());
    if (rank == Rank::kMax)
        px::ClampedExtremumRect<px::MaxOp, 1, T>(src, plane.rect, n, plane.data.data(), plane.stride);
    else
        px::ClampedExtremumRect<px::MinOp, 1, T>(src, plane.rect, n, plane.data.data(), plane.stride);
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

std::vector<const uint8_t*> rowPointers(const CPxImage& img) {
    std::vector<const uint8_t*> rows(static_cast<size_t>(img.Height()));
    for (int y = 0; y < img.Height(); ++y) rows[size_t(y)] = img.GetLineData(y);
    return rows;
}

// Strips tall enough that building the column histograms (the window's rows) stays a small
// share of a strip's work.
int histogramStripRows(int n, int height) {
    return std::max(64, 2 * std::min(n, height));
}

int greyMedian(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    ResultPlane<uint8_t, 1> plane(spans.Bounds());
    const std::vector<const uint8_t*> rows = rowPointers(src);
    const uint32_t k = rankIndex(Rank::kMedian, n);
    const CRect& r = plane.rect;
    px::detail::ForEachStrip(r, histogramStripRows(n, src.Height()), int64_t(r.right - r.left) * 32,
                             [&](int y0, int y1) {
                                 px::detail::RankHistogram hist(rows.data(), src.Width(), src.Height(), r, n);
                                 hist.Run(y0, y1, k, [&](int x, int y, int v, uint32_t) {
                                     plane.Row(y)[x - r.left] = static_cast<uint8_t>(v);
                                 });
                             });
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

// The luma plane of a whole colour image.
template <int C>
CPxImage lumaPlane(const CPxImage& src) {
    CPxImage luma(PXCM_GRAY8, src.Width(), src.Height(), 0);
    px::ParallelRows(0, src.Height(), src.Width(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src.GetLineData(y);
            uint8_t* l = luma.GetLineData(y);
            for (int x = 0; x < src.Width(); ++x) l[x] = px::detail::Luma(s + x * C);
        }
    });
    return luma;
}

template <int C>
int colourRank(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
               Rank rank) {
    ResultPlane<uint8_t, C> plane(spans.Bounds());
    const CPxImage luma = lumaPlane<C>(src);
    const std::vector<const uint8_t*> rows = rowPointers(luma);
    const uint32_t k = rankIndex(rank, n);
    const CRect& r = plane.rect;
    px::detail::ForEachStrip(r, histogramStripRows(n, src.Height()), int64_t(r.right - r.left) * 64,
                             [&](int y0, int y1) {
                                 px::detail::RankHistogram hist(rows.data(), src.Width(), src.Height(), r, n);
                                 hist.Run(y0, y1, k, [&](int x, int y, int v, uint32_t place) {
                                     int px = x, py = y;
                                     hist.PickTiedPixel(x, y, v, place, px, py);
                                     std::copy_n(src.GetLineData(py) + px * C, C, plane.Row(y) + (x - r.left) * C);
                                 });
                             });
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

// The plain window loop of a rank operation (in place).
template <class Tag>
int plainRank(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n, Rank rank) {
    using T = typename Tag::Sample;
    constexpr int C = Tag::kChannels;
    const uint32_t k = rankIndex(rank, n);
    return px::detail::PlainWindowRows<T, C>(src, dst, spans, mark, n,
                                            [&](std::vector<WindowPixel>& window, int, int, T* res) {
                                                if constexpr (C == 1)
                                                    res[0] = plainGreyRank<T>(src, window, rank, k);
                                                else
                                                    plainColourRank<C>(src, window, k, res);
                                            });
}

// One rank operation over the accepted formats (grey 16-bit only for Max).
int runRank(CPxImage* srcImage, CPxImage* dstImage, int fits, const px::AOISpans& spans,
            int32_t mark, int n, Rank rank) {
    if (!fits || !px::detail::RankSizeOk(n)) return 0;
    CPxImage& src = *srcImage;
    CPxImage& dst = *dstImage;
    auto run = [&](auto tag) -> int {
        using Tag = decltype(tag);
        using T = typename Tag::Sample;
        if (&src == &dst) return plainRank<Tag>(src, dst, spans, mark, n, rank);
        if constexpr (Tag::kChannels == 1) {
            if (rank == Rank::kMedian) return greyMedian(src, dst, spans, mark, n);
            return greyExtremum<T>(src, dst, spans, mark, n, rank);
        } else {
            return colourRank<Tag::kChannels>(src, dst, spans, mark, n, rank);
        }
    };
    if (rank == Rank::kMax)
        return px::DispatchImage<PXDF_8U, PXDF_16U, PXDF_8U_C3, PXDF_8U_C4>(src, 0, run);
    return px::DispatchImage<PXDF_8U, PXDF_8U_C3, PXDF_8U_C4>(src, 0, run);
}

}  // namespace

int CPxImageFilter::Max(int size) {
    return runRank(m_pSrcImage, m_pDstImage, CheckDstFits(), GetAOISpans(), m_rectAOI.Height(), size,
                   Rank::kMax);
}

int CPxImageFilter::Min(int size) {
    return runRank(m_pSrcImage, m_pDstImage, CheckDstFits(), GetAOISpans(), m_rectAOI.Height(), size,
                   Rank::kMin);
}

int CPxImageFilter::Median(int size) {
    return runRank(m_pSrcImage, m_pDstImage, CheckDstFits(), GetAOISpans(), m_rectAOI.Height(), size,
                   Rank::kMedian);
}
