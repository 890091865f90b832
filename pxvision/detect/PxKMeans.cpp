// CPxKMeans: items, normalisation, automatic (k-means) and manual classification, sorting.
//
// The passes of the automatic classification read the normalised features and the class
// centres from two contiguous scratch matrices made once per classification, so a pass walks
// memory in order; the arithmetic is that of CPxKMClass::GetDistance and CalcNormalizedMean
// (same terms, same order), so the result is the one the class objects' own operations give.
#include "pxvision/detect/PxKMeans.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "pxvision/data/PxSort.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxException.h"

CPxKMeans::CPxKMeans(int featureCount) {
    Create(featureCount);
}

CPxKMeans::~CPxKMeans() {
    Clean();
}

void CPxKMeans::Create(int featureCount) {
    Clean();
    m_nFeatureCount = featureCount > 0 ? featureCount : 0;
    const size_t n = static_cast<size_t>(m_nFeatureCount);
    m_featureWeight.assign(n, 1.0);
    m_featureMin.assign(n, 0.0);
    m_featureMax.assign(n, 0.0);
    m_manualBounds.assign(n, CArray<double, double>());
}

void CPxKMeans::Clean() {
    CleanClass();
    CleanData();
    CleanFeatureWeight();
    CleanFeatureMinMax();
    CleanManualBounds();
    m_nFeatureCount = 0;
}

void CPxKMeans::CleanData() {
    for (int i = 0; i < m_data.GetSize(); ++i) delete static_cast<CPxKMData*>(m_data[i]);
    m_data.RemoveAll();
}

void CPxKMeans::CleanClass() {
    m_nPassCount = 0;
    m_classList.RemoveAll();
    m_classes.reset();
    m_nClassCount = 0;
}

void CPxKMeans::CleanFeatureWeight() {
    m_featureWeight.clear();
}

void CPxKMeans::CleanFeatureMinMax() {
    m_featureMin.clear();
    m_featureMax.clear();
}

void CPxKMeans::CleanManualBounds() {
    m_manualBounds.clear();
}

CPxKMData* CPxKMeans::AddData(void* object) {
    return AddDataValues(object, nullptr, 0);
}

CPxKMData* CPxKMeans::AddDataValues(void* object, const double* values, int count) {
    CPxKMData* d = new CPxKMData(m_nFeatureCount, object);
    const int n = values ? std::min(count, m_nFeatureCount) : 0;
    for (int i = 0; i < n; ++i) d->SetAll(i, values[i]);
    m_data.Add(d);
    return d;
}

int CPxKMeans::SetFeatureWeight(int feature, double w) {
    if (!validFeature(feature)) return 0;
    m_featureWeight[feature] = w;
    return 1;
}

double CPxKMeans::GetFeatureWeight(int feature) const {
    return validFeature(feature) ? m_featureWeight[feature] : 0.0;
}

double CPxKMeans::GetFeatureMin(int feature) const {
    return validFeature(feature) ? m_featureMin[feature] : 0.0;
}

double CPxKMeans::GetFeatureMax(int feature) const {
    return validFeature(feature) ? m_featureMax[feature] : 0.0;
}

double px::detail::FeatureExtreme(const CPtrArray& items, int feature, bool largest) {
    if (items.GetSize() == 0) return -1.0;
    double best = static_cast<const CPxKMData*>(items[0])->GetValue(feature);
    for (int i = 1; i < items.GetSize(); ++i) {
        const double v = static_cast<const CPxKMData*>(items[i])->GetValue(feature);
        if (largest ? v > best : v < best) best = v;
    }
    return best;
}

double CPxKMeans::GetValueMax(int feature) const {
    return validFeature(feature) ? px::detail::FeatureExtreme(m_data, feature, true) : -1.0;
}

double CPxKMeans::GetValueMin(int feature) const {
    return validFeature(feature) ? px::detail::FeatureExtreme(m_data, feature, false) : -1.0;
}

double CPxKMeans::GetValueSum(int feature) const {
    if (!validFeature(feature)) return 0.0;
    double sum = 0;
    for (int i = 0; i < m_data.GetSize(); ++i)
        sum += static_cast<const CPxKMData*>(m_data[i])->GetValue(feature);
    return sum;
}

double CPxKMeans::GetDistance(const CPxKMClass* a, const CPxKMClass* b) const {
    if (!a || !b) return 0.0;
    const int n = std::min(a->GetFeatureCount(), b->GetFeatureCount());
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double d = a->GetNormalizedMean(i) - b->GetNormalizedMean(i);
        sum += d * d;
    }
    return std::sqrt(sum);
}

int CPxKMeans::GetNearestClass(int dataIndex) const {
    const CPxKMData* d = GetData(dataIndex);
    int best = -1;
    double bestDistance = 0;
    for (int c = 0; c < m_nClassCount; ++c) {
        const double dist = m_classes[c].GetDistance(d);
        if (best < 0 || dist < bestDistance) {
            best = c;
            bestDistance = dist;
        }
    }
    return best;
}

