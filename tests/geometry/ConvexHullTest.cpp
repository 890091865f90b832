#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pxvision/geometry/PxConvexHull.h"

namespace {

std::vector<CPoint> Hull(std::vector<CPoint> pts) {
    std::vector<CPoint> h(pts.size() + 1);
    const int n = CPxConvexHull::ChainHull_2D(pts.data(), static_cast<int>(pts.size()), h.data());
    h.resize(static_cast<size_t>(n));
    return h;
}

TEST(PxConvexHull, IsLeftSign) {
    EXPECT_GT(CPxConvexHull::IsLeft(CPoint(0, 0), CPoint(10, 0), CPoint(5, 5)), 0.f);
    EXPECT_LT(CPxConvexHull::IsLeft(CPoint(0, 0), CPoint(10, 0), CPoint(5, -5)), 0.f);
    EXPECT_EQ(CPxConvexHull::IsLeft(CPoint(0, 0), CPoint(10, 0), CPoint(20, 0)), 0.f);
}

TEST(PxConvexHull, DegenerateAndSmallSets) {
    using V = std::vector<CPoint>;
    struct Case {
        V in, out;
    } cases[] = {
        {{{3, 4}}, {{3, 4}, {3, 4}}},
        {{{2, 5}, {2, 1}, {2, 3}}, {{2, 1}, {2, 5}, {2, 1}}},  // vertical: ends and first again
        {{{2, 2}, {2, 2}}, {{2, 2}, {2, 2}}},
        {{{0, 0}, {2, 2}, {1, 1}}, {{0, 0}, {2, 2}, {0, 0}}},  // collinear, not vertical
        // Square corners and centre: anticlockwise with y up, centre absent, first repeated.
        {{{10, 10}, {0, 10}, {5, 5}, {10, 0}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        // Repeated corner points appear once.
        {{{0, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 0}}},
        {{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}, {4, 4}},
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
        // Collinear points on edges are dropped.
        {{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Hull(c.in), c.out) << c.in.size() << " points";
    CPoint none[1], h[1];
    EXPECT_EQ(CPxConvexHull::ChainHull_2D(none, 0, h), 0);
}

long long Cross(const CPoint& o, const CPoint& a, const CPoint& b) {
    return static_cast<long long>(a.x - o.x) * (b.y - o.y) -
           static_cast<long long>(b.x - o.x) * (a.y - o.y);
}

// Brute-force check on random sets: the hull is closed, every vertex is an input point, every
// turn is strictly convex (anticlockwise with y up), and every point lies inside or on it.
TEST(PxConvexHull, RandomSetsAgainstBruteForce) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const int range = seed % 3 == 0 ? 4 : 50;  // small ranges give duplicates and collinears
        std::uniform_int_distribution<int> coord(-range, range);
        std::uniform_int_distribution<int> count(1, 60);
        std::vector<CPoint> pts(static_cast<size_t>(count(rng)));
        for (CPoint& p : pts) p = CPoint(coord(rng), coord(rng));
        const std::vector<CPoint> h = Hull(pts);
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << pts.size() << " points");
        ASSERT_GE(h.size(), 2u);
        ASSERT_LE(h.size(), pts.size() + 1);
        EXPECT_EQ(h.front(), h.back());
        for (const CPoint& v : h) EXPECT_NE(std::find(pts.begin(), pts.end(), v), pts.end());
        const size_t m = h.size() - 1;  // distinct vertices
        if (m >= 3) {
            for (size_t i = 0; i < m; ++i)
                EXPECT_GT(Cross(h[i], h[i + 1], h[(i + 2) % m]), 0) << "vertex " << i + 1;
            for (const CPoint& p : pts)
                for (size_t i = 0; i < m; ++i) EXPECT_GE(Cross(h[i], h[i + 1], p), 0);
        } else {
            // All points collinear: every point lies on the segment between the two ends.
            const CPoint a = h[0], b = h[m - 1];
            for (const CPoint& p : pts) {
                EXPECT_EQ(Cross(a, b, p), 0);
                EXPECT_LE(std::min(a.x, b.x), p.x);
                EXPECT_GE(std::max(a.x, b.x), p.x);
                EXPECT_LE(std::min(a.y, b.y), p.y);
                EXPECT_GE(std::max(a.y, b.y), p.y);
            }
        }
    }
}

}  // namespace
