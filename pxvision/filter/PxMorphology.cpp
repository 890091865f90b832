// Erosion, dilation, opening and closing (see PxMorphology.h for the contract).
//
// Algorithm. The minimum (maximum) over an n x n square is separable: it is the minimum over n
// columns of the minima over n rows. The rows of the area are cut into bands; a worker computes
// the band holding the row it is asked for (and keeps it for the band's other rows):
//   1. the column pass, V(y, x) = min of S over the rows y + lo .. y + hi (clamped), for all
//      the band's rows at once by px::SlidingExtremumRows: van Herk / Gil-Werman above seven
//      rows (blocks of n rows, running minima down from each block start and up from each block
//      end, every window the minimum of two of them: three row operations per row whatever n
//      is), below that the direct minimum in one pass for two rows at once (bands of two rows,
//      sharing the minimum of their n - 1 common rows);
//   2. the row pass over V's row padded with its edge pixels by px::SlidingExtremumDoubling
//      (about log2(n) vector passes; van Herk along a row would go sample by sample).
// Both are loops over whole rows of bytes (channels interleaved, the fourth byte of four-byte
// pixels too; it is then replaced by the source's), which the compiler vectorises;
// an AVX2 build of the two passes is picked once per call. Windows larger than the image are
// first shortened to it (px::ShortenWindow: clamped taps only repeat edge pixels), so a huge n
// costs what the image's size costs.
//
// In place (S and D one image) later pixels must see the results already written, which no
// separable order reproduces: rows run in order and each span takes the running extremum that
// the pixel-by-pixel loop amounts to (see inPlaceSpan), exactly its result.
// Threads: rows on the worker pool; every output byte is a function of S alone, so any split
// gives the same bytes.
#include "pxvision/filter/PxMorphology.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "pxvision/filter/PxRankKernels.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxRowLoop.h"

namespace {

// Rows per band: enough that the 2 (n - 1) extra rows van Herk / Gil-Werman reads per band stay
// a small share, few enough that a band's rows (16 MiB at most, unless 64 rows take more) stay
// near the caches. Small windows read their rows directly, two output rows sharing their
// common rows: a band of two rows.
int bandRows(int n, int64_t rowBytes) {
    if (n <= px::kRankPairedRows) return 2;
    const int64_t cap = std::max<int64_t>(64, (int64_t(16) << 20) / std::max<int64_t>(1, rowBytes));
    return static_cast<int>(std::clamp<int64_t>(2 * int64_t(n), 64, cap));
}

// The column pass's two work buffers of a band hold about this many bytes: a band whose rows
// are wider is done in strips of columns (the pass works on bytes, any split gives the same).
constexpr ptrdiff_t kColumnWorkBytes = ptrdiff_t(1) << 20;

// The two passes over one band or row, for C-byte pixels.
template <class Op, int C>
struct Passes {
    // out rows (outStride apart) := the column extremum of `count` windows of n rows from rows.
    static void Columns(const uint8_t* const* rows, int count, int n, ptrdiff_t width, uint8_t* out,
                        ptrdiff_t outStride, uint8_t* fwd, uint8_t* bwd) {
        px::SlidingExtremumRows<Op>(rows, count, n, width, out, outStride, fwd, bwd);
    }
    // out := the row extremum of `count` windows of n pixels of the padded row in.
    static void Row(const uint8_t* in, int count, int n, uint8_t* out, uint8_t* ping,
                    uint8_t* pong) {
        px::SlidingExtremumDoubling<Op, C>(in, count, n, out, ping, pong);
    }
};

#if defined(__x86_64__) || defined(__i386__)
// The same built for AVX2 (flatten: the shared kernels are compiled into these bodies).
template <class Op, int C>
struct PassesAvx2 {
    __attribute__((target("avx2"), flatten)) static void Columns(const uint8_t* const* rows,
                                                                 int count, int n, ptrdiff_t width,
                                                                 uint8_t* out, ptrdiff_t outStride,
                                                                 uint8_t* fwd, uint8_t* bwd) {
        px::SlidingExtremumRows<Op>(rows, count, n, width, out, outStride, fwd, bwd);
    }
    __attribute__((target("avx2"), flatten)) static void Row(const uint8_t* in, int count, int n,
                                                             uint8_t* out, uint8_t* ping,
                                                             uint8_t* pong) {
        px::SlidingExtremumDoubling<Op, C>(in, count, n, out, ping, pong);
    }
};
#endif

struct PassFns {
    void (*columns)(const uint8_t* const*, int, int, ptrdiff_t, uint8_t*, ptrdiff_t, uint8_t*,
                    uint8_t*);
    void (*row)(const uint8_t*, int, int, uint8_t*, uint8_t*, uint8_t*);
};

template <class Op, int C>
PassFns pickPasses() {
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2()) return {PassesAvx2<Op, C>::Columns, PassesAvx2<Op, C>::Row};
#endif
    return {Passes<Op, C>::Columns, Passes<Op, C>::Row};
}

