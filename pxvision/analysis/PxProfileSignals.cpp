// CPxProfile: the derived signals, the moving average, signed squares, statistics and the noise
// estimate behind the base's smooth count.
//
// Moving average (SmoothData(dst, src, passes, r, start, end)): start -1 stands for 0, end -1
// for n. With 0 passes src is copied to dst. Otherwise a working copy of src is made and each
// pass writes, for every i in [start, end), the mean of the values at i - r ... i + r inside
// [start, end) (their sum divided by their count, truncated); odd passes read the copy and write
// dst, even passes read dst and write the copy, and after an even number the copy is copied, all
// n values, into dst. So outside [start, end) dst holds src's values after an even number of
// passes and keeps its own after an odd number.
#include <algorithm>
#include <cmath>

#include "pxvision/analysis/PxProfile.h"
#include "pxvision/analysis/PxProfileMath.h"

namespace px {
namespace detail {

void MovingAveragePass(const int64_t* in, int64_t* out, int start, int end, int r) {
    if (start >= end) return;
    const int64_t reach = r;
    const int64_t last = end - 1;
    ProfileWide sum = 0;
    for (int64_t j = start; j <= std::min(last, start + reach); ++j) sum += in[j];
    for (int64_t i = start; i < end; ++i) {
        const int64_t lo = std::max<int64_t>(start, i - reach);
        const int64_t hi = std::min(last, i + reach);
        out[i] = DivTrunc(sum, hi - lo + 1);
        if (i + 1 + reach <= last) sum += in[i + 1 + reach];
        if (i - reach >= start) sum -= in[i - reach];
    }
}

void SmoothSignal(int64_t* dst, const int64_t* src, std::vector<int64_t>& work, int n,
                  int passes, int r, int start, int end) {
    if (start == -1) start = 0;
    if (end == -1) end = n;
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    if (r < 0) r = 0;
    if (passes <= 0) {
        if (dst != src) std::copy_n(src, n, dst);
        return;
    }
    work.assign(src, src + n);
    for (int k = 1; k <= passes; ++k) {
        if (k % 2 == 1) {
            MovingAveragePass(work.data(), dst, start, end, r);
        } else {
            MovingAveragePass(dst, work.data(), start, end, r);
        }
    }
    if (passes % 2 == 0) std::copy_n(work.data(), n, dst);
}

}  // namespace detail
}  // namespace px

namespace {

using px::detail::ProfileWide;

// The documented valid range of each type for n samples.
void DocumentedRange(PXT_ProfileType t, int n, int& start, int& end) {
    static constexpr int kStart[px::kProfileTypeCount] = {0, 0, 1, 1};
    static constexpr int kEndFromN[px::kProfileTypeCount] = {0, -1, -1, -2};
    start = kStart[t];
    end = n + kEndFromN[t];
}

int64_t Saturate64(ProfileWide v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(v);
}

}  // namespace

void CPxProfile::ValidRange(PXT_ProfileType t, int& start, int& end) const {
    int lo, hi;
    DocumentedRange(t, m_nLength, lo, hi);
    start = std::clamp(std::max(m_nStartIndex[t], lo), 0, m_nLength);
    end = std::max(start, std::min(m_nEndIndex[t], hi));
}

int CPxProfile::SmoothData(LONGLONG* dst, const LONGLONG* src, int passes, int range, int start,
                           int end) {
    px::detail::SmoothSignal(dst, src, m_Work, m_nLength, passes, range, start, end);
    return 1;
}

int CPxProfile::SmoothData(LONGLONG* data, int passes, int range) {
    return SmoothData(data, data, passes, range, -1, -1);
}

void CPxProfile::FindStatistics(PXT_ProfileType t, PXT_ProfileData d, int start, int end) {
    if (start == -1) start = m_nStartIndex[t];
    if (end == -1) end = m_nEndIndex[t];
    start = std::clamp(start, 0, m_nLength);
    end = std::clamp(end, 0, m_nLength);
    if (start >= end) return;
    const int64_t* v = m_Data[t][d].data();
    int64_t high = v[start], low = v[start];
    ProfileWide sum = 0;
    for (int i = start; i < end; ++i) {
        high = std::max(high, v[i]);
        low = std::min(low, v[i]);
        sum += v[i];
    }
    const float mean = px::detail::MeanOf(sum, end - start);
    float squares = 0;
    for (int i = start; i < end; ++i) {
        const float dev = static_cast<float>(v[i]) - mean;
        squares += dev * dev;
    }
    m_nMax[t][d] = high;
    m_nMin[t][d] = low;
    m_nSum[t][d] = Saturate64(sum);
    m_fMean[t][d] = mean;
    m_fStdDev[t][d] = std::sqrt(squares / static_cast<float>(end - start));
}

