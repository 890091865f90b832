// CPxImageFilter's local statistics and differences: Mean, Variance, VarianceS, Diff, DiffMax.
//
// Algorithms:
//   - Mean and Variance: running sums of v and v^2 (64-bit, so 16-bit windows of up to 46340^2
//     samples cannot overflow; 32-bit for 8-bit grey windows up to 256 x 256, where they are
//     exact, with quotients by an exact multiply-and-shift; 8-bit means of windows up to 8 x 8
//     in 16 bits, fused into the row loop, PxImageFilterMean8.cpp): along each row the window sum
//     moves by one sample in and one out, down the strip the column sums by one row sum in and one
//     out. With m = floor(S1 / N) the variance numerator is sum (v - m)^2 = S2 - m (2 S1 - N m),
//     formed modulo 2^64, which is exact since the true value is below 2^63. Quotients are taken in
//     double precision: every dividend here is below 2^53 and every quotient below 2^17, so floor(a
//     / N) of the correctly rounded quotient is the exact integer quotient (the gap to the next
//     integer, at least 1 / N >= 2^-31, is wider than the rounding error).
//   - VarianceS and Diff: the plain loop over the window (no exact running form).
//   - DiffMax: max(c - min, max - c), with the window's extremes from the separable max/min
//     kernels (skipping neighbours outside the image leaves the same extremes as clamping them).
// Border: clamped for Mean, Variance and VarianceS; skipped for Diff and DiffMax.
// In place: the plain window loop in row order. Threads: strips or rows on the worker pool.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/filter/PxRankDetail.h"
#include "pxvision/filter/PxRankKernels.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxDispatch.h"

