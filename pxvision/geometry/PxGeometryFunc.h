// Plane geometry for the measuring tools: angle units, gradients and intercepts of lines through
// two points, distances, displaced points, feet of perpendiculars, hit-test regions, decimals
// worth showing and the unit-spaced points of a segment.
//
// Angles are radians in image coordinates (x right, y down: a positive angle turns clockwise on
// screen). The direction angle from p to q is 0 when p equals q, atan2(dy, dx) in (-pi, pi] when
// the x coordinates differ, and pi/2 (q below p) or 3pi/2 (q above p) for a vertical pair.
// Arithmetic runs in double precision; float results are rounded to float on return. Rounding
// to integers is half away from zero. Gradients are dy/dx; lines are y = gradient * x + intercept.
// All functions are stateless.
#pragma once

#include "pxvision/geometry/PxPointF.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxGeometry.h"

class CRgn;

// Radians to degrees and back.
PX_API float PXF_Rad2Deg(float r);
PX_API float PXF_Deg2Rad(float d);

// Midpoint p + (q - p) / 2. The integer form rounds the half difference, so (0,0),(3,3) gives
// (2,2) and (3,3),(0,0) gives (1,1).
PX_API CPxPointF PXF_GetCenterPoint(CPxPointF p, CPxPointF q);
PX_API CPoint PXF_GetCenterPoint(CPoint p, CPoint q);

// g = dy/dx of the line p q and 1; 0 without writing g when p.x == q.x.
PX_API int PXF_GetGradient(float& g, CPxPointF p, CPxPointF q);
// The perpendicular gradient -1/g; 2^31 for a zero gradient.
PX_API float PXF_GetVertGradient(float g);
// The y intercept of the line of gradient g through p.
PX_API float PXF_GetYIntercept(CPxPointF p, float g);
// The y intercept of the line p q and 1; 0 without writing for a vertical line.
PX_API int PXF_GetYIntercept(float& c, CPxPointF p, CPxPointF q);
// The x where the line p q crosses y = 0 and 1 (p.x for a vertical line); 0 without writing for
// a horizontal line.
PX_API int PXF_GetXIntercept(float& c, CPxPointF p, CPxPointF q);

// The direction angle from p to q (see above).
PX_API float PXF_GetAngle(CPxPointF p, CPxPointF q);

// The point at distance d from p towards q, or along the given angle.
PX_API CPxPointF PXF_GetDisplacementPoint(CPxPointF p, CPxPointF q, float d);
PX_API CPxPointF PXF_GetDisplacementPoint(CPxPointF p, float angle, float d);
// a = p + d (cos, sin) and b = p - d (cos, sin) of the angle; returns 1. The integer form rounds
// each offset component on its own: b = p + (round(-d cos), round(-d sin)).
PX_API int PXF_Get2DisplacementPoint(CPxPointF& a, CPxPointF& b, CPxPointF p, float angle, float d);
PX_API int PXF_Get2DisplacementPoint(CPoint& a, CPoint& b, CPoint p, float angle, float d);

// Euclidean distance from p to q.
PX_API float PXF_GetDistance(CPxPointF p, CPxPointF q);
// Signed length of the projection of p->r on the direction p->q (the x axis when q equals p).
PX_API float PXF_GetDistance(CPxPointF p, CPxPointF q, CPxPointF r);
// Distance of p from the line a x + b y + c = 0.
PX_API float PXF_GetDistance(float a, float b, float c, CPxPointF p);

// Crossing of y = g1 x + c1 and y = g2 x + c2, each coordinate truncated towards zero. Parallel
// lines (g1 == g2) have no crossing: the result is then (INT32_MIN, INT32_MIN), the value every
// non-finite coordinate converts to.
PX_API CPoint PXF_GetInterceptPoint(float g1, float c1, float g2, float c2);
// Foot F of the perpendicular from p on the line a b. When pa and pb are both given, they receive
// the segment a b moved so that F lies on p; when p lies beyond an end of that moved segment
// (by more than one pixel of path length), the nearer end of the caller's a or b is moved onto F
// first, so pa/pb then span from the kept end to p. Axis-parallel lines never move an end.
PX_API CPxPointF PXF_GetInterceptPoint(CPxPointF& a, CPxPointF& b, CPxPointF& p,
                                       CPxPointF* pa = nullptr, CPxPointF* pb = nullptr);

// Hit-test regions; both release what rgn holds first.
// Around a point: the square of size + 1 pixels from p - ceil(size/2).
PX_API void PXF_CreateHTRgn(CRgn& rgn, CPoint p, int size);
// Around a segment: the band reaching size pixels to each side (winding-filled polygon
// a + o, a - o, b - o, b + o with o the rounded perpendicular offset of length size).
PX_API void PXF_CreateHTRgn(CRgn& rgn, CPoint a, CPoint b, int size);

// Decimals worth showing for v: 1 for 0, 0 from 10 upwards, else |floor(log10|v|)| + 1
// (5 -> 1, 0.5 -> 2, 0.05 -> 3). A NaN gives 0.
PX_API int PXF_GetEffDecimalPoint(float v);
// Decimals of the fractional part of |v| as "%f" prints it, trailing zeros dropped
// (3.25 -> 2, 4.0 -> 0). A NaN or an infinity gives 0.
PX_API int PXF_GetDecimalUnder(float v);
// Digits of the integer part of |v| (123.4 -> 3, 0.5 -> 1). A NaN or an infinity gives 0.
PX_API int PXF_GetDecimalOver(float v);

// Empties points, then appends a + i (cos, sin) for i = 0 ... round(|b - a|) - 1 along the
// direction a->b (b itself is not appended). Returns 1.
PX_API int PXF_GetLinePtArray(CArray<CPxPointF, CPxPointF>& points, CPxPointF a, CPxPointF b);
