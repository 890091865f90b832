// Shading correction (see PxBKCorrection.h).
//
// The kernel works on bytes: grey and colour pixels alike are a run of bytes, each corrected by
// the level and its own background byte, so one loop serves both formats. The quotient
// level / B is taken as 256 where B is 0, which gives exactly the rule for an infinite
// quotient (255 for a positive source byte, 0 for 0) without ever forming an infinity or a NaN
// that would then be converted to an integer. The loop has no branch; its AVX2 form (chosen
// once per call) takes sixteen bytes at a time through the same IEEE operations, so both give
// the same bytes.
#include "pxvision/filter/PxBKCorrection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxParallel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

[[gnu::always_inline]] inline void correctBytesImpl(uint8_t* d, const uint8_t* s, const uint8_t* b,
                                                    int n, float level) {
    for (int i = 0; i < n; ++i) {
        const float bf = static_cast<float>(b[i]);
        float ratio = level / bf;
        ratio = b[i] == 0 ? 256.0f : ratio;
        const float v = ratio * static_cast<float>(s[i]);
        d[i] = v > 255.0f ? uint8_t(255) : static_cast<uint8_t>(static_cast<int32_t>(v));
    }
}

void correctBytesBase(uint8_t* d, const uint8_t* s, const uint8_t* b, int n, float level) {
    correctBytesImpl(d, s, b, n, level);
}

#if defined(__x86_64__) || defined(__i386__)
// Eight bytes of the same arithmetic: the quotient by an exact single-precision division (as
// the scalar loop's), 256 where the background is 0, the product limited to 255 and truncated.
__attribute__((target("avx2"))) inline __m128i correct8(__m128i s8, __m128i b8, __m256 level) {
    const __m256 bf = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b8));
    const __m256 sf = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(s8));
    const __m256 zero = _mm256_cmp_ps(bf, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 ratio = _mm256_blendv_ps(_mm256_div_ps(level, bf), _mm256_set1_ps(256.0f), zero);
    const __m256 v = _mm256_min_ps(_mm256_mul_ps(ratio, sf), _mm256_set1_ps(255.0f));
    const __m256i i32 = _mm256_cvttps_epi32(v);
    const __m128i i16 =
        _mm_packus_epi32(_mm256_castsi256_si128(i32), _mm256_extracti128_si256(i32, 1));
    return _mm_packus_epi16(i16, i16);
}

__attribute__((target("avx2"))) void correctBytesAvx2(uint8_t* d, const uint8_t* s,
                                                      const uint8_t* b, int n, float level) {
    const __m256 lv = _mm256_set1_ps(level);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i s16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = correct8(s16, b16, lv);
        const __m128i hi = correct8(_mm_srli_si128(s16, 8), _mm_srli_si128(b16, 8), lv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi64(lo, hi));
    }
    correctBytesImpl(d + i, s + i, b + i, n - i, level);
}
#endif

using CorrectFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int, float);

CorrectFn pickKernel() {
#if defined(__x86_64__) || defined(__i386__)
    if (px::UseAvx2()) return correctBytesAvx2;
#endif
    return correctBytesBase;
}

void copyBytes(uint8_t* d, const uint8_t* s, int n) {
    if (d != s && n > 0) std::memmove(d, s, static_cast<size_t>(n));
}

// One span [x0, x1) of row y: corrected where the background has pixels, copied beyond it.
struct SpanCorrector {
    const CPxImage& src;
    CPxImage& dst;
    const CPxImage& bk;
    float level;
    int bytesPerPixel;
    CorrectFn kernel;

