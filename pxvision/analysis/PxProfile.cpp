// CPxProfile: construction, Create and the band sampling. The derived signals are in
// PxProfileSignals.cpp, the statistics in PxProfileStats.cpp, the step finder in
// PxProfileSteps.cpp and the AVX2 kernels in PxProfileSampleAvx2.cpp.
#include "pxvision/analysis/PxProfile.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pxvision/analysis/PxProfileMath.h"
#include "pxvision/geometry/PxGeometryFunc.h"
#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImage.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The built-in smooth counts per type; also the reference that Create scales.
constexpr int kBuiltinSmoothCount[px::kProfileTypeCount] = {5, 2, 1, 1};

// Samples of the segment p1 -> p2: its length truncated; 0 for a non-finite length.
int SampleCount(CPxPointF p1, CPxPointF p2) {
    const float d = PXF_GetDistance(p1, p2);
    if (!(d >= 1.0f)) return 0;
    return px::TruncToInt(d) > 0 ? px::TruncToInt(d) : 0;
}

int CanSample(const CPxBImage* image) {
    return image != nullptr && image->Width() > 0 && image->Height() > 0 &&
           image->GetBitCount() == 8 && image->GetByteCount() == 1;
}

// The pixel index of coordinate v: v rounded half away from zero, clamped into [0, last].
// Clamping first gives the same index (the bounds are whole numbers) and leaves only
// non-negative values to round; a NaN reads index 0. The vector kernels do the same with max
// and min instructions.
inline int PixelIndex(float v, int last) {
    double c = v;
    c = c > 0 ? c : 0;
    c = c < last ? c : last;
    return static_cast<int>(c + 0.5);
}

// Sample i of the line from o with direction cosine c and sine s: the point
// PXF_GetDisplacementPoint(o, angle, i) gives, with the cosine and sine taken once per line
// (the offset is formed in double from the float distance and rounded to float).
inline CPxPointF LinePoint(CPxPointF o, double c, double s, int i) {
    const double d = static_cast<float>(i);
    return CPxPointF(static_cast<float>(o.x + d * c), static_cast<float>(o.y + d * s));
}

// Pixel indices of samples first ... first + count - 1 of the line from o; the scalar form.
void LineIndices(CPxPointF o, double c, double s, int first, int count, int lastX, int lastY,
                 int* xs, int* ys) {
    for (int k = 0; k < count; ++k) {
        const CPxPointF p = LinePoint(o, c, s, first + k);
        xs[k] = PixelIndex(p.x, lastX);
        ys[k] = PixelIndex(p.y, lastY);
    }
}

#if defined(__SSE2__)
// Two coordinates o + d * dir, rounded to float and back (as LinePoint), clamped into
// [0, last] (max with 0 first, so a NaN becomes 0) and rounded: PixelIndex on two lanes.
inline __m128i PixelIndex2(__m128d d, __m128d o, __m128d dir, __m128d last) {
    const __m128d v = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(o, _mm_mul_pd(d, dir))));
    const __m128d clamped = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), last);
    return _mm_cvttpd_epi32(_mm_add_pd(clamped, _mm_set1_pd(0.5)));
}

// LineIndices four samples at a time; the same arithmetic lane by lane.
void LineIndicesSse2(CPxPointF o, double c, double s, int first, int count, int lastX, int lastY,
                     int* xs, int* ys) {
    const __m128d ox = _mm_set1_pd(o.x), oy = _mm_set1_pd(o.y);
    const __m128d cx = _mm_set1_pd(c), sy = _mm_set1_pd(s);
    const __m128d lx = _mm_set1_pd(lastX), ly = _mm_set1_pd(lastY);
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const int i = first + k;
        const __m128 d4 = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        const __m128d lo = _mm_cvtps_pd(d4), hi = _mm_cvtps_pd(_mm_movehl_ps(d4, d4));
        const __m128i x =
            _mm_unpacklo_epi64(PixelIndex2(lo, ox, cx, lx), PixelIndex2(hi, ox, cx, lx));
        const __m128i y =
            _mm_unpacklo_epi64(PixelIndex2(lo, oy, sy, ly), PixelIndex2(hi, oy, sy, ly));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + k), x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + k), y);
    }
    LineIndices(o, c, s, first + k, count - k, lastX, lastY, xs + k, ys + k);
}
#endif

