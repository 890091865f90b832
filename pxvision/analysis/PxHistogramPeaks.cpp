// CPxHistogram: peaks and valleys of the smoothed curve, their selection and the best bin.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"

namespace {

// Half away from zero, as the interface rounds.
// The settings are doubles a caller may set to anything: conversions saturate (NaN gives 0).
LONGLONG toLongLong(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<LONGLONG>(v);
}

// Half away from zero, as the interface rounds.
LONGLONG roundHalfAway(double v) {
    return toLongLong(v < 0 ? v - 0.5 : v + 0.5);
}

// The same for a non-negative threshold of 64-bit unsigned products.
ULONGLONG roundThreshold(double v) {
    if (!(v > 0)) return 0;
    const double r = v + 0.5;
    return r >= 18446744073709551616.0 ? UINT64_MAX : static_cast<ULONGLONG>(r);
}

// The extrema arrays are kept ascending by position, which the neighbour look-ups rely on.
// (A circular walk records the extrema found after wrapping past the last bin at the end.)
void sortByPosition(CPxHistDensityArray& array) {
    std::stable_sort(
        array.begin(), array.end(),
        [](const CPxHistDensity* a, const CPxHistDensity* b) { return a->m_nPos < b->m_nPos; });
}

// Upper bound on the re-smoothing rounds of SetMaximaMinima: each round flattens the curve, so
// real histograms need a handful; the bound only stops pathological input from looping.
constexpr int kMaxSmoothingRounds = 4096;

}  // namespace

// ---- Record arrays ------------------------------------------------------------------------

void CPxHistogram::HDArraySort(CPxHistDensityArray& array, int key, PXT_SortDirection direction) {
    const bool byValue = key == 0;
    const bool ascending = direction == PXSD_ASCENDING;
    std::stable_sort(array.begin(), array.end(),
                     [byValue, ascending](const CPxHistDensity* a, const CPxHistDensity* b) {
                         const int ka = byValue ? a->m_nValue : a->m_nPos;
                         const int kb = byValue ? b->m_nValue : b->m_nPos;
                         return ascending ? ka < kb : kb < ka;
                     });
}

void CPxHistogram::HDArrayRemoveAll(CPxHistDensityArray& array) {
    for (CPxHistDensity* r : array) delete r;
    array.RemoveAll();
}

int CPxHistogram::HDArrayRemoveAt(CPxHistDensityArray& array, int index) {
    if (index > array.GetSize()) return 0;
    CPxHistDensity* r = array.GetAt(index);  // the count itself or a negative index raises
    array.RemoveAt(index);
    delete r;
    return 1;
}

CPxHistDensity* CPxHistogram::HDArrayGetPrev(CPxHistDensityArray& array, int pos) const {
    CPxHistDensity* found = nullptr;
    for (CPxHistDensity* r : array) {
        if (r->m_nPos < pos) found = r;
    }
    if (!found && m_bCircular && array.GetSize() > 0) found = array.GetAt(array.GetSize() - 1);
    return found;
}

CPxHistDensity* CPxHistogram::HDArrayGetNext(CPxHistDensityArray& array, int pos) const {
    for (CPxHistDensity* r : array) {
        if (r->m_nPos > pos) return r;
    }
    if (m_bCircular && array.GetSize() > 0) return array.GetAt(0);
    return nullptr;
}

int CPxHistogram::SortMaximaArray(int key, PXT_SortDirection direction) {
    HDArraySort(m_maxima, key, direction);
    return 1;
}

int CPxHistogram::SortValidMaximaArray(int key, PXT_SortDirection direction) {
    HDArraySort(m_validMaxima, key, direction);
    return 1;
}

void CPxHistogram::SetMaximaFindInfo(int maxCount, double maxFactor, double mergeFraction,
                                     double densityFraction) {
    m_nMaxCount = maxCount;
    m_dMaxFactor = maxFactor;
    m_dMergeFraction = mergeFraction;
    m_dDensityFraction = densityFraction;
}

void CPxHistogram::GetMaximaFindInfo(int& maxCount, double& maxFactor, double& mergeFraction,
                                     double& densityFraction) const {
    maxCount = m_nMaxCount;
    maxFactor = m_dMaxFactor;
    mergeFraction = m_dMergeFraction;
    densityFraction = m_dDensityFraction;
}

// ---- Peak and valley search ---------------------------------------------------------------

