// CPxProfileManager: profile scans that lay profiles across an image (along a line, across a
// box, around a circle or along an arc) and collect one edge point per profile.
//
// Every scan line is sampled by one CPxProfile that the scan re-creates line after line, so each
// line after the first is smoothed with the noise estimate of the line before it. A line yields
// the image position of the sample nearest the first entry of the find array the settings' find
// type chooses (CPxProfile::FindSinglePoint); a line refused by the contrast test yields none.
//
// Settings: those of the last argument when given, else the built-in defaults of
// CPxProfileInfo. The settings SetDefaultInfo stores travel with copies of the manager but the
// scans do not consult them.
//
// Each scan returns 0, leaving its output unchanged, when there is no image, the image is empty
// or the step is not positive (it would never end). Otherwise it empties the output and returns
// 1 when at least one point was found. Angles are in degrees, converted by PXF_Deg2Rad and
// accumulated in single precision: a 90 degree step around a circle scans 4 rays, 45 degrees 9
// (the ninth at 2 pi repeats the first), 1 degree 361. An accumulation that stops growing (a step
// too small for the angle) ends the scan.
#pragma once

#include "pxvision/analysis/PxProfile.h"
#include "pxvision/analysis/PxProfileInfo.h"
#include "pxvision/geometry/PxPointF.h"
#include "pxvision/platform/PxArray.h"

class CPxBImage;

class PX_API CPxProfileManager : public CPxProfileInfo {
public:
    CPxProfileManager();
    CPxProfileManager(const CPxProfileManager& other) = default;
    CPxProfileManager& operator=(const CPxProfileManager& other) = default;
    ~CPxProfileManager() override;

    // The image the scans read (not owned).
    void SetImage(CPxBImage* image) { m_pImage = image; }
    CPxBImage* GetImage() const { return m_pImage; }
    // Copies the five settings into the manager.
    void SetDefaultInfo(CPxProfileInfo& info) { CPxProfileInfo::operator=(info); }

    // One profile from p1 to p2: the result of its FindSinglePoint (point set as it says).
    int FindProfileLine(CPxPointF& point, CPxPointF p1, CPxPointF p2,
                        CPxProfileInfo* info = nullptr);
    // Parallel profiles across the box p1, p2, p3: for t = 0, step, 2 step, ... while t < |p1 p2|
    // the line from p1 + t (direction p1 -> p2) to p4 + t (same direction), p4 being p1 moved by
    // |p2 p3| in the direction p2 -> p3.
    int FindProfileBox(CArray<CPxPointF, CPxPointF>& points, CPxPointF p1, CPxPointF p2,
                       CPxPointF p3, float step, CPxProfileInfo* info = nullptr);
    // Radial profiles from radius r1 to r2 (r2 to r1 when inward is non-zero) on the rays at
    // 0, step, 2 step, ... while the angle is at most 2 pi.
    int FindProfileCircle(CArray<CPxPointF, CPxPointF>& points, CPxPointF centre, float r1,
                          float r2, float step, int inward, CPxProfileInfo* info = nullptr);
    // The same on the rays at start, start + step, ... while the angle is at most start + sweep.
    int FindProfileArc(CArray<CPxPointF, CPxPointF>& points, CPxPointF centre, float r1, float r2,
                       float start, float sweep, float step, int inward,
                       CPxProfileInfo* info = nullptr);

private:
    int CanScan() const;
    int ScanRays(CArray<CPxPointF, CPxPointF>& points, CPxPointF centre, float r1, float r2,
                 float first, double last, float step, int inward, CPxProfileInfo* info);

    CPxBImage* m_pImage;
};
