// The synthetic inspection scene of px::MakeDemoScene.
#include "pxvision/image/PxDemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace px {

namespace {

// Shapes in scene coordinates (pixels, y downwards).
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

}  // namespace

// Draws the scene and measures it in one pass: the test that makes a pixel bright also grows that
// part's box, so the returned boxes fit the drawn pixels. The number in each part equals the holes
// cut from it.
std::vector<DemoPart> MakeDemoScene(CPxImage& image, int width, int height, uint32_t seed) {
    // The image can be larger than requested, so callers should take its size from the image.
    width = std::max(width, 32);
    height = std::max(height, 32);
    image.Create(PXCM_GRAY8, width, height, 0);
    // Radii scale with the shorter side, so circles stay round in a scene that is not square.
    const double W = width, H = height, S = std::min(W, H);

    // Part geometry, proportional to the scene.
    const Box plate{0.06 * W, 0.10 * H, 0.40 * W, 0.44 * H};
    const Circle plateHoles[2] = {{0.15 * W, 0.27 * H, 0.05 * S}, {0.31 * W, 0.27 * H, 0.05 * S}};
    const Circle washer{0.66 * W, 0.27 * H, 0.17 * S};
    const Circle washerHole{0.66 * W, 0.27 * H, 0.065 * S};
    const Ellipse cam{0.24 * W, 0.74 * H, 0.16 * W, 0.16 * H};
    const Box camSlot{0.17 * W, 0.71 * H, 0.31 * W, 0.77 * H};
    const Box bracket{0.55 * W, 0.60 * H, 0.92 * W, 0.88 * H};
    const Box bracketHoles[3] = {{0.59 * W, 0.68 * H, 0.64 * W, 0.80 * H},
                                 {0.71 * W, 0.68 * H, 0.76 * W, 0.80 * H},
                                 {0.83 * W, 0.68 * H, 0.88 * W, 0.80 * H}};

    // Boxes start inverted, so the first pixel of a part sets all four edges through min and max.
    std::vector<DemoPart> parts = {
        {"plate", CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), 2},
        {"washer", CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), 1},
        {"cam", CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), 1},
        {"bracket", CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), 3},
    };
    for (int y = 0; y < height; ++y) {
        BYTE* row = image.GetLineData(y);
        // Shapes are sampled at pixel centres, hence the half-pixel offset.
        const double py = y + 0.5;
        for (int x = 0; x < width; ++x) {
            const double px_ = x + 0.5;
            // Light: brighter to the right, with a vignette around the centre.
            const double dx = px_ / W - 0.5, dy = py / H - 0.5;
            const double light = (0.78 + 0.42 * (px_ / W)) * (1.0 - 0.35 * (dx * dx + dy * dy));
            int which = -1;
            // The first outer shape containing the point decides; a point in one of its holes
            // stays background and is not tried against later shapes.
            if (plate.has(px_, py)) {
                if (!plateHoles[0].has(px_, py) && !plateHoles[1].has(px_, py)) which = 0;
            } else if (washer.has(px_, py)) {
                if (!washerHole.has(px_, py)) which = 1;
            } else if (cam.has(px_, py)) {
                if (!camSlot.has(px_, py)) which = 2;
            } else if (bracket.has(px_, py)) {
                if (!bracketHoles[0].has(px_, py) && !bracketHoles[1].has(px_, py) &&
                    !bracketHoles[2].has(px_, py))
                    which = 3;
            }
            const bool part = which >= 0;
            if (part) {
                CRect& b = parts[size_t(which)].box;
                b.left = std::min<LONG>(b.left, x);
                b.top = std::min<LONG>(b.top, y);
                // Right and bottom are exclusive: a part whose last column is 7 ends at 8.
                b.right = std::max<LONG>(b.right, x + 1);
                b.bottom = std::max<LONG>(b.bottom, y + 1);
            }
            const double base = (part ? 205.0 : 85.0) * light;
            // The remainder 0..6 shifts to -3..3 grey levels.
            const int noise = static_cast<int>(hash(uint32_t(x), uint32_t(y), seed) % 7) - 3;
            const int v = static_cast<int>(std::lround(base)) + noise;
            // At the centre, light is 0.99, so a part has base 203 before noise; the clamp guards
            // the byte conversion if the constants change.
            row[x] = static_cast<BYTE>(std::clamp(v, 0, 255));
        }
    }

    // A part that covered no pixel centre still has its inverted box, with left above right.
    for (DemoPart& p : parts) {
        if (p.box.left > p.box.right) p.box.SetRectEmpty();  // too small a scene to show it
    }
    return parts;
}

}  // namespace px
