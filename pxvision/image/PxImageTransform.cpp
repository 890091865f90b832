// CPxImageTransform: bilinear resampling of interleaved samples, channel split and merge.
//
// The sums and products below are the documented single- and double-precision arithmetic, one
// rounding per operation: they must never be fused into multiply-adds, whatever the target.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "pxvision/image/PxImageTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "pxvision/frame/PxTimeCounter.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxMessageBox.h"

// On x86-64 the 8-bit rows have AVX2 versions (explicit intrinsics, no FMA), chosen by the
// processor switch (px::UseAvx2: the processor has AVX2 and the baseline-only setting is off).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PXV_SIMD_PORTABLE)
#define PX_HAVE_AVX2_RESIZE 1
#include <immintrin.h>
#else
#define PX_HAVE_AVX2_RESIZE 0
#endif

namespace {

// For 8-bit samples: a block of output samples whose taps all lie in the 32 bytes of the
// source row from base on, picked by two byte shuffles of the window's halves (0x80: none).
// Blocks of whole taps hold 16 left taps; other blocks 8 left taps, then their 8 right taps.
struct ByteWindow {
    int32_t base;  // -1: the block's taps do not fit into one window
    uint8_t lo[16];
    uint8_t hi[16];
};

// The horizontal taps of every output sample, the same in every row. Samples are addressed in
// elements of the interleaved row: output sample k = i * C + c (column i, channel c) reads the
// source elements a[k] = x0 * C + c and b[k] = x1 * C + c with the fraction fx of column i.
struct ColumnTaps {
    std::vector<int32_t> a, b;
    std::vector<float> fx;
    bool whole = true;   // every fx is 0: each output sample is its left tap
    int gatherSafe = 0;  // the first samples whose taps start 4 bytes or more before the row end
    std::vector<ByteWindow> windows;  // 8-bit samples: one per block of blockSize samples
    int blockSize = 8;
};

ColumnTaps makeTaps(int w, const CRect& r, int C, size_t sampleBytes) {
    ColumnTaps t;
    const size_t n = size_t(w) * size_t(C);
    t.a.resize(n);
    t.b.resize(n);
    t.fx.resize(n);
    const float stepX = float(r.right - r.left) / float(w);
    float x = float(r.left);
    size_t k = 0;
    for (int i = 0; i < w; ++i, x += stepX) {
        // The accumulated position can only drift past the last column by rounding.
        const int x0 = std::min(static_cast<int>(x), r.right - 1);
        const int x1 = std::min(x0 + 1, r.right - 1);
        const float fx = float(x - std::floor(x));
        t.whole = t.whole && fx == 0.0f;
        for (int c = 0; c < C; ++c, ++k) {
            t.a[k] = x0 * C + c;
            t.b[k] = x1 * C + c;
            t.fx[k] = fx;
        }
    }
    // The taps grow with k; 4-byte loads at both taps stay inside the rectangle's row bytes for
    // the samples before gatherSafe.
    const int64_t rowBytes = int64_t(r.right) * C * int64_t(sampleBytes);
    int safe = int(n);
    while (safe > 0 && int64_t(t.b[size_t(safe - 1)]) * int64_t(sampleBytes) + 4 > rowBytes) --safe;
    t.gatherSafe = safe;
    if (sampleBytes == 1) {
        t.blockSize = t.whole ? 16 : 8;
        const size_t per = size_t(t.blockSize);
        t.windows.resize(n / per);
        for (size_t q = 0; q < t.windows.size(); ++q) {
            ByteWindow& win = t.windows[q];
            const size_t k0 = q * per;
            const int32_t base = t.a[k0];
            bool fits = int64_t(base) + 32 <= rowBytes;  // both 16-byte loads inside the row
            for (size_t j = 0; j < 16; ++j) {
                const int32_t tap = t.whole ? t.a[k0 + j] : (j < 8 ? t.a[k0 + j] : t.b[k0 + j - 8]);
                const int32_t off = tap - base;
                fits = fits && off >= 0 && off < 32;
                win.lo[j] = off >= 0 && off < 16 ? uint8_t(off) : uint8_t(0x80);
                win.hi[j] = off >= 16 && off < 32 ? uint8_t(off - 16) : uint8_t(0x80);
            }
            win.base = fits ? base : -1;
        }
    }
    return t;
}

// upper / lower of one source row: (p(x1) - p(x0)) fx + p(x0) per output sample, the difference
// taken in integers for integer samples.
template <class T, class A>
void horizontalRow(A* out, const T* s, const ColumnTaps& t, int n) {
    const int32_t* a = t.a.data();
    const int32_t* b = t.b.data();
    const float* fx = t.fx.data();
    if constexpr (std::is_integral_v<T>) {
        if (t.whole) {  // (p1 - p0) * 0 + p0 is p0 exactly for finite samples
            for (int k = 0; k < n; ++k) out[k] = A(s[a[k]]);
            return;
        }
        using D = std::conditional_t<(sizeof(T) < 4), int, int64_t>;
        for (int k = 0; k < n; ++k) out[k] = A(D(s[b[k]]) - D(s[a[k]])) * A(fx[k]) + A(s[a[k]]);
    } else {
        for (int k = 0; k < n; ++k) out[k] = (A(s[b[k]]) - A(s[a[k]])) * A(fx[k]) + A(s[a[k]]);
    }
}

// trunc(upper + fy (lower - upper)), limited to the sample range for integer samples (a convex
// combination stays in range; the limits only guard the conversion).
template <class T, class A>
void verticalRow(T* d, const A* upper, const A* lower, A fy, int n) {
    for (int k = 0; k < n; ++k) {
        const A v = upper[k] + fy * (lower[k] - upper[k]);
        if constexpr (std::is_integral_v<T>) {
            const A top = A(std::numeric_limits<T>::max());
            d[k] = v <= A(0) ? T(0) : (v >= top ? std::numeric_limits<T>::max() : T(v));
        } else {
            d[k] = T(v);
        }
    }
}

#if PX_HAVE_AVX2_RESIZE
// The 16 tap bytes of one window.
__attribute__((target("avx2"))) inline __m128i pickBytes(const uint8_t* s, const ByteWindow& w) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + w.base));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + w.base + 16));
    const __m128i mlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.lo));
    const __m128i mhi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.hi));
    return _mm_or_si128(_mm_shuffle_epi8(lo, mlo), _mm_shuffle_epi8(hi, mhi));
}

