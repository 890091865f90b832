// pxv profile IN X1,Y1 X2,Y2: the grey-value profile along a segment (summed over a band of
// parallel lines), its steps (edges) with their kinds, positions and strengths, and optionally
// a picture of the profile and its gradient with the steps marked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Command.h"
#include "ProfileTools.h"
#include "pxvision/analysis/PxProfile.h"
#include "pxvision/geometry/PxGeometryFunc.h"

namespace pxv {

namespace {

// The list comes from ProfileOptions, with --plot passed in as this command's own addition. It
// must be defined before profileCommand, which reads it during static initialisation.
const std::vector<Option> kOptions = ProfileOptions(
    false, {{"--plot", "FILE",
             "draw the profile (black), its gradient (blue) and the steps (green rising, red "
             "falling) into an image file"}});

// kPlotHeight covers both panels: the upper 180 rows hold the base and the remaining 140 the
// gradient. The margin is added on all four sides.
constexpr int kPlotHeight = 320, kBaseHeight = 180, kMargin = 10;

// The plot: one column per sample (per group of samples beyond 2000), the smoothed base in the
// upper panel, the gradient around its zero line in the lower one, steps as vertical lines.
void Plot(CPxProfile& p, const std::string& file) {
    const int n = p.GetLength();
    // Both divisions round up. For n = 5000, perColumn is 6999 / 2000 = 3 and columns is 5002 / 3
    // = 1667; 600 / 1667 is 0, clamped to a scale of 1. For n = 100 the values are 1, 100 and 6,
    // which gives a plot 600 pixels wide plus margins.
    const int perColumn = std::max(1, (n + 1999) / 2000);
    const int columns = std::max(1, (n + perColumn - 1) / perColumn);
    const int scale = std::clamp(600 / columns, 1, 8);
    Canvas c(columns * scale + 2 * kMargin, kPlotHeight + 2 * kMargin);
    const LONGLONG* base = p.GetData(PXPT_BASE, PXPD_SMOOTHED);
    const LONGLONG* grad = p.GetData(PXPT_GRADIENT, PXPD_RAW);
    // The lower bound of 1 prevents a division by zero in baseY when the whole profile is black;
    // reach starts at 1 for the same reason in gradY.
    const double top = std::max<double>(1, double(p.GetMax(PXPT_BASE, PXPD_SMOOTHED)));
    double reach = 1;
    // The gradient is read up to index n - 2, one value fewer than the base, because it lies
    // between neighbouring samples. The drawing loop keeps to this with its i + 2 < n test.
    for (int i = 0; i + 1 < n; ++i) reach = std::max(reach, std::fabs(double(grad[i])));
    // The zero line is at 10 + 180 + 70 = 260, the middle of the lower panel.
    const int zero = kMargin + kBaseHeight + (kPlotHeight - kBaseHeight) / 2;
    // Takes a double so that steps between two samples keep their fractional place, and so that
    // grouped samples spread over the width of their column.
    auto column = [&](double i) { return float(kMargin + i / perColumn * scale); };
    auto baseY = [&](int i) { return float(kMargin + kBaseHeight - base[i] / top * kBaseHeight); };
    // The largest gradient reaches 70 - 4 = 66 pixels from the zero line, so the curve stays 4
    // pixels inside its panel. Positive values go up, since y grows downwards.
    auto gradY = [&](int i) {
        return float(zero - grad[i] / reach * ((kPlotHeight - kBaseHeight) / 2 - 4));
    };
    // Drawn first so that the curves and step lines lie on top of it.
    c.Line(CPxPointF(column(0), float(zero)), CPxPointF(column(n), float(zero)),
           Rgb{200, 200, 200});
    for (int i = 0; i + 1 < n; ++i) {
        c.Line(CPxPointF(column(i), baseY(i)), CPxPointF(column(i + 1), baseY(i + 1)),
               Rgb{0, 0, 0});
        if (i + 2 < n)
            c.Line(CPxPointF(column(i), gradY(i)), CPxPointF(column(i + 1), gradY(i + 1)),
                   Rgb{30, 60, 220});
    }
    CArray<float, float>& steps = p.GetFindArray(PXPF_STEP);
    for (int k = 0; k < steps.GetSize(); ++k) {
        // Step positions are fractional while the kind is looked up by whole sample; the clamp
        // keeps a position that rounds past either end within 0..n-1.
        const int kind = p.GetFindType(std::clamp(px::RoundToInt(steps[k]), 0, n - 1));
        const Rgb colour = kind == PXPF_RISE ? Rgb{30, 170, 40} : Rgb{220, 40, 40};
        c.Line(CPxPointF(column(steps[k]), float(kMargin)),
               CPxPointF(column(steps[k]), float(kMargin + kPlotHeight)), colour);
    }
    WriteImage(c.Image(), file);
}

void PrintSteps(CPxProfile& p, CPxPointF p1, float angle) {
    CArray<float, float>& steps = p.GetFindArray(PXPF_STEP);
    CArray<float, float>& low = p.GetFindArray(PXPF_LOW);
    CArray<float, float>& high = p.GetFindArray(PXPF_HIGH);
    const int n = p.GetLength();
    const LONGLONG* third = p.GetData(PXPT_3RDDIFF, PXPD_SMOOTHED);
    // The third difference has either sign, so the strongest value may be the maximum or the
    // minimum. If both are 0, strength is reported as 0 instead of being divided.
    const double largest = std::max(std::fabs(double(p.GetMax(PXPT_3RDDIFF, PXPD_SMOOTHED))),
                                    std::fabs(double(p.GetMin(PXPT_3RDDIFF, PXPD_SMOOTHED))));
    auto at = [n](float x) { return std::clamp(px::RoundToInt(x), 0, n - 1); };
    printf("steps          %d\n", steps.GetSize());
    for (int k = 0; k < steps.GetSize(); ++k) {
        const float x = steps[k];
        // Samples lie one unit apart, so the step's sample position is also its distance from p1
        // along the segment.
        const CPxPointF where = PXF_GetDisplacementPoint(p1, angle, x);
        const double strength = largest > 0 ? std::fabs(double(third[at(x)])) / largest : 0;
        printf("  %-3d %-8s at sample %8.2f  (%.2f, %.2f)  strength %.2f", k,
               StepKind(p.GetFindType(at(x))), x, where.x, where.y, strength);
        // low and high are matched to steps by index; the size tests leave the ends out for a step
        // that has no entry in both arrays.
        if (k < low.GetSize() && k < high.GetSize())
            printf("  low end %.2f, high end %.2f", low[k], high[k]);
        printf("\n");
    }
}

int runProfile(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 3) throw UsageError{"profile takes an input and two points X,Y"};
    const CPxPointF p1 = ParsePoint(a.operands[1], "start point");
    const CPxPointF p2 = ParsePoint(a.operands[2], "end point");
    CPxProfileInfo info = ProfileSettings(a);
    const std::string plot = a.Value("--plot");
    if (!plot.empty()) CheckOutputName(plot);
    CPxBImage grey;
    ReadGrey8(grey, a.operands[0]);

