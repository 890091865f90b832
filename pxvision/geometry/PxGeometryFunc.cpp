/*
 * Computes angles, line parameters, distances, displaced points, hit-test regions and decimal
 * counts from plane points, keeping nothing between calls. Helpers at the top widen float
 * coordinates to double before subtracting, and results are rounded to float or int at the end.
 * Functions that need a direction go through DirectionAngle, and integer offsets are added with
 * AddSat so that they clamp near the 32-bit limits. The gradient and two-point intercept functions
 * return 0 and leave their output untouched when the line has no such value, so test the result
 * before reading it.
 */
#include "pxvision/geometry/PxGeometryFunc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "pxvision/platform/PxRgn.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The direction angle from p to q in double precision.
double DirectionAngle(const tagPOINTF& p, const tagPOINTF& q) {
    // Without this test equal points would reach the vertical case below, where dy is not above 0,
    // and give 3pi/2 instead of 0.
    if (p.x == q.x && p.y == q.y) return 0.0;
    const double dx = static_cast<double>(q.x) - p.x;
    // + 0.0 turns a difference of -0 into +0, so a pair to the left gives pi, never -pi.
    const double dy = static_cast<double>(q.y) - p.y + 0.0;
    // Vertical pairs skip atan2, so straight up is 3pi/2 and not -pi/2: (0,0) to (0,-5) gives
    // about 4.71, while (0,0) to (1,-5) gives about -1.37.
    if (q.x != p.x) return std::atan2(dy, dx);
    return dy > 0 ? kPi / 2 : kPi * 1.5;
}