// One erosion or dilation, not in place: the band cache and both passes.
template <class Op, int C>
class SeparablePass {
public:
    SeparablePass(const CPxImage& src, CPxImage& dst, const CRect& bounds, int size)
        : m_src(src), m_dst(dst), m_fns(pickPasses<Op, C>()) {
        const px::Window win = px::WindowOffsets(size);
        m_wx = px::ShortenWindow(win, src.Width());
        m_wy = px::ShortenWindow(win, src.Height());
        // V is kept for the padded columns bounds.left + lo .. bounds.right - 1 + hi.
        m_padLeft = bounds.left + m_wx.lo;
        m_padCols = (bounds.right - bounds.left) + m_wx.Size() - 1;
        m_rowBytes = ptrdiff_t(m_padCols) * C;
        m_top = bounds.top;
        m_bottom = bounds.bottom;
        m_band = bandRows(m_wy.Size(), m_rowBytes);
        static std::atomic<uint64_t> calls{0};
        m_call = ++calls;
    }

    // D's span [x0, x1) of row y.
    void Span(int y, int x0, int x1) {
        thread_local std::vector<uint8_t> ping, pong;
        const size_t len = size_t(x1 - x0 + m_wx.Size() - 1) * C;
        if (ping.size() < len) {
            ping.resize(len);
            pong.resize(len);
        }
        const uint8_t* v = bandRow(y) + ptrdiff_t(x0 - (m_padLeft - m_wx.lo)) * C;
        uint8_t* d = m_dst.GetLineData(y);
        m_fns.row(v, x1 - x0, m_wx.Size(), d + ptrdiff_t(x0) * C, ping.data(), pong.data());
        if constexpr (C == 4) {  // four-byte pixels keep the source's fourth byte
            const uint8_t* s = m_src.GetLineData(y);
            for (int x = x0; x < x1; ++x) d[ptrdiff_t(x) * 4 + 3] = s[ptrdiff_t(x) * 4 + 3];
        }
    }

private:
    struct Cache {
        uint64_t call = 0;
        int band = -1;
        std::vector<uint8_t> rows;  // the band's V rows, then the column pass's work rows
        std::vector<const uint8_t*> sources;
    };
    static Cache& cache() {
        thread_local Cache c;
        return c;
    }

    const uint8_t* bandRow(int y) {
        Cache& c = cache();
        const int band = (y - m_top) / m_band;
        const int y0 = m_top + band * m_band;
        if (c.call != m_call || c.band != band) {
            computeBand(c, y0, std::min(y0 + m_band, m_bottom));
            c.call = m_call;
            c.band = band;
        }
        return c.rows.data() + ptrdiff_t(y - y0) * m_rowBytes;
    }

    // V rows y0 .. y1 - 1 (padded, m_rowBytes apart) into c.rows.
    void computeBand(Cache& c, int y0, int y1) {
        const int count = y1 - y0, n = m_wy.Size(), len = count + n - 1;
        const int first = std::max(0, m_padLeft),
                  end = std::min(m_src.Width(), m_padLeft + m_padCols);
        const ptrdiff_t width = ptrdiff_t(end - first) * C;
        const bool direct = n <= px::kRankPairedRows;
        const ptrdiff_t strip =
            direct
                ? width
                : std::min(width, std::max<ptrdiff_t>(64, kColumnWorkBytes / (2 * ptrdiff_t(len))));
        const size_t work = direct ? 0 : size_t(len) * size_t(strip);
        c.rows.resize(size_t(count) * size_t(m_rowBytes) + 2 * work);
        c.sources.resize(size_t(len));
        uint8_t* out = c.rows.data() + ptrdiff_t(first - m_padLeft) * C;
        uint8_t* fwd = c.rows.data() + size_t(count) * size_t(m_rowBytes);
        for (ptrdiff_t a = 0; a < width; a += strip) {
            for (int i = 0; i < len; ++i)
                c.sources[size_t(i)] =
                    m_src.GetLineData(px::ClampIndex(y0 + m_wy.lo + i, m_src.Height())) +
                    ptrdiff_t(first) * C + a;
            m_fns.columns(c.sources.data(), count, n, std::min(strip, width - a), out + a,
                          m_rowBytes, fwd, fwd + work);
        }
        // The padded columns left of column 0 and right of the last one take the edge pixels.
        for (int r = 0; r < count; ++r) {
            uint8_t* row = c.rows.data() + ptrdiff_t(r) * m_rowBytes;
            for (int i = 0; i < first - m_padLeft; ++i)
                std::memcpy(row + i * C, row + (first - m_padLeft) * C, C);
            for (int i = end - m_padLeft; i < m_padCols; ++i)
                std::memcpy(row + i * C, row + (end - m_padLeft - 1) * C, C);
        }
    }

