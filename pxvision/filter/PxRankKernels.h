// Separable maximum and minimum over a square window with clamped neighbours: the shared
// kernels of the image filter's Max and Min and of erosion and dilation.
//
// The extremum of an n x n window is the extremum over its rows of the extremum over each
// row's n columns, so a row pass followed by a column pass gives exactly the plain window
// result. Each pass uses van Herk / Gil-Werman (M. van Herk, "A fast algorithm for local
// minimum and maximum filters on rectangular and octagonal kernels", 1992; J. Gil and M.
// Werman, 1993): the sequence is cut into blocks of n, prefix extrema run forward inside each
// block and suffix extrema backward, and the window starting at i is op(suffix[i],
// prefix[i + n - 1]): three operations per sample whatever n is. Small windows (n <= 4; up to
// 6 in SlidingExtremumDoubling, in one pass; up to 7 in SlidingExtremumRows, two output rows
// per pass sharing their common rows) take the direct extremum of their samples instead, which
// is cheaper there. Along a
// row, where van Herk's running extrema go sample by sample and do not vectorise,
// SlidingExtremumDoubling gives the same result in about log2(n) vector passes; the row pass
// of ClampedExtremumRect and ClampedExtremumRow use it.
//
// Clamping: a neighbour outside the image repeats the nearest edge pixel. Repeated samples do
// not change an extremum, so a window reaching further than the image is first shortened to
// reach at most width - 1 (height - 1) beyond its centre; memory and time then stay bounded by
// the image whatever n is.
//
// Channels: pixels of C interleaved samples are filtered per sample (a colour pixel's B, G and
// R each get their own extremum), all C channels, the fourth included.
//
// Threads: ClampedExtremumRect cuts the rectangle into strips of rows and runs them on the
// worker pool (px::ParallelRows); each strip reads only the source and writes only its own
// output rows, so the bytes do not depend on the thread count. The source must not be the
// output (an in-place operator that needs the sequential result runs its own plain loop).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxGeometry.h"

