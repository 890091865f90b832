// Pieces shared by the image filter's operations (library-internal, namespace px::detail):
// the row frame every operation runs, kernels prepared for exact sums, the clamped
// convolution sum over a span, and stores that limit a value to a destination sample.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxNeighborhood.h"
#include "pxvision/image/PxRowLoop.h"

namespace px {
namespace detail {

// The common frame of a filter operation: span(y, x0, x1) for the area's spans, rows in order
// when S and D are one image (later pixels see the results already written) and on the pool
// otherwise; the row position before each row and the stop request are handled by the loop,
// the total and the stop request are left as the dispatcher set them, and the completion mark
// (the AOI rectangle's height) is written at the end, also when stopped. Returns 1.
template <class Span>
int FilterRows(CPxImage& src, const CPxImage& dst, const AOISpans& spans, int32_t mark,
               Span&& span) {
    CPxImageInfo& info = src.GetImageInfo();
    ForEachSpanRow(info, spans, span, RowOrderFor(&src, &dst), kRowsOnly);
    EndRows(info, mark);
    return 1;
}

// A kernel checked and prepared for the sums: weights row by row, the window of its width and
// height, and the sum of the absolute weights (for the choice of an exact accumulator).
struct ConvKernel {
    const int* w = nullptr;
    int width = 0;
    int height = 0;
    Window2D win{};
    uint64_t absSum = 0;
};

// False for a null kernel, a size below 1 or more than 2^31 - 1 weights.
inline bool PrepareKernel(const int* kernel, int width, int height, ConvKernel& out) {
    if (!kernel || width < 1 || height < 1) return false;
    const int64_t count = int64_t(width) * height;
    if (count > std::numeric_limits<int32_t>::max()) return false;
    uint64_t absSum = 0;
    for (int64_t i = 0; i < count; ++i) absSum += static_cast<uint64_t>(std::llabs(kernel[i]));
    out.w = kernel;
    out.width = width;
    out.height = height;
    out.win = WindowOffsets(width, height);
    out.absSum = absSum;
    return true;
}

// True when every sum of samples up to maxSample with this kernel fits Acc exactly.
template <class Acc>
bool SumsFit(const ConvKernel& k, uint64_t maxSample) {
    return k.absSum == 0 ||
           maxSample <= static_cast<uint64_t>(std::numeric_limits<Acc>::max()) / k.absSum;
}

// out[i] := sum over the kernel's taps of w(r, c) * sample(x + lo_x + c, row r) for x = x0 + i,
// x in [x0, x1), channel ch of C-channel pixels; rows[r] is the clamped row for the offset
// lo_y + r; columns are clamped to 0 .. width - 1. Taps of weight 0 take no part. For floating
// point sums every pixel adds its taps in row-major order, so the result does not depend on
// how a row is split.
template <int C, class Acc, class T>
void SumSpan(const T* const* rows, const ConvKernel& k, int ch, int x0, int x1, int width,
             Acc* out) {
    std::fill(out, out + (x1 - x0), Acc(0));
    SplitSpanByBorder(x0, x1, width, k.win.x, [&](int a, int b, auto interior) {
        constexpr bool kInterior = decltype(interior)::value;
        Acc* o = out + (a - x0);
        const int n = b - a;
        for (int r = 0; r < k.height; ++r) {
            const T* row = rows[r] + ch;
            const int* wr = k.w + static_cast<ptrdiff_t>(r) * k.width;
            for (int c = 0; c < k.width; ++c) {
                if (wr[c] == 0) continue;
                const Acc w = static_cast<Acc>(wr[c]);
                const int dx = k.win.x.lo + c;
                if constexpr (kInterior) {
                    const T* s = row + static_cast<ptrdiff_t>(a + dx) * C;
                    for (int i = 0; i < n; ++i) o[i] += w * static_cast<Acc>(s[i * C]);
                } else {
                    for (int i = 0; i < n; ++i)
                        o[i] += w * static_cast<Acc>(row[ClampIndex(a + i + dx, width) * C]);
                }
            }
        }
    });
}

// The clamped rows of the kernel's window around row y, in a per-thread buffer.
template <class T>
const T* const* KernelRows(const CPxImage& src, int y, const ConvKernel& k) {
    thread_local std::vector<const void*> buffer;
    if (buffer.size() < static_cast<size_t>(k.height)) buffer.resize(static_cast<size_t>(k.height));
    const T** rows = reinterpret_cast<const T**>(buffer.data());
    ClampedRowsInto(src, y, k.win.y, rows);
    return rows;
}

// A per-thread buffer of at least n sums.
template <class Acc>
Acc* SumBuffer(size_t n) {
    thread_local std::vector<Acc> buffer;
    if (buffer.size() < n) buffer.resize(n);
    return buffer.data();
}

// An integer result written to a destination sample: limited to 0 .. max for the unsigned
// integer samples of 1, 2 and 4 bytes, converted for floating point; 8-byte integer samples
// are not written.
template <class D>
inline void StoreInt(D* p, int64_t v) {
    if constexpr (std::is_floating_point_v<D>) {
        *p = static_cast<D>(v);
    } else if constexpr (sizeof(D) <= 4) {
        constexpr int64_t kMax = std::numeric_limits<D>::max();
        *p = static_cast<D>(v < 0 ? 0 : (v > kMax ? kMax : v));
    }
}

// A floating-point result written to a destination sample: limited to 0 .. max and truncated
// for the unsigned integer samples (NaN gives 0), converted for floating point; 8-byte integer
// samples are not written.
template <class D>
inline void StoreReal(D* p, double v) {
    if constexpr (std::is_floating_point_v<D>) {
        *p = static_cast<D>(v);
    } else if constexpr (sizeof(D) <= 4) {
        constexpr double kMax = static_cast<double>(std::numeric_limits<D>::max());
        *p = static_cast<D>(v > 0 ? (v < kMax ? v : kMax) : 0.0);
    }
}

// The pixels per block of a span whose sums are formed before they are written.
constexpr int kSumBlock = 512;

}  // namespace detail
}  // namespace px
