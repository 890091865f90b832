/*
 * Turns scan geometry into a series of segments and gathers the edge point found on each. The line
 * scan runs a single profile, the box scan steps a distance along one side, and the circle and arc
 * scans share one ray loop that steps an angle. The multi-line scans reuse one profile object for
 * the whole scan and append points in scan order.
 */
#include "pxvision/analysis/PxProfileManager.h"

#include "pxvision/geometry/PxGeometryFunc.h"
#include "pxvision/image/PxImage.h"

namespace {

// Kept in double because the float nearest 2 pi, about 6.2831855, lies slightly above it; an angle
// accumulated to that float therefore counts as past the full turn.
constexpr double kTwoPi = 2 * 3.141592653589793;

// One scan profile with the scan's settings (the given ones, else the built-in defaults).
class ScanProfile {
public:
    explicit ScanProfile(CPxProfileInfo* info) {
        CPxProfileInfo settings;
        m_profile.SetProfileInfo(info != nullptr ? *info : settings);
    }
    // Creates the profile of one scan line and appends its point, when it has one.
    void Scan(CPxBImage* image, CPxPointF from, CPxPointF to,
              CArray<CPxPointF, CPxPointF>& points) {
        // The null info keeps the settings stored by the constructor. The result can be ignored: a
        // refused profile has all-zero derived signals, so the search below finds no step.
        m_profile.Create(image, from, to, nullptr);
        CPxPointF p;
        // Lines without a point leave no gap, so an index in points is not a line number.
        if (m_profile.FindSinglePoint(p)) points.Add(p);
    }
    CPxProfile& Profile() { return m_profile; }

private:
    CPxProfile m_profile;
};

// Calls line(v) for v = first, first + step, ... (accumulated in single precision) while
// within(v); stops as well when adding the step no longer changes v.
template <class Within, class Line>
void ForEachStep(float first, float step, Within within, Line line) {
    for (float v = first; within(v);) {
        line(v);
        const float next = v + step;
        // At 16777216 a float step of 1 rounds away, and the loop would otherwise repeat that
        // value forever.
        if (!(next > v)) break;
        v = next;
    }
}

}  // namespace

CPxProfileManager::CPxProfileManager() : m_pImage(nullptr) {}

CPxProfileManager::~CPxProfileManager() = default;

int CPxProfileManager::CanScan() const {
    return m_pImage != nullptr && m_pImage->Height() > 0;
}

int CPxProfileManager::FindProfileLine(CPxPointF& point, CPxPointF p1, CPxPointF p2,
                                       CPxProfileInfo* info) {
    if (!CanScan()) return 0;
    ScanProfile scan(info);
    scan.Profile().Create(m_pImage, p1, p2, nullptr);
    return scan.Profile().FindSinglePoint(point);
}

int CPxProfileManager::FindProfileBox(CArray<CPxPointF, CPxPointF>& points, CPxPointF p1,
                                      CPxPointF p2, CPxPointF p3, float step,
                                      CPxProfileInfo* info) {
    // Written as !(step > 0) so that a NaN step is refused too.
    if (!CanScan() || !(step > 0)) return 0;
    points.RemoveAll();
    ScanProfile scan(info);
    const float along = PXF_GetAngle(p1, p2);
    const float length = PXF_GetDistance(p1, p2);
    const CPxPointF p4 =
        PXF_GetDisplacementPoint(p1, PXF_GetAngle(p2, p3), PXF_GetDistance(p2, p3));
    // The bound is strict: a length of 10 with step 4 scans t = 0, 4 and 8, and a zero length
    // scans nothing.
    ForEachStep(
        0.0f, step, [length](float t) { return t < length; },
        [&](float t) {
            scan.Scan(m_pImage, PXF_GetDisplacementPoint(p1, along, t),
                      PXF_GetDisplacementPoint(p4, along, t), points);
        });
    return points.GetSize() > 0 ? 1 : 0;
}

int CPxProfileManager::ScanRays(CArray<CPxPointF, CPxPointF>& points, CPxPointF centre, float r1,
                                float r2, float first, double last, float step, int inward,
                                CPxProfileInfo* info) {
    if (!CanScan() || !(step > 0)) return 0;
    points.RemoveAll();
    ScanProfile scan(info);
    const float s = PXF_Deg2Rad(step);
    ForEachStep(
        first, s, [last](float a) { return a <= last; },
        [&](float a) {
            const CPxPointF inner = PXF_GetDisplacementPoint(centre, a, r1);
            const CPxPointF outer = PXF_GetDisplacementPoint(centre, a, r2);
            // Swapping the ends reverses the sampling direction, so a rising step outward is a
            // falling one inward.
            scan.Scan(m_pImage, inward ? outer : inner, inward ? inner : outer, points);
        });
    return points.GetSize() > 0 ? 1 : 0;
}

int CPxProfileManager::FindProfileCircle(CArray<CPxPointF, CPxPointF>& points, CPxPointF centre,
                                         float r1, float r2, float step, int inward,
                                         CPxProfileInfo* info) {
    return ScanRays(points, centre, r1, r2, 0.0f, kTwoPi, step, inward, info);
}

int CPxProfileManager::FindProfileArc(CArray<CPxPointF, CPxPointF>& points, CPxPointF centre,
                                      float r1, float r2, float start, float sweep, float step,
                                      int inward, CPxProfileInfo* info) {
    const float first = PXF_Deg2Rad(start);
    // A negative sweep puts last below first, so no ray is scanned and points ends up empty; a
    // zero sweep scans one ray.
    const float last = first + PXF_Deg2Rad(sweep);
    return ScanRays(points, centre, r1, r2, first, last, step, inward, info);
}
