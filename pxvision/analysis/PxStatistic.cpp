// Basic and refined statistics of a value list.
#include "pxvision/analysis/PxStatistic.h"

#include <cmath>

CPxStatistic::CPxStatistic() {
    Initialize();
}

CPxStatistic::~CPxStatistic() = default;

void CPxStatistic::Initialize() {
    m_bBasic = 0;
    m_bRefine = 0;
    m_values.RemoveAll();
    m_refined.RemoveAll();
    m_nMinIndex = m_nMaxIndex = 0;
    m_dMin = m_dMax = m_dSum = m_dMean = m_dVariance = m_dStdDev = 0;
    m_dRMin = m_dRMax = m_dRSum = m_dRMean = m_dRVariance = m_dRStdDev = 0;
}

void CPxStatistic::Add(double value) {
    m_values.Add(value);
}

namespace {

// Mean (sum x 1/n, as the interface defines it) and population variance of n >= 1 values.
void meanVariance(const double* v, int n, double& sum, double& mean, double& variance) {
    // The second pass needs the finished mean. For 2, 4, 6 the sum is 12, the mean 4 and the
    // variance 8/3.
    sum = 0;
    for (int i = 0; i < n; ++i) sum += v[i];
    mean = sum * (1.0 / n);
    double sq = 0;
    for (int i = 0; i < n; ++i) sq += (v[i] - mean) * (v[i] - mean);
    variance = (1.0 / n) * sq;
}

}  // namespace

int CPxStatistic::ProcessBasic() {
    const int n = m_values.GetSize();
    if (n == 0) return 0;
    const double* v = m_values.GetData();
    m_dMin = m_dMax = v[0];
    m_nMinIndex = m_nMaxIndex = 0;
    for (int i = 1; i < n; ++i) {
        // Strict comparisons keep the first of equal values: for 3, 1, 1, 5 the minimum index is
        // 1.
        if (v[i] < m_dMin) {
            m_dMin = v[i];
            m_nMinIndex = i;
        }
        if (v[i] > m_dMax) {
            m_dMax = v[i];
            m_nMaxIndex = i;
        }
    }
    meanVariance(v, n, m_dSum, m_dMean, m_dVariance);
    m_dStdDev = std::sqrt(m_dVariance);
    m_bBasic = 1;
    // The refined list and its statistics are left in place; only the flag says that they no
    // longer belong to this basic pass.
    m_bRefine = 0;
    return 1;
}

int CPxStatistic::ProcessRefine(double low, double high) {
    if (!m_bBasic) ProcessBasic();
    m_refined.RemoveAll();
    for (double v : m_values) {
        if (low <= v && v <= high) m_refined.Add(v);
    }
    const int k = m_refined.GetSize();
    if (k == 0) return 0;
    const double* r = m_refined.GetData();
    m_dRMin = m_dRMax = r[0];
    for (int i = 1; i < k; ++i) {
        if (r[i] < m_dRMin) m_dRMin = r[i];
        if (r[i] > m_dRMax) m_dRMax = r[i];
    }
    meanVariance(r, k, m_dRSum, m_dRMean, m_dRVariance);
    m_dRStdDev = std::sqrt(m_dRVariance);
    m_bRefine = 1;
    return 1;
}

int CPxStatistic::ProcessRefineSigma(double k, int withoutExtremes) {
    if (!m_bBasic) ProcessBasic();
    const int n = m_values.GetSize();
    // Outliers widen the band that should reject them. For 1, 9, 10, 11, 50 and k = 2, all values
    // give a band of about -18.3 to 50.7, which keeps 50; without 1 and 50 the mean is 10, the
    // deviation about 0.82 and the band about 8.4 to 11.6. When all values are equal both indices
    // are 0, so one value is left out, not two.
    if (withoutExtremes && n >= 4) {
        CArray<double, double> inner;
        for (int i = 0; i < n; ++i) {
            if (i != m_nMinIndex && i != m_nMaxIndex) inner.Add(m_values[i]);
        }
        double sum, mean, variance;
        meanVariance(inner.GetData(), inner.GetSize(), sum, mean, variance);
        const double s = std::sqrt(variance);
        return ProcessRefine(mean - k * s, mean + k * s);
    }
    // Uses the mean and deviation of the last basic pass, so run ProcessBasic again after adding
    // values.
    return ProcessRefine(m_dMean - k * m_dStdDev, m_dMean + k * m_dStdDev);
}
