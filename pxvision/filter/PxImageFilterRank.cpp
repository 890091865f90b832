// CPxImageFilter's rank filters: Max, Min and Median over the clamped n x n window.
//
// Algorithms (each gives exactly the sorted-window result):
//   - grey Max and Min: separable van Herk / Gil-Werman passes (PxRankKernels.h), three
//     operations per sample whatever n is;
//   - 8-bit grey Median: for n = 3 a selection network on sorted column triples; otherwise
//     sliding column histograms (PxRankHistogram.h, Perreault-Hebert), a cost per pixel that
//     does not grow with n;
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
#include "pxvision/image/PxCpu.h"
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
T plainGreyRank(const CPxImage& src, const std::vector<WindowPixel>& window, Rank rank,
                uint32_t k) {
    if (rank != Rank::kMedian) {
        T best = sampleAt<T>(src, window[0].x, window[0].y);
        for (const WindowPixel& p : window) {
            const T v = sampleAt<T>(src, p.x, p.y);
            best = rank == Rank::kMax ? std::max(best, v) : std::min(best, v);
        }
        return best;
    }
    uint64_t hist[256] = {};
    for (const WindowPixel& p : window)
        hist[sampleAt<uint8_t>(src, p.x, p.y)] += uint64_t(p.wx) * uint64_t(p.wy);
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
void plainColourRank(const CPxImage& src, const std::vector<WindowPixel>& window, uint32_t k,
                     uint8_t* out) {
    auto luma = [&](const WindowPixel& p) {
        return px::detail::Luma(src.GetLineData(p.y) + p.x * C);
    };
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

// The one-row extremum kernel, baseline and built for AVX2 (flatten compiles the shared
// kernels into the body); both give the same bytes.
template <class Op, class T>
void extremumRow(const CPxImage& src, int y, int x0, int x1, int n, T* out, T* work) {
    px::ClampedExtremumRow<Op, 1, T>(src, y, x0, x1, n, out, work);
}
#if defined(__x86_64__) || defined(__i386__)
template <class Op, class T>
__attribute__((target("avx2"), flatten)) void extremumRowAvx2(const CPxImage& src, int y, int x0,
                                                              int x1, int n, T* out, T* work) {
    px::ClampedExtremumRow<Op, 1, T>(src, y, x0, x1, n, out, work);
}
#endif
template <class Op, class T>
auto pickExtremumRow() {
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2()) return &extremumRowAvx2<Op, T>;
#endif
    return &extremumRow<Op, T>;
}

// Window sizes up to which the one-row kernel (column extrema four rows per pass, then along
// the row) beats the strip form with its result plane.
constexpr int kFusedExtremumSize = 9;

// Small windows: the one-row kernel fused into the row loop, straight into D.
template <class Op, class T>
int greyExtremumRows(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    const int dstBytes = dst.GetByteCount();
    const auto rowKernel = pickExtremumRow<Op, T>();
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        thread_local std::vector<T> work, out;
        work.resize(size_t(5) * size_t(x1 - x0 + 2 * n));
        out.resize(size_t(x1 - x0));
        if (dstBytes == int(sizeof(T))) {  // D takes the samples as they are
            rowKernel(src, y, x0, x1, n, px::RowPtr<T>(dst, y) + x0, work.data());
            return;
        }
        rowKernel(src, y, x0, x1, n, out.data(), work.data());
        px::detail::WritePixels<T, 1>(out.data(), x1 - x0,
                                      dst.GetLineData(y) + ptrdiff_t(x0) * dstBytes, dstBytes);
    });
}

