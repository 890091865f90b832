// Stage "labelling": the connected objects of the part mask (8-connected), specks of fewer
// than 50 pixels removed, and the background components (4-connected) after them: the
// surroundings and the holes. The checks: one object per blob of the scene, one background
// component per hole plus the surroundings, and every blob's rectangle found to within a pixel.
#include <cstdlib>

#include "../BinaryInput.h"
#include "../ProgressView.h"
#include "DemoStage.h"
#include "pxvision/frame/PxProgressManager.h"

namespace pxv::demo {

namespace {

constexpr int kMinSize = 50;

long long setPixels(const CPxBImage& mask) {
    long long n = 0;
    for (int y = 0; y < mask.Height(); ++y) {
        const BYTE* row = mask.GetLineData(y);
        for (int x = 0; x < mask.Width(); ++x) n += row[x] != 0;
    }
    return n;
}

// The union of the boxes of the parts in blob b.
CRect blobBox(const px::DemoScene& s, int b) {
    CRect box;
    for (const px::DemoPart& p : s.parts)
        if (p.blob == b) box.UnionRect(&box, &p.box);
    return box;
}

bool near(const CRect& a, const CRect& b) {
    return std::abs(int(a.left - b.left)) <= 1 && std::abs(int(a.top - b.top)) <= 1 &&
           std::abs(int(a.right - b.right)) <= 1 && std::abs(int(a.bottom - b.bottom)) <= 1;
}

}  // namespace

Result LabelStage(Context& c) {
    Result r;
    CPxBImage cleaned(c.parts);  // the labelling clears the specks in its source
    {
        ProgressSession progress(nullptr, "Labelling");
        PXF_GetProgressManager().Initialize(1000);
        c.labels.Create(&cleaned, NEIGHBOR_8, kMinSize, 1, 255);
        PXF_GetProgressManager().Release();
        progress.ThrowIfInterrupted();
    }
    const int objects = c.labels.GetObjectCount();
    const int holes = c.labels.GetTotalCount() - objects - 1;
    const long long specks = setPixels(c.parts) - setPixels(cleaned);
    int matched = 0;
    for (int b = 0; b < c.expected.blobs; ++b) {
        const CRect want = blobBox(c.expected, b);
        for (int l = 0; l < objects; ++l) {
            if (near(c.labels.GetMER(l), want)) {
                ++matched;
                break;
            }
        }
    }
    r.Check(objects == c.expected.blobs, "%d objects where the scene has %d blobs", objects,
            c.expected.blobs);
    r.Check(holes == HoleCount(c.expected), "%d holes where the scene has %d", holes,
            HoleCount(c.expected));
    r.Check(matched == c.expected.blobs, "%d of %d blob rectangles found", matched,
            c.expected.blobs);
    r.Say("%d objects, %d holes, %lld speck pixels removed; %d of %d rectangles within a pixel",
          objects, holes, specks, matched, c.expected.blobs);
    CPxImage picture;
    PaintLabels(picture, c.labels);
    r.picture = c.Write(picture, "labelling");
    return r;
}

}  // namespace pxv::demo
