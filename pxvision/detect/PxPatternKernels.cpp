// The two patterns of CPxPattern: the sliding window spread and the block classification.
//
// Sliding spread: for a window of N values with sum s and sum of squares q, the integer mean
// m = floor(s / N) gives S = sum (v - m)^2 = q - 2 m s + N m^2 exactly in integers, so the
// window sums are box sums: per row the window's column sums (h taps down), then w taps
// across, both over contiguous arrays the compiler vectorises. The per-pixel re-read of the
// window (the plain definition, kept in the tests as the oracle) gives the same numbers.
// Integer widths: 8-bit samples keep every sum in 32 bits (N <= 4096: q < 2^30); 16-bit samples
// take 64-bit squares; 32-bit samples 64-bit sums and 128-bit squares. floor(sqrt(S)) is exact:
// a floating-point estimate corrected by one step each way.
//
// Border rule: window reads outside the image are clamped to the nearest edge pixel (the
// column sums of the edge column are repeated; the rows come from px::ClampedRowsInto).
// The computation reads the internal copy only, so the destination may be the source image.
// Rows are independent: both patterns run their rows over the worker pool with the row
// progress protocol on the copy's info.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pxvision/detect/PxKMeans.h"
#include "pxvision/detect/PxPattern.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxDispatch.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxRowLoop.h"

// On x86-64 the one-channel 8-bit sliding kernel (the common case) has an AVX2 build of the
// same code, chosen by the processor switch; the pieces it is made of are inlined into it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PXV_SIMD_PORTABLE)
#define PX_PATTERN_AVX2 1
#define PX_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define PX_PATTERN_AVX2 0
#define PX_KERNEL_INLINE inline
#endif

namespace {

__extension__ typedef unsigned __int128 u128;

// floor(sqrt(s)) for s < 2^30.
PX_KERNEL_INLINE uint32_t isqrt(uint32_t s) {
    uint32_t r = static_cast<uint32_t>(
        static_cast<int32_t>(std::sqrt(static_cast<float>(static_cast<int32_t>(s)))));
    r -= (r * r > s) ? 1u : 0u;
    r += ((r + 1) * (r + 1) <= s) ? 1u : 0u;
    return r;
}
// floor(sqrt(s)) for any 64-bit s.
inline uint64_t isqrt(uint64_t s) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(s)));
    while (u128(r) * r > s) --r;
    while (u128(r + 1) * (r + 1) <= s) ++r;
    return r;
}
// floor(sqrt(s)) for s < 2^127.
inline uint64_t isqrt(u128 s) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(s)));
    while (u128(r) * r > s) --r;
    while (u128(r + 1) * (r + 1) <= s) ++r;
    return r;
}

// The integer widths of a sample type (see the top of the file).
template <class T>
struct Widths;
template <>
struct Widths<uint8_t> {
    using Sum = uint32_t;
    using Sq = uint32_t;
    using Root = uint32_t;
};
template <>
struct Widths<uint16_t> {
    using Sum = uint32_t;
    using Sq = uint64_t;
    using Root = uint32_t;
};
template <>
struct Widths<uint32_t> {
    using Sum = uint64_t;
    using Sq = u128;
    using Root = uint64_t;
};

// floor(s / n) for window sums: through float or double where that is exact (the quotient's
// rounding error stays below 1/n, see the top of the file) so the loop vectorises.
template <class T, class Sum>
PX_KERNEL_INLINE Sum windowMean(Sum s, int n) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<Sum>(static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(s)) /
                                                     static_cast<float>(n)));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<Sum>(static_cast<int64_t>(static_cast<double>(s) / n));
    } else {
        return s / static_cast<Sum>(n);
    }
}

// S from the window's sum and sum of squares (unsigned wrap; the true S fits the type).
template <class T, class W = Widths<T>>
PX_KERNEL_INLINE typename W::Sq spreadOf(typename W::Sum s, typename W::Sq q, int n) {
    using Sq = typename W::Sq;
    const typename W::Sum m = windowMean<T>(s, n);
    return q - Sq(2) * Sq(m) * Sq(s) + Sq(n) * Sq(m) * Sq(m);
}

// Per-thread scratch rows of the sliding kernel.
template <class W>
struct SlidingScratch {
    std::vector<typename W::Sum> colSum, rowSum;
    std::vector<typename W::Sq> colSq, rowSq;
    std::vector<typename W::Root> root;
    void Fit(size_t cols, size_t span) {
        if (colSum.size() < cols) colSum.resize(cols), colSq.resize(cols);
        if (rowSum.size() < span) rowSum.resize(span), rowSq.resize(span), root.resize(span);
    }
};

