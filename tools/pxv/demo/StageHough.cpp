// Stage "hough": the edges of the corrected frame around the bar (Sobel magnitude, strong
// edges kept), then the Hough transform in that area. The checks: the strongest direction is
// the normal of the bar's long sides as built, and its two lines lie the bar's width apart.
#include <algorithm>
#include <cmath>

#include "../ProfileTools.h"
#include "DemoStage.h"
#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/filter/PxImageFilter.h"

namespace pxv::demo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMargin = 12;        // pixels around the bar's box
constexpr int kEdge = 80;          // Sobel magnitude that counts as an edge
constexpr double kAngleTol = 0.5;  // degrees
constexpr double kWidthTol = 1.5;  // pixels

// The line normal's angle for a side drawn at `degrees` from the x axis, in [-90, 90).
double normalOf(double degrees) {
    double t = degrees + 90.0;
    while (t >= 90.0) t -= 180.0;
    while (t < -90.0) t += 180.0;
    return t;
}

// 255 where the Sobel magnitude of image reaches kEdge inside area, else 0.
void edgesOf(CPxBImage& edges, const CPxImage& image, CRect area) {
    CPxImage source(image);
    source.GetImageInfo().SetAOIRect(area);
    CPxImage magnitude(source);
    CPxImageFilter sobel(magnitude, source);
    sobel.FilterDirect(PXIP_SOBEL, 3, 0);
    edges.Create(image.Width(), image.Height(), 1);
    for (int y = area.top; y < area.bottom; ++y) {
        const BYTE* m = magnitude.GetLineData(y);
        BYTE* row = edges.GetLineData(y);
        for (int x = area.left; x < area.right; ++x) row[x] = m[x] >= kEdge ? 255 : 0;
    }
    edges.GetImageInfo().SetAOIRect(area);
}

}  // namespace

Result HoughStage(Context& c) {
    Result r;
    CRect area = c.expected.barBox;
    area.InflateRect(kMargin, kMargin);
    area.IntersectRect(&area, CRect(0, 0, c.corrected.Width(), c.corrected.Height()));
    CPxBImage edges;
    edgesOf(edges, c.corrected, area);
    CPxHoughTransform hough(720);
    hough.SetImage(&edges);
    hough.DetectLine();
    const CPxThetaRho* set = hough.GetThetaRho(0);
    const double want = normalOf(c.expected.barAngle);
    const double theta = set ? (hough.Y2T(set->m_nTheta) - kPi / 2) * 180 / kPi : 999;
    const int lines = set ? set->m_RhoArray.GetSize() : 0;
    double apart = 0;
    if (lines >= 2) {
        apart = hough.X2R(set->m_RhoArray[lines - 1]) - hough.X2R(set->m_RhoArray[0]);
    }
    r.Check(std::fabs(theta - want) <= kAngleTol, "strongest direction %.2f deg, built %.2f", theta,
            want);
    r.Check(lines == 2 && std::fabs(apart - c.expected.barWidth) <= kWidthTol,
            "%d lines %.1f px apart, the bar is %.1f px wide", lines, apart, c.expected.barWidth);
    // The lines over the edges (white) and the corrected frame (dimmed), three pixels thick.
    CPxBImage shown;
    shown.Create(edges.Width(), edges.Height(), 1);
    for (int y = 0; y < shown.Height(); ++y) {
        const BYTE* e = edges.GetLineData(y);
        const BYTE* g = c.corrected.GetLineData(y);
        BYTE* row = shown.GetLineData(y);
        for (int x = 0; x < shown.Width(); ++x) row[x] = e[x] ? 255 : BYTE(g[x] / 2);
    }
    Canvas canvas(shown);
    for (int j = 0; set && j < lines; ++j) {
        for (float d = -1; d <= 1; ++d) {
            const CPxPointF a = set->m_PtArray[0][j], b = set->m_PtArray[1][j];
            canvas.Line(CPxPointF(a.x, a.y + d), CPxPointF(b.x, b.y + d), Rgb{255, 40, 40});
        }
    }
    if (lines >= 2) {
        const CPxPointF a = set->m_PtArray[0][0], b = set->m_PtArray[1][0];
        r.Say(
            "normal at %.2f deg (built %.2f), %d lines %.1f px apart (bar %.1f px), first "
            "(%.0f, %.0f)-(%.0f, %.0f)",
            theta, want, lines, apart, c.expected.barWidth, a.x, a.y, b.x, b.y);
    } else {
        r.Say("normal at %.2f deg (built %.2f), %d line%s", theta, want, lines,
              lines == 1 ? "" : "s");
    }
    r.picture = c.Write(canvas.Image(), "hough");
    return r;
}

}  // namespace pxv::demo
