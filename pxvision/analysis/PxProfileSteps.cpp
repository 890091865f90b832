// CPxProfile: step finding on the smoothed Laplacian L and the smoothed third difference T.
//
// A step centre is a zero crossing of L: + then - is a rising step (the signed-squared gradient
// peaks there), - then + a falling one. Between a crossing's two samples the centre is where the
// straight line through them crosses zero; across a run of zeros it is the run's middle.
// Crossings whose |T| (the slope of L there) is below 0.3 of T's largest magnitude are noise and
// are dropped. Each remaining centre then gets a low-side and a high-side end: the walk from the
// centre out to where T changes sign (bounded by the neighbouring centres), scaled by the find
// step D ratio, plus half a sample.
#include <algorithm>
#include <cmath>

#include "pxvision/analysis/PxProfile.h"
#include "pxvision/geometry/PxGeometryFunc.h"

namespace {

// Removes the entries x of a for which keep(x) is false, keeping the order of the others.
template <class Keep>
void RemoveEntries(CArray<float, float>& a, Keep keep) {
    for (int k = 0; k < a.GetSize();) {
        if (keep(a[k])) {
            ++k;
        } else {
            a.RemoveAt(k);
        }
    }
}

// |v| without overflow.
uint64_t Magnitude(int64_t v) {
    return v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

int CPxProfile::FindSteps() {
    CArray<float, float>& rising = m_FindArray[PXPF_RISE];
    CArray<float, float>& falling = m_FindArray[PXPF_FALL];
    rising.RemoveAll();
    falling.RemoveAll();
    int start, end;
    ValidRange(PXPT_LAPLACIAN, start, end);
    const LONGLONG* l = m_Data[PXPT_LAPLACIAN][PXPD_SMOOTHED].data();
    // The centre between the last sample a of one sign and the sample i of the other.
    auto centre = [l](int a, int i) {
        if (i - a > 1) return static_cast<float>((a + i) * 0.5);
        float x = 0;
        PXF_GetXIntercept(x, CPxPointF(float(a), float(l[a])), CPxPointF(float(i), float(l[i])));
        return x;
    };
    int lastPositive = 0, lastNegative = 0;
    bool positive = false, negative = false;
    for (int i = start; i < end; ++i) {
        if (l[i] < 0) {
            lastNegative = i;
            negative = true;
            if (positive) rising.Add(centre(lastPositive, i));
            positive = false;
        } else if (l[i] > 0) {
            lastPositive = i;
            positive = true;
            if (negative) falling.Add(centre(lastNegative, i));
            negative = false;
        }
    }
    RemoveSmallStep();
    for (int k = 0; k < rising.GetSize(); ++k) m_FindTypes[SampleIndex(rising[k])] = PXPF_RISE;
    for (int k = 0; k < falling.GetSize(); ++k) m_FindTypes[SampleIndex(falling[k])] = PXPF_FALL;
    FindStepDetails();
    return 1;
}

int CPxProfile::RemoveSmallStep() {
    // A profile refused by the contrast test has no third difference: nothing to weigh.
    if (!m_bValid[PXPT_3RDDIFF][PXPD_SMOOTHED]) return 1;
    const uint64_t largest = std::max(Magnitude(m_nMax[PXPT_3RDDIFF][PXPD_SMOOTHED]),
                                      Magnitude(m_nMin[PXPT_3RDDIFF][PXPD_SMOOTHED]));
    const uint64_t threshold = static_cast<uint64_t>(0.3 * static_cast<double>(largest) + 0.5);
    const LONGLONG* t = m_Data[PXPT_3RDDIFF][PXPD_SMOOTHED].data();
    // A crossing's strength is |T| at its nearest sample, or at the sample before it when that
    // is larger: T[k] = L[k + 1] - L[k] is the slope of L between samples k and k + 1, so a
    // crossing at k + 0.5 or beyond (a sharp edge halfway between two pixels) would otherwise be
    // weighed by the slope past it and dropped.
    auto strong = [&](float x) {
        const uint64_t nearest = Magnitude(t[SampleIndex(x)]);
        const uint64_t before = Magnitude(t[SampleIndex(std::floor(x))]);
        return std::max(nearest, before) >= threshold;
    };
    RemoveEntries(m_FindArray[PXPF_RISE], strong);
    RemoveEntries(m_FindArray[PXPF_FALL], strong);
    return 1;
}

int CPxProfile::FindStepDetails() {
    CArray<float, float>& centres = m_FindArray[PXPF_STEP];
    CArray<float, float>& all = m_FindArray[PXPF_ALL];
    centres.Copy(m_FindArray[PXPF_RISE]);
    centres.Append(m_FindArray[PXPF_FALL]);
    m_FindArray[PXPF_LOW].RemoveAll();
    m_FindArray[PXPF_HIGH].RemoveAll();
    const int count = centres.GetSize();
    for (int k = 0; k < count; ++k) {
        const float x = centres[k];
        const float left = k > 0 ? centres[k - 1] : float(m_nStartIndex[PXPT_3RDDIFF]);
        const float right = k + 1 < count ? centres[k + 1] : float(m_nEndIndex[PXPT_3RDDIFF]);
        AddStepDetails(x, m_FindTypes[SampleIndex(x)], left, right);
    }
    all.Copy(m_FindArray[PXPF_LOW]);
    all.Append(m_FindArray[PXPF_HIGH]);
    all.Append(centres);
    return all.GetSize() > 0 ? 1 : 0;
}

// Walks from the centre x in steps of one sample towards each bound (exclusive) and places the
// low and high ends. Falling centre: each visited u extends the walk, which stops after the
// first u with T <= 0; the high end lies left. Rising centre: the walk extends only over u with
// T < 0 and stops at the first T >= 0; the low end lies left.
void CPxProfile::AddStepDetails(float x, int kind, float leftBound, float rightBound) {
    if (kind != PXPF_RISE && kind != PXPF_FALL) return;
    const LONGLONG* t = m_Data[PXPT_3RDDIFF][PXPD_SMOOTHED].data();
    const bool rising = kind == PXPF_RISE;
    auto walk = [&](float direction, float bound) {
        float extent = x;
        for (int k = 1;; ++k) {
            const float u = x + direction * float(k);
            if (!(direction < 0 ? u > bound : u < bound)) break;
            const LONGLONG v = t[SampleIndex(u)];
            if (rising) {
                if (v >= 0) break;
                extent = u;
            } else {
                extent = u;
                if (v <= 0) break;
            }
        }
        return extent;
    };
    const float r = m_fFindStepDRatio;
    const float leftEnd = x - r * (x - walk(-1.0f, leftBound)) + 0.5f;
    const float rightEnd = x + r * (walk(1.0f, rightBound) - x) + 0.5f;
    m_FindArray[rising ? PXPF_LOW : PXPF_HIGH].Add(leftEnd);
    m_FindArray[rising ? PXPF_HIGH : PXPF_LOW].Add(rightEnd);
}

int CPxProfile::FindSinglePoint(CPxPointF& point) {
    const int type = m_FindType;
    if (type != PXPF_RISE && type != PXPF_FALL && type != PXPF_STEP && type != PXPF_ALL) return 0;
    FindSteps();
    const CArray<float, float>& chosen = m_FindArray[type];
    if (chosen.GetSize() == 0) {
        point = CPxPointF(0, 0);
        return 0;
    }
    point = m_Points[static_cast<size_t>(SampleIndex(chosen[0]))];
    return 1;
}
