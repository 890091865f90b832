// Pieces shared by the image filter's rank, statistic and point operations (library-internal,
// namespace px::detail): the window-size rule, clamped index ranges with multiplicities, the
// luma of a colour pixel, result planes and the write rule, and the plain window gather that
// the in-place runs use.
//
// Write rule: a result is formed in S's own pixel type (grey sample, or colour bytes) and
// written into D's pixel as D's byte count of bytes taken from its low end; a D pixel wider
// than the result gets zero bytes above it.
//
// Fast paths compute every pixel of the area's bounding rectangle into a result plane first
// (strips of rows on the worker pool; none of them reads D), then write the plane into D at
// the area's pixels under the row-progress protocol. In place (S and D one image) the plain
// window loop runs instead, pixel by pixel in row order, so later windows see the results
// already written, exactly as the sequential definition has it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/filter/PxFilterRows.h"
#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxNeighborhood.h"

namespace px {
namespace detail {

// The largest window size whose n * n samples are counted in 32 signed bits.
constexpr int kMaxRankWindow = 46340;

// The window sizes the operations accept: 1 .. kMaxRankWindow.
inline bool RankSizeOk(int n) {
    return n >= 1 && n <= kMaxRankWindow;
}

// Calls f(c, m) for the indices c of 0 .. extent - 1 that clamp(i) takes for i = a .. b (a <=
// b), in increasing order, m being how many i map to c.
template <class F>
void ForClampedRange(int64_t a, int64_t b, int extent, F&& f) {
    const int64_t last = extent - 1;
    const int64_t lo = std::clamp<int64_t>(a, 0, last), hi = std::clamp<int64_t>(b, 0, last);
    for (int64_t c = lo; c <= hi; ++c) {
        // Every i <= 0 maps to 0, every i >= last to last.
        const int64_t from = std::max(a, c == 0 ? a : c), to = std::min(b, c == last ? b : c);
        f(static_cast<int>(c), to - from + 1);
    }
}

// Luma of a B, G, R pixel: (306 R + 601 G + 117 B) >> 10.
inline uint8_t Luma(const uint8_t* bgr) {
    return static_cast<uint8_t>((306u * bgr[2] + 601u * bgr[1] + 117u * bgr[0]) >> 10);
}

// Results of every pixel of a rectangle, C samples of T per pixel.
template <class T, int C>
struct ResultPlane {
    explicit ResultPlane(const CRect& r)
        : rect(r),
          stride(static_cast<ptrdiff_t>(std::max(0, r.right - r.left)) * C),
          data(static_cast<size_t>(stride) * static_cast<size_t>(std::max(0, r.bottom - r.top))) {}
    T* Row(int y) { return data.data() + static_cast<ptrdiff_t>(y - rect.top) * stride; }
    const T* At(int x, int y) const {
        return data.data() + static_cast<ptrdiff_t>(y - rect.top) * stride +
               static_cast<ptrdiff_t>(x - rect.left) * C;
    }
    CRect rect;
    ptrdiff_t stride;
    std::vector<T> data;
};

// Writes `count` results of C samples of T into D's row at d, D's pixels being dstBytes wide:
// the low dstBytes bytes of each result, zero bytes above a narrower result.
template <class T, int C>
void WritePixels(const T* res, int count, uint8_t* d, int dstBytes) {
    constexpr int kBytes = static_cast<int>(sizeof(T)) * C;
    if (dstBytes == kBytes) {
        std::memcpy(d, res, static_cast<size_t>(count) * kBytes);
        return;
    }
    const int copy = std::min(dstBytes, kBytes);
    for (int i = 0; i < count; ++i, d += dstBytes, res += C) {
        std::memcpy(d, res, static_cast<size_t>(copy));
        if (dstBytes > copy) std::memset(d + copy, 0, static_cast<size_t>(dstBytes - copy));
    }
}

// The common frame over a result plane: D's area pixels := the plane's results (the plane
// covers the area's bounding rectangle). Returns 1.
template <class T, int C>
int WritePlane(CPxImage& src, CPxImage& dst, const AOISpans& spans, int32_t mark,
               const ResultPlane<T, C>& plane) {
    const int dstBytes = dst.GetByteCount();
    return FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        WritePixels<T, C>(plane.At(x0, y), x1 - x0,
                          dst.GetLineData(y) + static_cast<ptrdiff_t>(x0) * dstBytes, dstBytes);
    });
}

// Runs strip(y0, y1) over strips of rows of rect on the worker pool; strips are at least
// minRows tall. Each strip must write only its own rows of a plane.
template <class Strip>
void ForEachStrip(const CRect& rect, int minRows, int64_t workPerRow, Strip&& strip) {
    const int rows = rect.bottom - rect.top;
    if (rows <= 0 || rect.right <= rect.left) return;
    const int tall = std::max(minRows, 1);
    const int strips = (rows + tall - 1) / tall;
    ParallelRows(0, strips, workPerRow * tall, [&](int s0, int s1) {
        for (int s = s0; s < s1; ++s) {
            const int y0 = rect.top + s * tall;
            strip(y0, std::min<int>(rect.bottom, y0 + tall));
        }
    });
}

// One distinct pixel of a clamped window: its coordinates and how many window columns (wx)
// and rows (wy) it stands for; it fills wx * wy window places.
struct WindowPixel {
    int x, y;
    int64_t wx, wy;
};

// The distinct pixels of the clamped n x n window around (x, y), column by column (left to
// right, each column top to bottom): the order in which colour pixels of equal luma rank.
inline void GatherWindow(int x, int y, Window win, int width, int height,
                         std::vector<WindowPixel>& out) {
    out.clear();
    ForClampedRange(int64_t(x) + win.lo, int64_t(x) + win.hi, width, [&](int cx, int64_t mx) {
        ForClampedRange(int64_t(y) + win.lo, int64_t(y) + win.hi, height, [&](int cy, int64_t my) {
            out.push_back({cx, cy, mx, my});
        });
    });
}

// The plain window loop (in place, and for operations without a faster exact form): for every
// area pixel (in row order when S and D are one image, else rows on the worker pool),
// reduce(window, out) computes the C-sample result from the distinct pixels of its clamped window
// (GatherWindow), read from S as it is at that moment; the result is written at once. Returns 1.
template <class T, int C, class Reduce>
int PlainWindowRows(CPxImage& src, CPxImage& dst, const AOISpans& spans, int32_t mark, int n,
                    Reduce&& reduce) {
    const Window win = WindowOffsets(n);
    const int width = src.Width(), height = src.Height(), dstBytes = dst.GetByteCount();
    return FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        thread_local std::vector<WindowPixel> window;
        for (int x = x0; x < x1; ++x) {
            GatherWindow(x, y, win, width, height, window);
            T res[C];
            reduce(window, x, y, res);
            WritePixels<T, C>(res, 1, dst.GetLineData(y) + static_cast<ptrdiff_t>(x) * dstBytes,
                              dstBytes);
        }
    });
}

// The mean of an 8-bit grey S for windows up to 8 x 8 fused into the row loop
// (PxImageFilterMean8.cpp): true with result set when it ran, false (nothing done) for larger
// windows or S and D one image.
bool FusedMean8(CPxImage& src, CPxImage& dst, const AOISpans& spans, int32_t mark, int n,
                int& result);

}  // namespace detail
}  // namespace px