template <class T>
int greyExtremum(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
                 Rank rank) {
    if (n <= kFusedExtremumSize)
        return rank == Rank::kMax ? greyExtremumRows<px::MaxOp, T>(src, dst, spans, mark, n)
                                  : greyExtremumRows<px::MinOp, T>(src, dst, spans, mark, n);
    ResultPlane<T, 1> plane(spans.Bounds());
    if (rank == Rank::kMax)
        px::ClampedExtremumRect<px::MaxOp, 1, T>(src, plane.rect, n, plane.data.data(),
                                                 plane.stride);
    else
        px::ClampedExtremumRect<px::MinOp, 1, T>(src, plane.rect, n, plane.data.data(),
                                                 plane.stride);
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

std::vector<const uint8_t*> rowPointers(const CPxImage& img) {
    std::vector<const uint8_t*> rows(static_cast<size_t>(img.Height()));
    for (int y = 0; y < img.Height(); ++y) rows[size_t(y)] = img.GetLineData(y);
    return rows;
}

// Output columns per tile of the histogram filters: the column histograms of a tile (its
// columns and the window's reach, 544 bytes each) stay in the processor's second-level cache,
// where the row updates, which touch every column, would otherwise miss.
constexpr int kHistogramTileColumns = 256;

template <class Tile>
void forEachTile(const CRect& r, Tile&& tile) {
    for (int x0 = r.left; x0 < r.right; x0 += kHistogramTileColumns)
        tile(CRect(x0, r.top, std::min<int>(r.right, x0 + kHistogramTileColumns), r.bottom));
}

// The largest window whose n * n counts fit 16 bits.
constexpr int kNarrowCountSize = 255;

// Strips tall enough that building the column histograms (the window's rows) stays a small
// share of a strip's work.
int histogramStripRows(int n, int height) {
    return std::max(64, 2 * std::min(n, height));
}

// Byte minimum and maximum by value (so that the loops below vectorise).
inline uint8_t lesser(uint8_t a, uint8_t b) {
    return a < b ? a : b;
}
inline uint8_t greater(uint8_t a, uint8_t b) {
    return a < b ? b : a;
}
inline uint8_t med3(uint8_t a, uint8_t b, uint8_t c) {
    return greater(lesser(a, b), lesser(greater(a, b), c));
}

// lo, mid, hi := the sorted samples a, b, c of each column (disjoint arrays: the loop
// vectorises).
void sortColumns(const uint8_t* __restrict a, const uint8_t* __restrict b,
                 const uint8_t* __restrict c, uint8_t* __restrict lo, uint8_t* __restrict mid,
                 uint8_t* __restrict hi, int len) {
    for (int i = 0; i < len; ++i) {
        const uint8_t l = lesser(a[i], b[i]), h = greater(a[i], b[i]);
        lo[i] = lesser(l, c[i]);
        hi[i] = greater(h, c[i]);
        mid[i] = greater(l, lesser(h, c[i]));
    }
}

// out[i] := the median of the nine samples of columns i .. i + 2 from their sorted triples.
void medianOfColumns(const uint8_t* __restrict lo, const uint8_t* __restrict mid,
                     const uint8_t* __restrict hi, uint8_t* __restrict out, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t maxLo = greater(greater(lo[i], lo[i + 1]), lo[i + 2]);
        const uint8_t minHi = lesser(lesser(hi[i], hi[i + 1]), hi[i + 2]);
        out[i] = med3(maxLo, med3(mid[i], mid[i + 1], mid[i + 2]), minHi);
    }
}

// Both network steps, baseline and built for AVX2.
void medianNetwork(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* lo, uint8_t* mid,
                   uint8_t* hi, uint8_t* out, int count) {
    sortColumns(a, b, c, lo, mid, hi, count + 2);
    medianOfColumns(lo, mid, hi, out, count);
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"), flatten)) void medianNetworkAvx2(const uint8_t* a, const uint8_t* b,
                                                                const uint8_t* c, uint8_t* lo,
                                                                uint8_t* mid, uint8_t* hi,
                                                                uint8_t* out, int count) {
    sortColumns(a, b, c, lo, mid, hi, count + 2);
    medianOfColumns(lo, mid, hi, out, count);
}
#endif

// The 3 x 3 median of a row by a selection network: each padded column's three samples are
// sorted (low, middle, high); the median of the nine is then the median of the largest low,
// the median middle and the smallest high of the three columns. Branch-free byte minima and
// maxima along the row, fused into the row loop.
int greyMedian3(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark) {
    const int width = src.Width(), height = src.Height(), dstBytes = dst.GetByteCount();
    auto network = &medianNetwork;
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2()) network = &medianNetworkAvx2;
#endif
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        const int count = x1 - x0, len = count + 2;
        thread_local std::vector<uint8_t> buf;
        buf.resize(size_t(len) * 7);
        uint8_t *lo = buf.data(), *mid = lo + len, *hi = mid + len, *pad = hi + len;
        // D's own row when it takes the bytes as they are.
        uint8_t* out = dstBytes == 1 ? dst.GetLineData(y) + x0 : pad + 3 * len;
        const uint8_t* rows[3] = {src.GetLineData(px::ClampIndex(y - 1, height)),
                                  src.GetLineData(y),
                                  src.GetLineData(px::ClampIndex(y + 1, height))};
        const uint8_t* cols[3];
        for (int k = 0; k < 3; ++k) {
            if (x0 >= 1 && x1 < width) {
                cols[k] = rows[k] + x0 - 1;  // the padded columns are all inside the image
            } else {
                px::PadSegment<1>(rows[k], width, x0 - 1, len, pad + k * len);
                cols[k] = pad + k * len;
            }
        }
        const uint8_t *a = cols[0], *b = cols[1], *c = cols[2];
        network(a, b, c, lo, mid, hi, out, count);
        if (dstBytes != 1)
            px::detail::WritePixels<uint8_t, 1>(
                out, count, dst.GetLineData(y) + ptrdiff_t(x0) * dstBytes, dstBytes);
    });
}

