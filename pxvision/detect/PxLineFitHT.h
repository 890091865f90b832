// PXF_GetLineBestFitHT: a straight segment through a set of points by the Hough transform
// instead of least squares, so that points far off the dominant line do not pull it away.
//
// The points are rasterised into a small binary image (value 100 where a point falls), the Hough
// operator (1440 directions, default detection settings) takes its strongest direction and the
// first line of it, and the segment runs between the extreme projections of the input points on
// that line: the start is the projection with the smallest x and the end the one with the
// largest x, or by y for an exactly vertical line. When the line's two reference points coincide
// or all points share one y, the projections are ordered by x and, where x is equal, by y.
// All arithmetic on coordinates is single precision; outputs are in the units of the input.
//
// Results: 0 (outputs untouched) for fewer than 2 points, a null array, points that all
// coincide or are not finite, a raster size <= 0 (or a cell size <= 0), a raster too large to
// allocate, or when no line is found; 1 for exactly 2 points (the outputs are the points, in
// order); 2 when a line was fitted.
#pragma once

#include "pxvision/geometry/PxPointF.h"
#include "pxvision/platform/PxExport.h"

// The longer side of the points' bounding box spans `rasterSize` cells.
PX_API int PXF_GetLineBestFitHT(CPxPointF& start, CPxPointF& end, const CPxPointF* points,
                                int count, int rasterSize);
// One cell per `cellSize` input units, unless that makes the longer side reach `rasterSize`
// cells; then as the overload above. The raster never exceeds (rasterSize + 1)^2 cells.
PX_API int PXF_GetLineBestFitHT(CPxPointF& start, CPxPointF& end, const CPxPointF* points,
                                int count, float cellSize, int rasterSize);
