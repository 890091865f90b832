// CPxProfile: construction, Create and the band sampling. The derived signals and statistics
// are in PxProfileSignals.cpp, the step finder in PxProfileSteps.cpp.
#include "pxvision/analysis/PxProfile.h"

#include <algorithm>
#include <cmath>

#include "pxvision/analysis/PxProfileMath.h"
#include "pxvision/geometry/PxGeometryFunc.h"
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

// The rounded coordinate v (half away from zero) clamped into [0, size). A NaN reads column 0.
inline int ClampedPixel(float v, int size) {
    double c = v;
    if (!(c >= -1.0)) c = -1.0;
    if (c > size) c = size;
    const int r = static_cast<int>(c >= 0 ? c + 0.5 : c - 0.5);
    return r < 0 ? 0 : (r >= size ? size - 1 : r);
}

// Sample i of the line from o with direction cosine c and sine s: the point
// PXF_GetDisplacementPoint(o, angle, i) gives, with the cosine and sine taken once per line
// (the offset is formed in double from the float distance and rounded to float).
inline CPxPointF LinePoint(CPxPointF o, double c, double s, int i) {
    const double d = static_cast<float>(i);
    return CPxPointF(static_cast<float>(o.x + d * c), static_cast<float>(o.y + d * s));
}

// Adds the bytes at the rounded points of one sample line to base[0 .. n).
void AddSampleLine(const CPxBImage& image, CPxPointF o, double c, double s, int n,
                   int64_t* base) {
    const BYTE* const* rows = image.Get2DData();
    const int w = image.Width();
    const int h = image.Height();
    for (int i = 0; i < n; ++i) {
        const CPxPointF p = LinePoint(o, c, s, i);
        base[i] += rows[ClampedPixel(p.y, h)][ClampedPixel(p.x, w)];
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

CPxProfile::~CPxProfile() { Clean(); }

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
    for (int j = 0; j < width; ++j) {
        const CPxPointF o = PXF_GetDisplacementPoint(m_ptStart, across, float(j - half));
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