// Adds the bytes at the rounded points of one sample line to base[0 .. n): the pixel indices of
// a chunk of samples first (vectorised where the processor allows), then the reads.
void AddSampleLine(const CPxBImage& image, CPxPointF o, double c, double s, int n, int64_t* base) {
    const BYTE* const* rows = image.Get2DData();
    const int lastX = image.Width() - 1;
    const int lastY = image.Height() - 1;
    constexpr int kChunk = 256;
    int xs[kChunk], ys[kChunk];
    const bool avx2 = px::UseAvx2();
    for (int first = 0; first < n; first += kChunk) {
        const int count = std::min(kChunk, n - first);
        int done = 0;
        if (avx2) {
            done = px::detail::ProfileLineIndicesAvx2(o.x, o.y, c, s, first, count, lastX, lastY,
                                                      xs, ys);
        }
#if defined(__SSE2__)
        LineIndicesSse2(o, c, s, first + done, count - done, lastX, lastY, xs + done, ys + done);
#else
        LineIndices(o, c, s, first + done, count - done, lastX, lastY, xs + done, ys + done);
#endif
        int64_t* out = base + first;
        for (int k = 0; k < count; ++k) out[k] += rows[ys[k]][xs[k]];
    }
}

}  // namespace

CPxProfile::CPxProfile() : m_pImage(nullptr), m_ptStart(0, 0), m_ptEnd(0, 0), m_nLength(0) {
    for (int t = 0; t < px::kProfileTypeCount; ++t) {
        m_nSmoothRange[t] = 1;
        m_nSmoothCount[t] = kBuiltinSmoothCount[t];
    }
    CreateData(0);
}

CPxProfile::~CPxProfile() {
    Clean();
}

void CPxProfile::Clean() {
    m_Points.clear();
    m_FindTypes.clear();
    for (auto& type : m_Data)
        for (auto& signal : type) signal.clear();
    m_Work.clear();
    m_nLength = 0;
}

void CPxProfile::CreateData(int n) {
    m_nLength = n;
    m_Points.assign(static_cast<size_t>(n), CPxPointF(-1, -1));
    m_FindTypes.assign(static_cast<size_t>(n), -1);
    for (int t = 0; t < px::kProfileTypeCount; ++t) {
        for (int d = 0; d < px::kProfileDataCount; ++d) {
            m_Data[t][d].assign(static_cast<size_t>(n), 0);
            m_bValid[t][d] = 0;
            m_nMax[t][d] = INT32_MIN;
            m_nMin[t][d] = INT32_MAX;
            m_nSum[t][d] = 0;
            m_fMean[t][d] = 0;
            m_fStdDev[t][d] = 0;
        }
    }
    m_nStartIndex[PXPT_BASE] = 0;
    m_nEndIndex[PXPT_BASE] = n;
    m_nStartIndex[PXPT_GRADIENT] = 0;
    m_nEndIndex[PXPT_GRADIENT] = n - 1;
    m_nStartIndex[PXPT_LAPLACIAN] = 1;
    m_nEndIndex[PXPT_LAPLACIAN] = n - 1;
    m_nStartIndex[PXPT_3RDDIFF] = 1;
    m_nEndIndex[PXPT_3RDDIFF] = n - 2;
}

