// CPxProfile: statistics of a signal: max, min and sum (64-bit, the sum formed in 128 bits and
// saturated when stored), mean = sum / count in single precision, and the population standard
// deviation with the squared deviations from the mean summed in single precision, in index order.
//
// The deviation sum is a serial chain of single-precision additions, so its cost is the latency
// of one addition per value. Create computes the deviations of all its signals at the end,
// four signals side by side in the lanes of one vector: each lane adds its own values in index
// order, exactly as the serial loop does (a lane outside its signal's range adds +0, which
// leaves a non-negative sum unchanged).
#include <algorithm>
#include <cmath>

#include "pxvision/analysis/PxProfile.h"
#include "pxvision/analysis/PxProfileMath.h"
#include "pxvision/image/PxCpu.h"

namespace {

using px::detail::ProfileWide;

int64_t Saturate64(ProfileWide v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Max, min and sum of v[start, end) (start < end): four interleaved accumulators, so the
// compare-and-move chains of max and min do not set the pace. The sums run in 64 bits and the
// rare signal whose sum overflows them is summed again in 128 bits.
ProfileWide Extremes(const int64_t* v, int start, int end, int64_t& high, int64_t& low) {
    if (px::UseAvx2()) {
        int64_t sum;
        if (px::detail::ProfileExtremesAvx2(v, start, end, high, low, sum)) return sum;
        ProfileWide total = 0;
        for (int k = start; k < end; ++k) total += v[k];
        return total;
    }
    int64_t hi[4], lo[4], sum[4] = {0, 0, 0, 0};
    bool overflow = false;
    for (int l = 0; l < 4; ++l) hi[l] = lo[l] = v[start];
    int i = start;
    for (; i + 4 <= end; i += 4) {
        for (int l = 0; l < 4; ++l) {
            hi[l] = std::max(hi[l], v[i + l]);
            lo[l] = std::min(lo[l], v[i + l]);
            overflow |= __builtin_add_overflow(sum[l], v[i + l], &sum[l]);
        }
    }
    for (; i < end; ++i) {
        hi[0] = std::max(hi[0], v[i]);
        lo[0] = std::min(lo[0], v[i]);
        overflow |= __builtin_add_overflow(sum[0], v[i], &sum[0]);
    }
    high = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
    low = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
    ProfileWide total = 0;
    if (overflow) {
        for (int k = start; k < end; ++k) total += v[k];
    } else {
        for (int64_t part : sum) total += part;
    }
    return total;
}

struct DeviationLane {
    const int64_t* v;
    float mean;
    int start, end;
};

typedef float Float4 __attribute__((vector_size(16)));

// out[l] = the sum over i in [start, end) of (float(v[i]) - mean)^2 for each of four lanes.
void SquaredDeviations(const DeviationLane (&lanes)[4], float (&out)[4]) {
    int lo = lanes[0].start, hi = lanes[0].end, commonLo = lo, commonHi = hi;
    for (const DeviationLane& l : lanes) {
        lo = std::min(lo, l.start);
        hi = std::max(hi, l.end);
        commonLo = std::max(commonLo, l.start);
        commonHi = std::min(commonHi, l.end);
    }
    const Float4 mean = {lanes[0].mean, lanes[1].mean, lanes[2].mean, lanes[3].mean};
    Float4 sum = {0, 0, 0, 0};
    for (int i = lo; i < hi; ++i) {
        Float4 dev;
        if (i >= commonLo && i < commonHi) {
            const Float4 x = {static_cast<float>(lanes[0].v[i]), static_cast<float>(lanes[1].v[i]),
                              static_cast<float>(lanes[2].v[i]), static_cast<float>(lanes[3].v[i])};
            dev = x - mean;
        } else {
            for (int l = 0; l < 4; ++l) {
                const bool inside = i >= lanes[l].start && i < lanes[l].end;
                dev[l] = inside ? static_cast<float>(lanes[l].v[i]) - mean[l] : 0.0f;
            }
        }
        sum += dev * dev;
    }
    for (int l = 0; l < 4; ++l) out[l] = sum[l];
}

}  // namespace

CPxProfile::DeferDeviations::DeferDeviations(CPxProfile& p) : m_p(p) {
    m_p.m_bDeferDeviations = 1;
    m_p.m_nPending = 0;
}

CPxProfile::DeferDeviations::~DeferDeviations() {
    m_p.m_bDeferDeviations = 0;
    for (int first = 0; first < m_p.m_nPending; first += 4)
        m_p.SetStdDev(first, std::min(4, m_p.m_nPending - first));
    m_p.m_nPending = 0;
}

// The standard deviations of pending entries first ... first + count - 1 (count <= 4).
void CPxProfile::SetStdDev(int first, int count) {
    DeviationLane lanes[4];
    for (int l = 0; l < 4; ++l) {
        const PendingDeviation& e = m_Pending[first + std::min(l, count - 1)];
        lanes[l] = {m_Data[e.t][e.d].data(), m_fMean[e.t][e.d], e.start, e.end};
    }
    float squares[4];
    SquaredDeviations(lanes, squares);
    for (int l = 0; l < count; ++l) {
        const PendingDeviation& e = m_Pending[first + l];
        m_fStdDev[e.t][e.d] = std::sqrt(squares[l] / static_cast<float>(e.end - e.start));
    }
}

void CPxProfile::FindStatistics(PXT_ProfileType t, PXT_ProfileData d, int start, int end) {
    if (start == -1) start = m_nStartIndex[t];
    if (end == -1) end = m_nEndIndex[t];
    start = std::clamp(start, 0, m_nLength);
    end = std::clamp(end, 0, m_nLength);
    if (start >= end) return;
    const int64_t* v = m_Data[t][d].data();
    int64_t high, low;
    const ProfileWide sum = Extremes(v, start, end, high, low);
    m_nMax[t][d] = high;
    m_nMin[t][d] = low;
    m_nSum[t][d] = Saturate64(sum);
    m_fMean[t][d] = px::detail::MeanOf(sum, end - start);
    // Queue the deviations (a later call for the same signal replaces its entry), or compute
    // them now.
    int slot = 0;
    while (slot < m_nPending && (m_Pending[slot].t != t || m_Pending[slot].d != d)) ++slot;
    m_Pending[slot] = {t, d, start, end};
    if (slot == m_nPending) ++m_nPending;
    if (m_bDeferDeviations) return;
    SetStdDev(slot, 1);
    m_nPending = 0;
}
