// Row kernels of the colour conversions: grey <-> RGB by integer weights, RGB <-> HSI through
// tables that hold the exact per-pixel arithmetic.
#include "pxvision/image/PxColorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "pxvision/image/PxCpu.h"

// On x86-64 the 24-bit grey kernels and both HSI directions have AVX2 versions, chosen by the
// processor switch (px::UseAvx2: the processor has AVX2 and the baseline-only setting is off).
// Everything else is plain code that the compiler vectorises for the baseline.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PXV_SIMD_PORTABLE)
#define PX_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#else
#define PX_HAVE_AVX2_KERNELS 0
#endif

namespace px {
namespace detail {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kThird = 0.33333334f;
constexpr float kInv255 = 0.003921569f;
constexpr float kHueScale = static_cast<float>(255.0 / (2.0 * kPi));
constexpr float kHueToAngle = static_cast<float>(2.0 * kPi / 255.0);
constexpr float kPi3 = static_cast<float>(kPi / 3.0);
constexpr float k2Pi3 = static_cast<float>(2.0 * kPi / 3.0);
constexpr float k4Pi3 = static_cast<float>(4.0 * kPi / 3.0);

// --- grey <-> RGB

inline uint8_t luma(unsigned b, unsigned g, unsigned r) {
    return static_cast<uint8_t>((117u * b + 601u * g + 306u * r) >> 10);
}

void rgbToGray3(uint8_t* dst, const uint8_t* src, int width) {
    for (int x = 0; x < width; ++x) dst[x] = luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
}

void rgbToGray4(uint8_t* dst, const uint8_t* src, int width) {
    for (int x = 0; x < width; ++x) dst[x] = luma(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
}

void grayToRgb3(uint8_t* dst, const uint8_t* src, int width) {
    for (int x = 0; x < width; ++x) {
        const uint8_t v = src[x];
        dst[3 * x] = v;
        dst[3 * x + 1] = v;
        dst[3 * x + 2] = v;
    }
}

void grayToRgb4(uint8_t* dst, const uint8_t* src, int width) {
    for (int x = 0; x < width; ++x) {
        const uint8_t v = src[x];
        dst[4 * x] = v;
        dst[4 * x + 1] = v;
        dst[4 * x + 2] = v;
    }
}

#if PX_HAVE_AVX2_KERNELS
// 32 pixels per step. Each 128-bit lane takes four pixels (12 bytes): lane 0 from byte 24k,
// lane 1 from byte 24k + 12 of a group of eight pixels. One shuffle spreads blue and green into
// word pairs (B, G), another red into (R, 0); two multiply-adds give 117 B + 601 G and 306 R in
// 32 bits, exactly. The last 16-byte load of a step reads 4 bytes beyond its group, so the
// vector loop stops two pixels early and the rest goes through the plain loop.
__attribute__((target("avx2"))) void rgbToGray3Avx2(uint8_t* dst, const uint8_t* src, int width) {
    const __m256i bgMask =
        _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1, 3,
                         -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i rMask =
        _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                         5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i wBG = _mm256_set1_epi32((601 << 16) | 117);
    const __m256i wR = _mm256_set1_epi32(306);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 34 <= width; x += 32) {
        const uint8_t* p = src + 3 * x;
        __m256i t[4];
        for (int k = 0; k < 4; ++k) {
            const uint8_t* q = p + 24 * k;
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 12)), 1);
            const __m256i bg = _mm256_madd_epi16(_mm256_shuffle_epi8(v, bgMask), wBG);
            const __m256i r = _mm256_madd_epi16(_mm256_shuffle_epi8(v, rMask), wR);
            t[k] = _mm256_srli_epi32(_mm256_add_epi32(bg, r), 10);
        }
        const __m256i w01 = _mm256_packus_epi32(t[0], t[1]);
        const __m256i w23 = _mm256_packus_epi32(t[2], t[3]);
        const __m256i b = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), b);
    }
    for (; x < width; ++x) dst[x] = luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
}