// 8-bit horizontal row: the taps of each block picked from its window (or, for blocks that do
// not fit one, gathered by 4-byte loads masked to their first byte); the same single-precision
// products and sums as horizontalRow.
__attribute__((target("avx2"))) void horizontalRow8Avx2(float* out, const uint8_t* s,
                                                        const ColumnTaps& t, int n) {
    const int32_t* a = t.a.data();
    const int32_t* b = t.b.data();
    const float* fx = t.fx.data();
    const int* base = reinterpret_cast<const int*>(s);
    const __m256i low = _mm256_set1_epi32(0xFF);
    const int per = t.blockSize;
    const bool whole = t.whole;
    const int safe = t.gatherSafe;
    const ByteWindow* windows = t.windows.data();
    int k = 0;
    for (size_t q = 0; k + per <= n; ++q, k += per) {
        const ByteWindow& win = windows[q];
        if (whole) {
            if (win.base >= 0) {
                const __m128i v = pickBytes(s, win);
                _mm256_storeu_ps(out + k, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)));
                _mm256_storeu_ps(out + k + 8,
                                 _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(v, 8))));
            } else if (k + per <= safe) {
                for (int h = 0; h < per; h += 8) {
                    const __m256i ia =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k + h));
                    const __m256i pa = _mm256_and_si256(_mm256_i32gather_epi32(base, ia, 1), low);
                    _mm256_storeu_ps(out + k + h, _mm256_cvtepi32_ps(pa));
                }
            } else {
                for (int h = k; h < k + per; ++h) out[h] = float(s[a[h]]);
            }
            continue;
        }
        __m256i pa, pb;
        if (win.base >= 0) {
            const __m128i v = pickBytes(s, win);
            pa = _mm256_cvtepu8_epi32(v);
            pb = _mm256_cvtepu8_epi32(_mm_srli_si128(v, 8));
        } else if (k + per <= safe) {
            const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
            const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
            pa = _mm256_and_si256(_mm256_i32gather_epi32(base, ia, 1), low);
            pb = _mm256_and_si256(_mm256_i32gather_epi32(base, ib, 1), low);
        } else {
            for (int h = k; h < k + per; ++h) {
                out[h] = float(int(s[b[h]]) - int(s[a[h]])) * fx[h] + float(s[a[h]]);
            }
            continue;
        }
        const __m256 diff = _mm256_cvtepi32_ps(_mm256_sub_epi32(pb, pa));
        const __m256 prod = _mm256_mul_ps(diff, _mm256_loadu_ps(fx + k));
        _mm256_storeu_ps(out + k, _mm256_add_ps(prod, _mm256_cvtepi32_ps(pa)));
    }
    for (; k < n; ++k) {
        out[k] =
            t.whole ? float(s[a[k]]) : float(int(s[b[k]]) - int(s[a[k]])) * fx[k] + float(s[a[k]]);
    }
}

