// The synthetic inspection scene of px::BuildDemoScene.
//
// The layout is proportional to the scene's size. Every frame is rendered into floats first:
// light x reflectance, where a pixel on a part's outline takes the part's share of its area
// (4 x 4 samples, only for pixels whose corners and centre disagree), then the patch, then an
// optional blur; the noise is added last, as a camera adds it.
#include "pxvision/image/PxDemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace px {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBackground = 85.0, kPart = 205.0;  // reflectances (grey at light 1)
constexpr double kKnurl = 32.0;                      // the patch's +- grey levels

struct Circle {
    double cx, cy, r;
    bool has(double x, double y) const {
        // Comparing squares avoids a square root; a point exactly on the rim counts as inside.
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
};
struct Box {
    double l, t, r, b;
    // Left and top are inclusive, right and bottom exclusive, so boxes that share an edge never
    // both claim a point.
    bool has(double x, double y) const { return x >= l && x < r && y >= t && y < b; }
};
struct Ellipse {
    double cx, cy, ax, ay;
    bool has(double x, double y) const {
        // Both semi-axes must be non-zero, which the minimum scene size ensures for the cam.
        const double u = (x - cx) / ax, v = (y - cy) / ay;
        return u * u + v * v <= 1.0;
    }
};
// A rectangle of half sizes (hl along, hw across) turned by angle (radians, anticlockwise on
// the screen, so its long side points along (cos a, -sin a) with y downwards).
struct Bar {
    double cx, cy, hl, hw, c, s;  // c, s: cosine and sine of the angle
    bool has(double x, double y) const {
        const double dx = x - cx, dy = y - cy;
        const double along = dx * c - dy * s, across = dx * s + dy * c;
        return std::fabs(along) <= hl && std::fabs(across) <= hw;
    }
};

// The scene's geometry in scene coordinates (pixels, y downwards).
struct Layout {
    Box plate;
    Circle plateHoles[2];
    Circle washer, washerHole;
    Circle discs[2];
    Ellipse cam;
    Box camSlot;
    Box bracket;
    Box bracketHoles[3];
    int bracketHoleCount;
    Bar bar;
    Box clip;
    Box specks[5];
    Box patch;
    bool present[8];  // per part index, after `omit`
    bool withPatch;

    Layout(const DemoSceneOptions& o, double W, double H) {
        const double S = std::min(W, H);
        plate = {0.04 * W, 0.08 * H, 0.30 * W + o.plateExtra, 0.38 * H};
        plateHoles[0] = {0.10 * W, 0.25 * H, 0.045 * S};
        plateHoles[1] = {0.24 * W, 0.25 * H, 0.045 * S};
        washer = {0.445 * W, 0.22 * H, 0.13 * S};
        washerHole = {washer.cx, washer.cy, 0.05 * S + o.washerHoleExtra / 2};
        const double r = 0.085 * S;
        discs[0] = {0.64 * W, 0.22 * H, r};
        discs[1] = {0.64 * W + o.pairSpacing * r, 0.22 * H, r};
        cam = {0.15 * W, 0.70 * H, 0.11 * W, 0.17 * H};
        camSlot = {0.10 * W, 0.67 * H, 0.20 * W, 0.73 * H};
        bracket = {0.30 * W, 0.56 * H, 0.58 * W, 0.86 * H};
        for (int i = 0; i < 3; ++i)
            bracketHoles[i] = {(0.33 + 0.09 * i) * W, 0.64 * H, (0.37 + 0.09 * i) * W, 0.78 * H};
        bracketHoleCount = std::clamp(o.bracketHoles, 0, 3);
        const double angle = o.barAngle * kPi / 180.0;
        bar = {0.79 * W, 0.66 * H, 0.15 * W, 0.04 * H, std::cos(angle), std::sin(angle)};
        clip = {0.66 * W, 0.90 * H, 0.78 * W, H + 10.0};
        const double speckAt[5][2] = {
            {0.36, 0.46}, {0.52, 0.47}, {0.05, 0.95}, {0.93, 0.90}, {0.50, 0.95}};
        for (int i = 0; i < 5; ++i) {
            const double x = std::floor(speckAt[i][0] * W), y = std::floor(speckAt[i][1] * H);
            specks[i] = {x, y, x + o.speckSize, y + o.speckSize};
        }
        // The patch: a strip along the bracket's bottom, below its holes, on 8 x 8 block
        // boundaries.
        const auto block = [](double v) { return std::floor(v / 8.0) * 8.0; };
        patch = {block(0.32 * W), block(0.80 * H), block(0.56 * W), block(0.85 * H)};
        withPatch = o.texture;
        for (int i = 0; i < 8; ++i) present[i] = true;
    }

