// CPxHoughTransform::DetectLine: directions from the theta profile, lines from each direction's
// rho profile, then end points and the line image.
//
// Both profiles are CPxHistogram curves searched for their smoothed peaks. The theta profile
// sums the votes of a row's strong cells in 64 bits and saturates at the histogram's int range,
// so a large image cannot wrap a strong direction into a negative count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/image/PxParallel.h"

namespace {

// The histogram's peak search multiplies maxCount by maxFactor (3.0 here): counts are kept
// where that product still fits an int, and at least one direction is asked for.
constexpr int kMaxThetaCount = 715827882;

int saturateCount(uint64_t sum) {
    return static_cast<int>(std::min<uint64_t>(sum, INT32_MAX));
}

// trunc(m * fraction): cells above it feed a profile. Compared in double, so a negative or
// NaN setting is taken as it comes (every cell, no cell) without an integer conversion.
double thresholdOf(DWORD m, double fraction) {
    return std::trunc(static_cast<double>(m) * fraction);
}

}  // namespace

int CPxHoughTransform::DetectLine(int thetaMaxCount, double thetaThreshold, double thetaMinInterval,
                                  double rhoThreshold, double rhoMinInterval) {
    m_nDLThetaMaxCount = thetaMaxCount;
    m_dDLThetaThreshold = thetaThreshold;
    m_dDLThetaMinInterval = thetaMinInterval;
    m_dDLRhoThreshold = rhoThreshold;
    m_dDLRhoMinInterval = rhoMinInterval;
    return DetectLine();
}

int CPxHoughTransform::DetectLine() {
    CPxImage* src = GetSrcImage();
    CPxDWImage* acc = GetAccumulator();
    if (!src || !src->CheckCreated() || !acc) return 0;
    if (!m_bTransformed && !HoughTransform()) return 0;
    RemoveThetaRhoArray();

    CPxDWImage peaks;
    peaks.Create(acc->Width(), acc->Height(), 1);
    detectDirections(*acc, peaks);
    SetLineInfo();

    m_LineImage.Create(src->Width(), src->Height(), 1);
    m_LineImage.SetImageInfo(src->GetImageInfo());
    IHoughTransform(&m_LineImage, &peaks);
    m_bDetectLine = 1;
    return 1;
}

// The directions: every row's sum of the cells above the theta threshold, smoothed, and its
// peaks ordered strongest first. Returns the number of directions.
int CPxHoughTransform::detectDirections(const CPxDWImage& acc, CPxDWImage& peaks) {
    const int n = acc.Height();
    const int b = acc.Width();
    const double threshold = thresholdOf(acc.GetMax(), m_dDLThetaThreshold);
    const int maxCount = std::clamp(m_nDLThetaMaxCount, 1, kMaxThetaCount);

    CPxHistogram profile(1);
    profile.SetMaximaFindInfo(maxCount, m_dDLThetaCountFactor, m_dDLThetaMinInterval, 0.05);
    profile.Create(n, 1);
    std::vector<uint64_t> sums(static_cast<size_t>(n));
    px::ParallelRows(0, n, b, [&](int k0, int k1) {
        for (int k = k0; k < k1; ++k) {
            const DWORD* cells = reinterpret_cast<const DWORD*>(acc.GetLineData(k));
            uint64_t sum = 0;
            for (int r = 0; r < b; ++r) {
                if (cells[r] > threshold) sum += cells[r];
            }
            sums[static_cast<size_t>(k)] = sum;
        }
    });
    for (int k = 0; k < n; ++k) profile.SetAt(k, saturateCount(sums[static_cast<size_t>(k)]));
    profile.SetSmoothed(10, 2);
    profile.SetMaximaMinima(0, PXSD_DESCENDING);

    for (const CPxHistDensity* peak : profile.GetValidMaximaArray()) {
        CPxThetaRho* set = new CPxThetaRho;
        set->m_nTheta = peak->m_nPos;
        m_ThetaRhoArray.Add(set);
        detectLinesOf(*set, acc, peaks);
    }
    return m_ThetaRhoArray.GetSize();
}

// The lines of one direction: the row's cells above the rho threshold, smoothed, every peak a
// line in ascending rho. Each line's cell is copied into the peak image for drawing.
void CPxHoughTransform::detectLinesOf(CPxThetaRho& set, const CPxDWImage& acc, CPxDWImage& peaks) {
    const int k = set.m_nTheta;
    const int b = acc.Width();
    const double threshold = thresholdOf(acc.GetRowMax(k), m_dDLRhoThreshold);

    CPxHistogram profile(0);
    profile.SetMaximaFindInfo(INT32_MAX, 1.0, m_dDLRhoMinInterval, 0.05);
    profile.Create(b, 0);
    const DWORD* cells = reinterpret_cast<const DWORD*>(acc.GetLineData(k));
    for (int r = 0; r < b; ++r) {
        if (cells[r] > threshold) profile.SetAt(r, saturateCount(cells[r]));
    }
    profile.SetSmoothed(10, 2);
    profile.SetMaximaMinima(1, PXSD_ASCENDING);

    for (const CPxHistDensity* peak : profile.GetValidMaximaArray()) {
        const int r = peak->m_nPos;
        set.m_RhoArray.Add(r);
        peaks.SetAt(r, k, cells[r]);
    }
}
