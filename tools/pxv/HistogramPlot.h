// The picture of `pxv histogram --plot`.
#pragma once

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

// out := an RGB picture of the histogram's counts (one column per bin, several bins per column
// for more than 512 bins, each column the largest count of its bins, scaled to the largest
// count): grey bars on white, the peaks marked in red and the valleys in blue above the bars,
// the best bin (best >= 0) as a green line through the whole height.
void PlotHistogram(CPxImage& out, CPxHistogram& histogram, int best);

}  // namespace pxv
