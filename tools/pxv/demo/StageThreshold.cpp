// Stage "threshold": the automatic threshold of the corrected frame becomes the part mask of
// the later stages; the tiled threshold (4 x 4 tiles, each its own best bin) is shown beside
// it, and the automatic threshold of the uncorrected frame for comparison. The checks: both
// masks of the corrected frame agree with the parts as built on nearly every pixel.
#include "DemoStage.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/analysis/PxImageThreshold.h"

namespace pxv::demo {

namespace {

constexpr double kAgreement = 99.5;  // per cent of pixels, at least

}  // namespace

Result ThresholdStage(Context& c) {
    Result r;
    CPxImageThreshold automatic;
    automatic.SetImage(&c.corrected);
    const bool found = automatic.GetBinaryImage(c.parts) == 1;
    r.Check(found, "the corrected frame has no automatic threshold");
    CPxImageThreshold tiled;
    tiled.SetImage(&c.corrected);
    CPxBImage tiles;
    tiled.GetPartialBinaryImage(tiles, 4);
    CPxImage raw(c.scene.image);
    CPxImageThreshold uncorrected;
    uncorrected.SetImage(&raw);
    CPxBImage rawMask;
    uncorrected.GetBinaryImage(rawMask);
    CPxHistogram histogram;
    const int level = histogram.FindBestBinPos(c.corrected);
    const double a = found ? MaskAgreement(c.parts, c.expected.truth) : 0;
    const double t = tiles.CheckCreated() ? MaskAgreement(tiles, c.expected.truth) : 0;
    r.Check(a >= kAgreement, "the automatic mask matches the parts on %.2f%% of pixels only", a);
    r.Check(t >= kAgreement, "the tiled mask matches the parts on %.2f%% of pixels only", t);
    const double u = rawMask.CheckCreated() ? MaskAgreement(rawMask, c.expected.truth) : 0;
    r.Say(
        "automatic threshold %d: mask matches the parts on %.2f%% of pixels, 4 x 4 tiles "
        "%.2f%% (without the correction %.2f%%)",
        level, a, t, u);
    r.picture = c.Write(c.parts, "threshold");
    c.Write(tiles, "threshold-tiles");
    return r;
}

}  // namespace pxv::demo