    CPxProfile profile;
    // A result of 0 does not mean that there is no data: the length, minimum, maximum and plot are
    // still used for a profile refused for low contrast.
    const int accepted = profile.Create(&grey, p1, p2, &info);
    printf("profile        %d samples from (%.2f, %.2f) to (%.2f, %.2f), %s\n", profile.GetLength(),
           p1.x, p1.y, p2.x, p2.y,
           info.GetAutoLineWidth() ? "automatic band width"
                                   : (std::to_string(info.GetLineWidth()) + " lines").c_str());
    // The code below needs at least one sample: with n = 0 the clamps to 0..n-1 in PrintSteps and
    // Plot would have an upper bound below the lower one, which std::clamp does not allow.
    if (profile.GetLength() == 0) return Fail("the segment is shorter than one sample");
    const LONGLONG high = profile.GetMax(PXPT_BASE, PXPD_RAW),
                   low = profile.GetMin(PXPT_BASE, PXPD_RAW);
    printf("base           min %lld, max %lld, smoothed %d times\n", static_cast<long long>(low),
           static_cast<long long>(high), profile.GetSmoothCount(PXPT_BASE));
    if (!accepted) {
        // The ratio shown is (max - min) / max: 200 and 150 give 0.250. A maximum of 0 is printed
        // as 0.000 to avoid dividing by zero.
        printf("refused        contrast %.3f below %.3f: no steps\n",
               high ? double(high - low) / double(high) : 0.0, info.GetMinIntervalRatio());
    } else {
        // FindSteps must run before PrintSteps and Plot, which read the step arrays it fills.
        profile.FindSteps();
        PrintSteps(profile, p1, PXF_GetAngle(p1, p2));
    }
    // The plot is also made for a refused profile, so that the user can see why the contrast was
    // too low.
    if (!plot.empty()) {
        Plot(profile, plot);
        Say("plotted        to %s\n", plot.c_str());
    }
    return 0;
}

CommandRegistrar profileCommand(
    {"profile", "IN X1,Y1 X2,Y2 [--width N] [--plot FILE]",
     "grey-value profile along a segment and the steps (edges) on it", runProfile, kOptions,
     "pxv profile parts.png 10,40 200,40 --width 9 --plot profile.png",
     "Samples one unit apart from X1,Y1 towards X2,Y2, each the sum of the band's lines across\n"
     "the segment (points outside the image read its nearest edge pixel). Steps are the zero\n"
     "crossings of the profile's smoothed Laplacian: rising where the values increase along the\n"
     "segment, falling where they decrease. Positions are in samples from X1,Y1 and in image\n"
     "coordinates; strength is the step's third difference relative to the strongest (steps\n"
     "below 0.30 are dropped); the low and high ends, in samples, bound the step's transition on\n"
     "its dark and bright side. A profile whose contrast (max - min) / max is below --contrast\n"
     "is refused."});

}  // namespace

}  // namespace pxv