// 8-bit output row of whole taps on a whole row position: the left taps themselves.
__attribute__((target("avx2"))) void leftTapsRow8Avx2(uint8_t* d, const uint8_t* s,
                                                      const ColumnTaps& t, int n) {
    const int32_t* a = t.a.data();
    const ByteWindow* windows = t.windows.data();
    int k = 0;
    for (size_t q = 0; k + 16 <= n; ++q, k += 16) {
        const ByteWindow& win = windows[q];
        if (win.base >= 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), pickBytes(s, win));
        } else {
            for (int h = k; h < k + 16; ++h) d[h] = s[a[h]];
        }
    }
    for (; k < n; ++k) d[k] = s[a[k]];
}

// 8-bit vertical row, 16 samples a step: the blend, truncation (cvtt), and packing without
// saturation ever taking effect (every value lies in 0 ... 255).
__attribute__((target("avx2"))) void verticalRow8Avx2(uint8_t* d, const float* upper,
                                                      const float* lower, float fy, int n) {
    const __m256 f = _mm256_set1_ps(fy);
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m256 u0 = _mm256_loadu_ps(upper + k), u1 = _mm256_loadu_ps(upper + k + 8);
        const __m256 l0 = _mm256_loadu_ps(lower + k), l1 = _mm256_loadu_ps(lower + k + 8);
        const __m256 v0 = _mm256_add_ps(u0, _mm256_mul_ps(f, _mm256_sub_ps(l0, u0)));
        const __m256 v1 = _mm256_add_ps(u1, _mm256_mul_ps(f, _mm256_sub_ps(l1, u1)));
        __m256i w = _mm256_packus_epi32(_mm256_cvttps_epi32(v0), _mm256_cvttps_epi32(v1));
        w = _mm256_permute4x64_epi64(w, 0xD8);
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), bytes);
    }
    verticalRow<uint8_t, float>(d + k, upper + k, lower + k, fy, n - k);
}
#endif

template <class T>
void leftTaps(T* d, const T* s, const ColumnTaps& t, int n) {
#if PX_HAVE_AVX2_RESIZE
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (px::UseAvx2()) return leftTapsRow8Avx2(d, s, t, n);
    }
#endif
    for (int k = 0; k < n; ++k) d[k] = s[t.a[size_t(k)]];
}

template <class T, class A>
void rowH(A* out, const T* s, const ColumnTaps& t, int n) {
#if PX_HAVE_AVX2_RESIZE
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (px::UseAvx2()) return horizontalRow8Avx2(out, s, t, n);
    }
#endif
    horizontalRow<T, A>(out, s, t, n);
}

template <class T, class A>
void rowV(T* d, const A* upper, const A* lower, A fy, int n) {
#if PX_HAVE_AVX2_RESIZE
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (px::UseAvx2()) return verticalRow8Avx2(d, upper, lower, fy, n);
    }
#endif
    verticalRow<T, A>(d, upper, lower, fy, n);
}

// Asks for the lines of a source row before they are read: rows are a page or more apart (and
// stored bottom-up), so the hardware's stream prefetch starts over on every row, and a row read
// while the one before is interpolated arrives in time.
inline void prefetchRow(const unsigned char* p, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i);
}