template <class Count>
void greyMedianStrips(const CPxImage& src, const std::vector<const uint8_t*>& rows, int n,
                      ResultPlane<uint8_t, 1>& plane) {
    const uint32_t k = rankIndex(Rank::kMedian, n);
    const CRect& r = plane.rect;
    px::detail::ForEachStrip(r, histogramStripRows(n, src.Height()), int64_t(r.right - r.left) * 32,
                             [&](int y0, int y1) {
                                 forEachTile(r, [&](const CRect& tile) {
                                     px::detail::RankHistogram<Count> hist(rows.data(), src.Width(),
                                                                           src.Height(), tile, n);
                                     hist.Run(y0, y1, k, [&](int x, int y, int v, uint32_t) {
                                         plane.Row(y)[x - r.left] = static_cast<uint8_t>(v);
                                     });
                                 });
                             });
}

int greyMedian(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    if (n == 3) return greyMedian3(src, dst, spans, mark);
    ResultPlane<uint8_t, 1> plane(spans.Bounds());
    const std::vector<const uint8_t*> rows = rowPointers(src);
    if (n <= kNarrowCountSize)
        greyMedianStrips<uint16_t>(src, rows, n, plane);
    else
        greyMedianStrips<uint32_t>(src, rows, n, plane);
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

template <class Count, int C>
void colourRankStrips(const CPxImage& src, const std::vector<const uint8_t*>& rows, int n,
                      uint32_t k, ResultPlane<uint8_t, C>& plane) {
    const CRect& r = plane.rect;
    px::detail::ForEachStrip(r, histogramStripRows(n, src.Height()), int64_t(r.right - r.left) * 64,
                             [&](int y0, int y1) {
                                 forEachTile(r, [&](const CRect& tile) {
                                     px::detail::RankHistogram<Count> hist(rows.data(), src.Width(),
                                                                           src.Height(), tile, n);
                                     hist.Run(y0, y1, k, [&](int x, int y, int v, uint32_t place) {
                                         int px = x, py = y;
                                         hist.PickTiedPixel(x, y, v, place, px, py);
                                         std::copy_n(src.GetLineData(py) + px * C, C,
                                                     plane.Row(y) + (x - r.left) * C);
                                     });
                                 });
                             });
}

template <int C>
int colourRank(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
               Rank rank) {
    ResultPlane<uint8_t, C> plane(spans.Bounds());
    const CPxImage luma = lumaPlane<C>(src);
    const std::vector<const uint8_t*> rows = rowPointers(luma);
    if (n <= kNarrowCountSize)
        colourRankStrips<uint16_t, C>(src, rows, n, rankIndex(rank, n), plane);
    else
        colourRankStrips<uint32_t, C>(src, rows, n, rankIndex(rank, n), plane);
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

// The plain window loop of a rank operation (in place).
template <class Tag>
int plainRank(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
              Rank rank) {
    using T = typename Tag::Sample;
    constexpr int C = Tag::kChannels;
    const uint32_t k = rankIndex(rank, n);
    return px::detail::PlainWindowRows<T, C>(
        src, dst, spans, mark, n, [&](std::vector<WindowPixel>& window, int, int, T* res) {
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
    return runRank(m_pSrcImage, m_pDstImage, CheckDstFits(), GetAOISpans(), m_rectAOI.Height(),
                   size, Rank::kMax);
}

int CPxImageFilter::Min(int size) {
    return runRank(m_pSrcImage, m_pDstImage, CheckDstFits(), GetAOISpans(), m_rectAOI.Height(),
                   size, Rank::kMin);
}

int CPxImageFilter::Median(int size) {
    return runRank(m_pSrcImage, m_pDstImage, CheckDstFits(), GetAOISpans(), m_rectAOI.Height(),
                   size, Rank::kMedian);
}
