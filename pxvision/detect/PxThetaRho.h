// CPxThetaRho: the lines of one direction found by the Hough transform (CPxHoughTransform),
// and the regularisation of such a set of equally spaced lines (the rulings of a grid, the
// teeth of a comb).
#pragma once

#include "pxvision/geometry/PxPointF.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"

class PX_API CPxThetaRho {
public:
    CPxThetaRho() = default;

    // Regularises m_RhoArray on the assumption that its lines are equally spaced:
    //   - the spacing u is the mean of the gaps between neighbouring lines that lie strictly
    //     between trunc(0.8 m) and trunc(1.2 m), m the median gap (index (n - 1) / 2 of the
    //     sorted gaps); tolerance t = 0.2 u (single precision);
    //   - a line is kept when the fractional part of rho / u lies strictly between 0.9 and 1.1
    //     times the median of those phases (index n / 2 of the sorted phases);
    //   - gaps wider than u + t among the kept lines are filled: a backward pass puts a line at
    //     round(right end - u) of every wide gap, a forward pass one at round(left end + u),
    //     repeated until neither pass finds a wide gap.
    // The list is taken in ascending order (a list in another order is sorted first, so the
    // filling always moves inwards and ends). When no gap qualifies there is no spacing and
    // the list ends up empty. m_nTheta and m_PtArray are not touched, so after a change the
    // end points no longer pair with the indices. Returns 0 (list unchanged) for fewer than
    // 3 entries, else 1.
    int RefineRhoSameDivision();

    int m_nTheta = 0;                            // direction: accumulator row
    CArray<int, int> m_RhoArray;                 // rho indices (accumulator columns)
    CArray<CPxPointF, CPxPointF> m_PtArray[2];   // [0] start points, [1] end points
};