// Bilinear resampling of C interleaved channels of sample type T (C = 1 for one channel image),
// interpolated in arithmetic type A (see the header for the arithmetic). Every channel is
// independent, so the interleaved row is resampled as one row of w x C samples whose taps step
// by C. The interpolation along a source row (upper, lower) depends only on that row and the
// output sample, so it is done once per source row into a row buffer, reused by consecutive
// output rows that read the same rows. For integer samples a zero fraction makes a tap's
// weight exactly zero: fx = 0 everywhere gives the left taps themselves, and fy = 0 gives the
// upper row, so the lower row is not interpolated at all. Every value is the one the formula
// gives pixel by pixel.
template <class T, class A>
void resampleBilinear(unsigned char** dstRows, unsigned char** srcRows, CSize size, CRect r,
                      int C) {
    const int w = size.cx, h = size.cy;
    const int n = w * C;
    const float stepY = float(r.bottom - r.top) / float(h);
    const ColumnTaps taps = makeTaps(w, r, C, sizeof(T));
    // The row position is a running single-precision sum: it is taken once, in order, so every
    // chunk of output rows below sees the positions one pass over the rows would.
    std::vector<float> rowY(static_cast<size_t>(h));
    {
        float y = float(r.top);
        for (int j = 0; j < h; ++j, y += stepY) rowY[size_t(j)] = y;
    }
    // Output rows are shared out in chunks (px::ParallelRows); each chunk has its own row
    // buffers, so a chunk only re-interpolates the one or two source rows it starts with.
    // The bytes of a source row that the taps read.
    const size_t rowFrom = size_t(r.left) * size_t(C) * sizeof(T);
    const size_t rowBytes = size_t(r.right - r.left) * size_t(C) * sizeof(T);
    px::ParallelRows(0, h, int64_t(n), [&](int j0, int j1) {
        // Two row buffers and the source rows they hold (-1: none).
        std::vector<A> bufA(static_cast<size_t>(n)), bufB(static_cast<size_t>(n));
        A* const rowBuf[2] = {bufA.data(), bufB.data()};
        int rowOf[2] = {-1, -1};
        auto fill = [&](int slot, int sy) {
            rowOf[slot] = sy;
            if (sy + 1 < r.bottom) prefetchRow(srcRows[sy + 1] + rowFrom, rowBytes);
            rowH<T, A>(rowBuf[slot], reinterpret_cast<const T*>(srcRows[sy]), taps, n);
        };
        auto slotOf = [&](int sy) { return rowOf[0] == sy ? 0 : (rowOf[1] == sy ? 1 : -1); };
        for (int j = j0; j < j1; ++j) {
            const float y = rowY[size_t(j)];
            const int y0 = std::min(static_cast<int>(y), r.bottom - 1);
            const float fyf = float(y - std::floor(y));
            T* d = reinterpret_cast<T*>(dstRows[j]);
            if constexpr (std::is_integral_v<T>) {
                if (fyf == 0.0f) {  // upper + 0 (lower - upper) is upper: row y0 alone
                    const T* s = reinterpret_cast<const T*>(srcRows[y0]);
                    if (taps.whole) {
                        leftTaps<T>(d, s, taps, n);
                        continue;
                    }
                    int s0 = slotOf(y0);
                    if (s0 < 0) {
                        s0 = rowOf[0] == -1 ? 0 : (rowOf[1] == -1 ? 1 : 0);
                        fill(s0, y0);
                    }
                    rowV<T, A>(d, rowBuf[s0], rowBuf[s0], A(0), n);
                    continue;
                }
            }
            const int y1 = std::min(y0 + 1, r.bottom - 1);
            const A fy = A(fyf);
            // Fill only the rows not held yet, never over the other row this output row needs.
            int s0 = slotOf(y0);
            int s1 = y1 == y0 ? -2 : slotOf(y1);
            if (s0 < 0) {
                s0 = s1 == 0 ? 1 : 0;
                fill(s0, y0);
            }
            if (s1 == -2) {
                s1 = s0;
            } else if (s1 < 0) {
                s1 = 1 - s0;
                fill(s1, y1);
            }
            rowV<T, A>(d, rowBuf[s0], rowBuf[s1], fy, n);
        }
    });
}

enum class SampleKind { None, U8, U16, U32, F32, F64 };