int CPxHistogram::SearchMaximaMinima() {
    HDArrayRemoveAll(m_maxima);
    HDArrayRemoveAll(m_minima);
    const int* s = m_pCurve[PXHT_SMOOTHED].get();
    const int n = m_nBins;
    if (!s || n < 2) return 0;

    // Walk the steps (i, i + 1). A sign change of the difference, from rising to falling or
    // back, closes a flat run that started at c (the bin after the last non-zero step); its
    // middle is the extremum. In circular mode the walk goes round twice, less one step, so that
    // runs across the last bin are seen whole; it ends early at the first extremum seen twice.
    const LONGLONG steps = m_bCircular ? 2LL * n - 1 : n - 1;
    LONGLONG dPrev = 0;
    int c = 0;
    int i = 0;
    // Which bins already hold a peak (bit 0) or a valley (bit 1): a noisy 65536-bin curve has
    // tens of thousands of extrema, too many to look each one up in the arrays.
    std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
    for (LONGLONG step = 0; step < steps; ++step) {
        const int j = i + 1 == n ? 0 : i + 1;
        const LONGLONG d = static_cast<LONGLONG>(s[j]) - s[i];
        const bool peak = d < 0 && dPrev > 0;
        const bool valley = d > 0 && dPrev < 0;
        if (peak || valley) {
            int p;
            if (c <= i) {
                p = c + (i - c) / 2;
            } else {
                p = c + (n - c + i) / 2;
                if (p >= n) p -= n;
            }
            const uint8_t bit = peak ? 1 : 2;
            if (seen[static_cast<size_t>(p)] & bit) break;
            seen[static_cast<size_t>(p)] |= bit;
            (peak ? m_maxima : m_minima).Add(new CPxHistDensity(p, s[p]));
        }
        if (d != 0) {
            dPrev = d;
            c = j;
        }
        i = j;
    }
    sortByPosition(m_maxima);
    sortByPosition(m_minima);
    return m_maxima.GetSize();
}

namespace {

// HDArrayGetPrev / HDArrayGetNext on an array sorted by position, by binary search (the search
// links every extremum, and a noisy curve has thousands).
const CPxHistDensity* sortedPrev(const CPxHistDensityArray& a, int pos, bool circular) {
    auto it = std::lower_bound(a.begin(), a.end(), pos,
                               [](const CPxHistDensity* r, int p) { return r->m_nPos < p; });
    if (it != a.begin()) return *(it - 1);
    return circular && a.GetSize() > 0 ? a[a.GetSize() - 1] : nullptr;
}

const CPxHistDensity* sortedNext(const CPxHistDensityArray& a, int pos, bool circular) {
    auto it = std::upper_bound(a.begin(), a.end(), pos,
                               [](int p, const CPxHistDensity* r) { return p < r->m_nPos; });
    if (it != a.end()) return *it;
    return circular && a.GetSize() > 0 ? a[0] : nullptr;
}

void linkTo(CPxHistDensityArray& records, const CPxHistDensityArray& others, bool circular) {
    for (CPxHistDensity* r : records) {
        if (const CPxHistDensity* o = sortedPrev(others, r->m_nPos, circular)) {
            r->m_nPrevPos = o->m_nPos;
            r->m_nPrevValue = o->m_nValue;
        }
        if (const CPxHistDensity* o = sortedNext(others, r->m_nPos, circular)) {
            r->m_nNextPos = o->m_nPos;
            r->m_nNextValue = o->m_nValue;
        }
    }
}

}  // namespace

void CPxHistogram::linkExtrema() {
    linkTo(m_maxima, m_minima, m_bCircular != 0);
    linkTo(m_minima, m_maxima, m_bCircular != 0);
}

int CPxHistogram::SetMaximaMinima(int key, PXT_SortDirection direction) {
    if (!m_bComputed[PXHT_SMOOTHED] || !m_pCurve[PXHT_SMOOTHED]) SetSmoothed(1, 1);
    const LONGLONG limit = roundHalfAway(m_nMaxCount * m_dMaxFactor);

    int* s = m_pCurve[PXHT_SMOOTHED].get();
    std::vector<int> before;
    for (int round = 0;; ++round) {
        const int count = SearchMaximaMinima();
        if (count <= limit || !s || round >= kMaxSmoothingRounds) break;
        // Too many peaks: smooth further. A curve that smoothing no longer changes would give
        // the same peaks for ever, so the search stops there too.
        before.assign(s, s + m_nBins);
        SmoothHistogram(s, s, 2, 3, 0, -1);
        if (std::memcmp(before.data(), s, sizeof(int) * static_cast<size_t>(m_nBins)) == 0) break;
    }
    linkExtrema();
    SearchValidMaximaMinima(key, direction);
    return 1;
}

