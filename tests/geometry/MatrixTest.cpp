/*
 * Checks the row-pointer tables of CPxMatrix and the element-wise operations on them. Alloc
 * records the dimensions with the table, so most calls need only the pointer, while tables built
 * elsewhere must pass rows and columns explicitly. Tables made with Alloc are released with Free,
 * whereas a CPxMatrix object releases the table it holds by itself.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "pxvision/geometry/PxMatrix.h"

namespace {

// Fills a table made by the allocator from a flat list, row by row.
template <class T>
T** MakeTable(int rows, int cols, std::initializer_list<T> values) {
    // The list must hold at least rows * cols values, because the loop reads it without checking
    // the end.
    T** m = CPxMatrix::Alloc<T>(rows, cols);
    auto it = values.begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m[r][c] = *it++;
    return m;
}

TEST(PxMatrix, AllocatorRecordsDimensions) {
    float** m = CPxMatrix::Alloc<float>(3, 5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CPxMatrix::GetRows(m), 3);
    EXPECT_EQ(CPxMatrix::GetCols(m), 5);
    EXPECT_EQ(CPxMatrix::Sum(m), 0.f);  // zeroed
    m[2][4] = 7.f;
    EXPECT_EQ(CPxMatrix::Sum(m), 7.f);
    // A negative dimension yields no table at all, and Free accepts that null pointer.
    EXPECT_EQ(CPxMatrix::Alloc<int>(-1, 2), nullptr);
    CPxMatrix::Free(m);
    CPxMatrix::Free(nullptr);
}

TEST(PxMatrix, ThresholdAtTheIntegerMean) {
    int** m = MakeTable<int>(2, 2, {1, 2, 3, 4});  // mean 10 / 4 = 2
    CPxMatrix::Threshold(m);
    EXPECT_EQ(m[0][0], 0);
    // An element equal to the mean goes to 255; only elements strictly below it become 0.
    EXPECT_EQ(m[0][1], 255);
    EXPECT_EQ(m[1][0], 255);
    EXPECT_EQ(m[1][1], 255);
    CPxMatrix::Free(m);
}

TEST(PxMatrix, SumsAveragesAndScaling) {
    int** mi = MakeTable<int>(1, 2, {1, 2});
    EXPECT_DOUBLE_EQ(CPxMatrix::Average(mi), 1.5);
    int** wrap = MakeTable<int>(1, 2, {INT32_MAX, 1});
    EXPECT_EQ(CPxMatrix::Sum(wrap), INT32_MIN);  // 32-bit wrap
    double** md = MakeTable<double>(2, 1, {1.0, 3.0});
    CPxMatrix::Normalize(md);
    // Normalize divides by the sum: 1 / (1 + 3) = 0.25.
    EXPECT_DOUBLE_EQ(md[0][0], 0.25);
    EXPECT_DOUBLE_EQ(md[1][0], 0.75);
    float** zero = MakeTable<float>(1, 2, {1.f, -1.f});
    CPxMatrix::Normalize(zero);  // 1 / 0: every element infinite
    EXPECT_TRUE(std::isinf(zero[0][0]));
    EXPECT_TRUE(std::isinf(zero[0][1]));
    for (void* m : {static_cast<void*>(mi), static_cast<void*>(wrap), static_cast<void*>(md),
                    static_cast<void*>(zero)})
        CPxMatrix::Free(m);
}

TEST(PxMatrix, MinMaxPlainAndAbsolute) {
    float** m = MakeTable<float>(1, 2, {-5.f, 2.f});
    // A second argument of 1 compares absolute values: |-5| = 5 and |2| = 2, so the minimum is 2
    // and the maximum 5.
    EXPECT_EQ(CPxMatrix::Min(m, 1), 2.f);
    EXPECT_EQ(CPxMatrix::Min(m, 0), -5.f);
    EXPECT_EQ(CPxMatrix::Max(m, 1), 5.f);
    EXPECT_EQ(CPxMatrix::Max(m, 0), 2.f);
    CPxMatrix::Free(m);
    float** empty = CPxMatrix::Alloc<float>(0, 0);
    // Without elements the search returns its starting value, the far end of the float range.
    EXPECT_EQ(CPxMatrix::Min(empty, 0), FLT_MAX);
    EXPECT_EQ(CPxMatrix::Max(empty, 0), -FLT_MAX);
    CPxMatrix::Free(empty);
}

TEST(PxMatrix, ExplicitDimensionsOnForeignTables) {
    // These rows live on the stack and carry no recorded dimensions, so the short overloads and
    // Free must not be used on them.
    float r0[3] = {1.f, 2.f, 3.f}, r1[3] = {4.f, 5.f, 6.f};
    float* rows[2] = {r0, r1};
    EXPECT_EQ(CPxMatrix::Sum(rows, 2, 3), 21.f);
    EXPECT_DOUBLE_EQ(CPxMatrix::Average(rows, 2, 3), 3.5);
    CPxMatrix::Scale(rows, 2.f, 2, 3);
    EXPECT_EQ(r1[2], 12.f);
    EXPECT_EQ(CPxMatrix::Max(rows, 0, 2, 3), 12.f);
}

TEST(PxMatrix, HolderCopiesOwnRows) {
    CPxMatrix a;
    int** t = a.Create<int>(2, 3);
    ASSERT_NE(t, nullptr);
    t[1][2] = 9;
    CPxMatrix b(a);
    ASSERT_NE(b.GetTable(), a.GetTable());
    EXPECT_EQ(b.GetRowCount(), 2);
    int** bt = reinterpret_cast<int**>(b.GetTable());
    EXPECT_EQ(bt[1][2], 9);
    bt[1][2] = 1;
    EXPECT_EQ(t[1][2], 9);  // independent rows; both holders free their own
    CPxMatrix c;
    // Assignment copies as construction does: c receives the table holding the single 1 just
    // written through b.
    c = b;
    EXPECT_EQ(CPxMatrix::Sum(reinterpret_cast<int**>(c.GetTable())), 1);
}

}  // namespace
