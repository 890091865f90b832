// Stage "watershed": the blob of the two touching discs, cut out of the labelled part mask,
// eroded into seeds and regrown (kLayers layers: enough to cut the neck between the discs, far
// from enough to cut a disc). The check: the blob splits into as many pieces as the scene has
// parts in it.
#include <vector>

#include "../BinaryInput.h"
#include "DemoStage.h"
#include "pxvision/objects/PxWaterShed.h"

namespace pxv::demo {

namespace {

constexpr int kLayers = 36;
constexpr int kMargin = 2;  // background pixels around the cut-out

// The blob of the scene that holds more than one part, and how many parts it holds.
int touchingBlob(const px::DemoScene& s, int& parts) {
    for (int b = 0; b < s.blobs; ++b) {
        parts = 0;
        for (const px::DemoPart& p : s.parts) parts += p.blob == b;
        if (parts > 1) return b;
    }
    parts = 0;
    return -1;
}

// The label whose rectangle overlaps box most (-1: none), cut out with a margin into blob.
int cutOut(CPxBImage& blob, CPxLabel& labels, const CRect& box, CRect& where) {
    int best = -1;
    long long bestArea = 0;
    for (int l = 0; l < labels.GetObjectCount(); ++l) {
        const CRect mer = labels.GetMER(l);
        CRect overlap;
        if (!overlap.IntersectRect(&mer, &box)) continue;
        const long long area = (long long)overlap.Width() * overlap.Height();
        if (area > bestArea) bestArea = area, best = l;
    }
    if (best < 0) return -1;
    where = labels.GetMER(best);
    blob.Create(where.Width() + 2 * kMargin, where.Height() + 2 * kMargin, 1);
    for (int y = where.top; y < where.bottom; ++y) {
        BYTE* row = blob.GetLineData(y - where.top + kMargin);
        for (int x = where.left; x < where.right; ++x)
            row[x - where.left + kMargin] = labels.GetIndex(x, y) == best ? 255 : 0;
    }
    return best;
}

}  // namespace

Result WatershedStage(Context& c) {
    Result r;
    int want = 0;
    const int b = touchingBlob(c.expected, want);
    CRect box;
    for (const px::DemoPart& p : c.expected.parts)
        if (p.blob == b) box.UnionRect(&box, &p.box);
    CPxBImage blob;
    CRect where;
    const int label = b >= 0 ? cutOut(blob, c.labels, box, where) : -1;
    r.Check(label >= 0, "no labelled object where the touching parts lie");
    if (label < 0) return r;
    CPxWaterShed ws;
    ws.Create(&blob, nullptr);
    SplitWithProgress(ws, kLayers);
    CPxLabel& pieces = ws.GetLabel();
    const int count = pieces.GetObjectCount();
    r.Check(count == want, "the blob split into %d pieces, it holds %d parts", count, want);
    // The pieces' areas as regrown (the label's own counts are those of the seeds).
    std::vector<long long> area(size_t(count > 0 ? count : 0), 0);
    for (int y = 0; y < pieces.Height(); ++y)
        for (int x = 0; x < pieces.Width(); ++x) {
            const int i = pieces.GetIndex(x, y);
            if (i >= 0 && i < count) ++area[size_t(i)];
        }
    std::string areas;
    for (int i = 0; i < count; ++i) areas += (i ? " and " : "") + std::to_string(area[size_t(i)]);
    r.Say("the blob at (%d, %d, %d, %d) splits into %d pieces (%s px) after %d layers",
          int(where.left), int(where.top), int(where.right), int(where.bottom), count,
          areas.c_str(), kLayers);
    CPxImage picture;
    PaintLabels(picture, pieces);
    r.picture = c.Write(picture, "watershed");
    return r;
}

}  // namespace pxv::demo
