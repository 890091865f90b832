/*
 * Averages, negates and bounds a point sequence through two sides, source and destination, each
 * reached by a pointer to a point pointer and a pointer to a count. That indirection lets the same
 * code work on the caller's variables and on a heap record made by NewSide. The ownership flags
 * decide whether cleaning a side frees its record or just forgets the addresses. Both Smooth
 * overloads read the source, replace the destination and average runs through SmoothRange.
 */
#include "pxvision/geometry/PxPointUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Owned storage of one side: the pointer cell comes first, so the side's CPoint** is also the
// address of this record.
struct OwnedSide {
    CPoint* points = nullptr;
    int count = 0;
};

// For n <= 0 the record still exists, with a null array and count 0, so an owned side can always
// be dereferenced. The catch frees the record when the array allocation throws.
OwnedSide* NewSide(int n) {
    OwnedSide* s = new OwnedSide;
    if (n > 0) {
        try {
            s->points = new CPoint[n];
        } catch (...) {
            delete s;
            throw;
        }
        s->count = n;
    }
    return s;
}

void FreeSide(CPoint** cell) {
    // The cast holds only while points stays the first member of OwnedSide.
    OwnedSide* s = reinterpret_cast<OwnedSide*>(cell);
    delete[] s->points;
    delete s;
}

int RoundHalfAway(double v) {
    const double s = v >= 0 ? v + 0.5 : v - 0.5;
    // Written as a negated range test so that NaN also yields INT32_MIN. The cast truncates, so
    // 2.5 becomes 3.0 and gives 3, while -2.5 becomes -3.0 and gives -3.
    if (!(s > -2147483649.0 && s < 2147483648.0)) return INT32_MIN;
    return static_cast<int>(s);
}

}  // namespace

CPxPointUtil::~CPxPointUtil() {
    Clean();
}

CPxPointUtil::CPxPointUtil(const CPxPointUtil& other) {
    *this = other;
}

CPxPointUtil& CPxPointUtil::operator=(const CPxPointUtil& other) {
    if (this == &other) return *this;
    Clean();
    if (other.m_bOwnSrc) {
        CreateSrc(*other.m_pSrcCount);
        std::copy(*other.m_ppSrcPoints, *other.m_ppSrcPoints + *other.m_pSrcCount, *m_ppSrcPoints);
    } else {
        // A borrowed side is shared: both objects then refer to the same caller variables, which
        // must outlive them.
        m_ppSrcPoints = other.m_ppSrcPoints;
        m_pSrcCount = other.m_pSrcCount;
    }
    if (other.m_bOwnDst) {
        CreateDst(*other.m_pDstCount);
        std::copy(*other.m_ppDstPoints, *other.m_ppDstPoints + *other.m_pDstCount, *m_ppDstPoints);
    } else {
        m_ppDstPoints = other.m_ppDstPoints;
        m_pDstCount = other.m_pDstCount;
    }
    return *this;
}

void CPxPointUtil::SetPoints(CPoint*& points, int& count, int copy) {
    Clean();
    if (!copy) {
        m_ppSrcPoints = &points;
        m_pSrcCount = &count;
        return;
    }
    CreateSrc(count);
    if (points && count > 0) std::copy(points, points + count, *m_ppSrcPoints);
    m_ppDstPoints = &points;
    m_pDstCount = &count;
}

void CPxPointUtil::SetPoints(CPoint*& dstPoints, int& dstCount, CPoint*& srcPoints, int& srcCount) {
    Clean();
    m_ppSrcPoints = &srcPoints;
    m_pSrcCount = &srcCount;
    m_ppDstPoints = &dstPoints;
    m_pDstCount = &dstCount;
}

void CPxPointUtil::SetPoints(CArray<CPoint, CPoint>& points) {
    Clean();
    CreateSrc(points.GetSize());
    if (points.GetSize() > 0) std::copy(points.begin(), points.end(), *m_ppSrcPoints);
}

CPoint*& CPxPointUtil::GetSrcPoints() {
    if (m_ppSrcPoints) return *m_ppSrcPoints;
    thread_local CPoint* none;
    // Reset on each call, so a value written through an earlier reference does not linger.
    none = nullptr;
    return none;
}

CPoint*& CPxPointUtil::GetDstPoints() {
    if (m_ppDstPoints) return *m_ppDstPoints;
    thread_local CPoint* none;
    none = nullptr;
    return none;
}

int& CPxPointUtil::GetSrcCount() {
    if (m_pSrcCount) return *m_pSrcCount;
    thread_local int none;
    none = 0;
    return none;
}

int& CPxPointUtil::GetDstCount() {
    if (m_pDstCount) return *m_pDstCount;
    thread_local int none;
    none = 0;
    return none;
}