// 32 grey bytes become 96 output bytes: each 128-bit half of an output vector is one in-lane
// shuffle of 16 grey bytes (m0, m1, m2 give output bytes 0-15, 16-31, 32-47 of 16 pixels).
__attribute__((target("avx2"))) void grayToRgb3Avx2(uint8_t* dst, const uint8_t* src, int width) {
    const __m256i m01 = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,  //
                                         5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m256i m20 =
        _mm256_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,  //
                         0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m256i m12 =
        _mm256_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10,  //
                         10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m128i g0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i g1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 16));
        const __m256i a = _mm256_broadcastsi128_si256(g0);
        const __m256i b = _mm256_broadcastsi128_si256(g1);
        const __m256i ab = _mm256_inserti128_si256(a, g1, 1);
        __m256i* d = reinterpret_cast<__m256i*>(dst + 3 * x);
        _mm256_storeu_si256(d, _mm256_shuffle_epi8(a, m01));
        _mm256_storeu_si256(d + 1, _mm256_shuffle_epi8(ab, m20));
        _mm256_storeu_si256(d + 2, _mm256_shuffle_epi8(b, m12));
    }
    for (; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
}

#endif

// --- HSI tables

float cosf32(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}

// Hue of the chroma differences d1 = R - G, d2 = R - B: the numerator R - G/2 - B/2 is
// (d1 + d2) / 2 and the radicand (R - G)^2 + (R - B)(G - B) is d1^2 + d2 (d2 - d1), both exact,
// so the table gives bit for bit the per-pixel result. B > G exactly when d2 < d1.
uint8_t hueOf(int d1, int d2) {
    if (d1 == 0 && d2 == 0) return 0;
    const double num = 0.5 * static_cast<double>(d1 + d2);
    const double den = std::sqrt(static_cast<double>(d1 * d1 + d2 * (d2 - d1)));
    double x = num / den;
    x = x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
    double theta = std::acos(x);
    if (d2 < d1) theta = 2.0 * kPi - theta;
    return static_cast<uint8_t>(static_cast<int>(theta * static_cast<double>(kHueScale)));
}

uint8_t saturationOf(int sum, int mn) {
    if (sum == 0 || sum == 3 * mn) return 0;  // R = G = B
    const float t = 3.0f / static_cast<float>(sum);
    const float s = (1.0f - t * static_cast<float>(mn)) * 255.0f;
    return static_cast<uint8_t>(static_cast<int>(s + (s < 0.0f ? -0.5f : 0.5f)));
}

uint8_t intensityOf(int sum) {
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(sum) * kThird + 0.5f));
}

struct ForwardTables {
    uint8_t intensity[766];
    uint8_t saturation[766 * 256];  // [sum][min]
    uint8_t hue[511 * 511];         // [R - G + 255][R - B + 255]
    ForwardTables() {
        for (int s = 0; s < 766; ++s) {
            intensity[s] = intensityOf(s);
            for (int m = 0; m < 256; ++m)
                saturation[s * 256 + m] = 3 * m <= s ? saturationOf(s, m) : 0;
        }
        for (int d1 = -255; d1 <= 255; ++d1)
            for (int d2 = -255; d2 <= 255; ++d2) hue[(d1 + 255) * 511 + d2 + 255] = hueOf(d1, d2);
    }
};

const ForwardTables& forward() {
    static const std::unique_ptr<ForwardTables> t(new ForwardTables);
    return *t;
}

// The colour fractions r, g, b of (S, H). For S = 0 all three are 1/3, which gives exactly
// R = G = B = I through the channel formula (c x I x 3 + 0.5 truncated).
struct Fractions {
    float b, g, r, pad;
};

Fractions fractionsOf(int sByte, int hByte) {
    const float s = static_cast<float>(sByte) * kInv255;
    const float theta = static_cast<float>(hByte) * kHueToAngle;
    if (sByte == 0) return Fractions{kThird, kThird, kThird, 0.0f};
    const float k = (1.0f - s) * kThird;
    auto f = [s](float phi) { return (s * cosf32(phi) / cosf32(kPi3 - phi) + 1.0f) * kThird; };
    Fractions c{0, 0, 0, 0};
    if (theta <= k2Pi3) {
        c.b = k;
        c.r = f(theta);
        c.g = 1.0f - (c.r + c.b);
    } else if (theta <= k4Pi3) {
        c.r = k;
        c.g = f(theta - k2Pi3);
        c.b = 1.0f - (c.r + c.g);
    } else {
        c.g = k;
        c.b = f(theta - k4Pi3);
        c.r = 1.0f - (c.g + c.b);
    }
    return c;
}

