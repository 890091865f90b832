// Stage "morphology": an opening (erosion, then dilation, by a 5 x 5 square) of the part mask
// removes everything narrower than the square, the specks, and leaves the parts as they are.
// The checks: labelled without any size limit, the opened mask holds one object per blob of
// the scene, and it still matches the parts as built on nearly every pixel.
#include "../ProgressView.h"
#include "DemoStage.h"
#include "pxvision/filter/PxMorphology.h"

namespace pxv::demo {

namespace {

constexpr int kSquare = 5;
constexpr double kAgreement = 99.5;  // per cent of pixels, at least

}  // namespace

Result MorphologyStage(Context& c) {
    Result r;
    CPxBImage source(c.parts), opened(c.parts);
    CPxIPMorphology morphology(opened, source);
    int ok;
    {
        ProgressSession progress(&source, "Opening");
        ok = morphology.Open(kSquare);
        progress.ThrowIfInterrupted();
    }
    r.Check(ok == 1, "the opening refused the mask");
    CPxBImage labelled(opened);
    CPxLabel objects;
    objects.Create(&labelled, NEIGHBOR_8, 0, 0, 255);
    const int count = objects.GetObjectCount();
    const double a = MaskAgreement(opened, c.expected.truth);
    r.Check(count == c.expected.blobs, "%d objects after the opening where the scene has %d blobs",
            count, c.expected.blobs);
    r.Check(a >= kAgreement, "the opened mask matches the parts on %.2f%% of pixels only", a);
    r.Say(
        "opening by a %d x %d square: %d objects without a size limit, mask matches the "
        "parts on %.2f%% of pixels",
        kSquare, kSquare, count, a);
    r.picture = c.Write(opened, "morphology");
    return r;
}

}  // namespace pxv::demo
