// Erosion, dilation, opening and closing (see PxMorphology.h for the contract).
//
// Algorithm. The minimum (maximum) over an n x n square is separable: it is the minimum over n
// columns of the minima over n rows. The rows of the area are cut into bands of rows; each
// worker computes, for the band holding the row it is asked for,
//   1. the column pass: V(y, x) = min of S over the rows y + lo .. y + hi (clamped), for the
//      band's rows at once; for n above 4 by van Herk / Gil-Werman (M. van Herk, Pattern
//      Recognition Letters 13, 1992; J. Gil and M. Werman, IEEE PAMI 15, 1993): the rows are
//      grouped in blocks of n, a running minimum downwards from each block start (P) and one
//      upwards from each block end (S) give every window as min(S(start), P(end)), three row
//      operations per row whatever n is;
//   2. the row pass over a copy of V's row padded with its edge pixels: windows of 1, 2, 4, ...
//      samples by doubling and the n-sample window as the minimum of two overlapping ones,
//      about log2(n) passes of byte minima over the row.
// Every step is a loop of byte minima over a whole row (channels interleaved, a pixel step of
// C bytes), which the compiler turns into vector code; an AVX2 copy is picked once per call.
// Windows larger than the image are cut to it first (clamped taps only repeat edge pixels and
// repeated samples do not change a minimum), so a huge n costs as much as the image's size.
//
// In place (S and D one image) later pixels must see the results already written, which no
// separable order reproduces: that case runs the direct window loop, rows in order.
// Threads: bands are computed where they are needed (per worker, cached for its next rows), rows
// on the worker pool; every output byte is a function of S alone, so any split gives the same
// bytes.
#include "pxvision/filter/PxMorphology.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxRowLoop.h"

namespace {

template <bool Max>
inline uint8_t pick(uint8_t a, uint8_t b) {
    if constexpr (Max) {
        return a > b ? a : b;
    } else {
        return a < b ? a : b;
    }
}

// The byte loops of both passes, compiled for the baseline and for AVX2 (same bytes):
// combine<K>: out[i] := pick over in[0][i] .. in[K-1][i] (out apart from the inputs), K = 2 .. 4;
// into: acc[i] := pick(acc[i], b[i]).
template <bool Max, int K>
[[gnu::always_inline]] inline void combineImpl(uint8_t* __restrict out, const uint8_t* const* in,
                                               size_t n) {
    const uint8_t* a = in[0];
    const uint8_t* b = in[1];
    const uint8_t* c = in[K > 2 ? 2 : 1];
    const uint8_t* d = in[K > 3 ? 3 : 1];
    for (size_t i = 0; i < n; ++i) {
        uint8_t v = pick<Max>(a[i], b[i]);
        if constexpr (K > 2) v = pick<Max>(v, c[i]);
        if constexpr (K > 3) v = pick<Max>(v, d[i]);
        out[i] = v;
    }
}
template <bool Max>
[[gnu::always_inline]] inline void intoImpl(uint8_t* __restrict acc, const uint8_t* __restrict b,
                                            size_t n) {
    for (size_t i = 0; i < n; ++i) acc[i] = pick<Max>(acc[i], b[i]);
}
template <bool Max, int K>
void combineBase(uint8_t* out, const uint8_t* const* in, size_t n) {
    combineImpl<Max, K>(out, in, n);
}
template <bool Max>
void intoBase(uint8_t* acc, const uint8_t* b, size_t n) {
    intoImpl<Max>(acc, b, n);
}
#if defined(__x86_64__) || defined(__i386__)
template <bool Max, int K>
__attribute__((target("avx2"))) void combineAvx2(uint8_t* out, const uint8_t* const* in, size_t n) {
    combineImpl<Max, K>(out, in, n);
}
template <bool Max>
__attribute__((target("avx2"))) void intoAvx2(uint8_t* acc, const uint8_t* b, size_t n) {
    intoImpl<Max>(acc, b, n);
}
#endif

using CombineFn = void (*)(uint8_t*, const uint8_t* const*, size_t);

template <bool Max>
struct ByteOps {
    CombineFn combine[5];  // by input count, 2 .. 4
    void (*into)(uint8_t*, const uint8_t*, size_t);
    // out := pick(a, b).
    void Pair(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) const {
        const uint8_t* in[2] = {a, b};
        combine[2](out, in, n);
    }
    // out[i] := pick over k < K of in[i + k * step], K = 1 .. 4 (out apart from in).
    void Shifted(uint8_t* out, const uint8_t* in, size_t step, int K, size_t n) const {
        if (K == 1) {
            std::memcpy(out, in, n);
            return;
        }
        const uint8_t* p[4] = {in, in + step, in + 2 * step, in + 3 * step};
        combine[K](out, p, n);
    }
};

template <bool Max>
ByteOps<Max> pickOps() {
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2())
        return {{nullptr, nullptr, combineAvx2<Max, 2>, combineAvx2<Max, 3>, combineAvx2<Max, 4>},
                intoAvx2<Max>};
#endif
    return {{nullptr, nullptr, combineBase<Max, 2>, combineBase<Max, 3>, combineBase<Max, 4>},
            intoBase<Max>};
}

