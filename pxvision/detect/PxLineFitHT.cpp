// PXF_GetLineBestFitHT: rasterise, detect the strongest Hough line, project the points on it.
#include "pxvision/detect/PxLineFitHT.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/geometry/PxGeometryFunc.h"
#include "pxvision/geometry/PxRealTypes.h"

namespace {

constexpr int kFitThetaCount = 1440;

struct Extent {
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
    float w = 0, h = 0, span = 0;
};

Extent extentOf(const CPxPointF* points, int count) {
    Extent e;
    for (int i = 0; i < count; ++i) {
        e.minX = std::min(e.minX, points[i].x);
        e.maxX = std::max(e.maxX, points[i].x);
        e.minY = std::min(e.minY, points[i].y);
        e.maxY = std::max(e.maxY, points[i].y);
    }
    e.w = e.maxX - e.minX;
    e.h = e.maxY - e.minY;
    e.span = e.w > e.h ? e.w : e.h;
    return e;
}

// Raster scale k, raster width and height (cells - 1) and back-scale b.
struct RasterScale {
    // k turns input units into cells and b turns cells back into units, so both must come from the
    // same span or cell size, or the fitted line would not map back onto the points.
    float k = 0, b = 0;
    int width = 0, height = 0;
};

// The comparison happens in double before the cast, so a count above the raster size is never
// converted to int; a negative count becomes 0.
int limitTo(double cells, int rasterSize) {
    return cells >= rasterSize ? rasterSize : std::max(0, static_cast<int>(cells));
}

// round((v - origin) k) limited to the raster's cells.
int cellOf(float v, float origin, float k, int last) {
    const float t = (v - origin) * k;
    // The clamp keeps the index inside the raster when rounding, or a side cut down by limitTo,
    // would put the largest coordinate one cell too far.
    return std::clamp(px::RoundToInt(t), 0, last);
}

// The points as cells of value 100 of a cleared (width + 1) x (height + 1) raster.
bool rasterise(CPxBImage& raster, const CPxPointF* points, int count, const Extent& e,
               const RasterScale& s) {
    // The product is formed in double because as int it could overflow. A raster of 32768 x 32768
    // cells is 1073741824, one above the limit, and is refused.
    if (static_cast<double>(s.width + 1) * (s.height + 1) > INT32_MAX / 2) return false;
    // One more than the scaled side, because cells run from 0 to width inclusive and the largest x
    // can land on cell width itself.
    raster.Create(s.width + 1, s.height + 1, 1);
    for (int i = 0; i < count; ++i) {
        const int x = cellOf(points[i].x, e.minX, s.k, s.width);
        const int y = cellOf(points[i].y, e.minY, s.k, s.height);
        // Points that share a cell set it once, so duplicates add no weight to the line.
        raster.SetAt(x, y, 100);
    }
    return true;
}

// Start and end of the segment: the extreme projections of the points on the line p0 p1.
void extremeProjections(CPxPointF p0, CPxPointF p1, const CPxPointF* points, int count,
                        const Extent& e, CPxPointF& start, CPxPointF& end) {
    const bool byXThenY = (p0.x == p1.x && p0.y == p1.y) || e.h == 0;
    const bool byY = !byXThenY && p0.x == p1.x;
    CPxPointF first = points[0];
    CPxPointF s = CPxPointF(e.maxX, e.maxY);
    CPxPointF t = CPxPointF(e.minX, e.minY);
    // Here both ends start from a real projection. Since before is strict, they stay on it if all
    // the projections are equal.
    if (byXThenY) s = t = PXF_GetInterceptPoint(p0, p1, first, nullptr, nullptr);
    auto before = [&](const CPxPointF& a, const CPxPointF& b) {
        if (byXThenY) return a.x < b.x || (a.x == b.x && a.y < b.y);
        return byY ? a.y < b.y : a.x < b.x;
    };
    for (int i = 0; i < count; ++i) {
        CPxPointF p = points[i];
        const CPxPointF f = PXF_GetInterceptPoint(p0, p1, p, nullptr, nullptr);
        // Two separate tests, not an else: one projection can be both the first and the last so
        // far.
        if (before(f, s)) s = f;
        if (before(t, f)) t = f;
    }
    start = s;
    end = t;
}

int fitWithScale(CPxPointF& start, CPxPointF& end, const CPxPointF* points, int count,
                 const Extent& e, const RasterScale& s) {
    // Declared before hough, which is given its address, so it is destroyed after it.
    CPxBImage raster;
    if (!rasterise(raster, points, count, e, s)) return 0;
    CPxHoughTransform hough(kFitThetaCount);
    if (!hough.SetImage(&raster, 0, nullptr, nullptr) || !hough.DetectLine()) return 0;
    const CPxThetaRho* set = hough.GetThetaRho(0);
    if (!set || set->m_PtArray[0].GetSize() == 0) return 0;  // no line found
    CPxPointF p0 = set->m_PtArray[0][0];
    CPxPointF p1 = set->m_PtArray[1][0];
    // Cells go back to input units: with b = 0.5 and minX = 10, cell 50 becomes x = 35.
    p0 = CPxPointF(p0.x * s.b + e.minX, p0.y * s.b + e.minY);
    p1 = CPxPointF(p1.x * s.b + e.minX, p1.y * s.b + e.minY);
    // Projects the original points, not their cells, so rounding to the raster affects the line
    // but not where each point falls along it. This is the first write to start and end, which
    // keeps them untouched on the failures above.
    extremeProjections(p0, p1, points, count, e, start, end);
    return 2;
}

// The checks both overloads share: 0 or 1 decided, or -1 to go on with a usable extent.
int trivialFit(CPxPointF& start, CPxPointF& end, const CPxPointF* points, int count, int rasterSize,
               Extent& e) {
    if (!points || count < 2) return 0;
    // Decided before the raster size is looked at, so two points succeed with any raster size,
    // even when they coincide.
    if (count == 2) {
        start = points[0];
        end = points[1];
        return 1;
    }
    if (rasterSize <= 0) return 0;
    e = extentOf(points, count);
    if (!(e.span > 0) || !std::isfinite(e.span)) return 0;  // all equal, or not finite
    return -1;
}

}  // namespace

