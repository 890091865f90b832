// CPxIndexConvert: label merging against a brute-force partition oracle.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pxvision/image/PxIndexConvert.h"

namespace {

// The result depends on when this is called: right after Init each entry is its own index, and
// after CompleteIndexTable it is the number of its class.
std::vector<int> targets(const CPxIndexConvert& t) {
    std::vector<int> out;
    for (int i = 0; i < t.GetCount(); ++i) out.push_back(t.GetAtTo(i));
    return out;
}

TEST(IndexConvert, MergesAndNumbersClassesInRootOrder) {
    CPxIndexConvert t;
    EXPECT_EQ(t.Init(5), 1);
    EXPECT_EQ(t.Add(1, 3), 1);
    EXPECT_EQ(t.Add(3, 4), 1);
    EXPECT_EQ(t.GetMinIndex(4), 1);
    EXPECT_EQ(t.GetMinIndex(2), 2);
    // The classes are {0}, {1, 3, 4} and {2}. Numbers follow the roots 0, 1 and 2, so entries 3
    // and 4 take the number of root 1.
    EXPECT_EQ(t.CompleteIndexTable(), 3);
    EXPECT_EQ(targets(t), (std::vector<int>{0, 1, 2, 1, 1}));

    // The smaller root wins whichever side it is on, and merging inside a class changes nothing.
    t.Create(6);
    t.Add(5, 4);
    t.Add(4, 2);
    t.Add(2, 5);
    EXPECT_EQ(t.GetMinIndex(5), 2);
    // Index 5 is not a root here, yet the whole class {2, 4, 5} has to move under 0. The check
    // reads index 4, which this call does not name.
    t.Add(0, 5);
    EXPECT_EQ(t.GetMinIndex(4), 0);
    EXPECT_EQ(t.CompleteIndexTable(), 3);  // {0, 2, 4, 5}, {1}, {3}
    EXPECT_EQ(targets(t), (std::vector<int>{0, 1, 0, 2, 0, 0}));
}

// Random merges agree with a brute-force partition: same classes, numbered by their smallest
// member in increasing order.
TEST(IndexConvert, AgreesWithPartitionOracle) {
    std::mt19937 rng(5);
    for (int round = 0; round < 50; ++round) {
        const int n = 1 + int(rng() % 200);
        CPxIndexConvert t;
        t.Create(n);
        std::vector<int> cls(n);
        for (int i = 0; i < n; ++i) cls[i] = i;
        const int adds = int(rng() % (2 * n));
        for (int k = 0; k < adds; ++k) {
            const int a = int(rng() % n), b = int(rng() % n);
            t.Add(a, b);
            // Both labels are copied before the loop because it rewrites cls. Reading cls[b]
            // inside it would give ca once b itself was relabelled, and later members would be
            // missed.
            const int ca = cls[a], cb = cls[b];
            for (int& c : cls)
                if (c == cb) c = ca;
        }
        // Oracle numbering: classes in the order of their smallest member.
        std::vector<int> number(n, -1), expected(n);
        int next = 0;
        for (int i = 0; i < n; ++i) {
            // A label need not be the smallest member: merging (2, 1) with n = 3 gives cls {0, 2,
            // 2}. Going up through i still meets each class at its smallest member first, so
            // expected becomes {0, 1, 1}.
            if (number[cls[i]] < 0) number[cls[i]] = next++;
            expected[i] = number[cls[i]];
        }
        // Roots are compared before CompleteIndexTable, which turns the entries into class
        // numbers.
        for (int i = 0; i < n; ++i) {
            int smallest = i;
            for (int j = 0; j < n; ++j)
                if (cls[j] == cls[i] && j < smallest) smallest = j;
            ASSERT_EQ(t.GetMinIndex(i), smallest) << "round " << round << " i " << i;
        }
        ASSERT_EQ(t.CompleteIndexTable(), next);
        ASSERT_EQ(targets(t), expected) << "round " << round;
    }
}

TEST(IndexConvert, CopiesOwnTheirEntries) {
    CPxIndexConvert a;
    a.Init(4);
    a.Add(2, 3);
    CPxIndexConvert b(a);
    // This joins 0 to the copied class {2, 3}. If the two objects shared entries, a would answer 0
    // for index 3 as well.
    b.Add(0, 3);
    EXPECT_EQ(a.GetMinIndex(3), 2);
    EXPECT_EQ(b.GetMinIndex(3), 0);
    CPxIndexConvert c;
    c.Init(1);
    c = a;
    // Emptying the source after the assignment shows that c, which had one entry before, now holds
    // four of its own.
    a.Create(0);
    ASSERT_EQ(c.GetCount(), 4);
    EXPECT_EQ(c.GetMinIndex(3), 2);
    CPxIndexConvert& same = c;
    c = same;  // self-assignment keeps the entries
    EXPECT_EQ(c.CompleteIndexTable(), 3);
    EXPECT_EQ(targets(c), (std::vector<int>{0, 1, 2, 2}));
}

TEST(IndexConvert, OutOfRangeIndicesAreRefused) {
    CPxIndexConvert t;
    EXPECT_EQ(t.GetAtTo(0), -1);
    EXPECT_EQ(t.Add(0, 0), 0);
    EXPECT_EQ(t.CompleteIndexTable(), 0);
    t.Init(3);
    EXPECT_EQ(t.Add(-1, 2), 0);
    // 3 equals the count, so it is the first index past the end.
    EXPECT_EQ(t.Add(1, 3), 0);
    EXPECT_EQ(t.GetMinIndex(3), -1);
    EXPECT_EQ(t.GetAtTo(-1), -1);
    EXPECT_EQ(targets(t), (std::vector<int>{0, 1, 2}));
    // A negative count reports failure and also drops the three entries, while a count of 0 below
    // is a success.
    EXPECT_EQ(t.Init(-4), 0);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.Create(0), 1);
    EXPECT_EQ(t.GetCount(), 0);
}

}  // namespace