inline uint8_t channel(float c, float i) {
    float v = c * i;
    v = v * 3.0f;
    v = v + 0.5f;
    if (v >= 255.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(v);
}

struct InverseTables {
    Fractions frac[65536];  // [S][H]
    InverseTables() {
        for (int s = 0; s < 256; ++s)
            for (int h = 0; h < 256; ++h) frac[s * 256 + h] = fractionsOf(s, h);
    }
};

const InverseTables& inverse() {
    static const std::unique_ptr<InverseTables> t(new InverseTables);
    return *t;
}

// The sector of a hue byte, as fractionsOf decides it: 0 up to 2 pi / 3, 1 up to 4 pi / 3, else 2.
int sectorOf(int hByte) {
    const float theta = static_cast<float>(hByte) * kHueToAngle;
    return theta <= k2Pi3 ? 0 : (theta <= k4Pi3 ? 1 : 2);
}

// Of the three fractions of (S, H) only the one of the angle within its sector takes cosines:
// another is (1 - S) / 3 from S alone, and the third 1 - (the first two), the same float
// operations in either order. So one float per (S, H) (256 KiB, which stays in the level-2 cache
// where the 1 MiB table of all three does not) and that arithmetic give the same bits.
struct SectorFractions {
    float f[65536];  // [S][H]
    SectorFractions() {
        for (int s = 0; s < 256; ++s)
            for (int h = 0; h < 256; ++h) {
                const Fractions c = fractionsOf(s, h);
                const int sector = sectorOf(h);
                f[s * 256 + h] = sector == 0 ? c.r : (sector == 1 ? c.g : c.b);
            }
    }
};

const SectorFractions& sectorFractions() {
    static const std::unique_ptr<SectorFractions> t(new SectorFractions);
    return *t;
}

#if PX_HAVE_AVX2_KERNELS
// RGB -> HSI for steps 3 and 4, 64 pixels at a time in two passes. The first computes, eight
// pixels per vector, intensity and saturation with the same 32-bit float operations in the
// same order as intensityOf / saturationOf (division and all: no fused multiply-add, so the
// results are bit for bit those of the plain code), and the hue table index; the second looks
// the hues up and writes the pixels. Each 128-bit lane holds four pixels: for step 3, 12 bytes
// loaded from 24k and 24k + 12 (the second load reads 4 bytes beyond the group, so the vector
// part stops one group early); for step 4 one 32-byte load.
__attribute__((target("avx2"))) int rgbToHsiAvx2(uint8_t* dst, const uint8_t* src, int width,
                                                 int step, const ForwardTables& tab) {
    const bool four = step == 4;
    const __m256i mB =
        four ? _mm256_setr_epi8(0, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1, 0, -1,
                                -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1)
             : _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1,
                                -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    // Green and red are one and two bytes after blue: add 1 or 2 to the index byte of each
    // 32-bit lane of the blue mask (the other bytes stay -1, "zero").
    const __m256i mG = _mm256_add_epi8(mB, _mm256_set1_epi32(1));
    const __m256i mR = _mm256_add_epi8(mB, _mm256_set1_epi32(2));
    const __m256 third = _mm256_set1_ps(kThird), half = _mm256_set1_ps(0.5f);
    const __m256 three = _mm256_set1_ps(3.0f), onef = _mm256_set1_ps(1.0f);
    const __m256 f255 = _mm256_set1_ps(255.0f);
    const __m256i off = _mm256_set1_epi32(255);
    constexpr int kChunk = 64;
    alignas(32) int32_t iv[kChunk], sv[kChunk], hv[kChunk];
    // Groups of eight whose loads stay inside the row.
    // Step 3: group g reads bytes up to 24 g + 28, so 24 (groups - 1) + 28 <= 3 width.
    const int groups = four ? width / 8 : (width >= 2 ? (3 * width - 4) / 24 : 0);
    const int vectorPixels = groups * 8;
    for (int x0 = 0; x0 < vectorPixels; x0 += kChunk) {
        const int n = std::min(kChunk, vectorPixels - x0);
        for (int k = 0; k < n; k += 8) {
            const uint8_t* p = src + (x0 + k) * step;
            const __m256i v =
                four ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                     : _mm256_inserti128_si256(
                           _mm256_castsi128_si256(
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
            const __m256i b = _mm256_shuffle_epi8(v, mB);
            const __m256i g = _mm256_shuffle_epi8(v, mG);
            const __m256i r = _mm256_shuffle_epi8(v, mR);
            const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(b, g), r);
            const __m256i mn = _mm256_min_epi32(b, _mm256_min_epi32(g, r));
            const __m256 sumf = _mm256_cvtepi32_ps(sum);
            const __m256i i = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(sumf, third), half));
            const __m256 t = _mm256_div_ps(three, sumf);
            const __m256 sf =
                _mm256_mul_ps(_mm256_sub_ps(onef, _mm256_mul_ps(t, _mm256_cvtepi32_ps(mn))), f255);
            const __m256i grey =
                _mm256_cmpeq_epi32(sum, _mm256_add_epi32(mn, _mm256_add_epi32(mn, mn)));
            const __m256i sat =
                _mm256_andnot_si256(grey, _mm256_cvttps_epi32(_mm256_add_ps(sf, half)));
            const __m256i d1 = _mm256_add_epi32(_mm256_sub_epi32(r, g), off);
            const __m256i d2 = _mm256_add_epi32(_mm256_sub_epi32(r, b), off);
            const __m256i idx =
                _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(d1, 9), d1), d2);
            _mm256_store_si256(reinterpret_cast<__m256i*>(iv + k), i);
            _mm256_store_si256(reinterpret_cast<__m256i*>(sv + k), sat);
            _mm256_store_si256(reinterpret_cast<__m256i*>(hv + k), idx);
        }
        uint8_t* d = dst + x0 * step;
        for (int k = 0; k < n; ++k, d += step) {
            d[0] = static_cast<uint8_t>(iv[k]);
            d[1] = static_cast<uint8_t>(sv[k]);
            d[2] = tab.hue[hv[k]];
        }
    }
    return vectorPixels;
}

