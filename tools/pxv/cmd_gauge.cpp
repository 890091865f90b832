// pxv gauge IN line|box|circle|arc ...: profile scans that measure edges to a fraction of a
// pixel: one profile along a line, parallel profiles across a box, radial profiles around a
// circle or along an arc; prints the edge point of every scan line that has one and can draw
// the scan lines and the points onto the image.
#include <cmath>
#include <cstdio>
#include <string>

#include "Command.h"
#include "ProfileTools.h"
#include "pxvision/analysis/PxProfileManager.h"
#include "pxvision/geometry/PxGeometryFunc.h"

namespace pxv {

namespace {

// Measures edge points along scan lines and reports them as text and, on request, as a picture.
// RunScan parses the arguments of the chosen scan, lets CPxProfileManager find the points and
// fills a Scan with them and with the lines to draw. PrintScan and the drawing code then only read
// that Scan. The drawn lines are worked out here apart from the manager's own scanning, so a
// change to how the scans step has to be matched in BoxLines and RayLines.
const std::vector<Option> kOptions = ProfileOptions(
    true, {{"--inward", nullptr, "circle and arc: scan from the outer radius inwards"},
           {"--out", "FILE", "write the image with the scan lines (blue) and edge points (red)"}});

// Smaller steps, or more lines, would run for hours.
constexpr float kMinStep = 0.01f;
// Bounds both the argument check and the loop in Steps.
constexpr double kMaxLines = 100000;

// Estimates the number of lines before a scan starts: a full circle at 0.01 degrees is 36000 lines
// and passes, a box 2000 pixels long at step 0.01 would be 200000 and is refused.
void CheckLineCount(double span, float step) {
    if (span / step > kMaxLines) throw UsageError{"more than 100000 scan lines: use a larger STEP"};
}

// Lines are stored whether or not an edge was found on them, points only for edges found, so
// points[k] need not lie on lines[k].
struct Scan {
    CArray<CPxPointF, CPxPointF> points;
    std::vector<std::pair<CPxPointF, CPxPointF>> lines;  // for the picture
    bool round = false;                                  // circle or arc: report radii
    CPxPointF centre;
};

// The count includes the image and the scan name, so a line with its two points needs 4. It reads
// operands[1], which runGauge has already made sure of.
void ExpectOperands(const ParsedArgs& a, size_t count, const char* synopsis) {
    if (a.operands.size() != count)
        throw UsageError{std::string("gauge ") + a.operands[1] + " takes " + synopsis};
}

// Calls add(v) for v = first, first + step, ... while within(v), as the scans step (in single
// precision, ending where the sum stops growing), at most kMaxLines times.
template <class Within, class Add>
void Steps(float first, float step, Within within, Add add) {
    for (float v = first, count = 0; within(v) && count < kMaxLines; ++count) {
        add(v);
        const float next = v + step;
        // Near 16777216 a float no longer changes when 1 is added, and the loop would then repeat
        // one value until the count ran out. The negated test also stops on NaN.
        if (!(next > v)) break;
        v = next;
    }
}

// The scan lines of a box or of rays, as the scans lay them (for the picture only).
void BoxLines(Scan& s, CPxPointF p1, CPxPointF p2, CPxPointF p3, float step) {
    // The fourth corner is the first one moved by the vector from p2 to p3. With corners (0,0),
    // (100,0), (100,40) it is (0,40), and a step of 25 lays lines at 0, 25, 50 and 75; the far
    // side at 100 is left out because t must stay below the length.
    const float along = PXF_GetAngle(p1, p2), length = PXF_GetDistance(p1, p2);
    const CPxPointF p4 =
        PXF_GetDisplacementPoint(p1, PXF_GetAngle(p2, p3), PXF_GetDistance(p2, p3));
    Steps(
        0.0f, step, [&](float t) { return t < length; },
        [&](float t) {
            s.lines.emplace_back(PXF_GetDisplacementPoint(p1, along, t),
                                 PXF_GetDisplacementPoint(p4, along, t));
        });
}
// Takes first and last in radians but step in degrees, and converts the step itself. The end angle
// belongs to the range: 0 to 90 degrees in steps of 30 gives rays at 0, 30 and 60, and at 90 too
// if the rounded sum does not pass the end.
void RayLines(Scan& s, float r1, float r2, float first, double last, float step) {
    Steps(
        first, PXF_Deg2Rad(step), [&](float t) { return t <= last; },
        [&](float t) {
            s.lines.emplace_back(PXF_GetDisplacementPoint(s.centre, t, r1),
                                 PXF_GetDisplacementPoint(s.centre, t, r2));
        });
}

// Each branch checks the operand count before it indexes the operands. The step checks must stay
// ahead of the manager's call, since they are what bounds its running time.
void RunScan(Scan& s, CPxProfileManager& m, const ParsedArgs& a, CPxProfileInfo& info) {
    const std::string& kind = a.operands[1];
    const auto& o = a.operands;
    const int inward = a.Has("--inward") ? 1 : 0;
    if (kind == "line") {
        ExpectOperands(a, 4, "X1,Y1 X2,Y2");
        const CPxPointF p1 = ParsePoint(o[2], "X1,Y1"), p2 = ParsePoint(o[3], "X2,Y2");
        CPxPointF point;
        // A miss adds no point, yet the line below is still recorded, so the report reads 0 of 1.
        if (m.FindProfileLine(point, p1, p2, &info)) s.points.Add(point);
        s.lines.emplace_back(p1, p2);
    } else if (kind == "box") {
        ExpectOperands(a, 6, "X1,Y1 X2,Y2 X3,Y3 STEP");
        const CPxPointF p1 = ParsePoint(o[2], "X1,Y1"), p2 = ParsePoint(o[3], "X2,Y2"),
                        p3 = ParsePoint(o[4], "X3,Y3");
        const float step = ParseFloat(o[5], "STEP");
        // The negated comparison refuses NaN as well as steps that are too small.
        if (!(step >= kMinStep)) throw UsageError{"STEP must be at least 0.01"};
        CheckLineCount(PXF_GetDistance(p1, p2), step);
        m.FindProfileBox(s.points, p1, p2, p3, step, &info);
        BoxLines(s, p1, p2, p3, step);
    } else if (kind == "circle" || kind == "arc") {
        const bool arc = kind == "arc";
        ExpectOperands(
            a, arc ? 8 : 6,
            arc ? "CX,CY R1 R2 START SWEEP STEP (degrees)" : "CX,CY R1 R2 STEP (degrees)");
        s.round = true;
        s.centre = ParsePoint(o[2], "CX,CY");
        const float r1 = ParseFloat(o[3], "R1"), r2 = ParseFloat(o[4], "R2");
        // An arc has START and SWEEP between R2 and STEP, which moves STEP from operand 5 to
        // operand 7.
        const float step = ParseFloat(o[arc ? 7 : 5], "STEP");
        if (!(step >= kMinStep)) throw UsageError{"STEP must be at least 0.01"};
        const float start = arc ? ParseFloat(o[5], "START") : 0.0f;
        const float sweep = arc ? ParseFloat(o[6], "SWEEP") : 0.0f;
        // A circle at 5 degrees counts as 360 / 5 = 72 lines; for an arc the sweep takes the place
        // of 360.
        CheckLineCount(arc ? sweep : 360.0, step);
        if (arc) {
            m.FindProfileArc(s.points, s.centre, r1, r2, start, sweep, step, inward, &info);
            RayLines(s, r1, r2, PXF_Deg2Rad(start), PXF_Deg2Rad(start) + PXF_Deg2Rad(sweep), step);
        } else {
            m.FindProfileCircle(s.points, s.centre, r1, r2, step, inward, &info);
            RayLines(s, r1, r2, 0.0f, 2 * 3.141592653589793, step);
        }
    } else {
        throw UsageError{"unknown scan '" + kind + "': line, box, circle or arc"};
    }
}

void PrintScan(const Scan& s) {
    printf("edge points    %d of %zu scan lines\n", s.points.GetSize(), s.lines.size());
    double sum = 0, squares = 0;
    for (int k = 0; k < s.points.GetSize(); ++k) {
        const CPxPointF& p = s.points[k];
        printf("  %-4d %9.2f %9.2f", k, p.x, p.y);
        if (s.round) {
            const double r = PXF_GetDistance(s.centre, p);
            sum += r;
            squares += r * r;
            printf("  radius %.2f", r);
        }
        printf("\n");
    }
    const int n = s.points.GetSize();
    if (s.round && n > 0) {
        // Radii 10 and 12 give a sum of 22 and squares of 244: the mean is 11 and the deviation
        // sqrt(122 - 121) = 1. For nearly equal radii rounding can push the difference just below
        // zero, and the max keeps sqrt from returning NaN.
        const double mean = sum / n;
        printf("radius         mean %.3f, standard deviation %.3f\n", mean,
               std::sqrt(std::max(0.0, squares / n - mean * mean)));
    }
}

int runGauge(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    // Only the image and the scan name are required here, because the rest depends on the scan and
    // is checked in RunScan.
    if (a.operands.size() < 2)
        throw UsageError{"gauge takes an input and a scan: line, box, circle or arc"};
    CPxProfileInfo info = ProfileSettings(a);
    const std::string out = a.Value("--out");
    if (!out.empty()) CheckOutputName(out);
    CPxBImage grey;
    ReadGrey8(grey, a.operands[0]);
    CPxProfileManager manager;
    // The manager is given the address of grey, which is declared first and therefore outlives it.
    manager.SetImage(&grey);
    Scan scan;
    RunScan(scan, manager, a, info);
    // The text comes before the picture, so the measurements are printed even if writing the file
    // fails.
    PrintScan(scan);
    if (!out.empty()) {
        Canvas c(grey);
        // Lines are drawn first so that the crosses end up on top of them.
        for (const auto& l : scan.lines) c.Line(l.first, l.second, Rgb{70, 110, 255});
        for (int k = 0; k < scan.points.GetSize(); ++k)
            c.Cross(scan.points[k], 3, Rgb{255, 30, 30});
        WriteImage(c.Image(), out);
        Say("drawn          to %s\n", out.c_str());
    }
    // A run without points fails even when the picture was written, which lets a script test the
    // exit status.
    return scan.points.GetSize() > 0 ? 0 : Fail("no edge found");
}

CommandRegistrar gaugeCommand(
    {"gauge", "IN line|box|circle|arc ARGS [--out FILE]",
     "edge points along a line, across a box, around a circle or an arc", runGauge, kOptions,
     "pxv gauge parts.png circle 120,80 20 60 5 --out gauge.png",
     "Scans and their arguments (angles in degrees, x right, y down, 0 degrees pointing right):\n"
     "  line X1,Y1 X2,Y2                      one profile from X1,Y1 to X2,Y2\n"
     "  box X1,Y1 X2,Y2 X3,Y3 STEP            profiles parallel to X2,Y2 -> X3,Y3, STEP apart\n"
     "                                        along X1,Y1 -> X2,Y2\n"
     "  circle CX,CY R1 R2 STEP               rays from radius R1 to R2 every STEP degrees\n"
     "  arc CX,CY R1 R2 START SWEEP STEP      the rays from START to START + SWEEP\n"
     "Each scan line gives the image position of the sample nearest its first edge of the kind\n"
     "--find names. Exit status 1 when no scan line found an edge."});

}  // namespace

}  // namespace pxv