int CPxHistogram::SearchValidMaximaMinima(int key, PXT_SortDirection direction) {
    HDArrayRemoveAll(m_validMaxima);
    HDArrayRemoveAll(m_validMinima);
    const int nMax = m_maxima.GetSize();
    if (nMax == 0) return 0;
    HDArraySort(m_maxima, key, direction);

    if (m_nMaxCount >= nMax) {
        for (const CPxHistDensity* r : m_maxima) m_validMaxima.Add(new CPxHistDensity(*r));
        for (const CPxHistDensity* r : m_minima) m_validMinima.Add(new CPxHistDensity(*r));
        return m_validMaxima.GetSize();
    }

    // Merge peaks closer than D bins to the peak before them (in the sorted order): a group
    // keeps its strongest member's position and value and its last member's next valley.
    const LONGLONG mergeDistance = toLongLong(std::floor(m_nBins * m_dMergeFraction));
    CPxHistDensity* group = new CPxHistDensity(*m_maxima[0]);
    m_validMaxima.Add(group);
    for (int k = 1; k < nMax; ++k) {
        const CPxHistDensity* cur = m_maxima[k];
        const CPxHistDensity* prev = m_maxima[k - 1];
        LONGLONG dist = static_cast<LONGLONG>(cur->m_nPos) - prev->m_nPos;
        if (dist < 0) dist = -dist;
        if (m_bCircular) dist = std::min<LONGLONG>(dist, m_nBins - dist);
        if (dist <= mergeDistance) {
            if (cur->m_nValue > group->m_nValue) {
                group->m_nPos = cur->m_nPos;
                group->m_nValue = cur->m_nValue;
            }
            group->m_nNextPos = cur->m_nNextPos;
            group->m_nNextValue = cur->m_nNextValue;
        } else {
            group = new CPxHistDensity(*cur);
            m_validMaxima.Add(group);
        }
    }

    // Prune the peaks that stand out less than a fraction of the most prominent one.
    ULONGLONG strongest = 0;
    for (const CPxHistDensity* r : m_validMaxima) {
        strongest = std::max(strongest, r->GetDensityDiff64());
    }
    const ULONGLONG threshold = roundThreshold(static_cast<double>(strongest) * m_dDensityFraction);
    for (int k = m_validMaxima.GetSize() - 1; k >= 0; --k) {
        if (m_validMaxima[k]->GetDensityDiff64() < threshold) HDArrayRemoveAt(m_validMaxima, k);
    }

    // One valley between each pair of neighbouring peaks: the deepest minimum strictly between.
    const int* counts = m_pCurve[PXHT_HISTOGRAM].get();
    for (int k = 1; k < m_validMaxima.GetSize(); ++k) {
        const CPxHistDensity* left = m_validMaxima[k - 1];
        const CPxHistDensity* right = m_validMaxima[k];
        const CPxHistDensity* deepest = nullptr;
        LONGLONG deepestDepth = 0;
        for (const CPxHistDensity* v : m_minima) {
            if (v->m_nPos <= left->m_nPos || v->m_nPos >= right->m_nPos) continue;
            const LONGLONG dl = std::llabs(static_cast<LONGLONG>(left->m_nValue) - v->m_nValue);
            const LONGLONG dr = std::llabs(static_cast<LONGLONG>(right->m_nValue) - v->m_nValue);
            const LONGLONG depth = std::min(dl, dr);
            if (!deepest || depth > deepestDepth) {
                deepest = v;
                deepestDepth = depth;
            }
        }
        if (!deepest) continue;
        CPxHistDensity* valley =
            new CPxHistDensity(deepest->m_nPos, counts ? counts[deepest->m_nPos] : 0);
        valley->m_nPrevPos = left->m_nPos;
        valley->m_nPrevValue = left->m_nValue;
        valley->m_nNextPos = right->m_nPos;
        valley->m_nNextValue = right->m_nValue;
        m_validMinima.Add(valley);
    }
    return m_validMaxima.GetSize();
}

// ---- Best bin -----------------------------------------------------------------------------

int CPxHistogram::SearchBestBinPosFromMinima() {
    const CPxHistDensityArray* from = m_validMinima.GetSize() > 0 ? &m_validMinima
                                      : m_minima.GetSize() > 0    ? &m_minima
                                                                  : nullptr;
    if (from) {
        const CPxHistDensity* best = nullptr;
        for (const CPxHistDensity* r : *from) {
            if (!best || r->GetDensityDiff64() > best->GetDensityDiff64()) best = r;
        }
        m_nBestBin = best->m_nPos;
        m_nBestPrev = best->m_nPrevPos >= 0 ? best->m_nPrevPos : 0;
        // A valley without a peak after it (the curve still rising at the last bin) is bounded
        // by the end of the histogram, as one without a peak before it is by bin 0.
        m_nBestNext = best->m_nNextPos >= 0 ? std::min(best->m_nNextPos, m_nBins) : m_nBins;
        return m_nBestBin;
    }

    // No valley at all: the lowest smoothed bin inside the range, with a margin of a tenth of
    // the bins on either side.
    m_nBestBin = m_nBestPrev = m_nBestNext = -1;
    const int* s = m_pCurve[PXHT_SMOOTHED].get();
    const int last = std::min(m_nBins, 254) - 1;
    if (!s || last < 1) return -1;
    int best = 1;
    for (int i = 2; i <= last; ++i) {
        if (s[i] < s[best]) best = i;
    }
    const LONGLONG margin = roundHalfAway(m_nBins * 0.1);
    m_nBestBin = best;
    m_nBestPrev = static_cast<int>(std::max<LONGLONG>(best - margin, 0));
    m_nBestNext = static_cast<int>(std::min<LONGLONG>(best + margin, m_nBins));
    return m_nBestBin;
}

int CPxHistogram::FindBestBinPos() {
    SetMaximaMinima(1, PXSD_ASCENDING);
    return SearchBestBinPosFromMinima();
}