// channel() on eight lanes: c x i x 3 + 0.5 in that order (no fused multiply-add), then
// truncated; the clamps give 255 from 255 up and 0 for zero, negatives and NaN (max returns
// its second operand, 0, when the first is NaN).
__attribute__((target("avx2"))) inline __m256i channelAvx2(__m256 c, __m256 i) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(c, i), _mm256_set1_ps(3.0f)),
                                   _mm256_set1_ps(0.5f));
    const __m256 clamped =
        _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(clamped);
}

// HSI -> RGB for steps 3 and 4, eight pixels per vector, loaded as rgbToHsiAvx2 loads them
// (I, S, H in place of B, G, R). The fraction of each pixel's sector angle is gathered from
// SectorFractions; (1 - S) / 3, 1 - (both) and the sector come from the same float operations
// as fractionsOf, and S = 0 gives thirds. Pixels are written three bytes each (the fourth byte
// of a 4-byte step is kept), only over pixels already read, so the row may be converted in
// place.
template <int Step>
__attribute__((target("avx2"))) void hsiToRgbGroupsAvx2(uint8_t* dst, const uint8_t* src,
                                                        int groups, const SectorFractions& tab) {
    constexpr bool four = Step == 4;
    constexpr int step = Step;
    const __m256i mI =
        four ? _mm256_setr_epi8(0, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1, 0, -1,
                                -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1)
             : _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1,
                                -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i mS = _mm256_add_epi8(mI, _mm256_set1_epi32(1));
    const __m256i mH = _mm256_add_epi8(mI, _mm256_set1_epi32(2));
    // Output bytes of a lane's four pixels packed as B | G << 8 | R << 16: 12 bytes, then zeros.
    const __m256i pack3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i keep4 = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256 third = _mm256_set1_ps(kThird), onef = _mm256_set1_ps(1.0f);
    const __m256 inv255 = _mm256_set1_ps(kInv255), hueToAngle = _mm256_set1_ps(kHueToAngle);
    const __m256 edge1 = _mm256_set1_ps(k2Pi3), edge2 = _mm256_set1_ps(k4Pi3);
    for (int g = 0; g < groups; ++g) {
        const uint8_t* p = src + g * 8 * step;
        const __m256i v =
            four ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                 : _mm256_inserti128_si256(
                       _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        const __m256i iv = _mm256_shuffle_epi8(v, mI);
        const __m256i sv = _mm256_shuffle_epi8(v, mS);
        const __m256i hv = _mm256_shuffle_epi8(v, mH);
        const __m256 f =
            _mm256_i32gather_ps(tab.f, _mm256_or_si256(_mm256_slli_epi32(sv, 8), hv), 4);
        const __m256 k = _mm256_mul_ps(
            _mm256_sub_ps(onef, _mm256_mul_ps(_mm256_cvtepi32_ps(sv), inv255)), third);
        const __m256 o = _mm256_sub_ps(onef, _mm256_add_ps(f, k));
        const __m256 theta = _mm256_mul_ps(_mm256_cvtepi32_ps(hv), hueToAngle);
        const __m256 in0 = _mm256_cmp_ps(theta, edge1, _CMP_LE_OQ);
        const __m256 in1 = _mm256_cmp_ps(theta, edge2, _CMP_LE_OQ);
        const __m256 grey = _mm256_castsi256_ps(_mm256_cmpeq_epi32(sv, _mm256_setzero_si256()));
        // Sector 0: b = k, g = o, r = f; sector 1: b = o, g = f, r = k; sector 2: b = f,
        // g = k, r = o.
        __m256 b = _mm256_blendv_ps(_mm256_blendv_ps(f, o, in1), k, in0);
        __m256 gr = _mm256_blendv_ps(_mm256_blendv_ps(k, f, in1), o, in0);
        __m256 r = _mm256_blendv_ps(_mm256_blendv_ps(o, k, in1), f, in0);
        b = _mm256_blendv_ps(b, third, grey);
        gr = _mm256_blendv_ps(gr, third, grey);
        r = _mm256_blendv_ps(r, third, grey);
        const __m256 i = _mm256_cvtepi32_ps(iv);
        const __m256i bgr = _mm256_or_si256(
            channelAvx2(b, i), _mm256_or_si256(_mm256_slli_epi32(channelAvx2(gr, i), 8),
                                               _mm256_slli_epi32(channelAvx2(r, i), 16)));
        uint8_t* d = dst + g * 8 * step;
        if (four) {
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                _mm256_or_si256(bgr, _mm256_and_si256(old, keep4)));
        } else {
            const __m256i packed = _mm256_shuffle_epi8(bgr, pack3);
            const __m128i lo = _mm256_castsi256_si128(packed);
            const __m128i hi = _mm256_extracti128_si256(packed, 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), lo);
            const int loTail = _mm_extract_epi32(lo, 2), hiTail = _mm_extract_epi32(hi, 2);
            std::memcpy(d + 8, &loTail, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12), hi);
            std::memcpy(d + 20, &hiTail, 4);
        }
    }
}

