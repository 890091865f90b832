// Run-based connected-component labelling: the machinery behind CPxLabel (PxLabel.h).
//
// A labelling pass finds the horizontal runs of "set" pixels (inside the area of interest and
// equal to a value) row by row, joins the runs of consecutive rows that touch (four- or
// eight-connected) in a union-find over runs, and numbers the classes in the raster order of
// their first run. Union by smaller root keeps every class's root at its first run, so the
// numbering is exactly the one an equivalence table over provisional run labels gives after
// completion (CPxIndexConvert: smaller root wins, roots numbered in increasing order).
//
// Positions outside the area's bounding rectangle are never set: a run never continues from
// column left - 1 and no row links to the row above the first area row.
//
// Internal to the objects subsystem (px::detail); the tests use it as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/platform/PxGeometry.h"

class CPxImage;

namespace px {
class AOISpans;
}

namespace px::detail {

// One run [x0, x1) of set pixels.
struct LabelRun {
    int32_t x0, x1;
};

// The runs of a pass, row by row, with the class number of every run.
struct RunTable {
    int top = 0;                       // first row of rowStart
    std::vector<int32_t> rowStart;     // runs of row top + r: [rowStart[r], rowStart[r + 1])
    std::vector<LabelRun> runs;        // in raster order
    std::vector<int32_t> label;        // final label of each run (after NumberRuns)

    int RowCount() const { return rowStart.empty() ? 0 : int(rowStart.size()) - 1; }
};

// Finds the runs of the pixels of src (8-bit rows) equal to value inside the spans.
void FindRuns(const CPxImage& src, const AOISpans& spans, unsigned char value, RunTable& table);

// Joins the runs of consecutive rows (eight: diagonal contact counts) and writes the label of
// every run: firstLabel + the class number. Returns firstLabel + the number of classes.
int NumberRuns(RunTable& table, bool eight, int firstLabel);

// Writes the labels of the runs into the index rows (row y at rows[y]); with fillRest, every
// other pixel of each row of the image (width) and every row of the image without runs gets -1.
void WriteRuns(const RunTable& table, int32_t* const* rows, int width, int height, bool fillRest);

// Widens the inclusive boxes rects[label - first] (left, top := smallest x, y; right, bottom :=
// largest x, y) by every run, and adds the run lengths to counts[label - first].
void AccumulateRuns(const RunTable& table, int first, CRect* rects, int32_t* counts);

}  // namespace px::detail
