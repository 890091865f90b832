// K-means clustering of feature vectors: CPxKMData (one item), CPxKMClass (one class) and
// CPxKMeans (the items, the classes and the two ways of finding them).
//
// Every item carries the same number of double features (the feature count of the CPxKMeans
// that made it) and an optional pointer to the caller's own object, which is never owned.
//
// Automatic classification (AutoClassification, AutoClassificationFeature) runs k-means
// (Lloyd's iteration) on range-normalised, weighted features: feature i of an item becomes
// (v - min_i) * (weight_i / (max_i - min_i)), so it lies in 0 .. weight_i (1 for every item when
// all share one value). The seeds are fixed, not random, so a run is reproducible: evenly spaced
// along the diagonal of the normalised space, or on a grid. Each pass assigns every item, in the
// order added, to its nearest class centre (Euclidean distance; on equal distances the lowest
// class index wins), then moves every class centre to the mean of its members (a class without
// members keeps its centre); the passes repeat until one changes no item's class. Classes left
// empty are not reported.
//
// Manual classification (ManualClassification) puts each item into the first class whose box
// of per-feature bounds on the raw values holds it; there is no normalisation.
//
// Ownership: the CPxKMeans owns its items and its class objects. The class list and every
// class's data list hold borrowed pointers, valid until the next classification (classes) or
// Create/destruction (items).
//
// Index checks: GetData, GetClass, GetNearestClass and GetInBoundClass raise the platform's
// invalid-argument exception (CInvalidArgException) for an index outside the array, as do the
// classes' GetData and a feature without enough manual boundaries. Per-feature queries answer 0
// (or -1 where they answer -1 for no data) and per-feature setters do nothing for a feature
// index outside 0 .. feature count - 1; only the element references GetValue and GetNormalized
// are unchecked.
//
// Not thread-safe: one thread drives an object at a time. The nearest-centre search of a pass
// is shared over the worker pool; the result is the same with any thread count.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "pxvision/data/PxSortDirection.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"

class CPxKMeans;

namespace px {
namespace detail {
// The largest (largest true) or smallest raw feature over a list of CPxKMData*; -1 when the
// list is empty.
double FeatureExtreme(const CPtrArray& items, int feature, bool largest);
}  // namespace detail
}  // namespace px

// One data item: raw features, normalised features, its class and the caller's object.
// Copies own their arrays: an item records its feature count and a copy duplicates both arrays.
class PX_API CPxKMData {
public:
    // Empty: no features, class -1, no object.
    CPxKMData();
    // As Create(featureCount, object).
    CPxKMData(int featureCount, void* object);
    CPxKMData(const CPxKMData& other);
    CPxKMData& operator=(const CPxKMData& other);
    ~CPxKMData();

    // Both arrays := featureCount zeros (none for a count <= 0), class := -1, object stored.
    void Create(int featureCount, void* object);

    int GetFeatureCount() const { return m_nFeatureCount; }
    // References to feature i (0 <= i < GetFeatureCount(), not checked).
    double& GetValue(int i) { return m_pValues[i]; }
    double GetValue(int i) const { return m_pValues[i]; }
    double& GetNormalized(int i) { return m_pNormalized[i]; }
    double GetNormalized(int i) const { return m_pNormalized[i]; }
    // values[i] := v / normalized[i] := v; nothing for i outside the features.
    void SetAll(int i, double v);
    void SetNormalized(int i, double v);
    // The raw and the normalised features as arrays of GetFeatureCount() doubles.
    const double* GetValues() const { return m_pValues; }
    const double* GetNormalizedValues() const { return m_pNormalized; }

    // The class index the last automatic classification gave the item; -1 before.
    int GetClass() const { return m_nClass; }
    void SetClass(int c) { m_nClass = c; }
    void* GetObject() const { return m_pObject; }
    void SetObject(void* object) { m_pObject = object; }

protected:
    // Frees both arrays; class -1, object null, no features.
    void Clean();

private:
    void allocate(int featureCount);

    std::unique_ptr<double[]> m_block;  // values, then normalised values
    double* m_pValues = nullptr;
    double* m_pNormalized = nullptr;
    int m_nClass = -1;
    void* m_pObject = nullptr;
    int m_nFeatureCount = 0;
};

// One class: its centre (raw and normalised means), its box of bounds and its members.
// Not copyable (its data list borrows the owner's items).
class PX_API CPxKMClass {
public:
    CPxKMClass();
    CPxKMClass(const CPxKMClass&) = delete;
    CPxKMClass& operator=(const CPxKMClass&) = delete;
    ~CPxKMClass();

    // Frees and reallocates the five per-feature arrays for the owner's feature count, all
    // zero; the data list is emptied. A null owner gives no features.
    void Create(CPxKMeans* owner);
    CPxKMeans* GetOwner() const { return m_pOwner; }
    int GetFeatureCount() const { return m_nFeatureCount; }

