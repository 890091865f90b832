// Shared helpers of the object tests: small pictures, random binary images and areas, and the
// brute-force flood-fill labelling that the run-based labelling must equal.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxRgn.h"

namespace objtest {

// A binary image from rows of text: '#' is 255, anything else 0.
inline void FromPicture(CPxBImage& img, const std::vector<std::string>& rows) {
    img.Create(int(rows[0].size()), int(rows.size()), 1);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            img.SetAt(int(x), int(y), rows[y][x] == '#' ? 255 : 0);
}

// Random 0/255 pixels; density is the share of 255. Smooth (blobs) when blobs is set: each
// pixel takes the majority of a random 3 x 3 field, which gives larger objects with holes.
inline void RandomBinary(CPxBImage& img, int w, int h, double density, uint32_t seed,
                         bool blobs = false) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    std::vector<uint8_t> field(size_t(w) * h);
    for (auto& v : field) v = on(rng) ? 1 : 0;
    img.Create(w, h, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = field[size_t(y) * w + x];
            if (blobs) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = std::min(std::max(x + dx, 0), w - 1);
                        const int yy = std::min(std::max(y + dy, 0), h - 1);
                        sum += field[size_t(yy) * w + xx];
                    }
                v = sum >= 5;
            }
            img.SetAt(x, y, v ? 255 : 0);
        }
    }
}

enum class AreaKind { kWhole, kRect, kRegion, kMask };

// Gives img an area of interest of the kind (shapes depend on the seed).
inline void SetArea(CPxBImage& img, AreaKind kind, uint32_t seed) {
    const int w = img.Width(), h = img.Height();
    std::mt19937 rng(seed);
    auto coord = [&](int n) { return int(rng() % uint32_t(n)); };
    switch (kind) {
        case AreaKind::kWhole:
            img.GetImageInfo().InitAOI();
            return;
        case AreaKind::kRect: {
            CRect r(1 + coord(w / 3), 1 + coord(h / 3), w - 1 - coord(w / 3), h - 1 - coord(h / 3));
            img.GetImageInfo().SetAOIRect(r);
            return;
        }
        case AreaKind::kRegion: {
            // Two overlapping rectangles minus a third: rows with two spans and notches.
            CRgn a, b, c;
            a.CreateRectRgn(0, coord(h / 2), w / 2 + coord(w / 2), h);
            b.CreateRectRgn(w / 3, 0, w, h / 2 + coord(h / 2));
            c.CreateRectRgn(coord(w), coord(h), w, coord(h) + 3);
            a.CombineRgn(&a, &b, RGN_OR);
            a.CombineRgn(&a, &c, RGN_DIFF);
            img.GetImageInfo().SetAOIRgn(&a);
            return;
        }
        case AreaKind::kMask: {
            CPxBImage mask;
            RandomBinary(mask, w, h, 0.6, seed ^ 0x5bd1e995u, true);
            mask.SetAt(w / 2, h / 2, 255);
            img.GetImageInfo().SetAOIImage(mask);
            return;
        }
    }
}

// The flood-fill labelling: components of the pixels of src equal to value where mask is
// non-zero, numbered from first in the raster order of their first pixel, written into index
// (width x height, only at labelled pixels). Returns first + the number of components.
inline int FloodLabel(const CPxBImage& src, const CPxBImage& mask, bool eight, uint8_t value,
                      int first, std::vector<int>& index) {
    const int w = src.Width(), h = src.Height();
    auto set = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask.GetAt(x, y) && src.GetAt(x, y) == value;
    };
    std::vector<char> seen(size_t(w) * h, 0);
    int next = first;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!set(x, y) || seen[size_t(y) * w + x]) continue;
            std::deque<std::pair<int, int>> queue{{x, y}};
            seen[size_t(y) * w + x] = 1;
            while (!queue.empty()) {
                const auto [px, py] = queue.front();
                queue.pop_front();
                index[size_t(py) * w + px] = next;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
                        const int nx = px + dx, ny = py + dy;
                        if (!set(nx, ny) || seen[size_t(ny) * w + nx]) continue;
                        seen[size_t(ny) * w + nx] = 1;
                        queue.push_back({nx, ny});
                    }
            }
            ++next;
        }
    }
    return next;
}

// Rectangles (right and bottom exclusive) and pixel counts of labels 0 .. count - 1.
inline void BoxesOf(const std::vector<int>& index, int w, int count, std::vector<CRect>& boxes,
                    std::vector<int>& pixels) {
    boxes.assign(size_t(count), CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN));
    pixels.assign(size_t(count), 0);
    for (size_t i = 0; i < index.size(); ++i) {
        const int l = index[i];
        if (l < 0) continue;
        const int x = int(i % size_t(w)), y = int(i / size_t(w));
        CRect& b = boxes[size_t(l)];
        b.left = std::min<LONG>(b.left, x);
        b.top = std::min<LONG>(b.top, y);
        b.right = std::max<LONG>(b.right, x + 1);
        b.bottom = std::max<LONG>(b.bottom, y + 1);
        ++pixels[size_t(l)];
    }
}

// Pixels equal to value.
inline int CountSet(const CPxBImage& img, unsigned char value = 255) {
    int n = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) n += img.GetAt(x, y) == value;
    return n;
}

// Same size and the same pixel bytes.
inline bool SameBytes(const CPxBImage& a, const CPxBImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.GetLineData(y), b.GetLineData(y), size_t(a.Width())) != 0) return false;
    return true;
}

}  // namespace objtest
