/*
 * Checks a fixed-capacity point queue and a helper that thins and measures point lists. The queue
 * needs Create before it accepts points, and its head position moves over storage that stays
 * intact. The helper reads a source list, given as an array or as the caller's own pointer and
 * count, and Smooth writes averaged points to a destination list. The cases centre on who owns
 * each list and on copies staying independent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pxvision/geometry/PxPointQueue.h"
#include "pxvision/geometry/PxPointUtil.h"

namespace {

TEST(PxPointQueue, CapacityOrderAndEmptyHead) {
    CPxPointQueue q;
    EXPECT_EQ(q.AddTail(CPoint(1, 1)), 0);  // no storage yet
    ASSERT_EQ(q.Create(2), 1);
    EXPECT_EQ(q.AddTail(CPoint(1, 2)), 1);
    EXPECT_EQ(q.AddTail(CPoint(3, 4)), 1);
    // Capacity 2 is a hard limit: the third point is refused and the queue does not grow.
    EXPECT_EQ(q.AddTail(CPoint(5, 6)), 0);
    EXPECT_EQ(q.GetLength(), 2);
    EXPECT_EQ(q.GetHead(), CPoint(1, 2));
    EXPECT_EQ(q.GetHead(), CPoint(3, 4));
    // An empty queue answers (-1, -1), so test the length where that could be a real point.
    EXPECT_EQ(q.GetHead(), CPoint(-1, -1));
    EXPECT_EQ(q.GetLength(), 0);
    EXPECT_EQ(q.GetAt(0), CPoint(1, 2));  // taken points stay readable
    q.SetHeadPos(1);
    CPxPointQueue copy(q);  // own storage, same state
    // The head was put back to index 1, which exposes the second point again; taking it from the
    // copy leaves the original at length 1.
    EXPECT_EQ(copy.GetHead(), CPoint(3, 4));
    EXPECT_EQ(q.GetLength(), 1);
    q.DeleteInfo();
    // DeleteInfo empties the queue but keeps its storage, so adding works without another Create.
    EXPECT_EQ(q.AddTail(CPoint(7, 7)), 1);
    q.SetHeadPos(-5);
    EXPECT_EQ(q.GetHead(), CPoint(-1, -1));
    EXPECT_EQ(q.Create(-1), 0);
    EXPECT_EQ(q.GetLength(), 0);
}

std::vector<CPoint> Dst(CPxPointUtil& u) {
    return std::vector<CPoint>(u.GetDstPoints(), u.GetDstPoints() + u.GetDstCount());
}

CArray<CPoint, CPoint> Line(int n) {
    CArray<CPoint, CPoint> a;
    // Points (2i, 100 - 2i) make means easy to check: points 0 to 2 average to (2, 98).
    for (int i = 0; i < n; ++i) a.Add(CPoint(i * 2, 100 - i * 2));
    return a;
}

TEST(PxPointUtil, SmoothByGroups) {
    CPxPointUtil u;
    CArray<CPoint, CPoint> ten = Line(10);
    u.SetPoints(ten);
    ASSERT_EQ(u.Smooth(3), 1);
    EXPECT_EQ(Dst(u), (std::vector<CPoint>{{2, 98}, {8, 92}, {14, 86}}));  // 10th dropped
    CArray<CPoint, CPoint> nine = Line(9);
    u.SetPoints(nine);
    ASSERT_EQ(u.Smooth(3), 1);
    ASSERT_EQ(u.GetDstCount(), 3);
    EXPECT_EQ(u.GetDstPoint(2), CPoint(14, 86));  // mean of points 6, 7, 8
    CArray<CPoint, CPoint> two = Line(2);
    u.SetPoints(two);
    // Two points do not fill one group of three, which is a failure, as is a group size of 0.
    EXPECT_EQ(u.Smooth(3), 0);
    EXPECT_EQ(u.Smooth(0), 0);
}

TEST(PxPointUtil, SmoothByFactor) {
    CPxPointUtil u;
    CArray<CPoint, CPoint> ten = Line(10);
    u.SetPoints(ten);
    ASSERT_EQ(u.Smooth(0.5f), 1);
    // 10 * 0.5 = 5 output points, each the mean of two neighbours: (0, 100) and (2, 98) give (1,
    // 99).
    EXPECT_EQ(Dst(u), (std::vector<CPoint>{{1, 99}, {5, 95}, {9, 91}, {13, 87}, {17, 83}}));
    // 10 -> 3 points: step 3.33; positions 3.33, 6.67, 10 round to 3, 7, 10: runs 0-2, 3-6, 7-9.
    ASSERT_EQ(u.Smooth(0.3f), 1);
    // The middle run has four points, with x 6, 8, 10 and 12, hence 9.
    EXPECT_EQ(Dst(u), (std::vector<CPoint>{{2, 98}, {9, 91}, {16, 84}}));
    ASSERT_EQ(u.Smooth(1.0f), 1);
    EXPECT_EQ(u.GetDstCount(), 10);
    EXPECT_EQ(u.GetDstPoint(9), CPoint(18, 82));
    ASSERT_EQ(u.Smooth(0.01f), 1);  // rounds to no point at all
    EXPECT_EQ(u.GetDstCount(), 0);
    EXPECT_EQ(u.Smooth(-1.f), 0);
}

TEST(PxPointUtil, MeansTruncateTowardsZero) {
    CArray<CPoint, CPoint> a;
    a.Add(CPoint(-1, 0));
    a.Add(CPoint(0, 0));
    a.Add(CPoint(-3, 3));
    a.Add(CPoint(0, 0));
    CPxPointUtil u;
    u.SetPoints(a);
    ASSERT_EQ(u.Smooth(2), 1);
    // -1 / 2 gives 0, not -1, and -3 / 2 gives -1.
    EXPECT_EQ(Dst(u), (std::vector<CPoint>{{0, 0}, {-1, 1}}));
}

TEST(PxPointUtil, CallerStorageInvertAndBounds) {
    CPoint pts[3] = {{4, 5}, {-2, 7}, {3, -1}};
    CPoint* p = pts;
    int n = 3;
    CPxPointUtil u;
    u.SetPoints(p, n, 0);  // refers to the caller's variables
    EXPECT_EQ(u.GetBoundRect(), CRect(-2, -1, 4, 7));
    // With shared storage, Invert negates the coordinates in the caller's own array.
    u.Invert();
    EXPECT_EQ(pts[0], CPoint(-4, -5));
    n = 1;  // the object sees the caller's count
    EXPECT_EQ(u.GetBoundRect(), CRect(-4, -5, -4, -5));
    EXPECT_EQ(&u.GetSrcCount(), &n);
    CPxPointUtil none;
    EXPECT_EQ(none.GetBoundRect(), CRect(0, 0, 0, 0));
    EXPECT_EQ(none.GetSrcPoints(), nullptr);
    EXPECT_EQ(none.Smooth(1), 0);
    EXPECT_EQ(none.SmoothDynamic(1.0, 2.0), 0);
}

TEST(PxPointUtil, CopyDuplicatesOwnedStorage) {
    CPoint pts[4] = {{0, 0}, {2, 2}, {4, 4}, {6, 6}};
    CPoint* p = pts;
    int n = 4;
    CPxPointUtil a;
    a.SetPoints(p, n, 1);  // owned copy of the source; destination is the caller's
    EXPECT_NE(a.GetSrcPoints(), pts);
    EXPECT_EQ(&a.GetDstCount(), &n);
    ASSERT_EQ(a.Smooth(2), 1);
    // Had Smooth still written through the caller's count, n would now be 2.
    EXPECT_EQ(n, 4);  // smoothing gave the object a destination of its own
    CPxPointUtil b;
    b = a;
    EXPECT_NE(b.GetSrcPoints(), a.GetSrcPoints());
    EXPECT_NE(b.GetDstPoints(), a.GetDstPoints());
    // The means of points 0 and 1 and of points 2 and 3.
    EXPECT_EQ(Dst(b), (std::vector<CPoint>{{1, 1}, {5, 5}}));
    a.Initialize();  // b keeps working on its own copies
    b.Invert();
    EXPECT_EQ(b.GetSrcPoint(3), CPoint(-6, -6));
    CPxPointUtil c(b);
    EXPECT_EQ(c.GetSrcPoint(3), CPoint(-6, -6));
}

}  // namespace
