// Stage "shading": flat-field correction of the frame by its empty background. The check: the
// background's grey level, averaged over each cell of a 4 x 4 grid, varies by a few levels at
// most after the correction (the light alone makes it vary by tens).
#include <algorithm>

#include "DemoStage.h"
#include "pxvision/filter/PxBKCorrection.h"

namespace pxv::demo {

namespace {

constexpr int kCells = 4;
constexpr double kFlatEnough = 3.0;  // grey levels between the darkest and brightest cell

// max - min over the grid cells of the mean grey of the pixels that are background in the
// expected scene (no part, not the patch).
double backgroundSpread(const CPxImage& image, const px::DemoScene& expected) {
    const int W = image.Width(), H = image.Height();
    double sum[kCells][kCells] = {}, count[kCells][kCells] = {};
    for (int y = 0; y < H; ++y) {
        const BYTE* row = image.GetLineData(y);
        const BYTE* truth = expected.truth.GetLineData(y);
        for (int x = 0; x < W; ++x) {
            if (truth[x] || expected.texture.PtInRect(CPoint(x, y))) continue;
            sum[y * kCells / H][x * kCells / W] += row[x];
            count[y * kCells / H][x * kCells / W] += 1;
        }
    }
    double lo = 255, hi = 0;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            if (count[i][j] == 0) continue;
            lo = std::min(lo, sum[i][j] / count[i][j]);
            hi = std::max(hi, sum[i][j] / count[i][j]);
        }
    return hi - lo;
}

}  // namespace

Result ShadingStage(Context& c) {
    Result r;
    CPxImage source(c.scene.image), background(c.scene.background);
    c.corrected = source;
    CPxBKCorrection correction(c.corrected, source);
    correction.SetBKImage(&background);
    const int ok = correction.ShadingCorrect();
    r.Check(ok == 1, "the correction refused the frame");
    const double before = backgroundSpread(source, c.expected);
    const double after = backgroundSpread(c.corrected, c.expected);
    r.Check(after <= kFlatEnough, "the background still varies by %.1f grey levels", after);
    r.Say(
        "background varies by %.1f grey levels over a 4 x 4 grid, %.1f after correcting "
        "to level %.1f",
        before, after, correction.GetTargetLevel());
    r.picture = c.Write(c.corrected, "shading");
    return r;
}

}  // namespace pxv::demo
