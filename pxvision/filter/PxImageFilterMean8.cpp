// CPxImageFilter::Mean of 8-bit grey images for windows up to 8 x 8, fused into the row loop.
//
// Each row of the area reads its window's rows afresh (no state between rows, so the rows may
// run on the worker pool in any order): the n rows are summed per column in 16 bits (at most
// 255 * 64), the column sums along the row, and each sum is divided by n * n with a 16-bit
// exact multiplier (see ShortDivider). Neighbours are clamped: the column range is clamped and
// padded where a window leaves the image. Baseline and AVX2 builds of the steps give the same
// bytes. Not used in place (the caller runs the plain loop then).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/filter/PxRankDetail.h"
#include "pxvision/filter/PxRankKernels.h"
#include "pxvision/image/PxCpu.h"

namespace {

// The largest window the fused 8-bit mean takes: its sums (at most 255 * 64) fit 16 bits and
// its quotients a 16-bit multiplier.
constexpr int kFusedMeanSize = 8;

// floor(s / d) = ((s * m) >> 16) >> shift for every s up to bound, with a 16-bit m: the exact
// divider of ExactDivider with k = 16 + shift (bound * d < 2^k, m = ceil(2^k / d) < 2^16).
struct ShortDivider {
    uint32_t m = 0;
    int shift = 0;
    bool Init(uint32_t d, uint32_t bound) {
        for (int k = 16; k < 32; ++k) {
            const uint64_t magic = ((uint64_t(1) << k) + d - 1) / d;
            if (uint64_t(bound) * d < (uint64_t(1) << k) && magic < 65536) {
                m = static_cast<uint32_t>(magic);
                shift = k - 16;
                return true;
            }
        }
        return false;
    }
};

// col[c] := sum of rows[k][c] over k < n (16-bit sums of bytes). Sixteen columns at a time in
// a vector register across the rows (plain loops get the row loop interleaved by the compiler
// and the column loop left scalar).
using U16x16 = uint16_t __attribute__((vector_size(32)));
using U8x16 = uint8_t __attribute__((vector_size(16)));
void columnSums(const uint8_t* const* rows, int n, int count, uint16_t* __restrict col) {
    int c = 0;
    for (; c + 16 <= count; c += 16) {
        U16x16 acc = {};
        for (int k = 0; k < n; ++k) {
            U8x16 v;
            std::memcpy(&v, rows[k] + c, sizeof v);
            acc += __builtin_convertvector(v, U16x16);
        }
        std::memcpy(col + c, &acc, sizeof acc);
    }
    for (; c < count; ++c) {
        uint16_t s = 0;
        for (int k = 0; k < n; ++k) s = static_cast<uint16_t>(s + rows[k][c]);
        col[c] = s;
    }
}

// out[i] := in[i] + ... + in[i + n - 1] (16 bits), sixteen outputs at a time with their sums
// kept in a register.
void shiftedSums(const uint16_t* __restrict in, int count, int n, uint16_t* __restrict out) {
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        U16x16 acc, v;
        std::memcpy(&acc, in + i, sizeof acc);
        for (int k = 1; k < n; ++k) {
            std::memcpy(&v, in + i + k, sizeof v);
            acc += v;
        }
        std::memcpy(out + i, &acc, sizeof acc);
    }
    for (; i < count; ++i) {
        uint16_t sum = 0;
        for (int k = 0; k < n; ++k) sum = static_cast<uint16_t>(sum + in[i + k]);
        out[i] = sum;
    }
}

// out[i] := floor(s[i] / d) through the divider (a vectorisable multiplication and shift).
void divideSums(const uint16_t* __restrict s, int count, ShortDivider div,
                uint8_t* __restrict out) {
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint16_t>((uint32_t(s[i]) * div.m) >> 16) >>
                                      div.shift);
}

// The three steps of one row of the fused mean: column sums, sums along the row (from seq,
// the column sums or their padded copy), quotients. Baseline and built for AVX2.
struct MeanRow {
    const uint8_t* const* rows;
    int n, ncol, count;
    uint16_t *col, *pad, *sums;
    bool padded;
    int padFirst, padLen;
};
void meanRowSteps(const MeanRow& r, ShortDivider div, uint8_t* out) {
    columnSums(r.rows, r.n, r.ncol, r.col);
    if (r.padded) px::PadSegment<1>(r.col, r.ncol, r.padFirst, r.padLen, r.pad);
    shiftedSums(r.padded ? r.pad : r.col, r.count, r.n, r.sums);
    divideSums(r.sums, r.count, div, out);
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"), flatten)) void meanRowStepsAvx2(const MeanRow& r, ShortDivider div,
                                                               uint8_t* out) {
    columnSums(r.rows, r.n, r.ncol, r.col);
    if (r.padded) px::PadSegment<1>(r.col, r.ncol, r.padFirst, r.padLen, r.pad);
    shiftedSums(r.padded ? r.pad : r.col, r.count, r.n, r.sums);
    divideSums(r.sums, r.count, div, out);
}
#endif

// The mean of small windows on 8-bit grey images fused into the row loop: the window's rows
// summed per column, then along the row, then divided; no state between rows.
int meanRows8(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
              ShortDivider div) {
    const int width = src.Width(), height = src.Height(), dstBytes = dst.GetByteCount();
    const px::Window win = px::WindowOffsets(n);
    auto steps = &meanRowSteps;
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2()) steps = &meanRowStepsAvx2;
#endif
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        const int ca = px::ClampIndex(x0 + win.lo, width),
                  cb = px::ClampIndex(x1 - 1 + win.hi, width);
        const int count = x1 - x0, ncol = cb - ca + 1, padLen = count + n - 1;
        thread_local std::vector<uint16_t> buf;
        thread_local std::vector<uint8_t> bytes;
        buf.resize(size_t(ncol + padLen + count));
        bytes.resize(size_t(count));
        uint16_t *col = buf.data(), *pad = col + ncol, *sums = pad + padLen;
        const uint8_t* rows[kFusedMeanSize];
        for (int k = 0; k < n; ++k)
            rows[k] = src.GetLineData(px::ClampIndex(y + win.lo + k, height)) + ca;
        const bool padded = ca != x0 + win.lo || cb != x1 - 1 + win.hi;
        const MeanRow row{rows, n, ncol, count, col, pad, sums, padded, x0 + win.lo - ca, padLen};
        uint8_t* out = dstBytes == 1 ? dst.GetLineData(y) + x0 : bytes.data();
        steps(row, div, out);
        if (dstBytes != 1)
            px::detail::WritePixels<uint8_t, 1>(
                out, count, dst.GetLineData(y) + ptrdiff_t(x0) * dstBytes, dstBytes);
    });
}

}  // namespace

namespace px {
namespace detail {

bool FusedMean8(CPxImage& src, CPxImage& dst, const AOISpans& spans, int32_t mark, int n,
                int& result) {
    ShortDivider div;
    if (&src == &dst || n > kFusedMeanSize || !div.Init(uint32_t(n * n), uint32_t(255 * n * n)))
        return false;
    result = meanRows8(src, dst, spans, mark, n, div);
    return true;
}

}  // namespace detail
}  // namespace px
