// CPxIndexConvert: an equivalence table over the integers 0 .. n - 1, used to merge the
// provisional labels of a labelling pass into final, consecutive class numbers.
//
// Each entry (CPxICUnit) holds its index and a target. An entry whose target is its own index
// is a root; every other entry points towards a root with a smaller index (targets never
// exceed their index), so following targets always ends. Add(a, b) merges two classes, the
// smaller root winning; CompleteIndexTable() then renumbers the classes 0, 1, 2 ... in the
// order of their roots.
//
// Indices outside 0 .. n - 1 are ignored by Add and answered with -1 by the queries. A copy of
// a table has entries of its own.
#pragma once

#include <cstdint>

#include "pxvision/platform/PxExport.h"

// One entry: index and target, two 32-bit signed integers.
struct CPxICUnit {
    int32_t index;
    int32_t target;
};

class PX_API CPxIndexConvert {
public:
    // No entries.
    CPxIndexConvert();
    CPxIndexConvert(const CPxIndexConvert& other);
    CPxIndexConvert& operator=(const CPxIndexConvert& other);
    virtual ~CPxIndexConvert();

    // Frees the entries and calls Init(n).
    int Create(int n);
    // n entries (the previous ones freed), entry i = (i, i). Returns 1; 0 for a negative n
    // (then no entries).
    int Init(int n);
    // Merges the classes of a and b: the root of the class with the larger root, and the entry
    // of the same side (a or b), get the smaller root as target. Equal roots: nothing. Returns 1,
    // 0 when a or b is out of range (nothing changed).
    int Add(int a, int b);
    // The root of i (following targets until an entry points to itself); -1 out of range.
    int GetMinIndex(int i) const;
    // Every target := its root; then the distinct roots are numbered 0, 1, 2 ... in index order
    // and every target := its root's number. Returns the number of distinct roots.
    int CompleteIndexTable();
    // Entry i's target (after CompleteIndexTable: the class number of i); -1 out of range.
    int GetAtTo(int i) const;
    // The number of entries.
    int GetCount() const { return m_nCount; }

protected:
    // Frees the entries; count 0.
    void Clean();

    CPxICUnit* m_pUnits;
    int32_t m_nCount;
};