    const CPxImage& m_src;
    CPxImage& m_dst;
    const PassFns m_fns;
    px::Window m_wx{}, m_wy{};
    int m_padLeft = 0, m_padCols = 0, m_top = 0, m_bottom = 0, m_band = 1;
    ptrdiff_t m_rowBytes = 0;
    uint64_t m_call = 0;
};

// In place: the exact result of the pixel-by-pixel loop (rows in order, each span left to
// right, every pixel reading the image as it is at that moment) without visiting each window.
// For row y let V(c) be the extremum over the window's other rows of column c as the image holds
// them now (results above, the source below) and A(c) = op(V(c), the row's own pixel c). A
// pixel x of a span [s, e) sees A over its window, except at the span's columns left of x, which
// hold results already; each of those is the extremum of A from s + lo on, and x - 1 is one of
// them, so x's result is the running extremum of A from clamp(s + lo) to clamp(x + hi): one
// operation per sample after the column extrema. (A window of one column, lo = 0, is A itself.)
template <class Op, int C>
void inPlaceSpan(CPxImage& img, int y, int s, int e, px::Window wx, px::Window wy) {
    const int w = img.Width(), h = img.Height();
    const int a = std::max(0, s + wx.lo), b = std::min(w - 1, e - 1 + wx.hi);
    const ptrdiff_t n = ptrdiff_t(b - a + 1) * C;
    thread_local std::vector<uint8_t> buffer;
    buffer.resize(size_t(n));
    uint8_t* acc = buffer.data();
    uint8_t* row = img.GetLineData(y);
    std::copy(row + ptrdiff_t(a) * C, row + ptrdiff_t(a) * C + n, acc);
    for (int r = std::max(0, y + wy.lo); r <= std::min(h - 1, y + wy.hi); ++r) {
        if (r == y) continue;
        const uint8_t* other = img.GetLineData(r) + ptrdiff_t(a) * C;
        for (ptrdiff_t j = 0; j < n; ++j) acc[j] = Op::Apply(acc[j], other[j]);
    }
    auto A = [&](int col, int c) { return acc[ptrdiff_t(col - a) * C + c]; };
    for (int c = 0; c < std::min(C, 3); ++c) {  // a fourth byte stays as it is
        if (wx.lo == 0) {
            for (int x = s; x < e; ++x) row[ptrdiff_t(x) * C + c] = A(x, c);
            continue;
        }
        uint8_t run = A(a, c);
        int reached = a;  // run = extremum of A over a .. reached
        for (int x = s; x < e; ++x) {
            for (const int to = std::min(w - 1, x + wx.hi); reached < to;)
                run = Op::Apply(run, A(++reached, c));
            row[ptrdiff_t(x) * C + c] = run;
        }
    }
}

template <class Op, int C>
void runMorph(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int size) {
    CPxImageInfo& info = src.GetImageInfo();
    if (&src == &dst) {
        const px::Window win = px::WindowOffsets(size);
        const px::Window wx = px::ShortenWindow(win, src.Width());
        const px::Window wy = px::ShortenWindow(win, src.Height());
        px::ForEachSpanRow(
            info, spans, [&](int y, int x0, int x1) { inPlaceSpan<Op, C>(src, y, x0, x1, wx, wy); },
            px::RowOrder::kSequential, px::kRowsOnly);
        return;
    }
    if (spans.IsEmpty()) return;
    const CRect& b = spans.Bounds();
    SeparablePass<Op, C> pass(src, dst, b, size);
    // About a dozen byte operations per sample: worth sharing sooner than a point operation.
    const int64_t work = int64_t(b.right - b.left) * C * 8;
    px::ForEachRowParallel(
        info, b.top, b.bottom, work,
        [&](int y) { spans.ForEachSpan(y, [&](int x0, int x1) { pass.Span(y, x0, x1); }); },
        px::RowOrder::kAny, px::kRowsOnly);
}

template <class Op>
void runModel(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int size) {
    switch (src.GetColorModel()) {
        case PXCM_GRAY8:
            runMorph<Op, 1>(src, dst, spans, size);
            return;
        case PXCM_RGB24:
            runMorph<Op, 3>(src, dst, spans, size);
            return;
        case PXCM_RGBA32:
            runMorph<Op, 4>(src, dst, spans, size);
            return;
        default:
            return;  // not processed
    }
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
    if (dilate) {
        runModel<px::MaxOp>(src, *m_pDstImage, spans, size);
    } else {
        runModel<px::MinOp>(src, *m_pDstImage, spans, size);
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