namespace px {

// The two operations: op(a, b) of two samples.
struct MaxOp {
    template <class T>
    static T Apply(T a, T b) {
        return a < b ? b : a;
    }
};
struct MinOp {
    template <class T>
    static T Apply(T a, T b) {
        return b < a ? b : a;
    }
};

// Window extents up to which the direct form is used instead of van Herk.
constexpr int kRankDirectSize = 4;
// Window extents up to which SlidingExtremumRows and SlidingExtremumDoubling take the direct
// extremum of the window's samples in one pass (ExtremumOfStreams).
constexpr int kRankStreamSize = 6;
// The most streams ExtremumOfStreams takes in one pass: ClampedExtremumRow, which has no strip
// state to amortise, reads windows of up to 8 samples directly in both passes.
constexpr int kRankMaxStreams = 8;

// The window `win` shortened so that it reaches at most extent - 1 on either side: over an
// axis of `extent` samples with clamped neighbours both give the same extremum everywhere.
constexpr Window ShortenWindow(Window win, int extent) {
    return Window{std::max(win.lo, -(extent - 1)), std::min(win.hi, extent - 1)};
}

// out[j] := op of in[j + k * C] for k = 0 .. n - 1 and j = 0 .. count * C - 1: the sliding
// extremum of `count` windows of n pixels over a sequence of count + n - 1 pixels of C
// interleaved samples. fwd and bwd are work buffers of (count + n - 1) * C samples (unused for
// n <= kRankDirectSize). out must not overlap in.
template <class Op, int C, class T>
void SlidingExtremum(const T* in, int count, int n, T* out, T* fwd, T* bwd) {
    const ptrdiff_t outLen = static_cast<ptrdiff_t>(count) * C;
    if (n <= kRankDirectSize) {
        std::copy(in, in + outLen, out);
        for (int k = 1; k < n; ++k) {
            const T* s = in + static_cast<ptrdiff_t>(k) * C;
            for (ptrdiff_t j = 0; j < outLen; ++j) out[j] = Op::Apply(out[j], s[j]);
        }
        return;
    }
    const ptrdiff_t len = static_cast<ptrdiff_t>(count + n - 1) * C;
    const ptrdiff_t block = static_cast<ptrdiff_t>(n) * C;
    for (ptrdiff_t b = 0; b < len; b += block) {
        const ptrdiff_t e = std::min(len, b + block);
        for (ptrdiff_t j = b; j < b + C; ++j) fwd[j] = in[j];
        for (ptrdiff_t j = b + C; j < e; ++j) fwd[j] = Op::Apply(fwd[j - C], in[j]);
        for (ptrdiff_t j = e - C; j < e; ++j) bwd[j] = in[j];
        for (ptrdiff_t j = e - C - 1; j >= b; --j) bwd[j] = Op::Apply(bwd[j + C], in[j]);
    }
    const ptrdiff_t reach = block - C;
    for (ptrdiff_t j = 0; j < outLen; ++j) out[j] = Op::Apply(bwd[j], fwd[j + reach]);
}

// out[j] := op of in[0][j] .. in[k - 1][j] for j < len, k = 1 .. kRankMaxStreams, in one pass
// over the inputs (out must not overlap them): the direct form of both passes.
// ExtremumOfStreams for a fixed count K, so that the loop over the streams unrolls.
template <class Op, int K, class T>
void extremumOfK(const T* const* in, ptrdiff_t len, T* out) {
    const T* p[K];
    for (int k = 0; k < K; ++k) p[k] = in[k];
    for (ptrdiff_t j = 0; j < len; ++j) {
        T v = p[0][j];
        for (int k = 1; k < K; ++k) v = Op::Apply(v, p[k][j]);
        out[j] = v;
    }
}
template <class Op, class T>
void ExtremumOfStreams(const T* const* in, int k, ptrdiff_t len, T* out) {
    switch (k) {
        case 1: std::copy(in[0], in[0] + len, out); return;
        case 2: extremumOfK<Op, 2>(in, len, out); return;
        case 3: extremumOfK<Op, 3>(in, len, out); return;
        case 4: extremumOfK<Op, 4>(in, len, out); return;
        case 5: extremumOfK<Op, 5>(in, len, out); return;
        case 6: extremumOfK<Op, 6>(in, len, out); return;
        case 7: extremumOfK<Op, 7>(in, len, out); return;
        default: extremumOfK<Op, 8>(in, len, out); return;
    }
}

// The result of SlidingExtremum (same arguments) in about log2(n) passes that all vectorise
// (van Herk's running extrema along a row carry a dependency from sample to sample): windows
// of up to kRankStreamSize pixels in one pass, longer ones from windows of 4, 8, 16, ... pixels
// by doubling, and the n-pixel window as op of two overlapping power-of-two windows. ping and
// pong are work buffers of (count + n - 1) * C samples (unused for n <= kRankStreamSize).
template <class Op, int C, class T>
void SlidingExtremumDoubling(const T* in, int count, int n, T* out, T* ping, T* pong) {
    const ptrdiff_t outLen = static_cast<ptrdiff_t>(count) * C;
    auto shifted = [&](const T* from, int k, ptrdiff_t len, T* to) {
        const T* p[kRankMaxStreams] = {};
        for (int i = 0; i < k; ++i) p[i] = from + i * C;
        ExtremumOfStreams<Op>(p, k, len, to);
    };
    if (n <= kRankStreamSize) {
        shifted(in, n, outLen, out);
        return;
    }
    // cur holds the windows of p pixels for the first len - (p - 1) * C samples.
    const ptrdiff_t len = static_cast<ptrdiff_t>(count + n - 1) * C;
    ptrdiff_t p = kRankDirectSize;
    shifted(in, kRankDirectSize, len - (p - 1) * C, ping);
    T *cur = ping, *next = pong;
    for (; 2 * p <= n; p *= 2) {
        const T* s = cur + p * C;
        const ptrdiff_t valid = len - (2 * p - 1) * C;
        for (ptrdiff_t j = 0; j < valid; ++j) next[j] = Op::Apply(cur[j], s[j]);
        std::swap(cur, next);
    }
    const T* s = cur + (n - p) * C;
    for (ptrdiff_t j = 0; j < outLen; ++j) out[j] = Op::Apply(cur[j], s[j]);
}

// Column windows up to this many rows take the direct form in SlidingExtremumRows, two output
// rows at a time.
constexpr int kRankPairedRows = kRankStreamSize + 1;

// Two vertically adjacent windows of K + 1 rows share K of them: with v = op of rows[1 .. K],
// out0 := op(v, rows[0]) and out1 := op(v, rows[K + 1]), in one pass over the K + 2 rows. The
// outputs are distinct and overlap no row.
template <class Op, int K, class T>
void pairedExtremumOfK(const T* const* rows, ptrdiff_t len, T* __restrict out0, T* __restrict out1) {
    const T* p[K + 2];
    for (int k = 0; k < K + 2; ++k) p[k] = rows[k];
    for (ptrdiff_t j = 0; j < len; ++j) {
        T v = p[1][j];
        for (int k = 2; k <= K; ++k) v = Op::Apply(v, p[k][j]);
        out0[j] = Op::Apply(v, p[0][j]);
        out1[j] = Op::Apply(v, p[K + 1][j]);
    }
}

// The direct column pass: windows of n (2 .. kRankPairedRows) rows, in pairs of output rows
// sharing their n - 1 common rows; an odd last row on its own.
template <class Op, class T>
void pairedExtremumRows(const T* const* rows, int count, int n, ptrdiff_t width, T* out,
                        ptrdiff_t outStride) {
    int i = 0;
    for (; i + 1 < count; i += 2) {
        T* o0 = out + i * outStride;
        T* o1 = o0 + outStride;
        switch (n) {
            case 2: pairedExtremumOfK<Op, 1>(rows + i, width, o0, o1); break;
            case 3: pairedExtremumOfK<Op, 2>(rows + i, width, o0, o1); break;
            case 4: pairedExtremumOfK<Op, 3>(rows + i, width, o0, o1); break;
            case 5: pairedExtremumOfK<Op, 4>(rows + i, width, o0, o1); break;
            case 6: pairedExtremumOfK<Op, 5>(rows + i, width, o0, o1); break;
            default: pairedExtremumOfK<Op, 6>(rows + i, width, o0, o1); break;
        }
    }
    if (i < count) {
        T* o = out + i * outStride;
        const int first = std::min(n, kRankStreamSize);
        ExtremumOfStreams<Op>(rows + i, first, width, o);
        for (int k = first; k < n; ++k)
            for (ptrdiff_t j = 0; j < width; ++j) o[j] = Op::Apply(o[j], rows[i + k][j]);
    }
}

// The same down a stack of rows: out[j] := op of rows[i][j] for i = 0 .. n - 1, j = 0 ..
// width - 1, for `count` consecutive windows (out row i from rows i .. i + n - 1). rows holds
// count + n - 1 row pointers (repeats allowed); fwd and bwd hold as many rows of `width`
// samples each (unused for n <= kRankPairedRows). out rows are outStride samples apart.
template <class Op, class T>
void SlidingExtremumRows(const T* const* rows, int count, int n, ptrdiff_t width, T* out,
                         ptrdiff_t outStride, T* fwd, T* bwd) {
    if (n == 1) {
        for (int i = 0; i < count; ++i) std::copy(rows[i], rows[i] + width, out + i * outStride);
        return;
    }
    if (n <= kRankPairedRows) {
        pairedExtremumRows<Op>(rows, count, n, width, out, outStride);
        return;
    }
    const int len = count + n - 1;
    auto F = [&](int i) { return fwd + static_cast<ptrdiff_t>(i) * width; };
    auto B = [&](int i) { return bwd + static_cast<ptrdiff_t>(i) * width; };
    for (int b = 0; b < len; b += n) {
        const int e = std::min(len, b + n);
        std::copy(rows[b], rows[b] + width, F(b));
        for (int i = b + 1; i < e; ++i) {
            const T *p = F(i - 1), *s = rows[i];
            T* f = F(i);
            for (ptrdiff_t j = 0; j < width; ++j) f[j] = Op::Apply(p[j], s[j]);
        }
        std::copy(rows[e - 1], rows[e - 1] + width, B(e - 1));
        for (int i = e - 2; i >= b; --i) {
            const T *p = B(i + 1), *s = rows[i];
            T* q = B(i);
            for (ptrdiff_t j = 0; j < width; ++j) q[j] = Op::Apply(p[j], s[j]);
        }
    }
    for (int i = 0; i < count; ++i) {
        const T *q = B(i), *f = F(i + n - 1);
        T* o = out + i * outStride;
        for (ptrdiff_t j = 0; j < width; ++j) o[j] = Op::Apply(q[j], f[j]);
    }
}

// out[i * C + c] := row[clamp(first + i) * C + c] for i = 0 .. count - 1: a segment of a row of
// `width` pixels with clamped columns, the inside copied in one piece.
template <int C, class T>
void PadSegment(const T* row, int width, int first, int count, T* out) {
    const int inLo = std::clamp(-first, 0, count), inHi = std::clamp(width - first, inLo, count);
    for (int i = 0; i < inLo; ++i) std::copy(row, row + C, out + static_cast<ptrdiff_t>(i) * C);
    std::copy(row + static_cast<ptrdiff_t>(first + inLo) * C, row + static_cast<ptrdiff_t>(first + inHi) * C,
              out + static_cast<ptrdiff_t>(inLo) * C);
    const T* last = row + static_cast<ptrdiff_t>(width - 1) * C;
    for (int i = inHi; i < count; ++i) std::copy(last, last + C, out + static_cast<ptrdiff_t>(i) * C);
}

namespace detail {

// One strip of ClampedExtremumRect: output rows [y0, y1) of rect.
template <class Op, int C, class T>
void extremumStrip(const CPxImage& src, const CRect& rect, Window wx, Window wy, int y0, int y1,
                   T* out, ptrdiff_t outStride) {
    const int width = src.Width(), height = src.Height();
    const int nx = wx.Size(), ny = wy.Size();
    const int cols = rect.right - rect.left;
    const ptrdiff_t rowLen = static_cast<ptrdiff_t>(cols) * C;
    // The distinct source rows the strip's windows touch, filtered along the row.
    const int r0 = ClampIndex(y0 + wy.lo, height), r1 = ClampIndex(y1 - 1 + wy.hi, height);
    const int padLen = cols + nx - 1;
    // Work buffers without zero fill (every sample is written before it is read).
    const std::unique_ptr<T[]> rowPass(new T[static_cast<size_t>(r1 - r0 + 1) * rowLen]);
    const size_t padSize = static_cast<size_t>(padLen) * C;
    const std::unique_ptr<T[]> pad(new T[3 * padSize]);
    T *ping = pad.get() + padSize, *pong = ping + padSize;
    for (int r = r0; r <= r1; ++r) {
        PadSegment<C>(reinterpret_cast<const T*>(src.GetLineData(r)), width, rect.left + wx.lo, padLen,
                      pad.get());
        SlidingExtremumDoubling<Op, C>(pad.get(), cols, nx, rowPass.get() + (r - r0) * rowLen, ping, pong);
    }
    // The column pass over the strip's clamped rows.
    const int count = y1 - y0, len = count + ny - 1;
    std::vector<const T*> rows(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i)
        rows[i] = rowPass.get() + (ClampIndex(y0 + wy.lo + i, height) - r0) * rowLen;
    const size_t passSize = ny > kRankStreamSize ? static_cast<size_t>(len) * rowLen : 0;
    const std::unique_ptr<T[]> vf(new T[2 * passSize]);
    SlidingExtremumRows<Op>(rows.data(), count, ny, rowLen, out, outStride, vf.get(), vf.get() + passSize);
}

}  // namespace detail

// The same for the pixels x0 .. x1 - 1 of one row y, into out (C samples per pixel), column
// extrema first and then along the row, each by direct operations: n - 1 per sample and pass,
// no strip state, which is the fastest form for small windows (n <= kRankDirectSize) and lets
// an operator fuse the filter into its row loop. work holds at least
// 5 * (x1 - x0 + 2 * n) * C samples.
template <class Op, int C, class T>
void ClampedExtremumRow(const CPxImage& src, int y, int x0, int x1, int n, T* out, T* work) {
    if (x1 <= x0 || n < 1) return;
    const int width = src.Width(), height = src.Height();
    const Window wx = ShortenWindow(WindowOffsets(n), width), wy = ShortenWindow(WindowOffsets(n), height);
    // The source columns the windows reach, their column extrema, then the padded sequence.
    const int ca = ClampIndex(x0 + wx.lo, width), cb = ClampIndex(x1 - 1 + wx.hi, width);
    const ptrdiff_t len = static_cast<ptrdiff_t>(cb - ca + 1) * C;
    // Column extrema of up to kRankMaxStreams rows per pass, the running result one of them
    // after the first pass.
    T *column = work, *spare = work + len;
    auto sourceRow = [&](int dy) {
        return reinterpret_cast<const T*>(src.GetLineData(ClampIndex(y + dy, height))) +
               static_cast<ptrdiff_t>(ca) * C;
    };
    const T* streams[kRankMaxStreams];
    int dy = wy.lo;
    const int first = std::min(wy.Size(), kRankMaxStreams);
    for (int k = 0; k < first; ++k) streams[k] = sourceRow(dy++);
    ExtremumOfStreams<Op>(streams, first, len, column);
    while (dy <= wy.hi) {
        const int more = std::min(wy.hi - dy + 1, kRankMaxStreams - 1);
        streams[0] = column;
        for (int k = 1; k <= more; ++k) streams[k] = sourceRow(dy++);
        ExtremumOfStreams<Op>(streams, more + 1, len, spare);
        std::swap(column, spare);
    }
    const int padLen = (x1 - x0) + wx.Size() - 1;
    T* pad = work + 2 * len;
    // Windows that stay inside the row read the column extrema as they are.
    const T* seq = column;
    if (ca != x0 + wx.lo || cb != x1 - 1 + wx.hi) {
        PadSegment<C>(column, cb - ca + 1, x0 + wx.lo - ca, padLen, pad);
        seq = pad;
    }
    if (wx.Size() <= kRankMaxStreams) {
        for (int k = 0; k < wx.Size(); ++k) streams[k] = seq + static_cast<ptrdiff_t>(k) * C;
        ExtremumOfStreams<Op>(streams, wx.Size(), static_cast<ptrdiff_t>(x1 - x0) * C, out);
        return;
    }
    T* ping = pad + static_cast<ptrdiff_t>(padLen) * C;
    SlidingExtremumDoubling<Op, C>(seq, x1 - x0, wx.Size(), out, ping, ping + static_cast<ptrdiff_t>(padLen) * C);
}

// For every pixel of rect (inside src; not empty), the extremum (Op) of each of its C samples
// over the n x n window (n >= 1, offsets -floor(n/2) .. n-1-floor(n/2)) with clamped
// neighbours. Row y of rect is written at out + (y - rect.top) * outStride, its pixels'
// samples interleaved as in the image. T and C must match src's samples. Runs on the worker
// pool; out must not be src's pixels.
template <class Op, int C, class T>
void ClampedExtremumRect(const CPxImage& src, const CRect& rect, int n, T* out,
                         ptrdiff_t outStride) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || n < 1) return;
    const Window win = WindowOffsets(n);
    const Window wx = ShortenWindow(win, src.Width()), wy = ShortenWindow(win, src.Height());
    // Strips tall enough that the rows filtered twice (the window's reach) stay a small share.
    const int strip = std::max(64, 4 * wy.Size());
    const int rows = rect.bottom - rect.top;
    const int strips = (rows + strip - 1) / strip;
    const int64_t workPerStrip = int64_t(strip) * (rect.right - rect.left) * C * 4;
    ParallelRows(0, strips, workPerStrip, [&](int s0, int s1) {
        for (int s = s0; s < s1; ++s) {
            const int y0 = rect.top + s * strip, y1 = std::min<int>(rect.bottom, y0 + strip);
            detail::extremumStrip<Op, C>(src, rect, wx, wy, y0, y1,
                                         out + static_cast<ptrdiff_t>(y0 - rect.top) * outStride,
                                         outStride);
        }
    });
}

}  // namespace px