// Column sums over the window's rows for the columns x0 + win.lo .. x1 - 1 + win.hi (clamped
// to the image), into col[0 ..).
template <class T, class W, class Stride>
PX_KERNEL_INLINE void columnSums(const T* const* rows, int h, int width, Stride stride, int c,
                                 int x0, int x1, px::Window win, SlidingScratch<W>& s) {
    const int first = x0 + win.lo;
    const int a = std::max(0, first), b = std::min(width, x1 + win.hi);
    typename W::Sum* cs = s.colSum.data() + (a - first);
    typename W::Sq* cq = s.colSq.data() + (a - first);
    const int n = b - a;
    const T* r0 = rows[0] + static_cast<ptrdiff_t>(a) * stride + c;
    for (int j = 0; j < n; ++j) {
        const typename W::Sum v = r0[static_cast<ptrdiff_t>(j) * stride];
        cs[j] = v;
        cq[j] = typename W::Sq(v) * v;
    }
    for (int k = 1; k < h; ++k) {
        const T* r = rows[k] + static_cast<ptrdiff_t>(a) * stride + c;
        for (int j = 0; j < n; ++j) {
            const typename W::Sum v = r[static_cast<ptrdiff_t>(j) * stride];
            cs[j] += v;
            cq[j] += typename W::Sq(v) * v;
        }
    }
    // Clamped columns repeat the edge column's sums.
    for (int t = 0; t < a - first; ++t) s.colSum[t] = cs[0], s.colSq[t] = cq[0];
    const int total = (x1 - x0) + win.hi - win.lo;
    for (int t = b - first; t < total; ++t) s.colSum[t] = cs[n - 1], s.colSq[t] = cq[n - 1];
}

// root[x - x0] := floor(sqrt(S)) of the window around (x, y) for x in [x0, x1).
template <class T, class W, class Stride>
PX_KERNEL_INLINE void spreadSpan(const T* const* rows, px::Window2D win, int width, Stride stride,
                                 int c, int x0, int x1, SlidingScratch<W>& s) {
    const int w = win.x.Size(), h = win.y.Size(), n = x1 - x0;
    s.Fit(static_cast<size_t>(n + w - 1), static_cast<size_t>(n));
    columnSums<T, W>(rows, h, width, stride, c, x0, x1, win.x, s);
    typename W::Sum* rs = s.rowSum.data();
    typename W::Sq* rq = s.rowSq.data();
    for (int x = 0; x < n; ++x) rs[x] = s.colSum[x], rq[x] = s.colSq[x];
    for (int t = 1; t < w; ++t) {
        const typename W::Sum* cs = s.colSum.data() + t;
        const typename W::Sq* cq = s.colSq.data() + t;
        for (int x = 0; x < n; ++x) rs[x] += cs[x], rq[x] += cq[x];
    }
    const int cells = w * h;
    for (int x = 0; x < n; ++x)
        s.root[x] = static_cast<typename W::Root>(isqrt(spreadOf<T>(rs[x], rq[x], cells)));
}

using Scratch8 = SlidingScratch<Widths<uint8_t>>;

// The one-channel 8-bit span, baseline build.
void spreadSpan8(const uint8_t* const* rows, px::Window2D win, int width, int x0, int x1,
                 Scratch8& s) {
    spreadSpan<uint8_t, Widths<uint8_t>>(rows, win, width, std::integral_constant<int, 1>{}, 0, x0,
                                         x1, s);
}

#if PX_PATTERN_AVX2
// The same code built for AVX2.
__attribute__((target("avx2"))) void spreadSpan8Avx2(const uint8_t* const* rows, px::Window2D win,
                                                     int width, int x0, int x1, Scratch8& s) {
    spreadSpan<uint8_t, Widths<uint8_t>>(rows, win, width, std::integral_constant<int, 1>{}, 0, x0,
                                         x1, s);
}
#endif

// The roots of one span of channel c: the kernel built for the sample type and channel count.
template <class T, class W>
void spanRoots(const T* const* rows, px::Window2D win, int width, int channels, int c, int x0,
               int x1, SlidingScratch<W>& s, bool avx2) {
    if (channels != 1) return spreadSpan<T, W>(rows, win, width, channels, c, x0, x1, s);
    if constexpr (std::is_same_v<T, uint8_t>) {
#if PX_PATTERN_AVX2
        if (avx2) return spreadSpan8Avx2(rows, win, width, x0, x1, s);
#endif
        return spreadSpan8(rows, win, width, x0, x1, s);
    } else {
        spreadSpan<T, W>(rows, win, width, std::integral_constant<int, 1>{}, 0, x0, x1, s);
    }
}

