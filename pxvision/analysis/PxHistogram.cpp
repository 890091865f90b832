// CPxHistogram: storage, queries, curves and text export. The peak and valley search lives in
// PxHistogramPeaks.cpp, the counting of images in PxHistogramImage.cpp.
#include "pxvision/analysis/PxHistogram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxSafeFile.h"

namespace {

// a - b with the two's-complement wrap of 32-bit arithmetic, without signed overflow.
inline int wrapSub(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A count of zero or less gives a non-null, zero-length array, so a histogram with no bins still
// passes the "curve exists" tests.
std::unique_ptr<int[]> zeroCurve(int bins) {
    std::unique_ptr<int[]> c(new int[static_cast<size_t>(bins > 0 ? bins : 0)]);
    if (bins > 0) std::memset(c.get(), 0, sizeof(int) * static_cast<size_t>(bins));
    return c;
}

}  // namespace

CPxHistogram::CPxHistogram(int circular) {
    // Must run before the next line, because it resets m_bCircular to 0.
    OnConstructed();
    m_bCircular = circular;
}

CPxHistogram::CPxHistogram(const CPxHistogram& other) {
    OnConstructed();
    *this = other;
}

// Deep copy. The self test is essential: Clean would otherwise destroy the source before it is
// read.
CPxHistogram& CPxHistogram::operator=(const CPxHistogram& other) {
    if (this == &other) return *this;
    Clean();
    m_bCircular = other.m_bCircular;
    // Set after Clean, which zeroes the bin count; the curve allocations below depend on it.
    m_nBins = other.m_nBins;
    for (int t = 0; t < CURVE_COUNT; ++t) {
        if (other.m_pCurve[t]) {
            m_pCurve[t] = zeroCurve(m_nBins);
            if (m_nBins > 0) {
                std::memcpy(m_pCurve[t].get(), other.m_pCurve[t].get(),
                            sizeof(int) * static_cast<size_t>(m_nBins));
            }
        }
        m_bComputed[t] = other.m_bComputed[t];
    }
    m_nMaxCount = other.m_nMaxCount;
    m_dMaxFactor = other.m_dMaxFactor;
    m_dMergeFraction = other.m_dMergeFraction;
    m_dDensityFraction = other.m_dDensityFraction;
    const CPxHistDensityArray* from[4] = {&other.m_maxima, &other.m_minima, &other.m_validMaxima,
                                          &other.m_validMinima};
    CPxHistDensityArray* to[4] = {&m_maxima, &m_minima, &m_validMaxima, &m_validMinima};
    for (int a = 0; a < 4; ++a) {
        // Each record is cloned, so the two histograms never point at the same extremum.
        for (const CPxHistDensity* r : *from[a]) to[a]->Add(new CPxHistDensity(*r));
    }
    m_nBestBin = other.m_nBestBin;
    m_nBestPrev = other.m_nBestPrev;
    m_nBestNext = other.m_nBestNext;
    m_binPos.Copy(other.m_binPos);
    return *this;
}

CPxHistogram::~CPxHistogram() {
    Clean();
}

void CPxHistogram::OnConstructed() {
    m_bCircular = 0;
    m_nBins = 0;
    for (int t = 0; t < CURVE_COUNT; ++t) m_bComputed[t] = 0;
    m_nMaxCount = 2;
    m_dMaxFactor = 2.0;
    m_dMergeFraction = 0.05;
    m_dDensityFraction = 0.05;
    // -1 means that no best bin, or no peak beside it, is known.
    m_nBestBin = m_nBestPrev = m_nBestNext = -1;
}

// Drops the counts, the derived curves and the four extremum lists. The circular flag, the limits
// and fractions, m_binPos and the best-bin fields keep their values.
void CPxHistogram::Clean() {
    m_nBins = 0;
    for (int t = 0; t < CURVE_COUNT; ++t) {
        m_pCurve[t].reset();
        m_bComputed[t] = 0;
    }
    HDArrayRemoveAll(m_maxima);
    HDArrayRemoveAll(m_minima);
    HDArrayRemoveAll(m_validMaxima);
    HDArrayRemoveAll(m_validMinima);
}

// Replaces the curve with a zeroed one of m_nBins entries, so pointers obtained earlier from
// GetHistogram for this type become invalid. The type is not range-checked, and m_bComputed is
// left to the caller, which sets it once the curve is filled.
void CPxHistogram::CheckHistogram(PXT_HistType type) {
    m_pCurve[type].reset();
    m_pCurve[type] = zeroCurve(m_nBins);
}

void CPxHistogram::allocateCounts(int bins) {
    Clean();
    m_nBins = bins;
    m_pCurve[PXHT_HISTOGRAM] = zeroCurve(bins);
}

int CPxHistogram::Create(int bins, int circular) {
    // A negative count is refused before anything is touched, so the old contents survive. Zero is
    // accepted and gives an empty histogram.
    if (bins < 0) return 0;
    allocateCounts(bins);
    m_bCircular = circular;
    return 1;
}

// The histogram keeps ownership. The result is null for a type out of range or a curve not yet
// built, and it goes stale when that curve is rebuilt or cleaned.
int* CPxHistogram::GetHistogram(PXT_HistType type) {
    if (type < 0 || type >= CURVE_COUNT) return nullptr;
    return m_pCurve[type].get();
}

// ---- Text export --------------------------------------------------------------------------

int CPxHistogram::SaveHistogram(const char* path) {
    return SaveHistogram(PXHT_HISTOGRAM, path);
}

// Writes one decimal value per line, in bin order. A missing curve returns 0, while a file that
// cannot be opened throws, so callers must handle both.
int CPxHistogram::SaveHistogram(PXT_HistType type, const char* path) {
    const int* curve = GetHistogram(type);
    if (!curve) return 0;
    std::string text;
    text.reserve(static_cast<size_t>(m_nBins) * 4);
    // The longest line, "-2147483648\n", takes 12 characters plus the terminator, so snprintf
    // never truncates and n is the true length.
    char line[16];
    for (int i = 0; i < m_nBins; ++i) {
        const int n = std::snprintf(line, sizeof line, "%d\n", curve[i]);
        text.append(line, static_cast<size_t>(n));
    }
    // Written beside the target and renamed over it: a failed write (a full disk) raises the
    // file exception and leaves an existing file as it was.
    px::SafeFileWriter file;
    CFileException error;
    if (!file.Open(path, CFile::modeWrite | CFile::typeText, &error)) throw error;
    file.Write(text.data(), static_cast<UINT>(text.size()));
    file.Commit();
    return 1;
}

// ---- Range queries ------------------------------------------------------------------------

namespace {

// Makes a half-open range [from, to), where to == -1 means up to the last bin. With 256 bins, (-5,
// -1) becomes 0 to 256. A start beyond the end is not clamped: (300, -1) becomes 300 to 256, which
// the loops treat as empty.
void normaliseRange(int bins, int& from, int& to) {
    if (from < 0) from = 0;
    if (to == -1 || to > bins) to = bins;
}

}  // namespace

int CPxHistogram::GetMax(PXT_HistType type, int* pos, int from, int to) const {
    normaliseRange(m_nBins, from, to);
    // Only values above 0 can win, so an empty range, a missing curve or a curve without positive
    // values gives 0 at position from. Among equal maxima the first bin is kept.
    int best = 0;
    int at = from;
    if (type >= 0 && type < CURVE_COUNT && m_pCurve[type]) {
        const int* c = m_pCurve[type].get();
        for (int i = from; i < to; ++i) {
            if (c[i] > best) {
                best = c[i];
                at = i;
            }
        }
    }
    if (pos) *pos = at;
    return best;
}

int CPxHistogram::GetMax(int* pos, int from, int to) const {
    return GetMax(PXHT_HISTOGRAM, pos, from, to);
}

int CPxHistogram::GetMaxPos(int from, int to) const {
    int pos = 0;
    GetMax(PXHT_HISTOGRAM, &pos, from, to);
    return pos;
}

int CPxHistogram::GetMin(PXT_HistType type, int* pos, int from, int to) const {
    normaliseRange(m_nBins, from, to);
    // An empty range or a missing curve returns INT32_MAX, with the position at from. Among equal
    // minima the first bin is kept.
    int best = INT32_MAX;
    int at = from;
    if (type >= 0 && type < CURVE_COUNT && m_pCurve[type]) {
        const int* c = m_pCurve[type].get();
        for (int i = from; i < to; ++i) {
            if (c[i] < best) {
                best = c[i];
                at = i;
            }
        }
    }
    if (pos) *pos = at;
    return best;
}

int CPxHistogram::GetMin(int* pos, int from, int to) const {
    return GetMin(PXHT_HISTOGRAM, pos, from, to);
}

int CPxHistogram::GetMinPos(int from, int to) const {
    int pos = 0;
    GetMin(PXHT_HISTOGRAM, &pos, from, to);
    return pos;
}

double CPxHistogram::GetMean(PXT_HistType type, int from, int to) const {
    if (m_nBins <= 0 || type < 0 || type >= CURVE_COUNT || !m_pCurve[type]) return 0.0;
    normaliseRange(m_nBins, from, to);
    const int* c = m_pCurve[type].get();
    // Summed in 64 bits, as two bins of 2,000,000,000 would already overflow an int.
    LONGLONG sum = 0;
    for (int i = from; i < to; ++i) sum += c[i];
    return static_cast<double>(sum) / m_nBins;
}

double CPxHistogram::GetMean(int from, int to) const {
    return GetMean(PXHT_HISTOGRAM, from, to);
}

// Any non-zero value counts as data, including negative ones in derived curves. Values 0, 0, 5, 0,
// 3, 0 give 2 here and 4 from GetRMostDataPos; -1 means all zero or no curve.
int CPxHistogram::GetLMostDataPos(PXT_HistType type) const {
    if (type < 0 || type >= CURVE_COUNT || !m_pCurve[type]) return -1;
    const int* c = m_pCurve[type].get();
    for (int i = 0; i < m_nBins; ++i) {
        if (c[i] != 0) return i;
    }
    return -1;
}

int CPxHistogram::GetRMostDataPos(PXT_HistType type) const {
    if (type < 0 || type >= CURVE_COUNT || !m_pCurve[type]) return -1;
    const int* c = m_pCurve[type].get();
    for (int i = m_nBins - 1; i >= 0; --i) {
        if (c[i] != 0) return i;
    }
    return -1;
}

// ---- Curves -------------------------------------------------------------------------------

int CPxHistogram::SmoothHistogram(int* dst, int* src, int passes, int halfWidth, int from, int to) {
    // Both buffers must hold m_nBins values, whatever range is smoothed. They may be the same
    // buffer, since the passes start from a copy of src.
    if (!dst || !src) return 0;
    const int n = m_nBins;
    if (n <= 0) return 1;
    const size_t bytes = sizeof(int) * static_cast<size_t>(n);
    if (passes <= 0) {
        std::memmove(dst, src, bytes);
        return 1;
    }
    // Here to is inclusive, unlike in the range queries above, so -1 becomes n - 1.
    if (to == -1) to = n - 1;
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    // Kept in 64 bits so that x - hw and x + hw cannot overflow for a huge half width.
    const LONGLONG hw = std::max(halfWidth, 0);

    // Two buffers, a copy of src and dst; each pass reads one and writes the other. The window
    // sums come from a prefix sum, so a pass costs O(bins) whatever the half width.
    std::vector<int> copy(src, src + n);
    std::vector<LONGLONG> prefix(static_cast<size_t>(std::max(to - from + 2, 1)));
    int* in = copy.data();
    int* out = dst;
    for (int p = 0; p < passes; ++p) {
        if (from <= to) {
            // prefix[k] is the sum of the first k bins of the range, hence the extra entry for the
            // leading 0.
            prefix[0] = 0;
            for (int x = from; x <= to; ++x) {
                prefix[static_cast<size_t>(x - from + 1)] =
                    prefix[static_cast<size_t>(x - from)] + in[x];
            }
            // The window is clipped to the range and divided by its real length; it does not wrap,
            // even for a circular histogram. With half width 1, values 0, 9, 0 become 9/2 = 4, 9/3
            // = 3 and 9/2 = 4, as the division truncates.
            for (int x = from; x <= to; ++x) {
                const LONGLONG lo = std::max<LONGLONG>(from, x - hw);
                const LONGLONG hi = std::min<LONGLONG>(to, x + hw);
                const LONGLONG sum = prefix[static_cast<size_t>(hi - from + 1)] -
                                     prefix[static_cast<size_t>(lo - from)];
                out[x] = static_cast<int>(sum / (hi - lo + 1));
            }
        }
        // The first pass leaves its result in dst, the second in copy, and so on, so an even
        // number of passes needs the final copy back.
        std::swap(in, out);
    }
    // `in` is now the buffer written last.
    if (in != dst) std::memcpy(dst, in, bytes);
    return 1;
}

int CPxHistogram::SmoothHistogram(int* data, int passes, int halfWidth) {
    return SmoothHistogram(data, data, passes, halfWidth, 0, -1);
}

int CPxHistogram::SetSmoothed(int passes, int halfWidth) {
    if (!m_pCurve[PXHT_HISTOGRAM]) return 0;
    CheckHistogram(PXHT_SMOOTHED);
    SmoothHistogram(m_pCurve[PXHT_SMOOTHED].get(), m_pCurve[PXHT_HISTOGRAM].get(), passes,
                    halfWidth, 0, m_nBins - 1);
    m_bComputed[PXHT_SMOOTHED] = 1;
    return 1;
}

// Rebuilds the smoothed curve first, then stores its forward differences. The first and last bins
// stay 0: smoothed values 5, 8, 6, 6 give 0, -2, 0, 0.
int CPxHistogram::SetGradient(int passes, int halfWidth) {
    if (!m_pCurve[PXHT_HISTOGRAM]) return 0;
    SetSmoothed(passes, halfWidth);
    CheckHistogram(PXHT_GRADIENT);
    const int* s = m_pCurve[PXHT_SMOOTHED].get();
    int* g = m_pCurve[PXHT_GRADIENT].get();
    for (int i = 1; i <= m_nBins - 2; ++i) g[i] = wrapSub(s[i + 1], s[i]);
    m_bComputed[PXHT_GRADIENT] = 1;
    return 1;
}

int CPxHistogram::SetLaplacian(int passes, int halfWidth) {
    // The flag is tested as well as the curve, because SetAnalysisHistogram clears the flags but
    // leaves old curves allocated.
    if (!m_bComputed[PXHT_GRADIENT] || !m_pCurve[PXHT_GRADIENT]) return 0;
    std::unique_ptr<int[]> t = zeroCurve(m_nBins);
    // Smoothing goes into a temporary, so the stored gradient stays as computed. The last bin is
    // left out because it holds no difference.
    SmoothHistogram(t.get(), m_pCurve[PXHT_GRADIENT].get(), passes, halfWidth, 0, m_nBins - 2);
    CheckHistogram(PXHT_LAPLACIAN);
    int* l = m_pCurve[PXHT_LAPLACIAN].get();
    for (int i = 1; i <= m_nBins - 2; ++i) l[i] = wrapSub(t[i + 1], t[i]);
    m_bComputed[PXHT_LAPLACIAN] = 1;
    return 1;
}

int CPxHistogram::Set3rdDiff(int passes, int halfWidth) {
    if (!m_bComputed[PXHT_LAPLACIAN] || !m_pCurve[PXHT_LAPLACIAN]) return 0;
    std::unique_ptr<int[]> t = zeroCurve(m_nBins);
    SmoothHistogram(t.get(), m_pCurve[PXHT_LAPLACIAN].get(), passes, halfWidth, 1, m_nBins - 2);
    CheckHistogram(PXHT_3RD_DIFF);
    int* d = m_pCurve[PXHT_3RD_DIFF].get();
    // Stops one bin earlier than the Laplacian, so that t[i + 1] stays within the smoothed bins 1
    // to m_nBins - 2.
    for (int i = 1; i <= m_nBins - 3; ++i) d[i] = wrapSub(t[i + 1], t[i]);
    m_bComputed[PXHT_3RD_DIFF] = 1;
    return 1;
}

int CPxHistogram::SetAnalysisHistogram(int gradPasses, int lapPasses, int thirdPasses,
                                       int halfWidth) {
    if (!m_pCurve[PXHT_HISTOGRAM]) return 0;
    // With the flags cleared, each later step accepts only a curve rebuilt in this call. The order
    // is fixed: gradient, Laplacian, third difference, each derived from the one before.
    for (int t = PXHT_SMOOTHED; t < CURVE_COUNT; ++t) m_bComputed[t] = 0;
    SetGradient(gradPasses, halfWidth);
    SetLaplacian(lapPasses, halfWidth);
    Set3rdDiff(thirdPasses, halfWidth);
    return 1;
}

// ---- Bin positions from zero crossings ----------------------------------------------------

void CPxHistogram::scanGradient() {
    // A falling run followed by a flat stretch and a rise: the valley is the middle of the flat
    // stretch [a + 1, i], where a is the last falling bin and i the first rising one.
    const int* g = m_pCurve[PXHT_GRADIENT].get();
    int a = -1;
    for (int i = 0; i <= m_nBins - 2; ++i) {
        if (g[i] < 0) {
            a = i;
        } else if (g[i] > 0 && a >= 0) {
            // If the last fall is at bin 3 and the first rise at bin 6, the result is 3 + 4/2 = 5,
            // the middle of bins 4 to 6.
            m_binPos.Add(static_cast<UINT>(a + (i - a + 1) / 2));
            // A new fall is needed before another valley can be reported, so a long rise yields
            // one position, and a fall that never rises again yields none.
            a = -1;
        }
    }
}

// Looks for the third difference turning from positive to negative, where the second difference
// peaks and the curve bends upwards most. This can mark a shoulder that has no true valley. Signs
// at bins 10 and 11 give 10 + 2/2 = 11.
void CPxHistogram::scan3rdDiff() {
    const int* d = m_pCurve[PXHT_3RD_DIFF].get();
    int a = -1;
    for (int i = 1; i <= m_nBins - 3; ++i) {
        if (d[i] > 0) {
            a = i;
        } else if (d[i] < 0 && a >= 0) {
            m_binPos.Add(static_cast<UINT>(a + (i - a + 1) / 2));
            a = -1;
        }
    }
}

int CPxHistogram::FindBinPosArray(int gradPasses, int lapPasses, int thirdPasses, int halfWidth) {
    // Emptied first, so a histogram without counts returns 0 and leaves no old positions behind.
    m_binPos.RemoveAll();
    if (!SetAnalysisHistogram(gradPasses, lapPasses, thirdPasses, halfWidth)) return 0;
    scanGradient();
    // The third difference is only a fallback for when the gradient shows no valley; the two kinds
    // of position are never mixed in one list.
    if (m_binPos.GetSize() == 0) scan3rdDiff();
    return m_binPos.GetSize();
}

// Scans the gradient curve as it stands, without recomputing it, so SetGradient or FindBinPosArray
// must have run on the current counts. With no such curve the list ends up empty and the result is
// 0.
int CPxHistogram::FindBinPosArraybyGradient() {
    m_binPos.RemoveAll();
    if (m_pCurve[PXHT_GRADIENT]) scanGradient();
    return m_binPos.GetSize();
}

// The same for the third difference, which needs the whole chain of curves built beforehand, for
// instance by SetAnalysisHistogram.
int CPxHistogram::FindBinPosArrayby3rdDiff() {
    m_binPos.RemoveAll();
    if (m_pCurve[PXHT_3RD_DIFF]) scan3rdDiff();
    return m_binPos.GetSize();
}