int CPxKMeans::GetInBoundClass(int dataIndex) const {
    const CPxKMData* d = GetData(dataIndex);
    for (int c = 0; c < m_nClassCount; ++c) {
        if (m_classes[c].CheckInBound(d)) return c;
    }
    return -1;
}

void CPxKMeans::NormalizeFeature() {
    for (int i = 0; i < m_nFeatureCount; ++i) {
        const double lo = GetValueMin(i);
        const double hi = GetValueMax(i);
        m_featureMin[i] = lo;
        m_featureMax[i] = hi;
        const double range = hi - lo;
        // A range beyond the double range (values near +-1.8e308 of both signs) would make
        // every normalised value 0 or NaN: such a feature is normalised in halves instead.
        const double half = std::isfinite(range) ? 1.0 : 0.5;
        const double scale = range != 0 ? m_featureWeight[i] / (hi * half - lo * half) : 0.0;
        for (int k = 0; k < m_data.GetSize(); ++k) {
            CPxKMData* d = static_cast<CPxKMData*>(m_data[k]);
            d->SetNormalized(i, range != 0 ? (d->GetValue(i) * half - lo * half) * scale : 1.0);
        }
    }
}

void CPxKMeans::makeClasses(int count) {
    CleanClass();
    if (count <= 0) return;
    m_classes.reset(new CPxKMClass[static_cast<size_t>(count)]);
    m_nClassCount = count;
    for (int c = 0; c < count; ++c) m_classes[c].Create(this);
}

void CPxKMeans::AutoClassification(int k) {
    CleanClass();
    NormalizeFeature();
    if (k < 1 || m_data.GetSize() == 0) return;
    makeClasses(k);
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < m_nFeatureCount; ++i)
            m_classes[j].SetNormalizedMean(i, (j + 0.5) * m_featureWeight[i] / k);
    runPasses();
}

void CPxKMeans::AutoClassificationFeature(int base) {
    CleanClass();
    NormalizeFeature();
    if (base < 2 || m_data.GetSize() == 0) return;
    const double count = std::floor(std::pow(static_cast<double>(base), m_nFeatureCount));
    if (!(count <= static_cast<double>(INT_MAX))) return;
    makeClasses(static_cast<int>(count));
    for (int j = 0; j < base && j < m_nClassCount; ++j)
        for (int i = 0; i < m_nFeatureCount; ++i)
            m_classes[j].SetNormalizedMean(i, j * m_featureWeight[i] / (base - 1));
    runPasses();
}

namespace {

// Index of the centre (k rows of f doubles) nearest to x, the lowest index on equal distances.
int nearestCentre(const double* x, const double* centres, int k, int f) {
    // The distance is the square root of the sum of squares, compared as such (equal roots of
    // different sums are a tie). The root is monotonic, so a sum not below the best one's can
    // never win and needs no root.
    int best = 0;
    double bestSum = 0, bestDistance = 0;
    for (int c = 0; c < k; ++c) {
        const double* m = centres + static_cast<size_t>(c) * f;
        double sum = 0;
        for (int i = 0; i < f; ++i) {
            const double d = m[i] - x[i];
            sum += d * d;
        }
        if (c > 0 && !(sum < bestSum)) continue;
        const double dist = std::sqrt(sum);
        if (c == 0 || dist < bestDistance) {
            best = c;
            bestSum = sum;
            bestDistance = dist;
        }
    }
    return best;
}

}  // namespace

namespace {

// The arithmetic of the passes over contiguous copies: the items' normalised features (n rows)
// and the class centres (k rows), f columns each, made once per classification.
struct PassMatrices {
    int n, k, f;
    std::vector<double> x, centres, sums;
    std::vector<int> counts, nearest;

    PassMatrices(int items, int classes, int features)
        : n(items),
          k(classes),
          f(features),
          x(size_t(items) * features),
          centres(size_t(classes) * features),
          sums(centres.size()),
          counts(size_t(classes)),
          nearest(size_t(items)) {}
    // Pointer arithmetic rather than indexing: without features the rows are empty.
    double* Item(int d) { return x.data() + size_t(d) * f; }
    double* Centre(int c) { return centres.data() + size_t(c) * f; }

    // nearest[d] := the centre nearest to item d; independent per item, so shared over the
    // worker pool.
    void FindNearest() {
        px::ParallelRows(0, n, int64_t(k) * f, [&](int d0, int d1) {
            for (int d = d0; d < d1; ++d) nearest[d] = nearestCentre(Item(d), centres.data(), k, f);
        });
    }
    // Every centre with members := their mean (the sum in item order, i.e. member order, over
    // the count), items taken from nearest; centres without members stay.
    void MoveCentres() {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int d = 0; d < n; ++d) {
            const int c = nearest[d];
            ++counts[c];
            for (int i = 0; i < f; ++i) sums[size_t(c) * f + i] += Item(d)[i];
        }
        for (int c = 0; c < k; ++c)
            for (int i = 0; counts[c] > 0 && i < f; ++i)
                Centre(c)[i] = sums[size_t(c) * f + i] / counts[c];
    }
};

}  // namespace