int CPxProfile::Create(CPxBImage* image, CPxPointF p1, CPxPointF p2, CPxProfileInfo* info) {
    DeferDeviations deferred(*this);
    if (info != nullptr) SetProfileInfo(*info);
    CreateData(SampleCount(p1, p2));
    m_pImage = image;
    m_ptStart = p1;
    m_ptEnd = p2;
    // Without a sample there is no contrast to test: refused (the reset statistics would
    // otherwise pass the test and feed 0 / 0 into the noise estimate).
    if (m_nLength == 0 || !CanSample(image)) return 0;

    if (m_nAutoLineWidth) {
        SetBase(1, 0);
        const LONGLONG spread = m_nMax[PXPT_BASE][PXPD_RAW] - m_nMin[PXPT_BASE][PXPD_RAW];
        SetBase(spread == 0 ? 20 : static_cast<int>(255 / spread) * 2, 1);
    } else {
        SetBase(m_nLineWidth, 1);
    }

    const LONGLONG high = m_nMax[PXPT_BASE][PXPD_RAW];
    const LONGLONG low = m_nMin[PXPT_BASE][PXPD_RAW];
    // Double precision; an all-zero base gives 0 / 0, which is not below the ratio.
    const double contrast = static_cast<double>(high - low) / static_cast<double>(high);
    if (contrast < m_fMinIntervalRatio) return 0;

    SetSmoothCounts(FindSmoothCount());
    SetAnalysisData();
    return 1;
}

// count[0] = round(noise), the others round(noise * (built-in count / built-in base count) in
// integers), each at least 1.
void CPxProfile::SetSmoothCounts(float noise) {
    for (int t = 0; t < px::kProfileTypeCount; ++t) {
        const int ratio = kBuiltinSmoothCount[t] / kBuiltinSmoothCount[PXPT_BASE];
        const int count = px::RoundToInt(t == PXPT_BASE ? noise : noise * ratio);
        m_nSmoothCount[t] = count < 1 ? 1 : count;
    }
}

int CPxProfile::SetBase(int width, int smooth) {
    if (!CanSample(m_pImage)) return 0;
    const int n = m_nLength;
    const float angle = PXF_GetAngle(m_ptStart, m_ptEnd);
    const float across = static_cast<float>(angle + kPi / 2);
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    for (int i = 0; i < n; ++i) m_Points[static_cast<size_t>(i)] = LinePoint(m_ptStart, c, s, i);
    const int half = width / 2;
    int64_t* base = m_Data[PXPT_BASE][PXPD_RAW].data();
    // The band offsets PXF_GetDisplacementPoint(p1, across, j - half), one cosine for all.
    const double acrossC = std::cos(static_cast<double>(across));
    const double acrossS = std::sin(static_cast<double>(across));
    for (int j = 0; j < width; ++j) {
        const CPxPointF o = LinePoint(m_ptStart, acrossC, acrossS, j - half);
        AddSampleLine(*m_pImage, o, c, s, n, base);
    }
    m_bValid[PXPT_BASE][PXPD_RAW] = 1;
    FindStatistics(PXPT_BASE, PXPD_RAW, 0, n);
    if (smooth) {
        SmoothData(m_Data[PXPT_BASE][PXPD_SMOOTHED].data(), base, m_nSmoothCount[PXPT_BASE],
                   m_nSmoothRange[PXPT_BASE], 0, n);
        m_bValid[PXPT_BASE][PXPD_SMOOTHED] = 1;
        FindStatistics(PXPT_BASE, PXPD_SMOOTHED, 0, n);
    }
    return 1;
}

int CPxProfile::FindProfileWidth() {
    const LONGLONG spread = m_nMax[PXPT_BASE][PXPD_RAW] - m_nMin[PXPT_BASE][PXPD_RAW];
    return spread == 0 ? 10 : static_cast<int>(255 / spread);
}

int CPxProfile::SampleIndex(float x) const {
    const int i = px::RoundToInt(x);
    if (i < 0 || m_nLength == 0) return 0;
    return i >= m_nLength ? m_nLength - 1 : i;
}
