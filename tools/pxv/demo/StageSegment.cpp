// Stage "segmentation": the object tree of the part mask with the border rule on: objects
// touching the image's edge are dropped, every hole's parent is the object around it. The
// checks: the objects are the blobs off the edge, the labelled objects it dropped are the
// blobs the edge cuts, the holes are the scene's holes, and each hole's parent is the part
// the hole was cut into.
#include "../ProfileTools.h"
#include "../ProgressView.h"
#include "DemoStage.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxSegmentation.h"

namespace pxv::demo {

namespace {

// Blobs of the scene cut by the image's edge.
int edgeBlobs(const px::DemoScene& s) {
    std::vector<bool> edge(size_t(s.blobs), false);
    for (const px::DemoPart& p : s.parts)
        if (p.blob >= 0 && p.touchesBorder) edge[size_t(p.blob)] = true;
    int n = 0;
    for (bool e : edge) n += e;
    return n;
}

void drawBorders(Canvas& canvas, CPxSegmentation& seg) {
    for (int i = 0; i < seg.GetSOCount(); ++i) {
        CPxSegObject* so = seg.GetSO(i);
        const Rgb colour = so->GetObjectNumber() > 0 ? Rgb{255, 40, 40} : Rgb{40, 220, 40};
        for (int k = 0; k < so->GetBoundaryPtCount(); ++k) {
            const CPoint p = so->GetBoundaryPoints()[k];
            canvas.Put(p.x, p.y, colour);
        }
    }
}

}  // namespace

Result SegmentStage(Context& c) {
    Result r;
    CPxSegmentation seg;
    CPxSegmentationInfo& info = seg.GetSegInfo();
    info.neighbor = NEIGHBOR_8;
    info.removeBorder = 1;
    info.minSize = 50;
    CPxBImage binary(c.parts);
    int ok;
    {
        ProgressSession progress(nullptr, "Segmenting");
        PXF_GetProgressManager().Initialize(1000);
        ok = seg.Create(&binary, 1);
        PXF_GetProgressManager().Release();
        progress.ThrowIfInterrupted();
    }
    r.Check(ok == 1, "the segmentation did not settle");
    int objects = 0, holes = 0, rightParent = 0;
    for (int i = 0; i < seg.GetSOCount(); ++i) {
        CPxSegObject* so = seg.GetSO(i);
        if (so->GetObjectNumber() > 0) {
            ++objects;
            continue;
        }
        if (so->GetParent() < 0 || so->GetParent() >= seg.GetSOCount()) continue;
        CPxSegObject* parent = seg.GetSO(so->GetParent());
        if (parent->GetObjectNumber() <= 0) continue;
        ++holes;  // a background component inside an object
        const int cutInto = PartAt(c.expected, so->GetMER());
        rightParent += cutInto >= 0 && cutInto == PartAt(c.expected, parent->GetMER());
    }
    const int cut = edgeBlobs(c.expected), wantHoles = HoleCount(c.expected);
    const int wantObjects = c.expected.blobs - cut;
    const int dropped = c.labels.GetObjectCount() - objects;
    r.Check(objects == wantObjects, "%d objects where %d blobs lie off the edge", objects,
            wantObjects);
    r.Check(dropped == cut, "%d objects dropped at the edge where %d blobs touch it", dropped, cut);
    r.Check(holes == wantHoles, "%d holes where the scene has %d", holes, wantHoles);
    r.Check(rightParent == holes, "%d of %d holes have the part around them as parent", rightParent,
            holes);
    r.Say(
        "%d segments: %d objects off the edge (%d dropped at it), %d holes, %d with the "
        "right parent",
        seg.GetSOCount(), objects, dropped, holes, rightParent);
    Canvas canvas(c.parts);
    drawBorders(canvas, seg);
    r.picture = c.Write(canvas.Image(), "segmentation");
    return r;
}

}  // namespace pxv::demo