void CPxKMeans::runPasses() {
    PassMatrices m(m_data.GetSize(), m_nClassCount, m_nFeatureCount);
    for (int d = 0; d < m.n; ++d) {
        CPxKMData* item = static_cast<CPxKMData*>(m_data[d]);
        item->SetClass(-1);
        std::copy_n(item->GetNormalizedValues(), m.f, m.Item(d));
    }
    for (int c = 0; c < m.k; ++c) std::copy_n(m_classes[c].GetNormalizedMeans(), m.f, m.Centre(c));
    m_nPassCount = 0;
    for (bool changed = true; changed; ++m_nPassCount) {
        changed = false;
        m.FindNearest();
        for (int c = 0; c < m.k; ++c) m_classes[c].RemoveAllData();
        for (int d = 0; d < m.n; ++d) {
            CPxKMData* item = static_cast<CPxKMData*>(m_data[d]);
            m_classes[m.nearest[d]].Add(item);
            if (m.nearest[d] != item->GetClass()) {
                item->SetClass(m.nearest[d]);
                changed = true;
            }
        }
        m.MoveCentres();
        for (int c = 0; c < m.k; ++c)
            for (int i = 0; i < m.f; ++i) m_classes[c].SetNormalizedMean(i, m.Centre(c)[i]);
    }
    for (int c = 0; c < m.k; ++c) {
        if (m_classes[c].GetDataCount() == 0) continue;
        m_classes[c].CalcValueMean();
        m_classList.Add(&m_classes[c]);
    }
}

void CPxKMeans::SetManualBound(int feature, CArray<double, double>& bounds) {
    if (!validFeature(feature)) AfxThrowInvalidArgException();
    CArray<double, double>& dst = m_manualBounds[static_cast<size_t>(feature)];
    dst.RemoveAll();
    for (int i = 0; i < bounds.GetSize(); ++i) dst.Add(bounds[i]);
}

void CPxKMeans::RemoveManualBounds() {
    for (CArray<double, double>& b : m_manualBounds) b.RemoveAll();
}

void CPxKMeans::ManualClassification(int k) {
    makeClasses(k);
    for (int i = 0; i < m_nFeatureCount; ++i) {
        const CArray<double, double>& b = m_manualBounds[static_cast<size_t>(i)];
        if (m_nClassCount > 0 && b.GetSize() < m_nClassCount + 1) AfxThrowInvalidArgException();
        for (int j = 0; j < m_nClassCount; ++j) {
            m_classes[j].SetLowBound(i, b[j]);
            m_classes[j].SetHighBound(i, b[j + 1]);
            m_classes[j].SetBound(i, 1);
        }
    }
    for (int d = 0; d < m_data.GetSize(); ++d) {
        const int c = GetInBoundClass(d);
        if (c >= 0) m_classes[c].Add(static_cast<CPxKMData*>(m_data[d]));
    }
    for (int c = 0; c < m_nClassCount; ++c) {
        m_classes[c].CalcValueMean();
        m_classList.Add(&m_classes[c]);
    }
}

void CPxKMeans::ManualClassification(int k, CArray<double, double>& bounds, int feature) {
    RemoveManualBounds();
    SetManualBound(feature, bounds);
    ManualClassification(k);
}

namespace {

// out := the classes ordered by key(class) through the float sorter.
template <class Key>
int sortClasses(const CPtrArray& list, CPtrArray& out, PXT_SortDirection direction, Key key) {
    CPxSort sorter(PXST_FLOAT);
    for (int i = 0; i < list.GetSize(); ++i) {
        CPxKMClass* c = static_cast<CPxKMClass*>(list[i]);
        sorter.Add(static_cast<float>(key(c)), c);
    }
    sorter.Sort(direction);
    out.RemoveAll();
    for (int i = 0; i < sorter.GetCount(); ++i) out.Add(sorter.GetAt(i)->m_pData);
    return 1;
}

}  // namespace

int CPxKMeans::SortClass(CPtrArray& out, int feature, PXT_SortDirection direction) {
    if (!validFeature(feature)) {
        out.RemoveAll();
        return 0;
    }
    return sortClasses(m_classList, out, direction,
                       [feature](const CPxKMClass* c) { return c->GetNormalizedMean(feature); });
}

int CPxKMeans::SortClassDataCount(CPtrArray& out, PXT_SortDirection direction) {
    return sortClasses(m_classList, out, direction,
                       [](const CPxKMClass* c) { return static_cast<double>(c->GetDataCount()); });
}
