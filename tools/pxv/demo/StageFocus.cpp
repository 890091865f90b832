// Stage "focus": sharpness measures of the frame and of a copy blurred by a 3 x 3 Gaussian.
// The checks: the whole-frame measures rank the frame above the copy, and on the parts'
// outlines (a band of rows around every top and bottom edge of the part mask, where edges and
// not noise decide the value) the Laplacian measure drops by at least a factor of kInFocus,
// as it does only for a frame whose edges are sharp.
#include <algorithm>

#include "DemoStage.h"
#include "pxvision/filter/PxFocus.h"
#include "pxvision/filter/PxImageFilter.h"

namespace pxv::demo {

namespace {

constexpr double kInFocus = 4.0;
constexpr int kBand = 3;  // rows above and below an edge

struct Measures {
    float gradient, variation, laplacian, outline;
};

// 255 where the part mask changes between kBand rows above and kBand rows below.
void outlineBand(CPxBImage& band, const CPxBImage& parts) {
    const int W = parts.Width(), H = parts.Height();
    band.Create(W, H, 1);
    for (int y = 0; y < H; ++y) {
        const BYTE* above = parts.GetLineData(std::max(y - kBand, 0));
        const BYTE* below = parts.GetLineData(std::min(y + kBand, H - 1));
        BYTE* row = band.GetLineData(y);
        for (int x = 0; x < W; ++x) row[x] = above[x] != below[x] ? 255 : 0;
    }
}

Measures measure(CPxImage& image, CPxBImage& band) {
    CPxFocus focus;
    focus.SetImage(image.Width(), image.Height(), image.Get2DData());
    CRect all(0, 0, 0, 0);
    Measures m;
    m.gradient = focus.GetFocusValue(PXFM_ABS_GRADIENT, all, nullptr);
    m.variation = focus.GetFocusValue(PXFM_ABS_VARIATION, all, nullptr);
    m.laplacian = focus.GetFocusValue(PXFM_LAPLACIAN, all, nullptr);
    m.outline = focus.GetFocusValue(PXFM_LAPLACIAN, all, band.Get2DData());
    return m;
}

}  // namespace

Result FocusStage(Context& c) {
    Result r;
    CPxImage frame(c.scene.image), blurred(c.scene.image);
    CPxImageFilter gauss(blurred, frame);
    gauss.FilterDirect(PXIP_GAUSS, 3, 0);
    CPxBImage band;
    outlineBand(band, c.parts);
    const Measures sharp = measure(frame, band), soft = measure(blurred, band);
    const double ratio = soft.outline > 0 ? sharp.outline / soft.outline : 0;
    r.Check(sharp.gradient > soft.gradient && sharp.laplacian > soft.laplacian,
            "the blurred copy does not score lower");
    r.Check(ratio >= kInFocus,
            "the outline Laplacian drops by %.1f x only: the frame is not in focus", ratio);
    r.Say(
        "after a 3 x 3 blur: gradient %.4f -> %.4f, variation %.4f -> %.4f, Laplacian %.3f "
        "-> %.3f, on the outlines %.2f -> %.2f (%.1f x)",
        sharp.gradient, soft.gradient, sharp.variation, soft.variation, sharp.laplacian,
        soft.laplacian, sharp.outline, soft.outline, ratio);
    r.picture = c.Write(blurred, "focus");
    return r;
}

}  // namespace pxv::demo