// v = root / divisor (when not 0) + offset for n pixels: the accumulator gets v x cells, the
// destination samples (every stride-th) v's low bytes. Both wrap at 32 bits.
template <class Root, class Out, class Stride>
void writeSpan(const Root* root, int n, int divisor, int offset, int cells, uint32_t* acc, Out* out,
               Stride stride) {
    const uint32_t add = static_cast<uint32_t>(offset), times = static_cast<uint32_t>(cells);
    if (divisor == 0) {
        for (int x = 0; x < n; ++x) {
            const uint32_t v = static_cast<uint32_t>(root[x]) + add;
            acc[x] = v * times;
            out[static_cast<ptrdiff_t>(x) * stride] = static_cast<Out>(v);
        }
        return;
    }
    for (int x = 0; x < n; ++x) {
        const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(root[x]) / divisor) + add;
        acc[x] = v * times;
        out[static_cast<ptrdiff_t>(x) * stride] = static_cast<Out>(v);
    }
}

// The sliding pattern for one channel over the area, the destination written as Out.
template <class T, class Out>
void slidingChannel(const CPxImage& src, CPxImageInfo& info, CPxImage& dst, CPxDWImage& acc, int c,
                    const px::AOISpans& spans, px::Window2D win, int divisor, int offset) {
    using W = Widths<T>;
    const int channels = src.GetChannelCount(), width = src.Width();
    const int h = win.y.Size(), cells = win.x.Size() * h;
    const bool avx2 = px::UseAvx2();
    px::ForEachSpanRow(
        info, spans,
        [&](int y, int x0, int x1) {
            thread_local SlidingScratch<W> scratch;
            const T* rows[px::kMaxWindowRows];
            px::ClampedRowsInto(src, y, win.y, rows);
            spanRoots<T, W>(rows, win, width, channels, c, x0, x1, scratch, avx2);
            uint32_t* a = reinterpret_cast<uint32_t*>(acc.GetLineData(y)) + x0;
            Out* o = px::RowPtr<Out>(dst, y) + static_cast<ptrdiff_t>(x0) * channels + c;
            if (channels == 1) {
                writeSpan(scratch.root.data(), x1 - x0, divisor, offset, cells, a, o,
                          std::integral_constant<int, 1>{});
            } else {
                writeSpan(scratch.root.data(), x1 - x0, divisor, offset, cells, a, o, channels);
            }
        },
        px::RowOrder::kAny, px::kRowsOnly);
}

// Calls f(sampleTag) for the unsigned sample type of a channel width of 1, 2 or 4 bytes;
// returns 0 for any other width.
template <class F>
int withSample(int bytes, F&& f) {
    switch (bytes) {
        case 1:
            return f(uint8_t{});
        case 2:
            return f(uint16_t{});
        case 4:
            return f(uint32_t{});
        default:
            return 0;
    }
}

// True when the image's pixels are whole channels of 1, 2 or 4 bytes.
bool readableChannels(const CPxImage& image) {
    const int b = image.GetChannelByte();
    return image.CheckCreated() && (b == 1 || b == 2 || b == 4) &&
           image.GetByteCount() == b * image.GetChannelCount();
}

}  // namespace

int CPxPattern::PatternSearch(int* mask, int maskWidth, int maskHeight, int divisor, int offset) {
    (void)mask;  // every window cell counts (see the header)
    if (maskWidth < 1 || maskHeight < 1 || maskWidth > px::kMaxWindowRows ||
        maskHeight > px::kMaxWindowRows || !readableChannels(m_Image))
        return 0;
    CPxImageInfo& info = m_Image.GetImageInfo();
    const CRect rect = info.GetAOIRect(1);
    CPxImage* dst = fittingDestination(rect);
    if (!dst) return 0;
    const int channels = std::min(m_Image.GetChannelCount(), 3);
    CreateChImage(channels);
    const px::AOISpans spans = px::AOISpans::FromInfo(info);
    const px::Window2D win = px::WindowOffsets(maskWidth, maskHeight);
    withSample(m_Image.GetChannelByte(), [&](auto in) {
        using T = decltype(in);
        return withSample(dst->GetChannelByte(), [&](auto out) {
            for (int c = 0; c < channels; ++c)
                slidingChannel<T, decltype(out)>(m_Image, info, *dst, *m_chImages[c], c, spans, win,
                                                 divisor, offset);
            return 1;
        });
    });
    px::EndRows(info, rect.Height());
    return 1;
}