int PXF_GetLineBestFitHT(CPxPointF& start, CPxPointF& end, const CPxPointF* points, int count,
                         int rasterSize) {
    Extent e;
    const int trivial = trivialFit(start, end, points, count, rasterSize, e);
    if (trivial >= 0) return trivial;
    RasterScale s;
    // For a 50 x 20 extent and rasterSize 100, k = 2, the raster sides are 100 and 40, and b =
    // 0.5.
    s.k = static_cast<float>(rasterSize) * (1.0f / e.span);
    s.width = limitTo(px::RoundToInt(e.w * s.k), rasterSize);
    s.height = limitTo(px::RoundToInt(e.h * s.k), rasterSize);
    s.b = (1.0f / static_cast<float>(rasterSize)) * e.span;
    return fitWithScale(start, end, points, count, e, s);
}

int PXF_GetLineBestFitHT(CPxPointF& start, CPxPointF& end, const CPxPointF* points, int count,
                         float cellSize, int rasterSize) {
    // Negated so that a NaN cell size fails too. Two points skip the test because their result
    // does not use the cell size.
    if (count > 2 && !(cellSize > 0 && std::isfinite(cellSize))) return 0;
    Extent e;
    const int trivial = trivialFit(start, end, points, count, rasterSize, e);
    if (trivial >= 0) return trivial;
    RasterScale s;
    const float perCell = 1.0f / cellSize;
    // With cellSize 0.5 and rasterSize 100, a span of 30 needs 60 cells and keeps k = 2; a span of
    // 80 would need 160, so k drops to 1.25 and b grows to 0.8.
    if (perCell * e.span < static_cast<float>(rasterSize)) {
        s.k = perCell;
        s.b = cellSize;
    } else {
        s.k = static_cast<float>(rasterSize) / e.span;
        s.b = e.span / static_cast<float>(rasterSize);
    }
    // In single precision ceil(span k) can pass the raster size by one: limited to it.
    s.width = limitTo(std::ceil(e.w * s.k), rasterSize);
    s.height = limitTo(std::ceil(e.h * s.k), rasterSize);
    return fitWithScale(start, end, points, count, e, s);
}