int CPxProfile::SquareData(PXT_ProfileType t, PXT_ProfileData d) {
    int start, end;
    ValidRange(t, start, end);
    int64_t* v = m_Data[t][d].data();
    for (int i = start; i < end; ++i) v[i] = px::detail::SignedSquare(v[i]);
    FindStatistics(t, d, -1, -1);
    return 1;
}

int CPxProfile::SetSmoothed(PXT_ProfileType t, int statistics) {
    int start, end;
    ValidRange(t, start, end);
    SmoothData(m_Data[t][PXPD_SMOOTHED].data(), m_Data[t][PXPD_RAW].data(), m_nSmoothCount[t],
               m_nSmoothRange[t], start, end);
    m_bValid[t][PXPD_SMOOTHED] = 1;
    if (statistics) FindStatistics(t, PXPD_SMOOTHED, -1, -1);
    return 1;
}

// raw[t][i] = from[i + offset] - from[i + offset - 1] over t's valid range, then its statistics.
void CPxProfile::DifferenceSignal(PXT_ProfileType t, const LONGLONG* from, int offset) {
    int start, end;
    ValidRange(t, start, end);
    int64_t* out = m_Data[t][PXPD_RAW].data();
    for (int i = start; i < end; ++i)
        out[i] = px::detail::DifferenceOf(from[i + offset], from[i + offset - 1]);
    m_bValid[t][PXPD_RAW] = 1;
    FindStatistics(t, PXPD_RAW, -1, -1);
}

int CPxProfile::SetGradient(int smooth) {
    if (!m_bValid[PXPT_BASE][PXPD_SMOOTHED]) return 0;
    DifferenceSignal(PXPT_GRADIENT, m_Data[PXPT_BASE][PXPD_SMOOTHED].data(), 1);
    if (smooth) {
        SetSmoothed(PXPT_GRADIENT, 0);
        SquareData(PXPT_GRADIENT, PXPD_SMOOTHED);
    }
    return 1;
}

int CPxProfile::SetLaplacian(int smooth) {
    if (m_nLength == 0) return 0;
    DifferenceSignal(PXPT_LAPLACIAN, m_Data[PXPT_GRADIENT][PXPD_SMOOTHED].data(), 0);
    if (smooth) {
        SetSmoothed(PXPT_LAPLACIAN, 0);
        SquareData(PXPT_LAPLACIAN, PXPD_SMOOTHED);
    }
    return 1;
}

int CPxProfile::Set3rdDiff(int smooth) {
    if (m_nLength == 0) return 0;
    DifferenceSignal(PXPT_3RDDIFF, m_Data[PXPT_LAPLACIAN][PXPD_SMOOTHED].data(), 1);
    if (smooth) SetSmoothed(PXPT_3RDDIFF, 1);
    return 1;
}

int CPxProfile::SetAnalysisData() {
    if (!m_bValid[PXPT_BASE][PXPD_RAW]) return 0;
    SetGradient(1);
    SetLaplacian(1);
    Set3rdDiff(1);
    return 1;
}

// D[i] = the mean absolute difference of b[i] to its neighbours within the base's smooth range
// (itself counted, truncated); a = the mean of all D; the result is the mean of the D below a,
// or a when none is: the typical local variation once the edges are left out.
float CPxProfile::FindSmoothCount() {
    const int n = m_nLength;
    if (n == 0) return 0;
    const int64_t reach = std::max(0, m_nSmoothRange[PXPT_BASE]);
    const int64_t* b = m_Data[PXPT_BASE][PXPD_RAW].data();
    m_Work.resize(static_cast<size_t>(n));
    int64_t* local = m_Work.data();
    ProfileWide total = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t lo = std::max<int64_t>(0, i - reach);
        const int64_t hi = std::min<int64_t>(n - 1, i + reach);
        ProfileWide sum = 0;
        for (int64_t j = lo; j <= hi; ++j) sum += b[i] > b[j] ? b[i] - b[j] : b[j] - b[i];
        local[i] = px::detail::DivTrunc(sum, hi - lo + 1);
        total += local[i];
    }
    const float all = px::detail::MeanOf(total, n);
    ProfileWide below = 0;
    int64_t count = 0;
    for (int i = 0; i < n; ++i) {
        if (static_cast<float>(local[i]) < all) {
            below += local[i];
            ++count;
        }
    }
    return count ? px::detail::MeanOf(below, count) : all;
}
