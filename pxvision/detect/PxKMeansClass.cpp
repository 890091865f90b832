// The k-means data item and class: storage, member statistics, distance and box test.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pxvision/analysis/PxStatistic.h"
#include "pxvision/detect/PxKMeans.h"

// ---- CPxKMData ------------------------------------------------------------------------------

CPxKMData::CPxKMData() = default;

CPxKMData::CPxKMData(int featureCount, void* object) {
    Create(featureCount, object);
}

// The member initialisers leave the new item empty first, so the assignment starts from null
// pointers and a zero count.
CPxKMData::CPxKMData(const CPxKMData& other) {
    *this = other;
}

CPxKMData& CPxKMData::operator=(const CPxKMData& other) {
    // Without this test a self-assignment would lose its features, because allocate() replaces the
    // block before the copy reads it.
    if (this == &other) return *this;
    allocate(other.m_nFeatureCount);
    // An item without features has a null block, which must not reach memcpy. Otherwise one copy
    // of 2 * count doubles moves both arrays.
    if (m_nFeatureCount > 0)
        std::memcpy(m_block.get(), other.m_block.get(), sizeof(double) * 2 * m_nFeatureCount);
    m_nClass = other.m_nClass;
    // Both items now point to the same caller's object; only the feature arrays are duplicated.
    m_pObject = other.m_pObject;
    return *this;
}

CPxKMData::~CPxKMData() = default;

void CPxKMData::allocate(int featureCount) {
    m_nFeatureCount = std::max(featureCount, 0);
    if (m_nFeatureCount == 0) {
        m_block.reset();
        m_pValues = m_pNormalized = nullptr;
        return;
    }
    // One block for both arrays: the classification reads them together.
    m_block.reset(new double[2 * static_cast<size_t>(m_nFeatureCount)]());
    m_pValues = m_block.get();
    // With 3 features the block holds 6 doubles: raw values at 0 to 2, normalised ones at 3 to 5.
    // Both pointers go stale whenever the block is replaced.
    m_pNormalized = m_pValues + m_nFeatureCount;
}

void CPxKMData::Create(int featureCount, void* object) {
    allocate(featureCount);
    m_nClass = -1;
    m_pObject = object;
}

void CPxKMData::Clean() {
    allocate(0);
    m_nClass = -1;
    m_pObject = nullptr;
}

void CPxKMData::SetAll(int i, double v) {
    if (i >= 0 && i < m_nFeatureCount) m_pValues[i] = v;
}

void CPxKMData::SetNormalized(int i, double v) {
    if (i >= 0 && i < m_nFeatureCount) m_pNormalized[i] = v;
}

// ---- CPxKMClass -----------------------------------------------------------------------------

CPxKMClass::CPxKMClass() = default;

CPxKMClass::~CPxKMClass() {
    Clean();
}

void CPxKMClass::Clean() {
    m_valueMean.clear();
    m_normalizedMean.clear();
    m_bound.clear();
    m_low.clear();
    m_high.clear();
    m_nFeatureCount = 0;
    // Drops the borrowed pointers only; the items live on in their owner.
    m_data.RemoveAll();
}

void CPxKMClass::Create(CPxKMeans* owner) {
    Clean();
    m_pOwner = owner;
    // The count is a snapshot: if the owner changes its feature count later, these arrays keep
    // their size until the next Create().
    m_nFeatureCount = owner ? owner->GetFeatureCount() : 0;
    const size_t n = static_cast<size_t>(m_nFeatureCount);
    m_valueMean.assign(n, 0.0);
    m_normalizedMean.assign(n, 0.0);
    m_bound.assign(n, 0);
    m_low.assign(n, 0.0);
    m_high.assign(n, 0.0);
}

