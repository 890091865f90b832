// CPxThetaRho::RefineRhoSameDivision: spacing from the gaps, phase selection, gap filling.
//
// The gap filling is done gap by gap: an insertion only ever splits the wide gap it came from
// (it lies strictly inside it, since the tolerance is at least one bin when a spacing exists),
// and the pieces next to an inserted line are at most u + 0.5 wide, never wide again. So the
// alternating backward and forward passes over the whole list insert, within each gap, exactly
// what walking that gap from both ends inserts, and the walk costs the lines it adds instead
// of a pass over the list per added line.
#include "pxvision/detect/PxThetaRho.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pxvision/geometry/PxRealTypes.h"

namespace {

// round(v) half away from zero, v in single precision; saturated to the int range.
int roundToIntSat(float v) {
    const double s = v >= 0 ? static_cast<double>(v) + 0.5 : static_cast<double>(v) - 0.5;
    if (!(s > INT32_MIN)) return INT32_MIN;
    if (!(s < 2147483647.0)) return INT32_MAX;
    return static_cast<int>(s);
}

// |b - a| - u > tau, the width test of the passes, in single precision.
bool isWide(int a, int b, float u, float tau) {
    const int64_t d = static_cast<int64_t>(b) - a;
    return static_cast<float>(d < 0 ? -d : d) - u > tau;
}

// The mean of the gaps strictly between trunc(0.8 m) and trunc(1.2 m); 0 when there is none.
float spacingOf(const std::vector<int>& rho) {
    std::vector<int> gaps;
    gaps.reserve(rho.size() - 1);
    for (size_t i = 0; i + 1 < rho.size(); ++i) {
        const int64_t g = static_cast<int64_t>(rho[i + 1]) - rho[i];
        gaps.push_back(static_cast<int>(std::min<int64_t>(g, INT32_MAX)));
    }
    std::vector<int> sorted(gaps);
    std::sort(sorted.begin(), sorted.end());
    const int m = sorted[(rho.size() - 1) / 2];
    const int lo = px::TruncToInt(0.8 * m);
    const int hi = px::TruncToInt(1.2 * m);
    double sum = 0;
    int count = 0;
    for (int g : gaps) {
        if (g > lo && g < hi) {
            sum += g;
            ++count;
        }
    }
    return count ? static_cast<float>(sum / count) : 0.0f;
}

// The entries whose phase (fractional part of rho / u) lies strictly inside 0.9 .. 1.1 times
// the median phase, in list order.
std::vector<int> selectByPhase(const std::vector<int>& rho, float u) {
    std::vector<float> phase;
    phase.reserve(rho.size());
    for (int r : rho) {
        const float q = static_cast<float>(r) / u;
        phase.push_back(q - std::trunc(q));
    }
    std::vector<float> sorted(phase);
    std::sort(sorted.begin(), sorted.end());
    const float median = sorted[rho.size() / 2];
    const float low = 0.9f * median;
    const float high = 1.1f * median;
    std::vector<int> selected;
    for (size_t i = 0; i < rho.size(); ++i) {
        if (phase[i] > low && phase[i] < high) selected.push_back(rho[i]);
    }
    return selected;
}

// Appends to out the lines the passes insert into the gap (a, b), ascending, then b. Each
// round is one backward insertion (round(b - u)) and, on the gap that leaves, one forward
// insertion (round(a + u)). A value that would not fall strictly inside the gap (possible only
// where single precision cannot tell the ends apart) ends the filling of this gap.
void fillGap(int a, int b, float u, float tau, std::vector<int>& out) {
    std::vector<int> fromRight = {b};
    while (isWide(a, b, u, tau)) {
        const int left = roundToIntSat(static_cast<float>(b) - u);
        if (left <= a || left >= b) break;
        fromRight.push_back(left);
        b = left;
        if (!isWide(a, b, u, tau)) break;
        const int right = roundToIntSat(static_cast<float>(a) + u);
        if (right <= a || right >= b) break;
        out.push_back(right);
        a = right;
    }
    out.insert(out.end(), fromRight.rbegin(), fromRight.rend());
}

}  // namespace

int CPxThetaRho::RefineRhoSameDivision() {
    const int n = m_RhoArray.GetSize();
    if (n < 3) return 0;
    std::vector<int> rho(m_RhoArray.begin(), m_RhoArray.end());
    std::sort(rho.begin(), rho.end());

    std::vector<int> result;
    const float u = spacingOf(rho);
    if (u > 0) {
        const float tau = 0.2f * u;
        const std::vector<int> selected = selectByPhase(rho, u);
        for (size_t i = 0; i < selected.size(); ++i) {
            if (i == 0) {
                result.push_back(selected[0]);
            } else {
                fillGap(selected[i - 1], selected[i], u, tau, result);
            }
        }
    }
    m_RhoArray.RemoveAll();
    for (int r : result) m_RhoArray.Add(r);
    return 1;
}
