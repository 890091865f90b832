// CPxConvexHull: the convex hull of a set of integer points as a closed polygon (the first vertex
// repeated at the end), by Andrew's monotone chain. Stateless: both operations are static.
//
// Vertices start at the point of smallest x (smallest y among those), run along the smaller-y
// side to the right and back along the greater-y side: anticlockwise with y up, clockwise on
// screen with y down. Collinear points on hull edges and repeated points are dropped.
#pragma once

#include "pxvision/platform/PxGeometry.h"

class PX_API CPxConvexHull {
public:
    CPxConvexHull() {}
    ~CPxConvexHull() {}
    CPxConvexHull& operator=(const CPxConvexHull&) { return *this; }

    // (p1 - p0) x (p2 - p0): positive when p2 lies left of the directed line p0 -> p1 with y
    // pointing up, 0 when the three are collinear. Computed in double precision, so the sign is
    // exact for coordinates up to 2^25 in magnitude.
    static float IsLeft(CPoint p0, CPoint p1, CPoint p2);
    // Writes the hull of count points to hull (room for count + 1 points) and returns the number
    // written, the closing repeat included; 0 for no points. points is sorted in place by x,
    // then y. One point gives it twice; a vertical set gives its ends and the first again.
    static int ChainHull_2D(CPoint* points, int count, CPoint* hull);
};