namespace {

using px::detail::ResultPlane;
using px::detail::WindowPixel;

// floor(a / d) for a < 2^53 and a quotient below 2^17 (see the opening comment).
inline uint64_t exactQuotient(uint64_t a, double d) {
    return static_cast<uint64_t>(static_cast<double>(a) / d);
}

// The variance of a window from its sums, limited to maxOut.
inline uint64_t varianceOf(uint64_t s1, uint64_t s2, uint64_t count, double d, uint64_t maxOut) {
    const uint64_t m = exactQuotient(s1, d);
    const uint64_t num = s2 - m * (2 * s1 - count * m);
    if (num >= (maxOut + 1) * count) return maxOut;
    return exactQuotient(num, d);
}

// Sliding window sums along one row: s1[i * C + c] (and s2) for the output columns left ..
// right - 1, channel c, with clamped columns.
template <class T, int C, bool Squares>
void rowSums(const T* row, int width, int left, int right, px::Window win, uint64_t* s1,
             uint64_t* s2) {
    uint64_t a[C] = {}, b[C] = {};
    px::detail::ForClampedRange(int64_t(left) + win.lo, int64_t(left) + win.hi, width,
                                [&](int x, int64_t m) {
                                    for (int c = 0; c < C; ++c) {
                                        const uint64_t v = row[x * C + c];
                                        a[c] += v * uint64_t(m);
                                        if constexpr (Squares) b[c] += v * v * uint64_t(m);
                                    }
                                });
    for (int x = left; x < right; ++x) {
        if (x > left) {
            const T* in = row + px::ClampIndex(x + win.hi, width) * C;
            const T* out = row + px::ClampIndex(x - 1 + win.lo, width) * C;
            for (int c = 0; c < C; ++c) {
                a[c] += uint64_t(in[c]) - uint64_t(out[c]);
                if constexpr (Squares) b[c] += uint64_t(in[c]) * in[c] - uint64_t(out[c]) * out[c];
            }
        }
        const ptrdiff_t o = ptrdiff_t(x - left) * C;
        for (int c = 0; c < C; ++c) {
            s1[o + c] = a[c];
            if constexpr (Squares) s2[o + c] = b[c];
        }
    }
}

// The window sums of the strip rows y0 .. y1 - 1: sums(y, s1, s2) is called for each row with
// the column sums over the clamped window rows (C samples per output column).
template <class T, int C, bool Squares, class Emit>
void windowSums(const CPxImage& src, const CRect& r, px::Window win, int y0, int y1, Emit&& emit) {
    const int width = src.Width(), height = src.Height();
    const size_t len = size_t(r.right - r.left) * C;
    std::vector<uint64_t> col1(len, 0), col2(Squares ? len : 0, 0);
    std::vector<uint64_t> in1(len), in2(Squares ? len : 0), out1(len), out2(Squares ? len : 0);
    auto sumsOf = [&](int y, std::vector<uint64_t>& a, std::vector<uint64_t>& b) {
        rowSums<T, C, Squares>(px::RowPtr<T>(src, y), width, r.left, r.right, win, a.data(),
                               b.data());
    };
    px::detail::ForClampedRange(int64_t(y0) + win.lo, int64_t(y0) + win.hi, height,
                                [&](int y, int64_t m) {
                                    sumsOf(y, in1, in2);
                                    for (size_t i = 0; i < len; ++i) {
                                        col1[i] += in1[i] * uint64_t(m);
                                        if constexpr (Squares) col2[i] += in2[i] * uint64_t(m);
                                    }
                                });
    for (int y = y0; y < y1; ++y) {
        const int rin = px::ClampIndex(y + win.hi, height),
                  rout = px::ClampIndex(y - 1 + win.lo, height);
        if (y > y0 && rin != rout) {
            sumsOf(rin, in1, in2);
            sumsOf(rout, out1, out2);
            for (size_t i = 0; i < len; ++i) {
                col1[i] += in1[i] - out1[i];
                if constexpr (Squares) col2[i] += in2[i] - out2[i];
            }
        }
        emit(y, col1.data(), col2.data());
    }
}

// floor(a / d) by one multiplication and shift, exact for every a up to a bound: with
// m = ceil(2^k / d) and bound * d < 2^k, a * m / 2^k exceeds a / d by less than 1 / d, which
// never reaches the next integer. Usable when m and the bound fit 32 bits (the product then
// fits 64).
struct ExactDivider {
    uint32_t m = 0;  // 32 bits, so that a * m is one widening multiplication (vectorisable)
    int k = 0;
    bool Init(uint64_t d, uint64_t bound) {
        if (bound >= (uint64_t(1) << 32) || d >= (uint64_t(1) << 32)) return false;
        const uint64_t product = bound * d;  // below 2^64
        while (k < 63 && (uint64_t(1) << k) <= product) ++k;
        if (k >= 63) return false;
        const uint64_t magic = ((uint64_t(1) << k) + d - 1) / d;
        m = static_cast<uint32_t>(magic);
        return magic < (uint64_t(1) << 32) && bound < (uint64_t(1) << 32);
    }
    uint32_t operator()(uint32_t a) const { return static_cast<uint32_t>((uint64_t(a) * m) >> k); }
};

// Eight 32-bit lanes (two registers on baseline processors).
using U32x8 = uint32_t __attribute__((vector_size(32)));

// v := p[0 .. 7], unaligned (a reference rather than a returned vector, whose passing would
// differ between the baseline and AVX2 builds).
inline void load8(U32x8& v, const uint32_t* p) { std::memcpy(&v, p, sizeof v); }

// The running sums of the eight lanes: lane k := v[0] + ... + v[k] (three shifted additions).
inline void prefixSums8(U32x8& v) {
    const U32x8 z = {};
    v += __builtin_shufflevector(z, v, 0, 8, 9, 10, 11, 12, 13, 14);
    v += __builtin_shufflevector(z, v, 0, 1, 8, 9, 10, 11, 12, 13);
    v += __builtin_shufflevector(z, v, 0, 1, 2, 3, 8, 9, 10, 11);
}

// out[i] := in[i] + ... + in[i + n - 1] for i < count (modulo 2^32, so exact wherever the true
// sums fit): shifted sums for small n (each a vectorisable loop); otherwise the running sum
// out[i] = out[i - 1] + in[i + n - 1] - in[i - 1], eight outputs at a time by a prefix sum of
// the eight differences in a register, so that the carried dependency is one vector addition
// per eight outputs instead of one scalar addition per output.
void slidingSums(const uint32_t* __restrict in, int count, int n, uint32_t* __restrict out) {
    if (n <= 8) {
        std::copy(in, in + count, out);
        for (int k = 1; k < n; ++k)
            for (int i = 0; i < count; ++i) out[i] += in[i + k];
        return;
    }
    uint32_t run = 0;
    for (int i = 0; i < n; ++i) run += in[i];
    out[0] = run;
    int i = 1;
    U32x8 carry = {};
    carry += run;
    for (; i + 8 <= count; i += 8) {
        U32x8 d, gone;
        load8(d, in + i + n - 1);
        load8(gone, in + i - 1);
        d -= gone;
        prefixSums8(d);
        d += carry;
        std::memcpy(out + i, &d, sizeof d);
        carry = __builtin_shufflevector(d, d, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    run = carry[0];
    for (; i < count; ++i) out[i] = run += in[i + n - 1] - in[i - 1];
}

// col[c] += in[c] (and col2 += in^2) minus the same of out, for the columns of a row range.
template <bool Squares>
void moveColumns(const uint8_t* __restrict in, const uint8_t* __restrict out, int count,
                 uint32_t* __restrict col1, uint32_t* __restrict col2) {
    for (int c = 0; c < count; ++c) {
        const uint32_t a = in[c], b = out[c];
        col1[c] += a - b;
        if constexpr (Squares) col2[c] += a * a - b * b;
    }
}

// The window sums of v and v^2 (32 bits, exact for n <= 256) of the 8-bit grey strip rows
// y0 .. y1 - 1 of rect: column sums over the window rows move down one row at a time, the
// sums along the row are taken from them. emit(y, s1, s2) per row.
template <bool Squares, class Emit>
void boxSums8(const CPxImage& src, const CRect& r, px::Window win, int y0, int y1, Emit&& emit) {
    const int width = src.Width(), height = src.Height(), cols = r.right - r.left, n = win.Size();
    const int ca = px::ClampIndex(r.left + win.lo, width),
              cb = px::ClampIndex(r.right - 1 + win.hi, width);
    // The column sums live inside their padded sequence (source column ca at `lead`); only the
    // few repeated edge entries are refreshed per row.
    const int ncol = cb - ca + 1, padLen = cols + n - 1, lead = ca - (r.left + win.lo);
    std::vector<uint32_t> pad1(static_cast<size_t>(padLen), 0), pad2(pad1);
    uint32_t *col1 = pad1.data() + lead, *col2 = pad2.data() + lead;
    std::vector<uint32_t> s1(static_cast<size_t>(cols)), s2(s1);
    px::detail::ForClampedRange(int64_t(y0) + win.lo, int64_t(y0) + win.hi, height,
                                [&](int y, int64_t m) {
                                    const uint8_t* row = src.GetLineData(y) + ca;
                                    for (int c = 0; c < ncol; ++c) {
                                        col1[c] += uint32_t(m) * row[c];
                                        if constexpr (Squares)
                                            col2[c] += uint32_t(m) * row[c] * row[c];
                                    }
                                });
    auto alongRow = [&](std::vector<uint32_t>& pad, std::vector<uint32_t>& out) {
        std::fill(pad.begin(), pad.begin() + lead, pad[size_t(lead)]);
        std::fill(pad.begin() + lead + ncol, pad.end(), pad[size_t(lead + ncol - 1)]);
        slidingSums(pad.data(), cols, n, out.data());
    };
    for (int y = y0; y < y1; ++y) {
        const int rin = px::ClampIndex(y + win.hi, height),
                  rout = px::ClampIndex(y - 1 + win.lo, height);
        if (y > y0 && rin != rout)
            moveColumns<Squares>(src.GetLineData(rin) + ca, src.GetLineData(rout) + ca, ncol,
                                 col1, col2);
        alongRow(pad1, s1);
        if constexpr (Squares) alongRow(pad2, s2);
        emit(y, s1.data(), s2.data());
    }
}

// Mean or variance of an 8-bit grey image for n <= 256 by 32-bit sums and exact dividers;
// false (nothing done) where they do not apply.
// What one strip of boxStat8 needs.
struct BoxJob {
    const CPxImage* src;
    CRect rect;
    px::Window win;
    uint32_t count;
    ExactDivider byCount, byCount2;
    ResultPlane<uint8_t, 1>* plane;
};

// The mean or variance of the strip rows y0 .. y1 - 1 into the plane.
void boxStrip(const BoxJob& job, bool variance, int y0, int y1) {
    const int cols = job.rect.right - job.rect.left;
    const uint32_t count = job.count;
    if (!variance) {
        boxSums8<false>(*job.src, job.rect, job.win, y0, y1,
                        [&](int y, const uint32_t* s1, const uint32_t*) {
                            uint8_t* out = job.plane->Row(y);
                            for (int i = 0; i < cols; ++i)
                                out[i] = static_cast<uint8_t>(job.byCount(s1[i]));
                        });
        return;
    }
    boxSums8<true>(
        *job.src, job.rect, job.win, y0, y1, [&](int y, const uint32_t* s1, const uint32_t* s2) {
            uint8_t* out = job.plane->Row(y);
            for (int i = 0; i < cols; ++i) {
                const uint32_t m = job.byCount(s1[i]);
                const uint32_t num = s2[i] - m * (2 * s1[i] - count * m);  // exact modulo 2^32
                out[i] =
                    num >= 256 * count ? uint8_t(255) : static_cast<uint8_t>(job.byCount2(num));
            }
        });
}
#if defined(__x86_64__) || defined(__i386__)
// The same built for AVX2 (flatten compiles the sums and quotients into it); same bytes.
__attribute__((target("avx2"), flatten)) void boxStripAvx2(const BoxJob& job, bool variance, int y0,
                                                           int y1) {
    boxStrip(job, variance, y0, y1);
}
#endif

bool boxStat8(CPxImage& src, const CRect& r, int n, bool variance, ResultPlane<uint8_t, 1>& plane) {
    BoxJob job{&src, r, px::WindowOffsets(n), uint32_t(n) * uint32_t(n), {}, {}, &plane};
    if (n > 256 || !job.byCount.Init(job.count, 255ull * job.count) ||
        !job.byCount2.Init(job.count, 256ull * job.count))
        return false;
    auto strip = &boxStrip;
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2()) strip = &boxStripAvx2;
#endif
    px::detail::ForEachStrip(r, std::max(64, 2 * std::min(n, src.Height())),
                             int64_t(r.right - r.left) * 8,
                             [&](int y0, int y1) { strip(job, variance, y0, y1); });
    return true;
}

// Mean of every pixel of the area's bounds into a plane, then written.
template <class T, int C>
int meanPlane(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    if constexpr (C == 1 && std::is_same_v<T, uint8_t>) {
        int result = 0;
        if (px::detail::FusedMean8(src, dst, spans, mark, n, result)) return result;
    }
    ResultPlane<T, C> plane(spans.Bounds());
    const CRect& r = plane.rect;
    if constexpr (C == 1 && std::is_same_v<T, uint8_t>) {
        if (boxStat8(src, r, n, false, plane))
            return px::detail::WritePlane(src, dst, spans, mark, plane);
    }
    const px::Window win = px::WindowOffsets(n);
    const double count = double(n) * n;
    px::detail::ForEachStrip(
        r, std::max(64, 2 * std::min(n, src.Height())), int64_t(r.right - r.left) * C * 8,
        [&](int y0, int y1) {
            windowSums<T, C, false>(
                src, r, win, y0, y1, [&](int y, const uint64_t* s1, const uint64_t*) {
                    T* out = plane.Row(y);
                    const T* centre = px::RowPtr<T>(src, y) + ptrdiff_t(r.left) * C;
                    for (ptrdiff_t i = 0; i < plane.stride; ++i)
                        out[i] = (C == 4 && i % 4 == 3)
                                     ? centre[i]
                                     : static_cast<T>(exactQuotient(s1[i], count));
                });
        });
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

template <class T>
int variancePlane(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    ResultPlane<T, 1> plane(spans.Bounds());
    const CRect& r = plane.rect;
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (boxStat8(src, r, n, true, plane))
            return px::detail::WritePlane(src, dst, spans, mark, plane);
    }
    const px::Window win = px::WindowOffsets(n);
    const uint64_t count = uint64_t(n) * uint64_t(n);
    const double d = double(count);
    constexpr uint64_t kMax = std::numeric_limits<T>::max();
    px::detail::ForEachStrip(
        r, std::max(64, 2 * std::min(n, src.Height())), int64_t(r.right - r.left) * 12,
        [&](int y0, int y1) {
            windowSums<T, 1, true>(
                src, r, win, y0, y1, [&](int y, const uint64_t* s1, const uint64_t* s2) {
                    T* out = plane.Row(y);
                    for (ptrdiff_t i = 0; i < plane.stride; ++i)
                        out[i] = static_cast<T>(varianceOf(s1[i], s2[i], count, d, kMax));
                });
        });
    return px::detail::WritePlane(src, dst, spans, mark, plane);
}

// Weighted sums of channel c over a gathered window.
template <class T, int C>
uint64_t windowSum(const CPxImage& src, const std::vector<WindowPixel>& window, int c) {
    uint64_t s = 0;
    for (const WindowPixel& p : window)
        s += uint64_t(px::RowPtr<T>(src, p.y)[p.x * C + c]) * uint64_t(p.wx * p.wy);
    return s;
}

enum class Stat { kMean, kVariance, kVarianceS };

// The plain window loop of a statistic (in place; VarianceS always).
template <class T, int C>
int plainStat(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
              Stat stat) {
    const uint64_t count = uint64_t(n) * uint64_t(n);
    const double d = double(count);
    constexpr uint64_t kMax = std::numeric_limits<T>::max();
    return px::detail::PlainWindowRows<T, C>(
        src, dst, spans, mark, n,
        [&](const std::vector<WindowPixel>& window, int x, int y, T* res) {
            for (int c = 0; c < std::min(C, 3); ++c) {
                const uint64_t s1 = windowSum<T, C>(src, window, c), m = exactQuotient(s1, d);
                if (stat == Stat::kMean) {
                    res[c] = static_cast<T>(m);
                    continue;
                }
                uint64_t s = 0;
                for (const WindowPixel& p : window) {
                    const int64_t v = int64_t(px::RowPtr<T>(src, p.y)[p.x * C + c]) - int64_t(m);
                    s += uint64_t(stat == Stat::kVariance ? v * v : std::llabs(v)) *
                         uint64_t(p.wx * p.wy);
                }
                res[c] = static_cast<T>(stat == Stat::kVariance
                                            ? (s >= (kMax + 1) * count ? kMax : exactQuotient(s, d))
                                            : std::min(s, kMax));
            }
            if constexpr (C == 4) res[3] = px::RowPtr<T>(src, y)[x * C + 3];
        });
}

// Diff (sum) or DiffMax (largest) of |c - v| over the in-image window, the plain loop.
template <class T>
int plainDiff(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n,
              bool largest, uint32_t divisor) {
    const px::Window win = px::WindowOffsets(n);
    const int width = src.Width(), height = src.Height(), dstBytes = dst.GetByteCount();
    constexpr uint64_t kMax = std::numeric_limits<T>::max();
    return px::detail::FilterRows(src, dst, spans, mark, [&](int y, int x0, int x1) {
        const int ya = std::max(0, y + win.lo), yb = std::min(height - 1, y + win.hi);
        for (int x = x0; x < x1; ++x) {
            const int xa = std::max(0, x + win.lo), xb = std::min(width - 1, x + win.hi);
            const int64_t c = px::RowPtr<T>(src, y)[x];
            uint64_t s = 0;
            for (int yy = ya; yy <= yb; ++yy) {
                const T* row = px::RowPtr<T>(src, yy);
                for (int xx = xa; xx <= xb; ++xx) {
                    const uint64_t dv = uint64_t(std::llabs(c - int64_t(row[xx])));
                    s = largest ? std::max(s, dv) : s + dv;
                }
            }
            if (!largest && divisor != 0) s /= divisor;
            const T res = static_cast<T>(std::min(s, kMax));
            px::detail::WritePixels<T, 1>(&res, 1, dst.GetLineData(y) + ptrdiff_t(x) * dstBytes,
                                          dstBytes);
        }
    });
}

template <class T>
int diffMaxPlane(CPxImage& src, CPxImage& dst, const px::AOISpans& spans, int32_t mark, int n) {
    ResultPlane<T, 1> hi(spans.Bounds()), lo(spans.Bounds());
    px::ClampedExtremumRect<px::MaxOp, 1, T>(src, hi.rect, n, hi.data.data(), hi.stride);
    px::ClampedExtremumRect<px::MinOp, 1, T>(src, lo.rect, n, lo.data.data(), lo.stride);
    const CRect& r = hi.rect;
    px::ParallelRows(r.top, r.bottom, r.right - r.left, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const T* s = px::RowPtr<T>(src, y) + r.left;
            T* h = hi.Row(y);
            const T* l = lo.Row(y);
            for (int i = 0; i < r.right - r.left; ++i)
                h[i] = static_cast<T>(std::max(h[i] - s[i], s[i] - l[i]));
        }
    });
    return px::detail::WritePlane(src, dst, spans, mark, hi);
}

}  // namespace

