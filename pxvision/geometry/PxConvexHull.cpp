#include "pxvision/geometry/PxConvexHull.h"

#include <algorithm>

namespace {

double Cross(const CPoint& p0, const CPoint& p1, const CPoint& p2) {
    return (static_cast<double>(p1.x) - p0.x) * (static_cast<double>(p2.y) - p0.y) -
           (static_cast<double>(p2.x) - p0.x) * (static_cast<double>(p1.y) - p0.y);
}

}  // namespace

float CPxConvexHull::IsLeft(CPoint p0, CPoint p1, CPoint p2) {
    return static_cast<float>(Cross(p0, p1, p2));
}

int CPxConvexHull::ChainHull_2D(CPoint* P, int n, CPoint* H) {
    if (!P || !H || n <= 0) return 0;
    std::sort(P, P + n,
              [](const CPoint& a, const CPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });

    int top = -1;
    // Indices of the points with the smallest x (minmin ... minmax), lowest y first.
    const int minmin = 0;
    int i = 1;
    while (i < n && P[i].x == P[0].x) ++i;
    const int minmax = i - 1;
    if (minmax == n - 1) {  // every point on one vertical line
        H[++top] = P[minmin];
        if (P[minmax].y != P[minmin].y) H[++top] = P[minmax];
        H[++top] = P[minmin];
        return top + 1;
    }
    // Indices of the points with the largest x (maxmin ... maxmax).
    const int maxmax = n - 1;
    i = n - 2;
    while (i >= 0 && P[i].x == P[n - 1].x) --i;
    const int maxmin = i + 1;

    // Lower chain, from P[minmin] to P[maxmin].
    H[++top] = P[minmin];
    for (i = minmax + 1; i <= maxmin; ++i) {
        // Points on or above the line minmin -> maxmin cannot be on the lower chain.
        if (i < maxmin && Cross(P[minmin], P[maxmin], P[i]) >= 0) continue;
        while (top > 0 && Cross(H[top - 1], H[top], P[i]) <= 0) --top;
        H[++top] = P[i];
    }

    // Upper chain, from P[maxmax] back to P[minmax].
    // The extreme columns are compared by value, not by index, so that a duplicated corner point
    // does not appear twice in the hull.
    if (P[maxmax].y != P[maxmin].y) H[++top] = P[maxmax];
    const int bot = top;
    for (i = maxmin - 1; i >= minmax; --i) {
        if (i > minmax && Cross(P[maxmax], P[minmax], P[i]) >= 0) continue;
        while (top > bot && Cross(H[top - 1], H[top], P[i]) <= 0) --top;
        H[++top] = P[i];
    }
    if (P[minmax].y != P[minmin].y) H[++top] = P[minmin];
    return top + 1;
}