    void Add(CPxKMData* data) { m_data.Add(data); }
    // Removes the first entry equal to data: 1, or 0 when it is not there.
    int RemoveData(CPxKMData* data);
    void RemoveAllData() { m_data.RemoveAll(); }
    // Member i; an index outside the list raises CInvalidArgException.
    CPxKMData* GetData(int i) const { return static_cast<CPxKMData*>(m_data.GetAt(i)); }
    CPtrArray& GetDataArray() { return m_data; }
    int GetDataCount() const { return m_data.GetSize(); }

    double GetValueMean(int i) const { return valid(i) ? m_valueMean[i] : 0.0; }
    void SetValueMean(int i, double v) {
        if (valid(i)) m_valueMean[i] = v;
    }
    double GetNormalizedMean(int i) const { return valid(i) ? m_normalizedMean[i] : 0.0; }
    void SetNormalizedMean(int i, double v) {
        if (valid(i)) m_normalizedMean[i] = v;
    }
    double GetLowBound(int i) const { return valid(i) ? m_low[i] : 0.0; }
    void SetLowBound(int i, double v) {
        if (valid(i)) m_low[i] = v;
    }
    double GetHighBound(int i) const { return valid(i) ? m_high[i] : 0.0; }
    void SetHighBound(int i, double v) {
        if (valid(i)) m_high[i] = v;
    }
    // The bound flag of feature i: non-zero when CheckInBound tests it.
    int GetBound(int i) const { return valid(i) ? m_bound[i] : 0; }
    void SetBound(int i, int flag) {
        if (valid(i)) m_bound[i] = flag;
    }
    // The normalised centre as an array of GetFeatureCount() doubles.
    const double* GetNormalizedMeans() const { return m_normalizedMean.data(); }

    // Value / normalised mean := the mean of the members' raw / normalised features (the sum
    // in member order divided by the count); unchanged for a class without members.
    void CalcValueMean();
    void CalcNormalizedMean();
    // Sum and population standard deviation of feature i over the members, as CPxStatistic's
    // ProcessBasic gives them (0 for a class without members).
    double GetValueSum(int i) const;
    double GetValueStdDev(int i) const;
    double GetNormalizedSum(int i) const;
    double GetNormalizedStdDev(int i) const;
    // Largest / smallest raw feature i over the members; -1 when there are none.
    double GetValueMax(int i) const;
    double GetValueMin(int i) const;

    // Euclidean distance between the normalised centre and the item's normalised features
    // (over the features both have; 0 for a null item).
    double GetDistance(const CPxKMData* data) const;
    // 1 when low[i] <= value[i] <= high[i] for every feature whose bound flag is set (raw
    // values, both ends inclusive), else 0 (0 for a null item).
    int CheckInBound(const CPxKMData* data) const;

protected:
    // Frees the five arrays and empties the data list.
    void Clean();

private:
    bool valid(int i) const { return i >= 0 && i < m_nFeatureCount; }
    // Sum or standard deviation of one feature over the members (raw or normalised).
    double memberStatistic(int i, bool normalized, bool stdDev) const;

    std::vector<double> m_valueMean;
    std::vector<double> m_normalizedMean;
    std::vector<int> m_bound;
    std::vector<double> m_low;
    std::vector<double> m_high;
    CPxKMeans* m_pOwner = nullptr;
    int m_nFeatureCount = 0;
    CPtrArray m_data;  // CPxKMData*, borrowed from the owner
};

class PX_API CPxKMeans {
public:
    // As Create(featureCount).
    explicit CPxKMeans(int featureCount = 1);
    CPxKMeans(const CPxKMeans&) = delete;
    CPxKMeans& operator=(const CPxKMeans&) = delete;
    ~CPxKMeans();

    // Releases every item, class and manual boundary; feature count := featureCount (0 for a
    // negative count), weights 1.0, feature ranges 0.
    void Create(int featureCount);
    int GetFeatureCount() const { return m_nFeatureCount; }

    // Appends an item with zero features and returns it for the caller to fill.
    CPxKMData* AddData(void* object);
    // Appends an item whose features are the remaining arguments in order, each converted to
    // double (AddData(obj, 1, 2.5) gives 1.0, 2.5). Arguments beyond the feature count are
    // ignored; missing ones leave zeros. The one-argument call above stays unambiguous because
    // this form needs at least one feature.
    template <class First, class... Rest>
    void AddData(void* object, First first, Rest... rest) {
        static_assert(std::is_arithmetic<First>::value && (std::is_arithmetic<Rest>::value && ...),
                      "AddData features must be numbers");
        const double values[] = {static_cast<double>(first), static_cast<double>(rest)...};
        AddDataValues(object, values, static_cast<int>(sizeof...(Rest)) + 1);
    }
    // The same from an array of count doubles (values may be null when count is 0).
    CPxKMData* AddDataValues(void* object, const double* values, int count);