// Column windows up to this many rows are taken directly, in one pass (cheaper there than van
// Herk's three passes over a band; measured: seven rows direct lose).
constexpr int kDirectRows = 4;

// The window of size n cut to an image extent: the same clamped taps, at most 2 * extent - 1.
px::Window cutWindow(px::Window w, int extent) {
    return px::Window{std::max(w.lo, -(extent - 1)), std::min(w.hi, extent - 1)};
}

// Rows per band: enough that the 2 (n - 1) extra rows van Herk / Gil-Werman reads per band stay
// a small share, few enough that a band's two buffers stay near the caches.
int bandRows(int n, int64_t rowBytes) {
    const int64_t cap = std::max<int64_t>(64, (int64_t(4) << 20) / std::max<int64_t>(1, rowBytes));
    return static_cast<int>(std::clamp<int64_t>(2 * int64_t(n), 64, cap));
}

// One erosion or dilation, not in place: the band cache and both passes.
template <bool Max>
class SeparablePass {
public:
    SeparablePass(const CPxImage& src, CPxImage& dst, const CRect& bounds, int size, int channels)
        : m_src(src), m_dst(dst), m_C(channels), m_ops(pickOps<Max>()) {
        const px::Window win = px::WindowOffsets(size);
        m_wx = cutWindow(win, src.Width());
        m_wy = cutWindow(win, src.Height());
        // V is kept for the padded columns bounds.left + lo .. bounds.right - 1 + hi.
        m_padLeft = bounds.left + m_wx.lo;
        m_padCols = (bounds.right - bounds.left) + m_wx.Size() - 1;
        m_rowBytes = size_t(m_padCols) * size_t(m_C);
        m_top = bounds.top;
        m_bottom = bounds.bottom;
        // Small windows take each V row straight from its source rows (a band of one row, kept
        // for the row's other spans); larger ones share the van Herk blocks over a band.
        m_band = m_wy.Size() <= kDirectRows ? 1 : bandRows(m_wy.Size(), int64_t(m_rowBytes));
        static std::atomic<uint64_t> calls{0};
        m_call = ++calls;
    }

    // D's span [x0, x1) of row y.
    void Span(int y, int x0, int x1) {
        const uint8_t* v = bandRow(y) + size_t(x0 + m_wx.lo - m_padLeft) * size_t(m_C);
        rowPass(v, m_dst.GetLineData(y) + size_t(x0) * size_t(m_C), x1 - x0);
    }

private:
    struct Cache {
        uint64_t call = 0;
        int band = -1;
        std::vector<uint8_t> rows;  // the band's V rows, then scratch rows
    };
    static Cache& cache() {
        thread_local Cache c;
        return c;
    }

