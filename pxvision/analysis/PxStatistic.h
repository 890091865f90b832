// CPxStatistic: basic statistics of a list of doubles, and refined statistics of the values
// inside a band (a given one, or k standard deviations around the mean) to reject outliers.
#pragma once

#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxTypes.h"

class PX_API CPxStatistic {
public:
    CPxStatistic();
    ~CPxStatistic();

    // Clears both flags, empties both lists and zeroes the indices and the twelve statistics.
    void Initialize();
    // Appends a value.
    void Add(double value);
    int GetCount() const { return m_values.GetSize(); }
    int GetRefineCount() const { return m_refined.GetSize(); }

    // Minimum and maximum (with the index of the first occurrence), sum, mean, population
    // variance and standard deviation of all values. 0 when there are none (statistics kept),
    // else 1. Clears the refined flag.
    int ProcessBasic();
    // Statistics of the values v with low <= v <= high, in list order; runs ProcessBasic first
    // if it has not run. 0 when no value lies in the band (refined statistics kept), else 1.
    int ProcessRefine(double low, double high);
    // ProcessRefine over mean +- k standard deviations. With withoutExtremes non-zero and at
    // least four values, the mean and deviation of the band are those of the values without the
    // first minimum and the first maximum (the band itself is applied to all values).
    int ProcessRefineSigma(double k, int withoutExtremes);

    int GetMinIndex() const { return m_nMinIndex; }
    int GetMaxIndex() const { return m_nMaxIndex; }
    CArray<double, double>& GetValues() { return m_values; }
    CArray<double, double>& GetRefineValues() { return m_refined; }
    int IsBasicDone() const { return m_bBasic; }
    int IsRefineDone() const { return m_bRefine; }

    double& GetMin() { return m_dMin; }
    double& GetMax() { return m_dMax; }
    double& GetSum() { return m_dSum; }
    double& GetMean() { return m_dMean; }
    double& GetVariance() { return m_dVariance; }
    double& GetStdDev() { return m_dStdDev; }
    double& GetRefineMin() { return m_dRMin; }
    double& GetRefineMax() { return m_dRMax; }
    double& GetRefineSum() { return m_dRSum; }
    double& GetRefineMean() { return m_dRMean; }
    // The refined variance (the interface spells the name so).
    double& GetReinfeVariance() { return m_dRVariance; }
    double& GetRefineStdDev() { return m_dRStdDev; }

private:
    int m_bBasic = 0;
    int m_bRefine = 0;
    CArray<double, double> m_values;
    int m_nMinIndex = 0;
    int m_nMaxIndex = 0;
    double m_dMin = 0, m_dMax = 0, m_dSum = 0, m_dMean = 0, m_dVariance = 0, m_dStdDev = 0;
    CArray<double, double> m_refined;
    double m_dRMin = 0, m_dRMax = 0, m_dRSum = 0, m_dRMean = 0, m_dRVariance = 0, m_dRStdDev = 0;
};
