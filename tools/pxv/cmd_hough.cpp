// pxv hough IN [--theta N] [--aoi x,y,w,h] [--out LINES.png]: straight lines of an edge or
// binary image by the Hough transform, grouped by direction, with the ends where each line
// enters and leaves the area of interest; --out draws them in red over the image.
#include <cmath>
#include <cstdio>
#include <string>

#include "Channels.h"
#include "Command.h"
#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

const std::vector<Option> kOptions = {
    {"--theta", "N", "number of directions over 180 degrees (default 360: half a degree)"},
    {"--aoi", "X,Y,W,H", "area of interest: lines are sought and clipped inside it"},
    {"--out", "FILE", "the image with the lines drawn in red"},
};

// The shared parser refuses rectangles whose far corner does not fit an int; a rectangle
// wholly outside the image is a usage error here.
CRect parseArea(const std::string& text, const CPxImage& image) {
    const AreaRect r = ParseArea(text, "--aoi");
    const CRect rect(r.left, r.top, r.right, r.bottom);
    CRect clipped;
    if (!clipped.IntersectRect(&rect, CRect(0, 0, image.Width(), image.Height())))
        throw UsageError{"--aoi lies outside the image"};
    return clipped;
}

// One byte per pixel: the grey value (luma of colour), 16-bit samples scaled to 8 bits.
void greyOf(CPxImage& grey, const CPxImage& image) {
    ExtractChannel(grey, image, Channel::kGrey);
    if (grey.GetByteCount() == 1) return;
    CPxImage wide(grey);
    G16toG8(grey, wide, 1);
}

void drawSegment(CPxImage& rgb, CPxPointF a, CPxPointF b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const int steps = int(std::ceil(std::fmax(std::fabs(dx), std::fabs(dy)))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const long x = std::lround(a.x + dx * i / steps), y = std::lround(a.y + dy * i / steps);
        if (!rgb.PtInImage(int(x), int(y))) continue;
        BYTE* p = rgb.GetAt(int(x), int(y));
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;  // blue, green, red
    }
}

void printLines(CPxHoughTransform& hough) {
    const int sets = hough.GetThetaRhoArray().GetSize();
    printf("%d direction%s\n", sets, sets == 1 ? "" : "s");
    for (int i = 0; i < sets; ++i) {
        const CPxThetaRho& set = *hough.GetThetaRho(i);
        const double theta = hough.Y2T(set.m_nTheta) - 3.14159265358979323846 / 2;
        printf("direction %d: theta %.2f deg (row %d), %d line%s\n", i, theta * 180 / 3.14159265358979323846,
               set.m_nTheta, set.m_RhoArray.GetSize(), set.m_RhoArray.GetSize() == 1 ? "" : "s");
        for (int j = 0; j < set.m_RhoArray.GetSize(); ++j) {
            const CPxPointF s = set.m_PtArray[0][j], e = set.m_PtArray[1][j];
            printf("  rho %8.2f (column %d)  (%.1f, %.1f) - (%.1f, %.1f)\n",
                   hough.X2R(set.m_RhoArray[j]) - hough.GetRhoMax(), set.m_RhoArray[j], s.x, s.y,
                   e.x, e.y);
        }
    }
}

int runHough(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 1) throw UsageError{"hough takes one input image"};
    const int theta = ParseInt(a.Value("--theta", "360"), "--theta");
    if (theta < 2 || theta > 65536) throw UsageError{"--theta must lie in 2..65536"};
    const std::string out = a.Value("--out");
    if (!out.empty()) CheckOutputName(out);

    CPxImage image;
    ReadImage(image, a.operands[0]);
    CPxImage grey;
    greyOf(grey, image);
    if (a.Has("--aoi")) {
        CRect area = parseArea(a.Value("--aoi"), grey);
        grey.GetImageInfo().SetAOIRect(area);
    }
    CPxHoughTransform hough(theta);
    if (!hough.SetImage(&grey)) return Fail("'" + a.operands[0] + "' is too large for the transform");
    hough.DetectLine();
    printLines(hough);

    if (!out.empty()) {
        CPxImage rgb;
        GtoRGB(rgb, grey);
        for (void* p : hough.GetThetaRhoArray()) {
            const CPxThetaRho& set = *static_cast<CPxThetaRho*>(p);
            for (int j = 0; j < set.m_PtArray[0].GetSize(); ++j)
                drawSegment(rgb, set.m_PtArray[0][j], set.m_PtArray[1][j]);
        }
        WriteImage(rgb, out);
        Say("lines drawn over the image, written to %s\n", out.c_str());
    }
    return 0;
}

CommandRegistrar houghCommand(
    {"hough", "IN [--theta N] [--aoi X,Y,W,H] [--out FILE]",
     "straight lines of an edge image by the Hough transform, with their end points", runHough,
     kOptions, "pxv hough edges.png --aoi 10,10,300,200 --out lines.png",
     "Every non-zero pixel votes with its value (give an edge or binary picture; colour is\n"
     "taken as its grey value). The strongest directions come first; within a direction the\n"
     "lines run in ascending rho. theta is the angle of the line's normal from the x axis with\n"
     "y pointing up; the end points are image columns and rows where the line meets the edges\n"
     "of the area of interest."});

}  // namespace

}  // namespace pxv