    const uint8_t* srcRow(int t) const {
        return m_src.GetLineData(px::ClampIndex(t + m_wy.lo, m_src.Height()));
    }
    // Columns of V computed from S (the padded columns inside the image).
    int firstCol() const { return std::max(0, m_padLeft); }
    int endCol() const { return std::min(m_src.Width(), m_padLeft + m_padCols); }

    const uint8_t* bandRow(int y) {
        Cache& c = cache();
        const int band = (y - m_top) / m_band;
        if (c.call != m_call || c.band != band) {
            const int y0 = m_top + band * m_band;
            computeBand(c, y0, std::min(y0 + m_band, m_bottom));
            c.call = m_call;
            c.band = band;
        }
        const int y0 = m_top + band * m_band;
        return c.rows.data() + size_t(y - y0) * m_rowBytes;
    }

    void computeBand(Cache& c, int y0, int y1);
    void columnsDirect(uint8_t* out, int y0, int y1, size_t off, size_t n) const;
    void columnsVHGW(uint8_t* out, uint8_t* scratch, int y0, int y1, size_t off, size_t n) const;
    // One step of a running minimum: dst := row at a block's first row (or with no prev),
    // else pick(prev, row); dst may be prev.
    void step(uint8_t* dst, const uint8_t* prev, const uint8_t* row, size_t n, bool first) const {
        if (first || !prev) {
            std::memcpy(dst, row, n);
        } else if (dst == prev) {
            m_ops.into(dst, row, n);
        } else {
            m_ops.Pair(dst, prev, row, n);
        }
    }
    void padEdges(uint8_t* row) const;
    void rowPass(const uint8_t* in, uint8_t* out, int count);

    const CPxImage& m_src;
    CPxImage& m_dst;
    const int m_C;
    const ByteOps<Max> m_ops;
    px::Window m_wx{}, m_wy{};
    int m_padLeft = 0, m_padCols = 0, m_top = 0, m_bottom = 0, m_band = 64;
    size_t m_rowBytes = 0;
    uint64_t m_call = 0;
};

// V rows y0 .. y1 - 1 of the band into c.rows (padded rows of m_rowBytes bytes).
template <bool Max>
void SeparablePass<Max>::computeBand(Cache& c, int y0, int y1) {
    const size_t rows = size_t(y1 - y0);
    const bool vhgw = m_wy.Size() > kDirectRows;
    c.rows.resize(rows * m_rowBytes * (vhgw ? 2 : 1) + m_rowBytes);
    uint8_t* out = c.rows.data();
    const size_t off = size_t(firstCol()) * size_t(m_C);
    const size_t n = size_t(endCol() - firstCol()) * size_t(m_C);
    const size_t into = size_t(firstCol() - m_padLeft) * size_t(m_C);
    if (vhgw) {
        columnsVHGW(out + into, out + rows * m_rowBytes + into, y0, y1, off, n);
    } else {
        columnsDirect(out + into, y0, y1, off, n);
    }
    for (size_t r = 0; r < rows; ++r) padEdges(out + r * m_rowBytes);
}

// Small windows: each V row is the minimum of its n' (at most kDirectRows) source rows, in one
// pass.
template <bool Max>
void SeparablePass<Max>::columnsDirect(uint8_t* out, int y0, int y1, size_t off, size_t n) const {
    const int k = m_wy.Size();
    for (int y = y0; y < y1; ++y, out += m_rowBytes) {
        const uint8_t* rows[kDirectRows];
        for (int j = 0; j < k; ++j) rows[j] = srcRow(y + j) + off;
        if (k == 1) {
            std::memcpy(out, rows[0], n);
        } else {
            m_ops.combine[k](out, rows, n);
        }
    }
}