namespace {

// Largest block side: keeps N = side^2 <= 2^24, so the sums stay within their widths.
constexpr int kMaxBlockSize = 4096;

// d = floor(sqrt(S)) of the block whose top-left pixel is (bx, by), channel c.
template <class T>
uint64_t blockSpread(const CPxImage& src, int c, int bx, int by, int size) {
    using Sq = std::conditional_t<sizeof(T) == 4, u128, uint64_t>;
    const int channels = src.GetChannelCount();
    uint64_t s = 0;
    Sq q = 0;
    for (int y = by; y < by + size; ++y) {
        const T* r = px::RowPtr<T>(src, y) + static_cast<ptrdiff_t>(bx) * channels + c;
        for (int x = 0; x < size; ++x) {
            const uint64_t v = r[static_cast<ptrdiff_t>(x) * channels];
            s += v;
            q += Sq(v) * v;
        }
    }
    const uint64_t n = uint64_t(size) * size, m = s / n;
    return isqrt(q - Sq(2) * m * s + Sq(n) * m * m);
}

// The painted value for a block's d, cut to the destination sample.
template <class Out>
Out blockValue(uint64_t d) {
    if (d < 50) return 0;
    if (d < 200) return 128;
    return static_cast<Out>(uint32_t{2147483647});
}

// The blocks of an area, gx0 .. gx1 - 1 by gy0 .. gy1 - 1 (possibly none), and each processed
// channel's d per block.
struct BlockSpreads {
    int gx0, gx1, gy0, gy1, size, channels;
    std::vector<uint64_t> d;

    int Columns() const { return std::max(0, gx1 - gx0); }
    size_t PerChannel() const { return size_t(Columns()) * size_t(std::max(0, gy1 - gy0)); }
    int64_t WorkPerRow() const { return int64_t(Columns()) * size * size; }
    uint64_t& At(int c, int gx, int gy) {
        return d[c * PerChannel() + size_t(gy - gy0) * Columns() + size_t(gx - gx0)];
    }
};

// Every block's d, channel by channel, one block row per row of the progress protocol.
template <class T>
void measureBlocks(const CPxImage& src, CPxImageInfo& info, BlockSpreads& b) {
    for (int c = 0; c < b.channels; ++c)
        px::ForEachRowParallel(
            info, b.gy0, b.gy1, b.WorkPerRow(),
            [&](int gy) {
                for (int gx = b.gx0; gx < b.gx1; ++gx)
                    b.At(c, gx, gy) = blockSpread<T>(src, c, gx * b.size, gy * b.size, b.size);
            },
            px::RowOrder::kAny, px::kRowsOnly);
}

// Each channel's spreads sorted into three classes by k-means (values passed as doubles). The
// painting keeps the fixed limits, so the classes are computed but not used.
void classifyBlocks(const CPxImageInfo& info, const BlockSpreads& b) {
    for (int c = 0; c < b.channels && info.GetStopRequest() == 0; ++c) {
        CPxKMeans km(1);
        for (size_t i = 0; i < b.PerChannel(); ++i)
            km.AddData(nullptr, static_cast<double>(b.d[c * b.PerChannel() + i]));
        km.AutoClassification(3);
    }
}

// Every pixel of every block painted by its d, channel by channel.
template <class Out>
void paintBlocks(CPxImage& dst, CPxImageInfo& info, BlockSpreads& b) {
    const int stride = dst.GetChannelCount();
    for (int c = 0; c < b.channels; ++c)
        px::ForEachRowParallel(
            info, b.gy0, b.gy1, b.WorkPerRow(),
            [&](int gy) {
                for (int gx = b.gx0; gx < b.gx1; ++gx) {
                    const Out v = blockValue<Out>(b.At(c, gx, gy));
                    for (int y = gy * b.size; y < (gy + 1) * b.size; ++y) {
                        Out* o = px::RowPtr<Out>(dst, y) +
                                 static_cast<ptrdiff_t>(gx) * b.size * stride + c;
                        for (int x = 0; x < b.size; ++x) o[static_cast<ptrdiff_t>(x) * stride] = v;
                    }
                }
            },
            px::RowOrder::kAny, px::kRowsOnly);
}

}  // namespace

int CPxPattern::PatternSearch(int blockSize) {
    if (blockSize < 1 || blockSize > kMaxBlockSize || !readableChannels(m_Image)) return 0;
    CPxImageInfo& info = m_Image.GetImageInfo();
    const CRect rect = info.GetAOIRect(1);
    CPxImage* dst = fittingDestination(rect);
    if (!dst) return 0;
    BlockSpreads blocks{rect.left / blockSize,
                        rect.right / blockSize,
                        rect.top / blockSize,
                        rect.bottom / blockSize,
                        blockSize,
                        std::min(m_Image.GetChannelCount(), 3),
                        {}};
    blocks.d.resize(blocks.PerChannel() * blocks.channels);
    withSample(m_Image.GetChannelByte(), [&](auto in) {
        measureBlocks<decltype(in)>(m_Image, info, blocks);
        return 1;
    });
    classifyBlocks(info, blocks);
    withSample(dst->GetChannelByte(), [&](auto out) {
        paintBlocks<decltype(out)>(*dst, info, blocks);
        return 1;
    });
    px::EndRows(info, rect.Height());
    return 1;
}
