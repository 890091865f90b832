// Stage "pick": the colour picker from a click on the cam (above its slot) in the corrected
// frame: the pixels within kTolerance grey levels of the clicked 3 x 3 neighbourhood and
// connected to it. The checks: the selection is the cam, its pixel count within 1% of the
// cam's as built and its rectangle within 2 pixels.
#include <cmath>
#include <cstdlib>

#include "DemoStage.h"
#include "pxvision/objects/PxColorPicker.h"

namespace pxv::demo {

namespace {

constexpr int kTolerance = 40;
constexpr int kCam = 4;  // index of the cam among the scene's parts

// Pixels of mask set, and their bounding box.
long long selected(const CPxBImage& mask, CRect& box) {
    long long n = 0;
    box = CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int y = 0; y < mask.Height(); ++y) {
        const BYTE* row = mask.GetLineData(y);
        for (int x = 0; x < mask.Width(); ++x) {
            if (!row[x]) continue;
            ++n;
            box.UnionRect(&box, CRect(x, y, x + 1, y + 1));
        }
    }
    return n;
}

long long truthPixels(const px::DemoScene& s, const CRect& box) {
    long long n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) n += s.truth.GetAt(x, y) != 0;
    return n;
}

}  // namespace

Result PickStage(Context& c) {
    Result r;
    const CRect cam = c.expected.parts[kCam].box;
    // Halfway between the cam's top and its centre: on the cam, clear of the slot.
    const CPoint click(int(cam.CenterPoint().x), int((cam.top + cam.CenterPoint().y) / 2));
    CPxImage image(c.corrected);
    CPxColorPicker picker;
    picker.Create(&image, 1, nullptr, 1);
    picker.SetSelPointType(MWSELPOINT_3X3);
    picker.SelectPoint(click, 1, kTolerance, NEIGHBOR_8);
    CRect box;
    const long long n = selected(*picker.GetObInfo(), box);
    const long long want = truthPixels(c.expected, cam);
    const bool boxNear =
        std::abs(int(box.left - cam.left)) <= 2 && std::abs(int(box.top - cam.top)) <= 2 &&
        std::abs(int(box.right - cam.right)) <= 2 && std::abs(int(box.bottom - cam.bottom)) <= 2;
    r.Check(std::fabs(double(n - want)) <= 0.01 * double(want),
            "%lld pixels picked, the cam has %lld", n, want);
    r.Check(boxNear, "picked (%d, %d, %d, %d), the cam lies at (%d, %d, %d, %d)", int(box.left),
            int(box.top), int(box.right), int(box.bottom), int(cam.left), int(cam.top),
            int(cam.right), int(cam.bottom));
    r.Say(
        "click at (%d, %d), tolerance %d: %lld pixels picked (the cam has %lld) in (%d, %d, "
        "%d, %d)",
        int(click.x), int(click.y), kTolerance, n, want, int(box.left), int(box.top),
        int(box.right), int(box.bottom));
    r.picture = c.Write(*picker.GetObInfo(), "pick");
    return r;
}

}  // namespace pxv::demo