// van Herk / Gil-Werman over the rows, in the coordinate t = padded row - lo (so the window of
// output row y is t = y .. y + n - 1 and blocks start at multiples of n). S(t) is the running
// minimum from the end of t's block up to t, P(t) from the start of t's block down to t.
template <bool Max>
void SeparablePass<Max>::columnsVHGW(uint8_t* out, uint8_t* scratch, int y0, int y1, size_t off,
                                     size_t n) const {
    const int k = m_wy.Size();
    const size_t stride = m_rowBytes;
    // S for t = y0 .. y1 - 1 into out, walking up from the end of the last row's block.
    uint8_t* acc = scratch + size_t(y1 - y0) * stride;  // the row past the scratch rows
    const int sEnd = ((y1 - 1) / k + 1) * k - 1;
    const uint8_t* prev = nullptr;
    for (int t = sEnd; t >= y0; --t) {
        uint8_t* dst = t < y1 ? out + size_t(t - y0) * stride : acc;
        step(dst, prev, srcRow(t) + off, n, t % k == k - 1);
        prev = dst;
    }
    // P for t = y0 + k - 1 .. y1 + k - 2 into scratch, walking down from that block's start.
    const int pFirst = y0 + k - 1, pStart = (pFirst / k) * k;
    prev = nullptr;
    for (int t = pStart; t < y1 + k - 1; ++t) {
        uint8_t* dst = t >= pFirst ? scratch + size_t(t - pFirst) * stride : acc;
        step(dst, prev, srcRow(t) + off, n, t % k == 0);
        prev = dst;
    }
    for (int y = y0; y < y1; ++y) {
        uint8_t* o = out + size_t(y - y0) * stride;
        m_ops.into(o, scratch + size_t(y - y0) * stride, n);
    }
}

// The padded columns left of column 0 and right of the last column take the edge pixels.
template <bool Max>
void SeparablePass<Max>::padEdges(uint8_t* row) const {
    const size_t C = size_t(m_C);
    const int first = firstCol() - m_padLeft, end = endCol() - m_padLeft;
    for (int i = 0; i < first; ++i) std::memcpy(row + size_t(i) * C, row + size_t(first) * C, C);
    for (int i = end; i < m_padCols; ++i)
        std::memcpy(row + size_t(i) * C, row + size_t(end - 1) * C, C);
}

// out[j] := min over k < n of in[j + k C] for j < count * C: up to 4 samples at once, larger
// windows from windows of 4, 8, 16, ... samples by doubling and the n-sample window as the
// minimum of two overlapping ones.
template <bool Max>
void SeparablePass<Max>::rowPass(const uint8_t* in, uint8_t* out, int count) {
    const size_t C = size_t(m_C), k = size_t(m_wx.Size());
    const size_t outBytes = size_t(count) * C;
    if (k <= 4) {
        m_ops.Shifted(out, in, C, int(k), outBytes);
        return;
    }
    thread_local std::vector<uint8_t> ping, pong;
    const size_t len = outBytes + (k - 1) * C;  // bytes of in
    if (ping.size() < len) {
        ping.resize(len);
        pong.resize(len);
    }
    // cur holds windows of p samples, valid for len - (p - 1) C bytes.
    size_t p = 4;
    m_ops.Shifted(ping.data(), in, C, 4, len - 3 * C);
    uint8_t* cur = ping.data();
    uint8_t* next = pong.data();
    while (2 * p <= k) {
        m_ops.Pair(next, cur, cur + p * C, len - (2 * p - 1) * C);
        std::swap(cur, next);
        p *= 2;
    }
    m_ops.Pair(out, cur, cur + (k - p) * C, outBytes);
}

// The direct window loop, for in place: every pixel from the image as it is at that moment.
template <bool Max>
void windowRow(CPxImage& img, int y, int x0, int x1, px::Window wx, px::Window wy, int C) {
    thread_local std::vector<const uint8_t*> rows;
    rows.resize(size_t(wy.Size()));
    px::ClampedRowsInto(img, y, wy, rows.data());
    uint8_t* d = img.GetLineData(y);
    const int width = img.Width();
    px::SplitSpanByBorder(x0, x1, width, wx, [&](int a, int b, auto interior) {
        constexpr bool kInterior = decltype(interior)::value;
        for (int x = a; x < b; ++x) {
            for (int c = 0; c < C; ++c) {
                uint8_t v = Max ? 0 : 255;
                for (const uint8_t* r : rows)
                    for (int dx = wx.lo; dx <= wx.hi; ++dx)
                        v = pick<Max>(v, r[px::Column<kInterior>(x + dx, width) * C + c]);
                d[x * C + c] = v;
            }
        }
    });
}

