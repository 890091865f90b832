// CPxIndexConvert: label equivalence table (see PxIndexConvert.h).
#include "pxvision/image/PxIndexConvert.h"

#include <algorithm>

CPxIndexConvert::CPxIndexConvert() : m_pUnits(nullptr), m_nCount(0) {}

CPxIndexConvert::CPxIndexConvert(const CPxIndexConvert& other) : m_pUnits(nullptr), m_nCount(0) {
    *this = other;
}

CPxIndexConvert& CPxIndexConvert::operator=(const CPxIndexConvert& other) {
    if (this == &other) return *this;
    CPxICUnit* units = other.m_nCount ? new CPxICUnit[other.m_nCount] : nullptr;
    std::copy(other.m_pUnits, other.m_pUnits + other.m_nCount, units);
    Clean();
    m_pUnits = units;
    m_nCount = other.m_nCount;
    return *this;
}

CPxIndexConvert::~CPxIndexConvert() {
    Clean();
}

void CPxIndexConvert::Clean() {
    delete[] m_pUnits;
    m_pUnits = nullptr;
    m_nCount = 0;
}

int CPxIndexConvert::Create(int n) {
    Clean();
    return Init(n);
}

int CPxIndexConvert::Init(int n) {
    Clean();
    if (n < 0) return 0;
    if (n == 0) return 1;
    m_pUnits = new CPxICUnit[n];
    m_nCount = n;
    for (int i = 0; i < n; ++i) m_pUnits[i] = CPxICUnit{i, i};
    return 1;
}

int CPxIndexConvert::GetMinIndex(int i) const {
    if (i < 0 || i >= m_nCount) return -1;
    while (m_pUnits[i].target != i) i = m_pUnits[i].target;
    return i;
}

int CPxIndexConvert::Add(int a, int b) {
    if (a < 0 || a >= m_nCount || b < 0 || b >= m_nCount) return 0;
    const int ra = GetMinIndex(b);  // root of b
    const int rb = GetMinIndex(a);  // root of a
    if (ra < rb) {
        m_pUnits[a].target = ra;
        m_pUnits[rb].target = ra;
    } else if (rb < ra) {
        m_pUnits[b].target = rb;
        m_pUnits[ra].target = rb;
    }
    return 1;
}

int CPxIndexConvert::CompleteIndexTable() {
    // Targets never exceed their index, so one ascending pass suffices: a root gets the next
    // class number, any other entry the (already final) number of the entry it points to. The
    // roots are met in index order, which is the order in which a scan meets them first.
    int classes = 0;
    for (int i = 0; i < m_nCount; ++i) {
        CPxICUnit& u = m_pUnits[i];
        u.target = u.target == i ? classes++ : m_pUnits[u.target].target;
    }
    return classes;
}

int CPxIndexConvert::GetAtTo(int i) const {
    if (i < 0 || i >= m_nCount) return -1;
    return m_pUnits[i].target;
}
