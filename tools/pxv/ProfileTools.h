// Shared pieces of the profile commands (profile, gauge): grey input, point arguments, the
// profile settings options and a small RGB canvas to draw scan lines and edge points on.
#pragma once

#include <string>
#include <vector>

#include "Command.h"
#include "pxvision/analysis/PxProfileInfo.h"
#include "pxvision/geometry/PxPointF.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

// Reads `path` (any format) as 8-bit grey: the luma of a colour image, the high byte of 16-bit
// samples. Throws Failure like ReadImage.
void ReadGrey8(CPxBImage& grey, const std::string& path);

// "X,Y" (decimal numbers); raises UsageError naming `what` otherwise.
CPxPointF ParsePoint(const std::string& text, const char* what);
float ParseFloat(const std::string& text, const char* what);

// The options of the profile commands (--width, --auto-width, --contrast and, for scans,
// --find) followed by `more`, and the settings they give.
std::vector<Option> ProfileOptions(bool withFind, const std::vector<Option>& more);
CPxProfileInfo ProfileSettings(const ParsedArgs& a);
// "rising" / "falling" for find types 2 / 3.
const char* StepKind(int findType);

// An RGB24 picture to draw on.
struct Rgb {
    BYTE r, g, b;
};
class Canvas {
public:
    // A colour copy of an 8-bit grey image, or a blank (white) one of the given size.
    explicit Canvas(const CPxBImage& grey);
    Canvas(int width, int height);
    void Put(int x, int y, Rgb c);
    void Line(CPxPointF a, CPxPointF b, Rgb c);
    void Cross(CPxPointF p, int arm, Rgb c);
    CPxImage& Image() { return m_image; }

private:
    CPxImage m_image;
};

}  // namespace pxv
