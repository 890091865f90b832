// The watershed's two phases written plainly, as the test oracle of CPxWaterShed: every
// neighbour tested with its bounds, every object's rectangle (widened by the ring) rescanned
// in every growing step.
#pragma once

#include <algorithm>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/objects/PxLabel.h"

namespace objtest {

// Splits touching objects by peeling layers off them and then growing the remains back until they
// meet. Erode comes before Restore: it clears border pixels in the caller's image and relabels, so
// parts that came apart get labels of their own, and Restore spreads those labels again over
// pixels that were set at construction. Both phases work on the same source and label image, and a
// pixel reached by two labels stays unlabelled as the dividing line. The source is held by
// reference and must outlive the object.
class PlainWaterShed {
public:
    // src is changed by both phases; area: null for everywhere.
    PlainWaterShed(CPxBImage& src, const CPxBImage* area) : m_src(src), m_init(src) {
        m_label.Create(&m_src, NEIGHBOR_4, 255);
        if (area) {
            m_area = *area;
        } else {
            m_area.Create(m_label.Width(), m_label.Height(), 0);
            m_area.SetAll(255);
        }
        // The area may differ in size from the image, and only the common part can be inside. A 15
        // pixel wide area on a 30 pixel wide image puts every x from 15 on outside.
        m_w = std::min(m_area.Width(), m_label.Width());
        m_h = std::min(m_area.Height(), m_label.Height());
    }

    void Erode(int iterations) {
        CPxBImage marks;
        marks.Create(m_label.Width(), m_label.Height(), 1);
        for (int it = 0; it < iterations; ++it) {
            for (int e = 0; e < m_label.GetObjectCount(); ++e) {
                const CRect r = m_label.GetMER(e);
                std::vector<CPoint> border;
                int inner = 0;
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) {
                        if (m_label.Get2DIndex()[y][x] != e || marks.GetAt(x, y)) continue;
                        bool b = false;
                        // A neighbour outside the area makes a border pixel too, and testing that
                        // first keeps at() within the image.
                        for (int k = 0; k < 8; ++k)
                            b = b || !inside(x + kDx[k], y + kDy[k]) || at(x + kDx[k], y + kDy[k]) != e;
                        if (!b) {
                            ++inner;
                            continue;
                        }
                        marks.SetAt(x, y, 255);
                        border.push_back(CPoint(x, y));
                    }
                // An object without inner pixels would vanish, so it stays as a seed for growing.
                // A free 5 x 5 square shrinks to 3 x 3, then to one pixel, and further layers
                // leave that pixel alone.
                if (inner > 0)
                    for (const CPoint& p : border) m_src.SetAt(p.x, p.y, 0);
            }
            // Relabelling waits until the layer is finished, so all objects are judged by the same
            // labels.
            m_label.Create(&m_src, NEIGHBOR_4, 255);
        }
    }

    // Returns the number of growing steps.
    int Restore() {
        const int w = m_label.Width(), h = m_label.Height();
        CPxBImage processed, candidate;
        processed.Create(w, h, 1);
        candidate.Create(w, h, 1);
        std::vector<char> done(size_t(m_label.GetObjectCount()), 0);
        int left = m_label.GetObjectCount(), steps = 0;
        for (int n = 1; left > 0; ++n, ++steps) {
            candidate.Clear();
            for (int i = 0; i < m_label.GetObjectCount(); ++i) {
                if (done[i]) continue;
                const CRect m = m_label.GetMER(i);
                std::vector<CPoint> list;
                // Labels spread by at most one pixel per step, so widening the rectangle by n
                // covers all that the object can own in step n.
                for (int y = std::max(0, int(m.top) - n); y < std::min(h, int(m.bottom) + n); ++y)
                    for (int x = std::max(0, int(m.left) - n); x < std::min(w, int(m.right) + n); ++x) {
                        if (!inside(x, y) || processed.GetAt(x, y) || at(x, y) != i) continue;
                        for (int k = 0; k < 8; ++k) {
                            const int qx = x + kDx[k], qy = y + kDy[k];
                            // Growth takes only free pixels that were set at the start, and
                            // candidate keeps a pixel from being queued twice in one step.
                            if (!inside(qx, qy) || candidate.GetAt(qx, qy) || at(qx, qy) >= 0 ||
                                !m_init.GetAt(qx, qy))
                                continue;
                            candidate.SetAt(qx, qy, 255);
                            list.push_back(CPoint(qx, qy));
                        }
                        processed.SetAt(x, y, 255);
                    }
                // This is final, since only an object's own gains give it new pixels to search
                // from. The fruitless step still counts: three lost rings of a lone square take
                // four steps.
                if (list.empty()) {
                    done[i] = 1;
                    --left;
                }
                // Settling follows the scan, so pixels gained now spread in the next step, while
                // objects with higher numbers already see them in this one.
                for (const CPoint& q : list) settle(q);
            }
        }
        return steps;
    }

    CPxLabel& Label() { return m_label; }

private:
    static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

    bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < m_w && y < m_h && m_area.GetAt(x, y) != 0;
    }
    // Has no bounds check, so callers test inside() first.
    int at(int x, int y) { return m_label.Get2DIndex()[y][x]; }

    // The one label of q's inside, initially set neighbours; none when two meet.
    void settle(CPoint q) {
        int found = -1;
        for (int k = 0; k < 8; ++k) {
            const int x = q.x + kDx[k], y = q.y + kDy[k];
            if (!inside(x, y) || !m_init.GetAt(x, y) || at(x, y) < 0) continue;
            // With neighbours labelled 0 and 1 the pixel is left as it is, whatever the order of
            // the directions.
            if (found >= 0 && at(x, y) != found) return;
            found = at(x, y);
        }
        if (found >= 0 && m_label.SetIndex(q.x, q.y, found)) m_src.SetAt(q.x, q.y, 255);
    }

    CPxBImage& m_src;
    CPxBImage m_init;
    CPxBImage m_area;
    CPxLabel m_label;
    int m_w = 0;
    int m_h = 0;
};

}  // namespace objtest