SampleKind sampleKindOf(const CPxImage& image) {
    switch (image.GetDataFormat()) {
        case PXDF_8U:
        case PXDF_8U_C3:
        case PXDF_8U_C4:
            return SampleKind::U8;
        case PXDF_16U:
        case PXDF_16U_C3:
        case PXDF_16U_C4:
            return SampleKind::U16;
        case PXDF_32:
            return image.GetByteCount() == 4 ? SampleKind::U32 : SampleKind::None;
        case PXDF_32F:
        case PXDF_32F_C3:
        case PXDF_32F_C4:
            return SampleKind::F32;
        case PXDF_64F:
            return SampleKind::F64;
        default:
            return SampleKind::None;
    }
}

// Resampling of C interleaved channels of the given sample type.
void resampleKind(SampleKind kind, unsigned char** d, unsigned char** s, CSize size, CRect r,
                  int C) {
    switch (kind) {
        case SampleKind::U8:
            return resampleBilinear<uint8_t, float>(d, s, size, r, C);
        case SampleKind::U16:
            return resampleBilinear<uint16_t, float>(d, s, size, r, C);
        case SampleKind::U32:
            return resampleBilinear<uint32_t, double>(d, s, size, r, C);
        case SampleKind::F32:
            return resampleBilinear<float, float>(d, s, size, r, C);
        case SampleKind::F64:
            return resampleBilinear<double, double>(d, s, size, r, C);
        case SampleKind::None:
            return;
    }
}

}  // namespace

CPxImageTransform::CPxImageTransform()
    : m_pSrcImage(nullptr),
      m_pDstImage(nullptr),
      m_nMarginX(0),
      m_nMarginY(0),
      m_nChannel(0),
      m_nChannelByte(0) {}

CPxImageTransform::~CPxImageTransform() {
    CleanChannel();
}

void CPxImageTransform::SetImage(CPxImage* image) {
    m_pSrcImage = image;
    m_nMarginX = m_nMarginY = 0;
    if (image) {
        m_WorkImage.Create(static_cast<const CPxImage&>(*image));
    } else {
        m_WorkImage.Destroy();
    }
}

void CPxImageTransform::SetDstImage(CPxImage* image) {
    m_pDstImage = image ? image : m_pSrcImage;
}

void CPxImageTransform::InitChannel() {
    CleanChannel();
    m_nChannel = m_WorkImage.GetChannelCount();
    m_nChannelByte = m_WorkImage.GetChannelByte();
    CPxImageUtil::SplitChannel(m_SrcChannels, m_WorkImage);
    if (m_pDstImage) CPxImageUtil::SplitChannel(m_DstChannels, *m_pDstImage);
}

int CPxImageTransform::ChannelToImage(CPxImage* image, CPtrArray* list) {
    if (!image || !list || list->GetSize() == 0) return 0;
    return CPxImageUtil::MergeChannel(*image, *list);
}

void CPxImageTransform::CleanChannel() {
    CPxImageUtil::RemoveChannel(m_SrcChannels);
    CPxImageUtil::RemoveChannel(m_DstChannels);
}

int CPxImageTransform::_Resize8(unsigned char** dst, unsigned char** src, CSize size, CRect rect) {
    resampleBilinear<uint8_t, float>(dst, src, size, rect, 1);
    return 1;
}

int CPxImageTransform::_Resize16(unsigned char** dst, unsigned char** src, CSize size, CRect rect) {
    resampleBilinear<uint16_t, float>(dst, src, size, rect, 1);
    return 1;
}

int CPxImageTransform::_Resize32(unsigned char** dst, unsigned char** src, CSize size, CRect rect) {
    resampleBilinear<uint32_t, double>(dst, src, size, rect, 1);
    return 1;
}

int CPxImageTransform::_Resize32f(unsigned char** dst, unsigned char** src, CSize size,
                                  CRect rect) {
    resampleBilinear<float, float>(dst, src, size, rect, 1);
    return 1;
}