    // The index of the part covering (x, y), or -1.
    int partAt(double x, double y) const {
        if (present[0] && plate.has(x, y))
            return plateHoles[0].has(x, y) || plateHoles[1].has(x, y) ? -1 : 0;
        if (present[1] && washer.has(x, y)) return washerHole.has(x, y) ? -1 : 1;
        if (present[2] && discs[0].has(x, y)) return 2;
        if (present[3] && discs[1].has(x, y)) return 3;
        if (present[4] && cam.has(x, y)) return camSlot.has(x, y) ? -1 : 4;
        if (present[5] && bracket.has(x, y)) {
            for (int i = 0; i < bracketHoleCount; ++i)
                if (bracketHoles[i].has(x, y)) return -1;
            return 5;
        }
        if (present[6] && bar.has(x, y)) return 6;
        if (present[7] && clip.has(x, y)) return 7;
        return -1;
    }
    bool brightAt(double x, double y) const {
        if (partAt(x, y) >= 0) return true;
        for (const Box& s : specks)
            if (s.has(x, y)) return true;
        return false;
    }
    // The patch's offset from the background grey at (x, y): checkered cells of 2 x 2 pixels.
    double knurlAt(double x, double y) const {
        if (!withPatch || !patch.has(x, y)) return 0.0;
        const long cell = long(std::floor(x / 2)) + long(std::floor(y / 2));
        return (cell & 1) ? kKnurl : -kKnurl;
    }
};

// Brighter to the right, with a vignette around the centre; `even` is a flat light.
double lightAt(double x, double y, double W, double H, bool even) {
    if (even) return 0.95;
    const double dx = x / W - 0.5, dy = y / H - 0.5;
    return (0.78 + 0.42 * (x / W)) * (1.0 - 0.35 * (dx * dx + dy * dy));
}

// Small integer hash for the noise: the same pixel and seed always give the same value.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned products wrap modulo 2^32 by definition, so the value is the same on every
    // platform.
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

struct Frame {
    int width, height;
    std::vector<float> v;  // row-major grey before the noise
};

// The share of the pixel (x, y) (its top-left corner in scene coordinates) covered by bright
// things. corners holds brightAt for the pixel's corner row above and below.
double coverage(const Layout& l, double x, double y, const std::vector<char>& top,
                const std::vector<char>& bottom, int i) {
    const int sum = top[size_t(i)] + top[size_t(i) + 1] + bottom[size_t(i)] + bottom[size_t(i) + 1];
    const bool centre = l.brightAt(x + 0.5, y + 0.5);
    if ((sum == 0 && !centre) || (sum == 4 && centre)) return centre ? 1.0 : 0.0;
    int in = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) in += l.brightAt(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
    return in / 16.0;
}

// Renders the view moved by (dx, dy): pixel (x, y) shows the scene at (x - dx, y - dy).
Frame render(const Layout& l, int W, int H, int dx, int dy, bool parts, bool evenLight) {
    Frame f{W, H, std::vector<float>(size_t(W) * size_t(H))};
    std::vector<char> top(size_t(W) + 1), bottom(size_t(W) + 1);
    const auto corners = [&](std::vector<char>& row, double y) {
        for (int i = 0; i <= W; ++i) row[size_t(i)] = l.brightAt(double(i - dx), y);
    };
    if (parts) corners(top, -dy);
    for (int y = 0; y < H; ++y) {
        const double sy = y - dy;
        if (parts) corners(bottom, sy + 1);
        float* row = &f.v[size_t(y) * size_t(W)];
        for (int x = 0; x < W; ++x) {
            const double sx = x - dx;
            const double light = lightAt(sx + 0.5, sy + 0.5, W, H, evenLight);
            const double c = parts ? coverage(l, sx, sy, top, bottom, x) : 0.0;
            const double knurl = parts && c == 1.0 ? l.knurlAt(sx + 0.5, sy + 0.5) : 0.0;
            row[x] = float(light * (kBackground + c * (kPart - kBackground) + knurl));
        }
        if (parts) top.swap(bottom);
    }
    return f;
}

// A box blur of the given radius (edges clamped), rows then columns.
void blur(Frame& f, int radius) {
    if (radius <= 0) return;
    const int W = f.width, H = f.height, n = 2 * radius + 1;
    std::vector<float> tmp(f.v.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double s = 0;
            for (int k = -radius; k <= radius; ++k)
                s += f.v[size_t(y) * W + size_t(std::clamp(x + k, 0, W - 1))];
            tmp[size_t(y) * W + x] = float(s / n);
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double s = 0;
            for (int k = -radius; k <= radius; ++k)
                s += tmp[size_t(std::clamp(y + k, 0, H - 1)) * W + x];
            f.v[size_t(y) * W + x] = float(s / n);
        }
}

void toImage(CPxImage& image, const Frame& f, uint32_t seed) {
    image.Create(PXCM_GRAY8, f.width, f.height, 0);
    for (int y = 0; y < f.height; ++y) {
        BYTE* row = image.GetLineData(y);
        const float* src = &f.v[size_t(y) * size_t(f.width)];
        for (int x = 0; x < f.width; ++x) {
            const int noise = static_cast<int>(hash(uint32_t(x), uint32_t(y), seed) % 7) - 3;
            row[x] = static_cast<BYTE>(std::clamp(int(std::lround(src[x])) + noise, 0, 255));
        }
    }
}

// truth and the parts' boxes from the pixel centres of the unmoved frame.
void markParts(DemoScene& s, const Layout& l) {
    const int W = s.image.Width(), H = s.image.Height();
    s.truth.Create(W, H, 1);
    for (DemoPart& p : s.parts) p.box = CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int y = 0; y < H; ++y) {
        BYTE* row = s.truth.GetLineData(y);
        for (int x = 0; x < W; ++x) {
            const int which = l.partAt(x + 0.5, y + 0.5);
            row[x] = which >= 0 ? 255 : 0;
            if (which < 0) continue;
            CRect& b = s.parts[size_t(which)].box;
            b.left = std::min<LONG>(b.left, x);
            b.top = std::min<LONG>(b.top, y);
            b.right = std::max<LONG>(b.right, x + 1);
            b.bottom = std::max<LONG>(b.bottom, y + 1);
        }
    }
}

