/*
 * Draws a histogram as a bar chart on white, with marks for its maxima and minima and a
 * full-height line for one chosen bin. Bins are first gathered into at most 512 columns, and the
 * bars, marks and line all find their place through the same bin-to-column mapping. The maxima and
 * minima must already be in the histogram, since they are only read here. Drawing order matters,
 * because later strokes cover earlier ones.
 */
#include "HistogramPlot.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pxv {

namespace {

constexpr int kPlotHeight = 256, kMargin = 12, kMarkHeight = 8;

struct Colour {
    BYTE b, g, r;
};
// The values are in blue, green, red order, so kPeak is red and kValley blue.
constexpr Colour kBar{96, 96, 96}, kPeak{40, 40, 220}, kValley{220, 90, 30}, kBest{40, 170, 40};

void put(CPxImage& img, int x, int y, Colour c) {
    // Clipping here lets the callers draw without checking bounds.
    if (!img.PtInImage(x, y)) return;
    BYTE* p = img.GetAt(x, y);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

void vline(CPxImage& img, int x, int y0, int y1, Colour c) {
    for (int y = y0; y < y1; ++y) put(img, x, y, c);
}

}  // namespace

void PlotHistogram(CPxImage& out, CPxHistogram& h, int best) {
    const int bins = std::max(1, h.GetLength());
    // Rounded up to stay within 512 columns: 256 bins give 1 per column, 1000 give 2 (500
    // columns), 65536 give 128.
    const int perColumn = (bins + 511) / 512;
    const int columns = (bins + perColumn - 1) / perColumn;
    std::vector<long long> height(size_t(columns), 0);
    // A column shows its tallest bin, not the sum, so a narrow peak is not lost among its
    // neighbours.
    for (int i = 0; i < bins; ++i) height[size_t(i / perColumn)] = std::max<long long>(height[size_t(i / perColumn)], h.GetAt(i));
    // At least 1, because barTop divides by it even when all counts are 0.
    const long long top = std::max<long long>(1, *std::max_element(height.begin(), height.end()));

    const int w = columns * (perColumn == 1 && columns <= 256 ? 2 : 1), scale = w / columns;
    out.Create(PXCM_RGB24, w + 2 * kMargin, kPlotHeight + 2 * kMargin + kMarkHeight, 1);
    std::memset(out.GetData(), 255, out.GetDataSizeBytes());
    const int base = kMargin + kMarkHeight + kPlotHeight;  // the row below the bars
    auto columnOf = [&](int bin) { return kMargin + (bin / perColumn) * scale; };
    // The tallest column rises 256 rows, from base 276 to row 20; an empty one returns base and
    // draws nothing.
    auto barTop = [&](int bin) {
        return base - int(height[size_t(bin / perColumn)] * kPlotHeight / top);
    };
    for (int c = 0; c < columns; ++c)
        for (int s = 0; s < scale; ++s) vline(out, columnOf(c * perColumn) + s, barTop(c * perColumn), base, kBar);
    // A mark fills the seven rows from y - 8 to y - 2, leaving one row free above the bar; over
    // the tallest bar it starts at row 12, just inside the margin.
    auto mark = [&](CPxHistDensityArray& list, Colour colour) {
        for (int i = 0; i < list.GetSize(); ++i) {
            const int bin = list[i]->m_nPos;
            if (bin < 0 || bin >= bins) continue;
            const int y = barTop(bin);
            for (int s = 0; s < scale; ++s) vline(out, columnOf(bin) + s, y - kMarkHeight, y - 1, colour);
        }
    };
    mark(h.GetMaximaArray(), kPeak);
    mark(h.GetMinimaArray(), kValley);
    // A best outside the bins, such as -1, draws no line.
    if (best >= 0 && best < bins)
        for (int s = 0; s < scale; ++s) vline(out, columnOf(best) + s, kMargin, base, kBest);
}

}  // namespace pxv
