// Stage "gauges": grey-value profiles of the corrected frame across the plate (along a row
// above its holes) and across the washer's hole (through its centre). The positions of the
// rising and falling steps give the plate's width and the hole's diameter; the checks: both
// within 0.4 pixel of the sizes they were drawn with (each step lands about a tenth of a
// pixel towards its dark side).
#include <cmath>
#include <cstring>

#include "../ProfileTools.h"
#include "DemoStage.h"
#include "pxvision/analysis/PxProfile.h"

namespace pxv::demo {

namespace {

constexpr double kTolerance = 0.4;  // pixels
constexpr float kReach = 20.0f;     // pixels beyond the edges the profile starts and ends

// The distance between the first step of kind `first` and the last step of kind `last` on
// the profile p1 -> p2 (sample units = pixels), or -1 when either is missing.
double stepDistance(CPxBImage& grey, CPxPointF p1, CPxPointF p2, PXT_ProfileFind first,
                    PXT_ProfileFind last) {
    CPxProfileInfo info;
    info.SetLineWidth(5);
    CPxProfile profile;
    if (!profile.Create(&grey, p1, p2, &info)) return -1;
    profile.FindSteps();
    CArray<float, float>& a = profile.GetFindArray(first);
    CArray<float, float>& b = profile.GetFindArray(last);
    if (a.GetSize() == 0 || b.GetSize() == 0) return -1;
    return double(b[b.GetSize() - 1]) - double(a[0]);
}

}  // namespace

Result GaugeStage(Context& c) {
    Result r;
    CPxBImage grey;
    grey.Create(c.corrected.Width(), c.corrected.Height(), 1);
    for (int y = 0; y < grey.Height(); ++y)
        memcpy(grey.GetLineData(y), c.corrected.GetLineData(y), size_t(grey.Width()));
    const px::DemoScene& e = c.expected;
    const CRect plate = e.parts[0].box;
    const float y = float(std::floor(e.plateGaugeY));
    const double width =
        stepDistance(grey, CPxPointF(float(plate.left) - kReach, y),
                     CPxPointF(float(plate.right) + kReach, y), PXPF_RISE, PXPF_FALL);
    const float hy = float(std::floor(e.washerY)), reach = float(e.washerHoleDiameter / 2) + kReach;
    const float hx = float(std::floor(e.washerX));
    const double diameter = stepDistance(grey, CPxPointF(hx - reach, hy), CPxPointF(hx + reach, hy),
                                         PXPF_FALL, PXPF_RISE);
    r.Check(std::fabs(width - e.plateWidth) <= kTolerance, "plate %.2f px wide, drawn %.2f", width,
            e.plateWidth);
    r.Check(std::fabs(diameter - e.washerHoleDiameter) <= kTolerance,
            "washer hole %.2f px across, drawn %.2f", diameter, e.washerHoleDiameter);
    r.Say("plate %.2f px wide (drawn %.2f), washer hole %.2f px across (drawn %.2f)", width,
          e.plateWidth, diameter, e.washerHoleDiameter);
    Canvas canvas(grey);
    for (float d = -1; d <= 1; ++d) {  // three pixels thick, to be seen in small pictures
        canvas.Line(CPxPointF(float(plate.left) - kReach, y + d),
                    CPxPointF(float(plate.right) + kReach, y + d), Rgb{70, 110, 255});
        canvas.Line(CPxPointF(hx - reach, hy + d), CPxPointF(hx + reach, hy + d), Rgb{255, 40, 40});
    }
    r.picture = c.Write(canvas.Image(), "gauges");
    return r;
}

}  // namespace pxv::demo