// Blob indices: the discs share one while they overlap; parts without pixels get none.
void numberBlobs(DemoScene& s, const Layout& l) {
    const bool touching = l.discs[1].cx - l.discs[0].cx < l.discs[0].r + l.discs[1].r;
    int next = 0;
    for (size_t i = 0; i < s.parts.size(); ++i) {
        DemoPart& p = s.parts[i];
        if (p.box.left > p.box.right) {
            p.box.SetRectEmpty();
            p.blob = -1;
            continue;
        }
        const DemoPart& left = s.parts[2];
        p.blob = (i == 3 && touching && left.blob >= 0) ? left.blob : next++;
        p.touchesBorder = p.box.left == 0 || p.box.top == 0 || p.box.right == s.image.Width() ||
                          p.box.bottom == s.image.Height();
    }
    s.blobs = next;
}

}  // namespace

DemoScene BuildDemoScene(const DemoSceneOptions& o) {
    const int W = std::max(o.width, 32), H = std::max(o.height, 32);
    Layout l(o, W, H);
    DemoScene s;
    s.parts = {
        {"plate", CRect(), 2, DemoShape::kBox, -1, false},
        {"washer", CRect(), 1, DemoShape::kRound, -1, false},
        {"disc", CRect(), 0, DemoShape::kRound, -1, false},
        {"disc", CRect(), 0, DemoShape::kRound, -1, false},
        {"cam", CRect(), 1, DemoShape::kRound, -1, false},
        {"bracket", CRect(), l.bracketHoleCount, DemoShape::kBox, -1, false},
        {"bar", CRect(), 0, DemoShape::kBar, -1, false},
        {"clip", CRect(), 0, DemoShape::kBox, -1, false},
    };
    for (size_t i = 0; i < s.parts.size(); ++i) l.present[i] = o.omit != s.parts[i].name;

    Frame frame = render(l, W, H, 0, 0, true, false);
    blur(frame, o.defocus);
    toImage(s.image, frame, o.seed);
    toImage(s.background, render(l, W, H, 0, 0, false, !o.matchedBackground), o.seed + 1000);
    toImage(s.shifted, render(l, W, H, o.shiftX, o.shiftY, true, false), o.seed + 2000);
    markParts(s, l);
    numberBlobs(s, l);

    s.specks = 5;
    s.texture =
        o.texture ? CRect(int(l.patch.l), int(l.patch.t), int(l.patch.r), int(l.patch.b)) : CRect();
    s.shiftX = o.shiftX;
    s.shiftY = o.shiftY;
    s.plateWidth = l.plate.r - l.plate.l;
    s.plateGaugeY = 0.13 * H;
    s.washerHoleDiameter = 2 * l.washerHole.r;
    s.washerX = l.washer.cx;
    s.washerY = l.washer.cy;
    s.barAngle = o.barAngle;
    s.barWidth = 2 * l.bar.hw;
    s.barBox = s.parts[6].box;
    return s;
}

std::vector<DemoPart> MakeDemoScene(CPxImage& image, int width, int height, uint32_t seed) {
    DemoSceneOptions o;
    o.width = width;
    o.height = height;
    o.seed = seed;
    DemoScene s = BuildDemoScene(o);
    image = s.image;
    return s.parts;
}

}  // namespace px