    // Item i in the order added; an index outside raises CInvalidArgException.
    CPxKMData* GetData(int i) const { return static_cast<CPxKMData*>(m_data.GetAt(i)); }
    CPtrArray& GetDataArray() { return m_data; }
    int GetDataCount() const { return m_data.GetSize(); }
    // The classes the last classification reported (the class list).
    CPxKMClass* GetClass(int i) const { return static_cast<CPxKMClass*>(m_classList.GetAt(i)); }
    CPtrArray& GetClassArray() { return m_classList; }
    int GetClassCount() const { return m_classList.GetSize(); }

    // 1 and the weight stored, or 0 for a feature outside 0 .. feature count - 1.
    int SetFeatureWeight(int feature, double w);
    // The weight; 0 for a feature outside the features.
    double GetFeatureWeight(int feature) const;
    // The range of the feature found by the last normalisation (0 before, or out of range).
    double GetFeatureMin(int feature) const;
    double GetFeatureMax(int feature) const;

    // Largest / smallest raw feature over all items; -1 when there are none (or for a feature
    // outside the features). GetValueSum: their sum (0 likewise).
    double GetValueMax(int feature) const;
    double GetValueMin(int feature) const;
    double GetValueSum(int feature) const;

    // Euclidean distance of the two classes' normalised centres (0 when either is null).
    double GetDistance(const CPxKMClass* a, const CPxKMClass* b) const;
    // The class object (0 .. class objects - 1, not the class list) nearest to item dataIndex,
    // the lowest index on equal distances; -1 when there are no class objects.
    int GetNearestClass(int dataIndex) const;
    // The first class object whose box holds item dataIndex, or -1.
    int GetInBoundClass(int dataIndex) const;

    // k-means into k classes seeded on the diagonal: class j's normalised centre is
    // (j + 0.5) * weight_i / k on every feature i. Every item's class is reset to -1 first, so
    // the first pass always changes something. The class list receives, in index order, the
    // classes that have members, each with its value mean computed; it can hold fewer than k.
    // With no items, or k < 1, there are no classes and the list is empty.
    void AutoClassification(int k);
    // k-means into base^featureCount classes (computed in floating point and truncated) with
    // grid seeds: for j < base, class j's centre is j * weight_i / (base - 1) on every feature;
    // classes from base upwards start at all zeros, like class 0. Those start with no members
    // (ties go to the lowest index) but can win items once class 0's centre has moved, so they
    // may be listed. A base below 2, or a class count beyond the int range, gives no classes
    // and an empty list.
    void AutoClassificationFeature(int base);
    // The passes the last automatic classification ran (the last one changed nothing); 0
    // after a refused or manual classification.
    int GetPassCount() const { return m_nPassCount; }

    // The feature's ascending class boundaries become a copy of bounds. A feature outside
    // 0 .. feature count - 1 raises CInvalidArgException.
    void SetManualBound(int feature, CArray<double, double>& bounds);
    // Empties every feature's boundaries.
    void RemoveManualBounds();
    // k classes; class j's box on feature i is boundaries_i[j] .. boundaries_i[j + 1] (both
    // ends inclusive, every feature bounded). Each item joins the first class whose box holds
    // it, or none; item class indices are not changed. Every class gets its value mean and is
    // listed, empty or not. A feature with fewer than k + 1 boundaries raises
    // CInvalidArgException (the classes are then made but not listed).
    void ManualClassification(int k);
    // RemoveManualBounds(), SetManualBound(feature, bounds), ManualClassification(k).
    void ManualClassification(int k, CArray<double, double>& bounds, int feature);

    // out := the class list ordered by the classes' normalised mean of feature converted to
    // float (CPxSort: equal keys keep list order). 1, or 0 with out emptied for a feature
    // outside the features.
    int SortClass(CPtrArray& out, int feature, PXT_SortDirection direction);
    // out := the class list ordered by the classes' data counts. Returns 1.
    int SortClassDataCount(CPtrArray& out, PXT_SortDirection direction);

protected:
    void Clean();
    void CleanData();
    void CleanClass();
    void CleanFeatureWeight();
    void CleanFeatureMinMax();
    void CleanManualBounds();
    // Per feature: the range over all items is stored and every item's normalised feature set
    // (see the top of this file).
    void NormalizeFeature();

private:
    bool validFeature(int i) const { return i >= 0 && i < m_nFeatureCount; }
    // Replaces the class objects by `count` fresh ones created for this object.
    void makeClasses(int count);
    // Lloyd's passes over the current class centres until no item changes class, then the
    // class list (classes with members, value means computed).
    void runPasses();

    int m_nFeatureCount = 0;
    std::vector<double> m_featureMin;
    std::vector<double> m_featureMax;
    std::vector<double> m_featureWeight;
    std::vector<CArray<double, double>> m_manualBounds;
    int m_nClassCount = 0;
    int m_nPassCount = 0;
    std::unique_ptr<CPxKMClass[]> m_classes;
    CPtrArray m_data;       // owned CPxKMData*
    CPtrArray m_classList;  // CPxKMClass* into m_classes
};
