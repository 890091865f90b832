// CPxSort: orders caller objects by a float or string key.
//
// The caller adds (key, payload) pairs of the sorter's one key kind, sorts them, and reads the
// payloads back in order with GetAt(i)->m_pData. Payloads are never owned or touched.
#pragma once

#include "pxvision/data/PxSortDirection.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxObject.h"
#include "pxvision/platform/PxString.h"

// The key kind of a sorter. 2 and 4 are not key kinds: a sorter of either accepts no Add and
// does not sort.
enum PXT_SortType : int { PXST_FLOAT = 0, PXST_POINT = 1, PXST_STRING = 3 };

// One (key, payload) pair. The float key also carries point keys.
class PX_API CPxSortUnit : public CObject {
public:
    CPxSortUnit() = default;
    CPxSortUnit(const CPxSortUnit& other);
    CPxSortUnit& operator=(const CPxSortUnit& other);
    ~CPxSortUnit() override;

    void* m_pData = nullptr;  // the caller's payload, not owned
    float m_fValue = 0.0f;    // float key (and point key)
    CString m_strText;        // string key
};

class PX_API CPxSUFloat : public CPxSortUnit {
public:
    CPxSUFloat() = default;
    CPxSUFloat(float value, void* data);
    CPxSUFloat(const CPxSUFloat&) = default;
    CPxSUFloat& operator=(const CPxSUFloat&) = default;
};

class PX_API CPxSUString : public CPxSortUnit {
public:
    CPxSUString() = default;
    CPxSUString(CString text, void* data);
    CPxSUString(const CPxSUString&) = default;
    CPxSUString& operator=(const CPxSUString&) = default;
};

// A unit keyed by a point: value = x * 10000 + y, computed in floating point and stored as a
// float. (CPxSort::Add(CPoint&, ...) uses 100000 instead.)
class PX_API CPxSUPointXY : public CPxSortUnit {
public:
    CPxSUPointXY() = default;
    CPxSUPointXY(CPoint& point, void* data);
    CPxSUPointXY(const CPxSUPointXY&) = default;
    CPxSUPointXY& operator=(const CPxSUPointXY&) = default;
};

class PX_API CPxSort {
public:
    explicit CPxSort(PXT_SortType type);
    CPxSort(const CPxSort&) = delete;
    CPxSort& operator=(const CPxSort&) = delete;
    virtual ~CPxSort();

    // Appends a float-keyed pair; 0 (nothing added) unless the sorter's type is PXST_FLOAT.
    int Add(float value, void* data);
    // Appends a string-keyed pair; 0 unless the type is PXST_STRING.
    int Add(CString text, void* data);
    // Appends a point-keyed pair with key x * 100000 + y (floating point, stored as a float);
    // 0 unless the type is PXST_POINT. The third argument is not used.
    int Add(CPoint& point, void* data, int unused);

    int GetCount() const { return m_units.GetSize(); }
    // The unit at index i; an index outside [0, count) raises CInvalidArgException.
    CPxSortUnit* GetAt(int i) const;

    // Sorts descending for PXSD_DESCENDING and ascending for every other value. Float keys
    // order by value (NaN after every number when ascending), string keys by CString::Compare
    // (case-sensitive, bytes unsigned); equal keys keep the order they were added in. Returns
    // 1, or 0 for a sorter whose keys are not sortable (points, types 2 and 4), which keeps
    // its units as they were.
    int Sort(PXT_SortDirection direction);

protected:
    void Clean();

    PXT_SortType m_type;
    CObArray m_units;  // owned CPxSortUnit*
};