// The whole row: groups whose loads stay inside it (see rgbToHsiAvx2), then the last pixels
// through the same group code on a copy padded to a whole group, so the result does not
// depend on where a pixel falls in its row.
__attribute__((target("avx2"))) void hsiToRgbAvx2(uint8_t* dst, const uint8_t* src, int width,
                                                  int step, const SectorFractions& tab) {
    const bool four = step == 4;
    const int groups = four ? width / 8 : (width >= 2 ? (3 * width - 4) / 24 : 0);
    const auto run = four ? hsiToRgbGroupsAvx2<4> : hsiToRgbGroupsAvx2<3>;
    run(dst, src, groups, tab);
    for (int x = groups * 8; x < width; x += 8) {
        const size_t bytes = static_cast<size_t>(std::min(8, width - x) * step);
        uint8_t in[32] = {}, out[32] = {};
        std::memcpy(in, src + static_cast<ptrdiff_t>(x) * step, bytes);
        std::memcpy(out, dst + static_cast<ptrdiff_t>(x) * step, bytes);
        run(out, in, 1, tab);
        std::memcpy(dst + static_cast<ptrdiff_t>(x) * step, out, bytes);
    }
}
#endif

}  // namespace

void RgbToGrayRow(uint8_t* dst, const uint8_t* src, int width, int step) {
    if (step == 3) {
#if PX_HAVE_AVX2_KERNELS
        if (px::UseAvx2()) return rgbToGray3Avx2(dst, src, width);
#endif
        rgbToGray3(dst, src, width);
    } else if (step == 4) {
        rgbToGray4(dst, src, width);
    } else {
        for (int x = 0; x < width; ++x, src += step) dst[x] = luma(src[0], src[1], src[2]);
    }
}

