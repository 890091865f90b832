/*
 * Turns command-line text and image files into what the profile commands work on, and draws their
 * results. Numbers pass through ParseFloat, which bounds them before they reach a point or the
 * profile settings. ProfileOptions declares the options that ProfileSettings later reads, so the
 * two must agree on names and defaults. Canvas sends lines, crosses and the copied grey pixels
 * through Put, which drops whatever falls outside the picture.
 */
#include "ProfileTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Channels.h"

namespace pxv {

void ReadGrey8(CPxBImage& grey, const std::string& path) {
    CPxImage image;
    ReadImage(image, path);
    CPxImage channel;
    ExtractChannel(channel, image, Channel::kGrey);
    grey.Create(channel.Width(), channel.Height(), 0);
    // Two bytes per channel means 16-bit samples. Shifting right by 8 keeps the high byte, so
    // 40000 becomes 156; the image's real maximum plays no part.
    const bool wide = channel.GetChannelByte() == 2;
    for (int y = 0; y < channel.Height(); ++y) {
        const BYTE* in = channel.GetLineData(y);
        BYTE* out = grey.GetLineData(y);
        for (int x = 0; x < channel.Width(); ++x) {
            out[x] = wide ? static_cast<BYTE>(reinterpret_cast<const WORD*>(in)[x] >> 8) : in[x];
        }
    }
}

float ParseFloat(const std::string& text, const char* what) {
    const double v = ParseDouble(text, what);
    // Coordinates and radii far beyond any image would only allocate huge profiles.
    if (!std::isfinite(v) || std::fabs(v) > 1e6)
        throw UsageError{std::string("bad ") + what + ": '" + text + "' is out of range"};
    // Narrowed only after the range test, which is made on the double. Exactly 1000000 and
    // -1000000 still pass.
    return static_cast<float>(v);
}

CPxPointF ParsePoint(const std::string& text, const char* what) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError{std::string("bad ") + what + ": '" + text + "' is not X,Y"};
    // The split is at the first comma; everything after it goes to ParseFloat as the Y text.
    return CPxPointF(ParseFloat(text.substr(0, comma), what),
                     ParseFloat(text.substr(comma + 1), what));
}

std::vector<Option> ProfileOptions(bool withFind, const std::vector<Option>& more) {
    std::vector<Option> o = {
        {"--width", "N", "band width: parallel sample lines summed per sample (default 5)"},
        {"--auto-width", nullptr, "choose the band width from the profile's contrast"},
        {"--contrast", "R", "minimum contrast (max - min) / max of a profile (default 0.3)"},
    };
    if (withFind)
        o.push_back({"--find", "KIND",
                     "which edge a scan line answers: step (default), rise, fall or all"});
    o.insert(o.end(), more.begin(), more.end());
    return o;
}

CPxProfileInfo ProfileSettings(const ParsedArgs& a) {
    CPxProfileInfo info;
    // The fallbacks "5", "0.3" and "step" are the defaults promised in the help texts of
    // ProfileOptions; change both together.
    const int width = ParseInt(a.Value("--width", "5"), "--width");
    if (width < 1 || width > 255) throw UsageError{"--width must lie in 1..255"};
    info.SetLineWidth(width);
    info.SetAutoLineWidth(a.Has("--auto-width") ? 1 : 0);
    const float contrast = ParseFloat(a.Value("--contrast", "0.3"), "--contrast");
    info.SetMinIntervalRatio(contrast);
    const std::string find = a.Value("--find", "step");
    if (find == "step") {
        info.SetFindType(PXPF_STEP);
    } else if (find == "rise") {
        info.SetFindType(PXPF_RISE);
    } else if (find == "fall") {
        info.SetFindType(PXPF_FALL);
    } else if (find == "all") {
        info.SetFindType(PXPF_ALL);
    } else {
        throw UsageError{"--find must be step, rise, fall or all"};
    }
    return info;
}

const char* StepKind(int findType) {
    // Only rise and fall name a direction, so step and all give "?".
    return findType == PXPF_RISE ? "rising" : findType == PXPF_FALL ? "falling" : "?";
}

Canvas::Canvas(const CPxBImage& grey) {
    m_image.Create(PXCM_RGB24, grey.Width(), grey.Height(), 1);
    for (int y = 0; y < grey.Height(); ++y) {
        for (int x = 0; x < grey.Width(); ++x) {
            const BYTE v = grey.GetAt(x, y);
            Put(x, y, Rgb{v, v, v});
        }
    }
}

Canvas::Canvas(int width, int height) {
    m_image.Create(PXCM_RGB24, width, height, 1);
    // Sets width * 3 bytes in each row, the three channels of each pixel, to 255, which is white.
    for (int y = 0; y < height; ++y) std::memset(m_image.GetLineData(y), 255, size_t(width) * 3);
}

void Canvas::Put(int x, int y, Rgb c) {
    // The drawing methods rely on this test: Cross may reach over the border, and Line may round
    // to a pixel just outside.
    if (!m_image.PtInImage(x, y)) return;
    BYTE* p = m_image.GetAt(x, y);
    // The bytes of a pixel lie in the order blue, green, red, the reverse of the fields of Rgb.
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

// The part of the segment a -> b inside the canvas (one pixel margin), as parameters t0 <= t1
// of a + t (b - a); false when it misses the canvas.
static bool ClipSegment(double ax, double ay, double dx, double dy, int w, int h, double& t0,
                        double& t1) {
    t0 = 0;
    t1 = 1;
    // One entry each for the left, right, top and bottom border: the point at t is inside a border
    // while t * p <= q. For a = (-5, 3), dx = 20, dy = 0 and w = 10, the left gives t0 = 4 / 20 =
    // 0.2 and the right t1 = 15 / 20 = 0.75, so x runs from -1 to 10.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax + 1, w - ax, ay + 1, h - ay};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this border, so it lies wholly inside or outside, and
        // dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        if (p[i] > 0) t1 = std::min(t1, r);
    }
    return t0 <= t1;
}

void Canvas::Line(CPxPointF a, CPxPointF b, Rgb c) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0, t1;
    if (!ClipSegment(a.x, a.y, dx, dy, m_image.Width(), m_image.Height(), t0, t1)) return;
    const double length = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
    // One step more than the longer axis needs keeps neighbouring points less than a pixel apart,
    // so the line has no gaps. It also keeps steps at 1 or more when a equals b, so the division
    // below is defined. Clipping first bounds the loop by the canvas, however far away the end
    // points lie.
    const int steps = int(std::ceil(length)) + 1;
    for (int k = 0; k <= steps; ++k) {
        const double t = t0 + (t1 - t0) * k / steps;
        Put(px::RoundToInt(a.x + t * dx), px::RoundToInt(a.y + t * dy), c);
    }
}

void Canvas::Cross(CPxPointF p, int arm, Rgb c) {
    const int x = px::RoundToInt(p.x), y = px::RoundToInt(p.y);
    for (int k = -arm; k <= arm; ++k) {
        Put(x + k, y, c);
        Put(x, y + k, c);
    }
}

}  // namespace pxv