int CPxKMClass::RemoveData(CPxKMData* data) {
    for (int i = 0; i < m_data.GetSize(); ++i) {
        // Compares addresses, not feature values. An item added twice stays listed once after one
        // call.
        if (m_data[i] == data) {
            m_data.RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

namespace {

// mean[i] := (sum over members of feature(member)[i], in member order) / count, for every
// feature; one walk over the members.
template <class Feature>
void memberMean(const CPtrArray& members, int features, std::vector<double>& mean,
                Feature feature) {
    const int n = members.GetSize();
    // Returning before mean is touched lets a class that lost all its members keep its previous
    // centre, and it avoids a division by zero.
    if (n == 0) return;
    std::vector<double> sum(static_cast<size_t>(features), 0.0);
    for (int m = 0; m < n; ++m) {
        // Every member must carry at least `features` values, since the inner loop does not check
        // the member's own count.
        const double* v = feature(static_cast<const CPxKMData*>(members[m]));
        for (int i = 0; i < features; ++i) sum[i] += v[i];
    }
    // Members with 2, 4 and 9 in a feature give 15 / 3 = 5.
    for (int i = 0; i < features; ++i) mean[i] = sum[i] / n;
}

}  // namespace

void CPxKMClass::CalcValueMean() {
    memberMean(m_data, m_nFeatureCount, m_valueMean,
               [](const CPxKMData* d) { return d->GetValues(); });
}

void CPxKMClass::CalcNormalizedMean() {
    memberMean(m_data, m_nFeatureCount, m_normalizedMean,
               [](const CPxKMData* d) { return d->GetNormalizedValues(); });
}

// Feeds one feature of every member into a fresh statistic on each call, so the result follows the
// current membership and costs a full walk. Members 2 and 4 give sum 6 and deviation 1.
double CPxKMClass::memberStatistic(int i, bool normalized, bool stdDev) const {
    if (!valid(i)) return 0.0;
    CPxStatistic stat;
    for (int m = 0; m < m_data.GetSize(); ++m) {
        const CPxKMData* d = static_cast<const CPxKMData*>(m_data[m]);
        stat.Add(normalized ? d->GetNormalized(i) : d->GetValue(i));
    }
    stat.ProcessBasic();
    return stdDev ? stat.GetStdDev() : stat.GetSum();
}

double CPxKMClass::GetValueSum(int i) const {
    return memberStatistic(i, false, false);
}
double CPxKMClass::GetValueStdDev(int i) const {
    return memberStatistic(i, false, true);
}
double CPxKMClass::GetNormalizedSum(int i) const {
    return memberStatistic(i, true, false);
}
double CPxKMClass::GetNormalizedStdDev(int i) const {
    return memberStatistic(i, true, true);
}

// A result of -1 can also be a genuine feature value, so check GetDataCount() where negative
// features occur.
double CPxKMClass::GetValueMax(int i) const {
    return valid(i) ? px::detail::FeatureExtreme(m_data, i, true) : -1.0;
}

double CPxKMClass::GetValueMin(int i) const {
    return valid(i) ? px::detail::FeatureExtreme(m_data, i, false) : -1.0;
}

double CPxKMClass::GetDistance(const CPxKMData* data) const {
    if (!data) return 0.0;
    const int n = std::min(m_nFeatureCount, data->GetFeatureCount());
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // Centre (0.5, 0.5) and item (0.8, 0.9) give 0.09 + 0.16 = 0.25, hence distance 0.5.
        const double d = m_normalizedMean[i] - data->GetNormalized(i);
        sum += d * d;
    }
    return std::sqrt(sum);
}

int CPxKMClass::CheckInBound(const CPxKMData* data) const {
    if (!data) return 0;
    const int n = std::min(m_nFeatureCount, data->GetFeatureCount());
    for (int i = 0; i < n; ++i) {
        // Unflagged features are skipped, so a class fresh from Create(), with no flags set,
        // accepts any non-null item.
        if (!m_bound[i]) continue;
        const double v = data->GetValue(i);
        // The negated form also rejects a NaN value, for which both comparisons are false. With
        // bounds 2 and 5, a value of 5 passes and 5.1 fails.
        if (!(m_low[i] <= v && v <= m_high[i])) return 0;
    }
    return 1;
}