template <bool Max>
void runMorph(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int size, int C) {
    CPxImageInfo& info = src.GetImageInfo();
    const CRect& b = spans.Bounds();
    if (&src == &dst) {
        const px::Window win = px::WindowOffsets(size);
        const px::Window wx = cutWindow(win, src.Width()), wy = cutWindow(win, src.Height());
        px::ForEachSpanRow(
            info, spans, [&](int y, int x0, int x1) { windowRow<Max>(src, y, x0, x1, wx, wy, C); },
            px::RowOrder::kSequential, px::kRowsOnly);
        return;
    }
    if (spans.IsEmpty()) return;
    SeparablePass<Max> pass(src, dst, b, size, C);
    // About a dozen byte operations per sample: worth sharing sooner than a point operation.
    const int64_t work = int64_t(b.right - b.left) * C * 8;
    px::ForEachRowParallel(
        info, b.top, b.bottom, work,
        [&](int y) { spans.ForEachSpan(y, [&](int x0, int x1) { pass.Span(y, x0, x1); }); },
        px::RowOrder::kAny, px::kRowsOnly);
}

}  // namespace

CPxIPMorphology::CPxIPMorphology() : CPxIPBase() {}
CPxIPMorphology::CPxIPMorphology(CPxImage& image, int inPlace) : CPxIPBase(image, inPlace) {}
CPxIPMorphology::CPxIPMorphology(CPxImage& dst, CPxImage& src) : CPxIPBase(dst, src) {}
CPxIPMorphology::CPxIPMorphology(const CPxIPMorphology& other) : CPxIPBase(other) {}

int CPxIPMorphology::Erode(int size) {
    return morph(size, false, GetAOISpans(), GetAOIRect().Height());
}

int CPxIPMorphology::Dilate(int size) {
    return morph(size, true, GetAOISpans(), GetAOIRect().Height());
}

int CPxIPMorphology::Open(int size) {
    return openClose(size, true);
}

int CPxIPMorphology::Close(int size) {
    return openClose(size, false);
}

int CPxIPMorphology::refuses(int size) const {
    if (!CheckDstFits() || size < 1 || size > kMaxSize) return 1;
    return m_pDstImage->GetByteCount() != m_pSrcImage->GetByteCount() ? 1 : 0;
}

int CPxIPMorphology::morph(int size, bool dilate, const px::AOISpans& spans, int32_t mark) {
    if (refuses(size)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImageInfo& info = src.GetImageInfo();
    info.SetRowTotal(mark);
    int channels = 0;
    switch (src.GetColorModel()) {
        case PXCM_GRAY8: channels = 1; break;
        case PXCM_RGB24: channels = 3; break;
        case PXCM_RGBA32: channels = 4; break;
        default: break;  // not processed
    }
    if (channels > 0) {
        if (dilate) {
            runMorph<true>(src, *m_pDstImage, spans, size, channels);
        } else {
            runMorph<false>(src, *m_pDstImage, spans, size, channels);
        }
    }
    px::EndRows(info, mark);
    return 1;
}

int CPxIPMorphology::openClose(int size, bool erodeFirst) {
    if (refuses(size)) return 0;
    CPxImage temp;
    CPxIPMorphology step;
    step.SetImage(temp, *m_pSrcImage);  // temp: the source's model and size, cleared
    if (!temp.CheckCreated()) return 0;
    // First step: this operator's area of the source into the temporary image.
    if (step.morph(size, !erodeFirst, GetAOISpans(), GetAOIRect().Height()) == 0) return 0;
    if (m_pSrcImage->GetImageInfo().GetStopRequest() != 0) return 1;
    // Second step: the whole temporary image into every pixel of the destination.
    step.SetImage(*m_pDstImage, temp);
    return step.morph(size, erodeFirst, step.GetAOISpans(), step.GetAOIRect().Height());
}