int CPxImageFilter::Mean(int size) {
    if (!CheckDstFits() || !px::detail::RankSizeOk(size)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    const int32_t mark = m_rectAOI.Height();
    return px::DispatchImage<PXDF_8U, PXDF_16U, PXDF_8U_C3, PXDF_8U_C4>(src, 0, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        constexpr int C = decltype(tag)::kChannels;
        if (&src == &dst) return plainStat<T, C>(src, dst, GetAOISpans(), mark, size, Stat::kMean);
        return meanPlane<T, C>(src, dst, GetAOISpans(), mark, size);
    });
}

int CPxImageFilter::Variance(int size) {
    if (!CheckDstFits() || !px::detail::RankSizeOk(size)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    const int32_t mark = m_rectAOI.Height();
    return px::DispatchImage<PXDF_8U, PXDF_16U>(src, 0, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        if (&src == &dst)
            return plainStat<T, 1>(src, dst, GetAOISpans(), mark, size, Stat::kVariance);
        return variancePlane<T>(src, dst, GetAOISpans(), mark, size);
    });
}

int CPxImageFilter::VarianceS(int size) {
    if (!m_pSrcImage || !m_pSrcImage->CheckCreated()) return 0;
    CPxImage& src = *m_pSrcImage;
    const int32_t mark = m_rectAOI.Height();
    const PXT_IDataFormat format = src.GetDataFormat();
    if (format == PXDF_8U_C3 || format == PXDF_8U_C4) return 0;
    if (format != PXDF_8U && format != PXDF_16U)
        return px::Refuse(src.GetImageInfo(), mark, px::Refusal::kMarkAndOne);
    if (!CheckDstFits() || !px::detail::RankSizeOk(size)) return 0;
    CPxImage& dst = *m_pDstImage;
    return px::DispatchImage<PXDF_8U, PXDF_16U>(src, 0, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        return plainStat<T, 1>(src, dst, GetAOISpans(), mark, size, Stat::kVarianceS);
    });
}

int CPxImageFilter::Diff(int size, int divisor) {
    if (!CheckDstFits() || !px::detail::RankSizeOk(size)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    const int32_t mark = m_rectAOI.Height();
    return px::DispatchImage<PXDF_8U, PXDF_16U>(src, 0, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        return plainDiff<T>(src, dst, GetAOISpans(), mark, size, false,
                            static_cast<uint32_t>(divisor));
    });
}

int CPxImageFilter::DiffMax(int size, int) {
    if (!CheckDstFits() || !px::detail::RankSizeOk(size)) return 0;
    CPxImage& src = *m_pSrcImage;
    CPxImage& dst = *m_pDstImage;
    const int32_t mark = m_rectAOI.Height();
    return px::DispatchImage<PXDF_8U, PXDF_16U>(src, 0, [&](auto tag) {
        using T = typename decltype(tag)::Sample;
        if (&src == &dst) return plainDiff<T>(src, dst, GetAOISpans(), mark, size, true, 0);
        return diffMaxPlane<T>(src, dst, GetAOISpans(), mark, size);
    });
}