void GrayToRgbRow(uint8_t* dst, const uint8_t* src, int width, int step) {
    if (step == 3) {
#if PX_HAVE_AVX2_KERNELS
        if (px::UseAvx2()) return grayToRgb3Avx2(dst, src, width);
#endif
        grayToRgb3(dst, src, width);
    } else if (step == 4) {
        grayToRgb4(dst, src, width);
    } else {
        for (int x = 0; x < width; ++x, dst += step) dst[0] = dst[1] = dst[2] = src[x];
    }
}

void RgbToHsiRow(uint8_t* dst, const uint8_t* src, int width, int step) {
    const ForwardTables& t = forward();
    int x = 0;
#if PX_HAVE_AVX2_KERNELS
    if ((step == 3 || step == 4) && px::UseAvx2()) {
        x = rgbToHsiAvx2(dst, src, width, step, t);
        src += static_cast<ptrdiff_t>(x) * step;
        dst += static_cast<ptrdiff_t>(x) * step;
    }
#endif
    for (; x < width; ++x, src += step, dst += step) {
        const int b = src[0], g = src[1], r = src[2];
        const int sum = b + g + r;
        const int mn = std::min(b, std::min(g, r));
        const uint8_t i = t.intensity[sum];
        const uint8_t s = t.saturation[sum * 256 + mn];
        const uint8_t h = t.hue[(r - g + 255) * 511 + (r - b + 255)];
        dst[0] = i;
        dst[1] = s;
        dst[2] = h;
    }
}

void HsiToRgbRow(uint8_t* dst, const uint8_t* src, int width, int step) {
#if PX_HAVE_AVX2_KERNELS
    if ((step == 3 || step == 4) && px::UseAvx2())
        return hsiToRgbAvx2(dst, src, width, step, sectorFractions());
#endif
    const InverseTables& t = inverse();
    for (int x = 0; x < width; ++x, src += step, dst += step) {
        const float i = src[0];
        const Fractions& c = t.frac[src[1] * 256 + src[2]];
        dst[0] = channel(c.b, i);
        dst[1] = channel(c.g, i);
        dst[2] = channel(c.r, i);
    }
}

void RgbToHsiPixel(int b, int g, int r, uint8_t hsi[3]) {
    const int sum = b + g + r;
    hsi[0] = intensityOf(sum);
    hsi[1] = saturationOf(sum, std::min(b, std::min(g, r)));
    hsi[2] = hueOf(r - g, r - b);
}

void HsiToRgbPixel(int i, int s, int h, uint8_t bgr[3]) {
    const Fractions c = fractionsOf(s, h);
    bgr[0] = channel(c.b, static_cast<float>(i));
    bgr[1] = channel(c.g, static_cast<float>(i));
    bgr[2] = channel(c.r, static_cast<float>(i));
}

}  // namespace detail
}  // namespace px