int CPxImageTransform::Resize(CSize size, CRect rect, CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated()) return 0;
    const CPxImage& work = m_WorkImage;
    if (rect.top == rect.bottom) {
        rect = CRect(m_nMarginX, m_nMarginY, work.Width() - m_nMarginX, work.Height() - m_nMarginY);
    }
    if (rect.Height() <= 0 || rect.Width() <= 0 || rect.left < 0 || rect.top < 0 ||
        rect.right > work.Width() || rect.bottom > work.Height()) {
        return 0;
    }
    if (size.cx <= 0 || size.cy <= 0) return 0;
    const SampleKind kind = sampleKindOf(work);
    if (kind == SampleKind::None) return 0;

    SetDstImage(target);
    CPxImage& dst = *m_pDstImage;
    const PXT_ColorModel model = work.GetColorModel();
    // Every channel is resampled on its own, so the interleaved rows of the working copy are
    // resampled straight into the destination: the same samples a split into channel images,
    // one resampling per channel and a merge would give, without copying the image twice. Only
    // rows too wide for 32-bit sample offsets take the channel images.
    const int channels = work.GetChannelCount();
    const bool interleaved =
        channels * work.GetChannelByte() == work.GetByteCount() &&
        int64_t(std::max(work.Width(), size.cx)) * channels <= std::numeric_limits<int32_t>::max();
    if (interleaved) {
        // Every pixel is written below: only the row padding is cleared, as a cleared image
        // would have it.
        dst.Create(model, size.cx, size.cy, 0);
        if (!dst.CheckCreated()) return 0;
        const size_t used = size_t(size.cx) * size_t(dst.GetByteCount());
        const size_t stride = size_t(dst.GetDataWidthBytes());
        if (stride > used) {
            for (int y = 0; y < size.cy; ++y)
                std::memset(dst.GetLineData(y) + used, 0, stride - used);
        }
    } else {
        dst.Create(model, size.cx, size.cy, 1);
        if (!dst.CheckCreated()) return 0;
    }

    CPxTimeCounter counter;
    counter.Begin();
    if (interleaved) {
        CleanChannel();
        m_nChannel = channels;
        m_nChannelByte = work.GetChannelByte();
        resampleKind(kind, dst.Get2DData(), m_WorkImage.Get2DData(), size, rect, channels);
    } else {
        InitChannel();
        for (int i = 0; i < m_nChannel; ++i) {
            resampleKind(kind, GetDstChannel(i)->Get2DData(), GetSrcChannel(i)->Get2DData(), size,
                         rect, 1);
        }
    }
    const double seconds = counter.End();
    char text[64];
    std::snprintf(text, sizeof text, "Resize : %f", seconds);
    AfxMessageBox(text);

    if (!interleaved) ChannelToImage(&dst, &m_DstChannels);
    CleanChannel();
    if (dst.GetColorModel() != model) {
        // The merge names the model by its bit count alone (three 8-bit channels are RGB);
        // give the result the source's model back. The byte layout is the same.
        const CPxImage merged(dst);
        dst.Create(model, size.cx, size.cy, static_cast<const void*>(nullptr));
        const size_t row = std::min<size_t>(merged.GetDataWidthBytes(), dst.GetDataWidthBytes());
        for (int y = 0; y < dst.Height(); ++y) {
            std::memcpy(dst.GetLineData(y), merged.GetLineData(y), row);
        }
    }
    return 1;
}

int CPxImageTransform::Resize(double factor, CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated() || !(factor > 0.0)) return 0;
    const double w = factor * m_WorkImage.Width(), h = factor * m_WorkImage.Height();
    if (w >= 2147483647.0 || h >= 2147483647.0) return 0;
    return Resize(CSize(static_cast<int>(w), static_cast<int>(h)), CRect(0, 0, 0, 0), target);
}

int CPxImageTransform::Rotate(int degrees, CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated()) return 0;
    SetDstImage(target);
    CPxImageUtil util(&m_WorkImage);
    return util.Rotate(*m_pDstImage, degrees);
}

int CPxImageTransform::Invert(CPxImage* target) {
    if (!m_pSrcImage || !m_WorkImage.CheckCreated()) return 0;
    const PXT_ColorModel model = m_WorkImage.GetColorModel();
    if (model != PXCM_GRAY8 && model != PXCM_RGB24 && model != PXCM_RGBA32) return 0;
    SetDstImage(target);
    CPxImage& dst = *m_pDstImage;
    dst.Create(static_cast<const CPxImage&>(m_WorkImage));
    if (model == PXCM_GRAY8) {
        CPxImageUtil util(&m_WorkImage);
        return util.Invert(dst);
    }
    CPxImageUtil util(&dst);  // colour: the bound image is inverted in place
    return util.Invert(dst);
}
