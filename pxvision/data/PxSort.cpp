// Sorting of (key, payload) pairs.
#include "pxvision/data/PxSort.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The CObject base is default-constructed, not copied. The payload pointer is copied as it stands,
// so both units refer to the same caller object.
CPxSortUnit::CPxSortUnit(const CPxSortUnit& other)
    : CObject(), m_pData(other.m_pData), m_fValue(other.m_fValue), m_strText(other.m_strText) {}

CPxSortUnit& CPxSortUnit::operator=(const CPxSortUnit& other) {
    m_pData = other.m_pData;
    m_fValue = other.m_fValue;
    m_strText = other.m_strText;
    return *this;
}

CPxSortUnit::~CPxSortUnit() = default;

CPxSUFloat::CPxSUFloat(float value, void* data) {
    m_fValue = value;
    m_pData = data;
}

CPxSUString::CPxSUString(CString text, void* data) {
    m_strText = text;
    m_pData = data;
}

CPxSUPointXY::CPxSUPointXY(CPoint& point, void* data) {
    // Widening x to double first keeps the product out of integer arithmetic; the sum is narrowed
    // to float only at the end. Point (3, 7) gives 30007.
    m_fValue = static_cast<float>(static_cast<double>(point.x) * 10000.0 + point.y);
    m_pData = data;
}

CPxSort::CPxSort(PXT_SortType type) : m_type(type) {}

CPxSort::~CPxSort() {
    Clean();
}

void CPxSort::Clean() {
    // Deleting through CObject* reaches the unit's own destructor because that destructor is
    // virtual.
    for (CObject* unit : m_units) delete unit;
    m_units.RemoveAll();
}

int CPxSort::Add(float value, void* data) {
    // Refusing other key kinds here lets Sort read a single key field for the whole array.
    if (m_type != PXST_FLOAT) return 0;
    m_units.Add(new CPxSUFloat(value, data));
    return 1;
}

int CPxSort::Add(CString text, void* data) {
    if (m_type != PXST_STRING) return 0;
    m_units.Add(new CPxSUString(text, data));
    return 1;
}

int CPxSort::Add(CPoint& point, void* data, int) {
    if (m_type != PXST_POINT) return 0;
    CPxSortUnit* unit = new CPxSortUnit;
    // Point (3, 7) gives 300007 here but 30007 in CPxSUPointXY, so keys from the two must not be
    // compared.
    unit->m_fValue = static_cast<float>(static_cast<double>(point.x) * 100000.0 + point.y);
    unit->m_pData = data;
    m_units.Add(unit);
    return 1;
}

CPxSortUnit* CPxSort::GetAt(int i) const {
    return static_cast<CPxSortUnit*>(m_units.GetAt(i));
}

namespace {

// Ascending order of float keys that is a strict weak order even with NaN (NaN last).
bool floatLess(float a, float b) {
    // With plain a < b, NaN would tie with both 1 and 2 although 1 < 2, which breaks the ordering
    // std::stable_sort requires. Two NaNs tie here.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

int CPxSort::Sort(PXT_SortDirection direction) {
    if (m_type != PXST_FLOAT && m_type != PXST_STRING) return 0;
    const bool descending = direction == PXSD_DESCENDING;

    // Sort copies of the units, then replace the units by the copies in their new order.
    std::vector<CPxSortUnit> entries;
    entries.reserve(static_cast<size_t>(m_units.GetSize()));
    // Copying into the base type loses nothing, since the derived units add no fields.
    for (CObject* unit : m_units) entries.push_back(*static_cast<CPxSortUnit*>(unit));

    if (m_type == PXST_FLOAT) {
        std::stable_sort(entries.begin(), entries.end(),
                         [descending](const CPxSortUnit& a, const CPxSortUnit& b) {
                             // Swapping the arguments, not negating the result, keeps equal keys
                             // equivalent and so in added order. Descending, the keys 1, NaN, 3
                             // become NaN, 3, 1.
                             return descending ? floatLess(b.m_fValue, a.m_fValue)
                                               : floatLess(a.m_fValue, b.m_fValue);
                         });
    } else {
        std::stable_sort(entries.begin(), entries.end(),
                         [descending](const CPxSortUnit& a, const CPxSortUnit& b) {
                             const int c = a.m_strText.Compare(b.m_strText);
                             return descending ? c > 0 : c < 0;
                         });
    }

    // Allocate every new unit before releasing the old ones, so that an allocation failure
    // leaves the sorter as it was.
    std::vector<CPxSortUnit*> sorted;
    // Reserving first means push_back cannot throw and leak the unit just allocated.
    sorted.reserve(entries.size());
    try {
        for (const CPxSortUnit& e : entries) sorted.push_back(new CPxSortUnit(e));
    } catch (...) {
        for (CPxSortUnit* u : sorted) delete u;
        throw;
    }
    // Unit pointers obtained from GetAt before this point dangle afterwards; fetch them again
    // after a sort.
    Clean();
    for (CPxSortUnit* u : sorted) m_units.Add(u);
    return 1;
}