double Length(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// dy/dx of the line p q in double precision; the intercepts use it unrounded, as a gradient
// rounded to float loses the intercept to cancellation far from the origin.
double Gradient(const tagPOINTF& p, const tagPOINTF& q) {
    // Callers must rule out p.x == q.x first, as the divisor would be 0.
    return (static_cast<double>(q.y) - p.y) / (static_cast<double>(q.x) - p.x);
}

double Distance(const tagPOINTF& p, const tagPOINTF& q) {
    return Length(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
}

CPxPointF MakePointF(double x, double y) {
    return CPxPointF(static_cast<float>(x), static_cast<float>(y));
}

// a + b on 32-bit coordinates, saturated instead of wrapping.
int32_t AddSat(int32_t a, int64_t b) {
    // The sum is formed in 64 bits so that it can pass the 32-bit limits before it is clamped:
    // 2147483647 + 1 stays 2147483647.
    const int64_t s = static_cast<int64_t>(a) + b;
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(s);
}

}  // namespace

float PXF_Rad2Deg(float r) {
    return static_cast<float>(r * 180.0 * 0.3183098861837907);
}

float PXF_Deg2Rad(float d) {
    return static_cast<float>(d * 3.141592653589793 * 0.005555555555555556);
}

CPxPointF PXF_GetCenterPoint(CPxPointF p, CPxPointF q) {
    return MakePointF(p.x + (static_cast<double>(q.x) - p.x) * 0.5,
                      p.y + (static_cast<double>(q.y) - p.y) * 0.5);
}

CPoint PXF_GetCenterPoint(CPoint p, CPoint q) {
    const double hx = (static_cast<double>(q.x) - p.x) * 0.5;
    const double hy = (static_cast<double>(q.y) - p.y) * 0.5;
    return CPoint(AddSat(p.x, px::RoundToInt(hx)), AddSat(p.y, px::RoundToInt(hy)));
}

int PXF_GetGradient(float& g, CPxPointF p, CPxPointF q) {
    if (p.x == q.x) return 0;
    g = static_cast<float>(Gradient(p, q));
    return 1;
}

float PXF_GetVertGradient(float g) {
    // The perpendicular of a horizontal line is vertical; a large finite number is returned in
    // place of an infinity. A gradient of -0 takes this path too.
    if (g == 0) return 2147483648.0f;
    return static_cast<float>(-1.0 / g);
}

float PXF_GetYIntercept(CPxPointF p, float g) {
    // Here g is already rounded to float, and its error is multiplied by p.x: a gradient of 1/3 at
    // x = 1000000 shifts the intercept by about 0.01. The two-point form below avoids this.
    return static_cast<float>(p.y - static_cast<double>(p.x) * g);
}

int PXF_GetYIntercept(float& c, CPxPointF p, CPxPointF q) {
    if (p.x == q.x) return 0;
    if (p.y == q.y) {
        c = p.y;
        return 1;
    }
    // For (1,3) and (3,7) the gradient is 2 and the intercept 3 - 1 * 2 = 1.
    c = static_cast<float>(p.y - p.x * Gradient(p, q));
    return 1;
}

int PXF_GetXIntercept(float& c, CPxPointF p, CPxPointF q) {
    if (p.y == q.y) return 0;
    if (p.x == q.x) {
        c = p.x;
        return 1;
    }
    const double g = Gradient(p, q);
    // Solves 0 = g * x + c for x; the horizontal case has returned, so g is not 0. For (1,3) and
    // (3,7) this is -1 / 2 = -0.5.
    c = static_cast<float>(-(p.y - p.x * g) / g);
    return 1;
}

float PXF_GetAngle(CPxPointF p, CPxPointF q) {
    return static_cast<float>(DirectionAngle(p, q));
}

CPxPointF PXF_GetDisplacementPoint(CPxPointF p, CPxPointF q, float d) {
    const double t = DirectionAngle(p, q);
    // When p equals q the angle is 0, so the point moves by d along x. A negative d moves away
    // from q.
    return MakePointF(p.x + d * std::cos(t), p.y + d * std::sin(t));
}

CPxPointF PXF_GetDisplacementPoint(CPxPointF p, float angle, float d) {
    return MakePointF(p.x + d * std::cos(static_cast<double>(angle)),
                      p.y + d * std::sin(static_cast<double>(angle)));
}

int PXF_Get2DisplacementPoint(CPxPointF& a, CPxPointF& b, CPxPointF p, float angle, float d) {
    const double ox = d * std::cos(static_cast<double>(angle));
    const double oy = d * std::sin(static_cast<double>(angle));
    a = MakePointF(p.x + ox, p.y + oy);
    b = MakePointF(p.x - ox, p.y - oy);
    return 1;
}

int PXF_Get2DisplacementPoint(CPoint& a, CPoint& b, CPoint p, float angle, float d) {
    const double ox = d * std::cos(static_cast<double>(angle));
    const double oy = d * std::sin(static_cast<double>(angle));
    // Rounding is symmetric about zero, so a and b stay mirror images around p unless AddSat
    // clamps one of them.
    a = CPoint(AddSat(p.x, px::RoundToInt(ox)), AddSat(p.y, px::RoundToInt(oy)));
    b = CPoint(AddSat(p.x, px::RoundToInt(-ox)), AddSat(p.y, px::RoundToInt(-oy)));
    return 1;
}

float PXF_GetDistance(CPxPointF p, CPxPointF q) {
    return static_cast<float>(Distance(p, q));
}

float PXF_GetDistance(CPxPointF p, CPxPointF q, CPxPointF r) {
    const double len = Length(static_cast<double>(r.x) - p.x, static_cast<double>(r.y) - p.y);
    // The cosine has period 2pi, so the 3pi/2 given for straight up does no harm here. With p
    // (0,0), q (10,0) and r (3,4) the result is 5 * cos(-0.927) = 3.
    return static_cast<float>(len * std::cos(DirectionAngle(p, q) - DirectionAngle(p, r)));
}

float PXF_GetDistance(float a, float b, float c, CPxPointF p) {
    const double num = std::fabs(static_cast<double>(a) * p.x + static_cast<double>(b) * p.y + c);
    // Dividing by the length of (a, b) lets the coefficients have any scale, but they must not
    // both be 0. For 3x + 4y - 10 = 0 and the origin this is 10 / 5 = 2.
    return static_cast<float>(num / Length(a, b));
}

CPoint PXF_GetInterceptPoint(float g1, float c1, float g2, float c2) {
    if (g1 == g2) return CPoint(INT32_MIN, INT32_MIN);  // parallel: no crossing
    // Setting both lines equal gives x: y = x and y = -x + 5 meet at 5 / 2 = 2.5, returned as
    // (2,2).
    const double x = (static_cast<double>(c2) - c1) / (static_cast<double>(g1) - g2);
    const double y = c1 + static_cast<double>(g1) * x;
    return CPoint(px::TruncToInt(x), px::TruncToInt(y));
}

CPxPointF PXF_GetInterceptPoint(CPxPointF& a, CPxPointF& b, CPxPointF& p, CPxPointF* pa,
                                CPxPointF* pb) {
    // With only one of the two pointers given, neither is written and a and b stay as they are.
    const bool wantSegment = pa != nullptr && pb != nullptr;
    // Axis-parallel lines are handled apart because the general formula divides by the gradient
    // and needs it finite.
    if (a.x == b.x || a.y == b.y) {
        const CPxPointF f = a.x == b.x ? CPxPointF(a.x, p.y) : CPxPointF(p.x, a.y);
        if (wantSegment) {
            *pa = MakePointF(static_cast<double>(a.x) - f.x + p.x,
                             static_cast<double>(a.y) - f.y + p.y);
            *pb = MakePointF(static_cast<double>(b.x) - f.x + p.x,
                             static_cast<double>(b.y) - f.y + p.y);
        }
        return f;
    }
    const double m = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    const double c = a.y - m * a.x;
    // Equates y = m * x + c with the perpendicular through p, y = -x / m + p.y + p.x / m. For a
    // (0,0), b (4,4) and p (10,0) this gives 10 / 2 = 5, so the foot is (5,5).
    const double fx = ((p.y + p.x / m) - c) / (m + 1 / m);
    const CPxPointF f = MakePointF(fx, fx * m + c);
    if (wantSegment) {
        CPxPointF ta =
            MakePointF(static_cast<double>(a.x) - f.x + p.x, static_cast<double>(a.y) - f.y + p.y);
        CPxPointF tb =
            MakePointF(static_cast<double>(b.x) - f.x + p.x, static_cast<double>(b.y) - f.y + p.y);
        const double dab = Distance(ta, tb);
        const double dap = Distance(ta, p);
        const double dbp = Distance(tb, p);
        // The two distances add up to the segment length while p lies on it, and exceed it by
        // twice the overshoot beyond an end. In the example ta is (5,-5) and tb (9,-1): 5.66 + 1 <
        // 7.07 + 1.41, so an end is moved.
        if (dab + 1 < dap + dbp) {
            // p lies beyond an end of the moved segment: pull the nearer end onto the foot.
            if (dbp <= dap) {
                // Since tb is b - f + p, adding p - tb puts b on the foot, here (5,5). This must
                // run before tb is overwritten.
                b = MakePointF(static_cast<double>(b.x) + p.x - tb.x,
                               static_cast<double>(b.y) + p.y - tb.y);
                tb = p;
            } else {
                a = MakePointF(static_cast<double>(a.x) + p.x - ta.x,
                               static_cast<double>(a.y) + p.y - ta.y);
                ta = p;
            }
        }
        *pa = ta;
        *pb = tb;
    }
    return f;
}

void PXF_CreateHTRgn(CRgn& rgn, CPoint p, int size) {
    const int64_t h = static_cast<int64_t>(std::ceil(size * 0.5));
    // Right and bottom edges are exclusive in a rectangle region, so the span is size + 1: size 4
    // gives -2 to 3, size 5 gives -3 to 3.
    const int64_t far = static_cast<int64_t>(size) - h + 1;
    rgn.DeleteObject();
    rgn.CreateRectRgn(AddSat(p.x, -h), AddSat(p.y, -h), AddSat(p.x, far), AddSat(p.y, far));
}

void PXF_CreateHTRgn(CRgn& rgn, CPoint a, CPoint b, int size) {
    const double phi = PXF_GetAngle(CPxPointF(a), CPxPointF(b)) + kPi / 2;
    const int64_t ox = px::RoundToInt(size * std::cos(phi));
    const int64_t oy = px::RoundToInt(size * std::sin(phi));
    // The vertices go round the band; swapping the last two would make the long sides cross. For
    // (0,0), (10,0) and size 3 they are (0,3), (0,-3), (10,-3), (10,3).
    const POINT vertices[4] = {{AddSat(a.x, ox), AddSat(a.y, oy)},
                               {AddSat(a.x, -ox), AddSat(a.y, -oy)},
                               {AddSat(b.x, -ox), AddSat(b.y, -oy)},
                               {AddSat(b.x, ox), AddSat(b.y, oy)}};
    rgn.DeleteObject();
    rgn.CreatePolygonRgn(vertices, 4, WINDING);
}

int PXF_GetEffDecimalPoint(float v) {
    const double a = std::fabs(static_cast<double>(v));
    // A NaN would fail both comparisons below and reach the conversion to int.
    if (std::isnan(a)) return 0;
    // Zero must be caught before log10, which would return minus infinity.
    if (a == 0) return 1;
    const double l = std::log10(a);
    if (l >= 1) return 0;
    return static_cast<int>(std::fabs(std::floor(l))) + 1;
}

int PXF_GetDecimalUnder(float v) {
    const float a = std::fabs(v);
    if (!std::isfinite(a)) return 0;
    const float f = a - std::trunc(a);  // in [0, 1): "%f" prints "0.dddddd" (or "1.000000")
    char text[32];
    int len = std::snprintf(text, sizeof text, "%f", static_cast<double>(f));
    if (len < 2) return 0;
    while (len > 0 && text[len - 1] == '0') --len;
    // The point stops the trimming, and the leading digit and the point are not counted:
    // "0.250000" becomes "0.25", 4 - 2 = 2, and "0.000000" becomes "0.", giving 0.
    return len - 2;
}

int PXF_GetDecimalOver(float v) {
    const double a = std::fabs(static_cast<double>(v));
    if (!std::isfinite(a)) return 0;
    // The digits of the truncated integer part; beyond 32 bits the double prints them exactly.
    char text[64];
    // "%.0f" rounds, so without the truncation 9.7 would print as "10" and count 2 digits instead
    // of 1. The largest float has 39 digits, which fits the buffer.
    const int n = std::snprintf(text, sizeof text, "%.0f", std::trunc(a));
    return n < 0 ? 0 : n;
}

int PXF_GetLinePtArray(CArray<CPxPointF, CPxPointF>& points, CPxPointF a, CPxPointF b) {
    points.RemoveAll();
    points.FreeExtra();
    const int n = px::RoundToInt(Distance(a, b));
    // Points less than half a unit apart leave the array empty, yet the result is still 1.
    if (n <= 0) return 1;
    const double t = DirectionAngle(a, b);
    const double c = std::cos(t);
    const double s = std::sin(t);
    points.SetSize(n);
    // The pointer is fetched after SetSize because resizing can move the storage.
    CPxPointF* out = points.GetData();
    // Each point is computed from a, not from its predecessor, so rounding errors do not build up.
    // From (0,0) to (3,4) it writes 5 points, (0,0), (0.6,0.8) and so on to (2.4,3.2).
    for (int i = 0; i < n; ++i) out[i] = MakePointF(a.x + i * c, a.y + i * s);
    return 1;
}