    void operator()(int y, int x0, int x1) const {
        const uint8_t* s = src.GetLineData(y) + size_t(x0) * bytesPerPixel;
        uint8_t* d = dst.GetLineData(y) + size_t(x0) * bytesPerPixel;
        const int inside = y < bk.Height() ? std::clamp(bk.Width() - x0, 0, x1 - x0) : 0;
        if (inside > 0) {
            const uint8_t* b = bk.GetLineData(y) + size_t(x0) * bytesPerPixel;
            kernel(d, s, b, inside * bytesPerPixel, level);
        }
        const size_t done = size_t(inside) * bytesPerPixel;
        copyBytes(d + done, s + done, (x1 - x0 - inside) * bytesPerPixel);
    }
    // The source pixels [x0, x1) of row y copied unchanged.
    void copy(int y, int x0, int x1) const {
        if (x1 <= x0) return;
        copyBytes(dst.GetLineData(y) + size_t(x0) * bytesPerPixel,
                  src.GetLineData(y) + size_t(x0) * bytesPerPixel, (x1 - x0) * bytesPerPixel);
    }
};

}  // namespace

int CPxBKCorrection::GetMean(CPxImage* image) {
    if (!image || !image->CheckCreated() || image->Width() <= 0) return 0;
    const PXT_IDataFormat format = image->GetDataFormat();
    if (format != PXDF_8U && format != PXDF_8U_C3) return 0;
    const int w = image->Width(), h = image->Height();
    const int step = format == PXDF_8U ? 1 : 3, first = format == PXDF_8U ? 0 : 2;
    // Per-chunk integer sums: exact, so the result does not depend on the split.
    const int chunks = px::detail::ParallelChunkCount(h, w);
    std::vector<px::CacheAligned<uint64_t>> sums(size_t(std::max(chunks, 1)));
    px::ForEachChunk(0, h, chunks, [&](int k, int y0, int y1) {
        uint64_t total = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = image->GetLineData(y) + first;
            uint32_t rowSum = 0;  // at most 255 x width < 2^32 for any width an image can have
            for (int x = 0; x < w; ++x) rowSum += row[size_t(x) * step];
            total += rowSum;
        }
        sums[size_t(k)].value = total;
    });
    uint64_t total = 0;
    for (const auto& s : sums) total += s.value;
    const float level = static_cast<float>(double(total) / (double(w) * double(h)));
    m_fTarget = level;
    if (format == PXDF_8U_C3) m_fSecond = m_fThird = level;
    return 1;
}

int CPxBKCorrection::ShadingCorrect() {
    CPxImage* src = m_pSrcImage;
    CPxImage* dst = m_pDstImage;
    if (!src || !dst || !src->CheckCreated() || !dst->CheckCreated()) return 0;
    if (src->GetBitCount() != dst->GetBitCount()) return 0;
    const PXT_IDataFormat format = src->GetDataFormat();
    if (format != PXDF_8U && format != PXDF_8U_C3) return 0;
    const CPxImage* bk = m_pBKImage;
    if (!bk || !bk->CheckCreated() || bk->GetDataFormat() != format) return 0;

    // The area's rectangle clipped to the destination (the spans are clipped to the source).
    CRect& r = m_rectAOI;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dst->Width());
    r.bottom = std::min<LONG>(r.bottom, dst->Height());
    if (r.IsRectEmpty()) return 1;

    const SpanCorrector span{*src, *dst, *bk, m_fTarget, src->GetByteCount(), pickKernel()};
    const px::AOISpans& spans = GetAOISpans();
    const int left = r.left, right = r.right;
    // Rows in memory order within each share (last row first for bottom-up rows).
    const bool upward = dst->Height() > 1 && dst->GetLineData(1) < dst->GetLineData(0);
    px::ParallelRows(r.top, r.bottom, r.Width(), [&](int y0, int y1) {
        for (int k = 0; k < y1 - y0; ++k) {
            const int y = upward ? y1 - 1 - k : y0 + k;
            // Corrected inside the spans, copied in the gaps between them.
            int done = left;
            spans.ForEachSpan(y, [&](int x0, int x1) {
                x0 = std::max(x0, left);
                x1 = std::min(x1, right);
                if (x1 <= x0) return;
                span.copy(y, done, x0);
                span(y, x0, x1);
                done = x1;
            });
            span.copy(y, done, right);
        }
    });
    return 1;
}
