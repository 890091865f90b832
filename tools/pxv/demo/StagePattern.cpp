// Stage "pattern": the 8 x 8 block texture classes of the corrected frame (flat, medium,
// busy). The checks: every block of the knurled patch is busy, and every busy block outside it
// holds an edge of the part mask (a part's outline or a speck), none lies on flat ground.
#include "../ProgressView.h"
#include "DemoStage.h"
#include "pxvision/detect/PxPattern.h"

namespace pxv::demo {

namespace {

constexpr int kBlock = 8;

// The part mask changes value inside the block at (x, y).
bool holdsEdge(const CPxBImage& mask, int x, int y) {
    const BYTE first = mask.GetLineData(y)[x];
    for (int j = 0; j < kBlock; ++j) {
        const BYTE* row = mask.GetLineData(y + j);
        for (int i = 0; i < kBlock; ++i)
            if (row[x + i] != first) return true;
    }
    return false;
}

}  // namespace

Result PatternStage(Context& c) {
    Result r;
    CPxImage out(c.corrected);
    CPxPattern pattern;
    pattern.SetImage(c.corrected);
    pattern.SetDstImage(&out);
    {
        ProgressSession progress(&pattern.GetImage(), "Texture");
        pattern.PatternSearch(PATTERN_PLANE8);
        pattern.WaitForEndThread();
        progress.ThrowIfInterrupted();
    }
    r.Check(pattern.GetSearchResult() != 0, "the search gave no result");
    const CRect& patch = c.expected.texture;
    int inside = 0, insideBusy = 0, busy = 0, stray = 0;
    for (int y = 0; y + kBlock <= out.Height(); y += kBlock) {
        for (int x = 0; x + kBlock <= out.Width(); x += kBlock) {
            const bool isBusy = out.GetLineData(y)[x] == 255;
            const CRect block(x, y, x + kBlock, y + kBlock);
            CRect overlap;
            if (overlap.IntersectRect(&block, &patch)) {
                ++inside;
                insideBusy += isBusy;
                continue;
            }
            busy += isBusy;
            stray += isBusy && !holdsEdge(c.parts, x, y);
        }
    }
    r.Check(inside > 0 && insideBusy == inside, "%d of %d blocks of the patch are busy", insideBusy,
            inside);
    r.Check(stray == 0, "%d busy blocks on flat ground", stray);
    r.Say("%d of %d patch blocks busy; %d busy blocks elsewhere, %d of them on flat ground",
          insideBusy, inside, busy, stray);
    r.picture = c.Write(out, "pattern");
    return r;
}

}  // namespace pxv::demo