int CPxPointUtil::Smooth(int groupSize) {
    const int n = GetSrcCount();
    const CPoint* src = GetSrcPoints();
    if (groupSize < 1 || n < groupSize || !src) return 0;
    // With 10 points and groupSize 3 this gives 3 groups; point 9 is left out.
    const int groups = n / groupSize;
    CreateDst(groups);
    CPoint* dst = *m_ppDstPoints;
    for (int k = 0; k < groups; ++k)
        dst[k] = SmoothRange(*m_ppSrcPoints + k * groupSize, groupSize);
    return 1;
}

int CPxPointUtil::Smooth(float factor) {
    const int n = GetSrcCount();
    // The negated comparison rejects a NaN factor as well as a negative one.
    if (!GetSrcPoints() || n < 0 || !(factor >= 0)) return 0;
    const int m = RoundHalfAway(static_cast<double>(n) * factor);
    if (m <= 0) {
        CreateDst(0);
        return 1;
    }
    // Each produced point uses at least one new source point, so never more than n are made.
    CreateDst(std::min(m, n));
    // For n = 10 and m = 4 the step is 2.5; p takes 2.5, 5, 7.5 and 10, rounded to 3, 5, 8 and 10,
    // so the runs hold 3, 2, 3 and 2 points.
    const float step = static_cast<float>(n) / static_cast<float>(m);
    CPoint* dst = *m_ppDstPoints;
    int produced = 0;
    int prev = 0;
    const int cap = std::min(m, n);
    for (float p = step; p <= static_cast<float>(n) && produced < cap; p += step) {
        const int g = RoundHalfAway(p);
        // With a factor above 1 the step is below 1 and neighbouring positions can round to the
        // same end; skipping those avoids empty runs.
        if (g != prev) {
            dst[produced++] = SmoothRange(*m_ppSrcPoints + prev, g - prev);
            prev = g;
        }
        if (p + step == p) break;  // the position no longer advances in single precision
    }
    *m_pDstCount = produced;
    return 1;
}

void CPxPointUtil::Invert() {
    const int n = GetSrcCount();
    CPoint* src = GetSrcPoints();
    if (!src) return;
    // Works in place, so a borrowed source changes in the caller's own array.
    for (int i = 0; i < n; ++i) {
        // Negation in unsigned arithmetic: INT32_MIN stays INT32_MIN instead of overflowing.
        src[i].x = static_cast<LONG>(0u - static_cast<uint32_t>(src[i].x));
        src[i].y = static_cast<LONG>(0u - static_cast<uint32_t>(src[i].y));
    }
}

CRect CPxPointUtil::GetBoundRect() {
    const int n = GetSrcCount();
    const CPoint* src = GetSrcPoints();
    if (!src || n <= 0) return CRect(0, 0, 0, 0);
    // Seeding from the first point rather than zeros keeps the bounds right when all coordinates
    // are negative.
    CRect r(src[0].x, src[0].y, src[0].x, src[0].y);
    for (int i = 1; i < n; ++i) {
        r.left = std::min(r.left, src[i].x);
        r.top = std::min(r.top, src[i].y);
        r.right = std::max(r.right, src[i].x);
        r.bottom = std::max(r.bottom, src[i].y);
    }
    return r;
}

void CPxPointUtil::Clean() {
    CleanSrc();
    CleanDst();
}

void CPxPointUtil::CleanSrc() {
    // Must run before the resets below, which drop the flag and the only address of the record.
    if (m_bOwnSrc && m_ppSrcPoints) FreeSide(m_ppSrcPoints);
    m_bOwnSrc = 0;
    m_ppSrcPoints = nullptr;
    m_pSrcCount = nullptr;
}

void CPxPointUtil::CleanDst() {
    if (m_bOwnDst && m_ppDstPoints) FreeSide(m_ppDstPoints);
    m_bOwnDst = 0;
    m_ppDstPoints = nullptr;
    m_pDstCount = nullptr;
}

void CPxPointUtil::CreateSrc(int n) {
    // Cleaning first means that if NewSide throws, the side is left unset and not marked as owned.
    CleanSrc();
    OwnedSide* s = NewSide(n);
    m_ppSrcPoints = &s->points;
    m_pSrcCount = &s->count;
    m_bOwnSrc = 1;
}

void CPxPointUtil::CreateDst(int n) {
    CleanDst();
    OwnedSide* s = NewSide(n);
    m_ppDstPoints = &s->points;
    m_pDstCount = &s->count;
    m_bOwnDst = 1;
}

CPoint CPxPointUtil::SmoothRange(CPoint* points, int n) {
    if (n <= 0) return CPoint(0, 0);
    // Sums of up to 2^31 values of 32 bits fit in 64 bits, so the totals cannot overflow.
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += points[i].x;
        sy += points[i].y;
    }
    return CPoint(static_cast<int>(sx / n), static_cast<int>(sy / n));
}
