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
#include "pxvision/image/PxCpu.h"

namespace px {
namespace detail {

namespace {

// Any reach: a running window sum of type Sum, each window divided by its own size.
template <class Sum>
void AveragePass(const int64_t* in, int64_t* out, int start, int end, int64_t reach) {
    const int64_t last = end - 1;
    Sum sum = 0;
    for (int64_t j = start; j <= std::min(last, start + reach); ++j) sum += in[j];
    for (int64_t i = start; i < end; ++i) {
        const int64_t lo = std::max<int64_t>(start, i - reach);
        const int64_t hi = std::min(last, i + reach);
        out[i] = DivTrunc(sum, hi - lo + 1);
        if (i + 1 + reach <= last) sum += in[i + 1 + reach];
        if (i - reach >= start) sum -= in[i - reach];
    }
}

// Reach 1 (the built-in range) with sums that fit 64 bits: windows of two at the ends and of
// three inside, divided by constants.
// With vector set, values below 2^49 in magnitude take the AVX2 blocks inside.
void AveragePassOfThree(const int64_t* in, int64_t* out, int start, int end, bool vector) {
    out[start] = (in[start] + in[start + 1]) / 2;
    int i = start + 1;
    if (vector) i = ProfileAverageOfThreeAvx2(in, out, i, end - 1);
    for (; i < end - 1; ++i) out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3;
    out[end - 1] = (in[end - 2] + in[end - 1]) / 2;
}

// The largest |v| over [start, end), as an unsigned value.
uint64_t LargestMagnitude(const int64_t* v, int start, int end) {
    uint64_t m = 0;
    for (int i = start; i < end; ++i) {
        const uint64_t a = v[i] < 0 ? uint64_t(0) - uint64_t(v[i]) : uint64_t(v[i]);
        m = std::max(m, a);
    }
    return m;
}

}  // namespace

void SmoothSignal(int64_t* dst, const int64_t* src, std::vector<int64_t>& work, int n, int passes,
                  int r, int start, int end) {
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
    // Averages never exceed the largest input magnitude, so one look at src decides whether
    // every window sum of every pass fits 64 bits. An empty range (a signal of a profile too
    // short for it) has no window and no pass writes anything.
    const uint64_t window =
        std::max<uint64_t>(1, std::min<uint64_t>(2 * uint64_t(r) + 1, uint64_t(end - start)));
    const uint64_t largest = start < end ? LargestMagnitude(src, start, end) : 0;
    const bool narrow = largest <= INT64_MAX / window;
    const bool vector = largest < (uint64_t(1) << 49) && UseAvx2();
    for (int k = 1; k <= passes && start < end; ++k) {
        const int64_t* in = k % 2 == 1 ? work.data() : dst;
        int64_t* out = k % 2 == 1 ? dst : work.data();
        if (narrow && r == 1 && end - start >= 2) {
            AveragePassOfThree(in, out, start, end, vector);
        } else if (narrow) {
            AveragePass<int64_t>(in, out, start, end, r);
        } else {
            AveragePass<ProfileWide>(in, out, start, end, r);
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

int64_t Distance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

// local[i] = the sum of |b[i] - b[j]| over j in [i - reach, i + reach] inside [0, n), divided by
// the number of such j (truncated). Base values stay far below 2^53, so the sums are exact in
// 64 bits for the built-in reach 1; longer reaches sum in 128 bits.
void LocalDeviations(const int64_t* b, int n, int reach, int64_t* local) {
    if (reach == 1 && n >= 2) {
        local[0] = Distance(b[0], b[1]) / 2;
        for (int i = 1; i < n - 1; ++i)
            local[i] = (Distance(b[i], b[i - 1]) + Distance(b[i], b[i + 1])) / 3;
        local[n - 1] = Distance(b[n - 1], b[n - 2]) / 2;
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        const int64_t lo = std::max<int64_t>(0, i - reach);
        const int64_t hi = std::min<int64_t>(n - 1, i + reach);
        ProfileWide sum = 0;
        for (int64_t j = lo; j <= hi; ++j) sum += Distance(b[i], b[j]);
        local[i] = px::detail::DivTrunc(sum, hi - lo + 1);
    }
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

// raw[t][i] = s[i + offset] - s[i + offset - 1] over t's valid range, s being the smoothed signal
// of the type before t, with its statistics; then, when smooth is non-zero, the smoothed signal,
// signed-squared for the gradient and the Laplacian.
void CPxProfile::DeriveSignal(PXT_ProfileType t, int offset, int smooth) {
    int start, end;
    ValidRange(t, start, end);
    const int64_t* from = m_Data[t - 1][PXPD_SMOOTHED].data();
    int64_t* out = m_Data[t][PXPD_RAW].data();
    for (int i = start; i < end; ++i)
        out[i] = px::detail::DifferenceOf(from[i + offset], from[i + offset - 1]);
    m_bValid[t][PXPD_RAW] = 1;
    FindStatistics(t, PXPD_RAW, -1, -1);
    if (!smooth) return;
    const bool squared = t != PXPT_3RDDIFF;
    SetSmoothed(t, squared ? 0 : 1);
    if (squared) SquareData(t, PXPD_SMOOTHED);
}

int CPxProfile::SetGradient(int smooth) {
    if (!m_bValid[PXPT_BASE][PXPD_SMOOTHED]) return 0;
    DeriveSignal(PXPT_GRADIENT, 1, smooth);
    return 1;
}

int CPxProfile::SetLaplacian(int smooth) {
    if (m_nLength == 0) return 0;
    DeriveSignal(PXPT_LAPLACIAN, 0, smooth);
    return 1;
}

int CPxProfile::Set3rdDiff(int smooth) {
    if (m_nLength == 0) return 0;
    DeriveSignal(PXPT_3RDDIFF, 1, smooth);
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
    const int reach = std::max(0, m_nSmoothRange[PXPT_BASE]);
    m_Work.resize(static_cast<size_t>(n));
    LocalDeviations(m_Data[PXPT_BASE][PXPD_RAW].data(), n, reach, m_Work.data());
    const int64_t* local = m_Work.data();
    ProfileWide total = 0;
    for (int i = 0; i < n; ++i) total += local[i];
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
