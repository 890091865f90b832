// Stage "matching": block matching of the second frame (the view moved by a known shift)
// against the first: 16 x 16 blocks, the most textured of them searched over +-16 pixels. The
// check: the displacement found carries the second frame back onto the first, i.e. it is the
// opposite of the shift the scene was built with.
#include <cstring>

#include "../ProfileTools.h"
#include "DemoStage.h"
#include "pxvision/detect/PxBMA.h"

namespace pxv::demo {

namespace {

constexpr int kBlock = 16, kRange = 16;

void copyGrey(CPxBImage& out, const CPxImage& in) {
    out.Create(in.Width(), in.Height(), 1);
    for (int y = 0; y < in.Height(); ++y)
        memcpy(out.GetLineData(y), in.GetLineData(y), size_t(in.Width()));
}

}  // namespace

Result MatchStage(Context& c) {
    Result r;
    CPxBImage first, second;
    copyGrey(first, c.scene.image);
    copyGrey(second, c.scene.shifted);
    CPxBMAManager manager;
    manager.GetInfo().m_BlockSize = CSize(kBlock, kBlock);
    manager.GetInfo().m_SearchRange = CSize(kRange, kRange);
    manager.SetImage(&first, &second, nullptr);
    const CPoint mv = manager.Process(0);
    const CPoint want(-c.expected.shiftX, -c.expected.shiftY);
    const bool found = mv.x != px::kBMANoMotion;
    r.Check(found && mv == want, "displacement (%d, %d), the frame was moved by (%d, %d)",
            found ? int(mv.x) : 0, found ? int(mv.y) : 0, c.expected.shiftX, c.expected.shiftY);
    const CPxFSBMA& last = manager.GetLastMatcher();
    if (found) {
        r.Say("displacement (%d, %d) from %d blocks (the frame was moved by (%d, %d))", int(mv.x),
              int(mv.y), int(last.GetSearchedBlocks().size()), c.expected.shiftX,
              c.expected.shiftY);
    } else {
        r.Say("no displacement found");
    }
    // The second frame with the searched blocks outlined.
    Canvas canvas(second);
    for (const CPoint& b : last.GetSearchedBlocks()) {
        const float x0 = float(b.x * kBlock), y0 = float(b.y * kBlock);
        const float x1 = x0 + kBlock - 1, y1 = y0 + kBlock - 1;
        const Rgb red{255, 40, 40};
        canvas.Line(CPxPointF(x0, y0), CPxPointF(x1, y0), red);
        canvas.Line(CPxPointF(x1, y0), CPxPointF(x1, y1), red);
        canvas.Line(CPxPointF(x1, y1), CPxPointF(x0, y1), red);
        canvas.Line(CPxPointF(x0, y1), CPxPointF(x0, y0), red);
    }
    r.picture = c.Write(canvas.Image(), "matching");
    return r;
}

}  // namespace pxv::demo
