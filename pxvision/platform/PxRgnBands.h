// The band representation behind CRgn, private to the region engine.
//
// A region is a list of bands sorted by top. Each band covers the rows [top, bottom) and holds
// an even number of x coordinates in `xs` (from `first` to `end`), strictly increasing: the
// spans [x0, x1), [x2, x3), ... of the band. Two spans of a band never touch (they would be
// one span), a band is never empty, and two vertically adjacent bands (one's bottom equal to
// the next one's top) never hold equal spans (they would be one band). This makes the
// representation canonical: two regions hold the same pixels exactly when their bands and
// coordinates are equal.
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/platform/PxTypes.h"

namespace px::detail {

struct RegionBand {
    LONG top;
    LONG bottom;
    uint32_t first;  // index of the band's first x coordinate in RegionData::xs
    uint32_t end;    // one past its last
};

struct RegionData {
    std::vector<RegionBand> bands;
    std::vector<LONG> xs;
    RECT box{0, 0, 0, 0};  // bounding box, (0, 0, 0, 0) when empty

    bool empty() const { return bands.empty(); }
    size_t rectCount() const { return xs.size() / 2; }
    // Recomputes the bounding box from the bands.
    void updateBox();
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int complexity() const;
    void clear() {
        bands.clear();
        xs.clear();
        box = RECT{0, 0, 0, 0};
    }
};

// Truth table of a combine mode: bit (inA | inB << 1) set when the pixel belongs to the result.
// 0 for an unknown mode.
unsigned CombineTable(int mode);

// out := a <table> b, by one pass over the bands of both (and, inside each band pair, one pass
// over both span lists). out must not be a or b.
void MergeRegions(const RegionData& a, const RegionData& b, unsigned table, RegionData& out);

// The union of rectangles given in any order (empty ones ignored; overlapping ones allowed),
// sorted and swept rather than united one by one. The vector is reordered.
void BuildFromRects(std::vector<RECT>& rects, RegionData& out);

}  // namespace px::detail
