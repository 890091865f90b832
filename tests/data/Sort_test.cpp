// CPxSort and its units: key orders, refusals and payload round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pxvision/data/PxSort.h"

namespace {

// Collects the float keys in their current order, so a whole sort result can be compared at once.
std::vector<float> keysOf(const CPxSort& s) {
    std::vector<float> v;
    for (int i = 0; i < s.GetCount(); ++i) v.push_back(s.GetAt(i)->m_fValue);
    return v;
}

TEST(SortFloat, DirectionsAndPayloads) {
    struct Case {
        int direction;
        std::vector<float> expected;
    };
    // Only 1 sorts downwards; 0 and the values outside the enum, 2 and -1, sort upwards.
    const Case cases[] = {{0, {1, 2, 3}}, {1, {3, 2, 1}}, {2, {1, 2, 3}}, {-1, {1, 2, 3}}};
    for (const Case& c : cases) {
        // Each payload is ten times its key, so the check below can work out the expected payload
        // from the key.
        int payload[3] = {30, 10, 20};
        CPxSort s(PXST_FLOAT);
        EXPECT_EQ(s.Add(3.0f, &payload[0]), 1);
        EXPECT_EQ(s.Add(1.0f, &payload[1]), 1);
        EXPECT_EQ(s.Add(2.0f, &payload[2]), 1);
        ASSERT_EQ(s.Sort(static_cast<PXT_SortDirection>(c.direction)), 1);
        EXPECT_EQ(keysOf(s), c.expected) << "direction " << c.direction;
        // Each payload travels with its key.
        for (int i = 0; i < s.GetCount(); ++i) {
            EXPECT_EQ(*static_cast<int*>(s.GetAt(i)->m_pData),
                      static_cast<int>(c.expected[i]) * 10);
        }
    }
}

TEST(SortFloat, EqualKeysKeepInsertionOrderBothWays) {
    int a = 0, b = 0, c = 0, d = 0;
    for (PXT_SortDirection dir : {PXSD_ASCENDING, PXSD_DESCENDING}) {
        CPxSort s(PXST_FLOAT);
        s.Add(5.0f, &a);
        s.Add(1.0f, &b);
        s.Add(5.0f, &c);
        s.Add(1.0f, &d);
        ASSERT_EQ(s.Sort(dir), 1);
        std::vector<void*> order;
        for (int i = 0; i < 4; ++i) order.push_back(s.GetAt(i)->m_pData);
        // Ties keep the order of adding in both directions, so descending is not ascending read
        // backwards: a still comes before c, where a plain reversal would give c, a, d, b.
        const std::vector<void*> expected = dir == PXSD_ASCENDING
                                                ? std::vector<void*>{&b, &d, &a, &c}
                                                : std::vector<void*>{&a, &c, &b, &d};
        EXPECT_EQ(order, expected);
    }
}

TEST(SortFloat, NaNKeysSortSafelyToOneEnd) {
    CPxSort s(PXST_FLOAT);
    const float nan = std::nanf("");
    // NaN compares false with everything, itself included, so a plain less-than would give the
    // sort an inconsistent order.
    for (float v : {2.0f, nan, -1.0f, nan, 7.0f, 0.5f}) s.Add(v, nullptr);
    ASSERT_EQ(s.Sort(PXSD_ASCENDING), 1);
    const std::vector<float> k = keysOf(s);
    // Only the four real numbers are compared by value. NaN never equals NaN, so the last two
    // places need isnan.
    EXPECT_EQ((std::vector<float>{k[0], k[1], k[2], k[3]}),
              (std::vector<float>{-1.0f, 0.5f, 2.0f, 7.0f}));
    EXPECT_TRUE(std::isnan(k[4]) && std::isnan(k[5]));
}

TEST(SortString, CaseSensitiveOrder) {
    CPxSort s(PXST_STRING);
    for (const char* t : {"b", "B", "a", "ab", ""}) EXPECT_EQ(s.Add(CString(t), nullptr), 1);
    ASSERT_EQ(s.Sort(PXSD_ASCENDING), 1);
    std::vector<CString> texts;
    for (int i = 0; i < s.GetCount(); ++i) texts.push_back(s.GetAt(i)->m_strText);
    // Capitals come before small letters, the empty text comes first, and a prefix such as "a"
    // precedes the longer "ab".
    EXPECT_EQ(texts, (std::vector<CString>{"", "B", "a", "ab", "b"}));
    // Sorts the same units again, so a sorter can be reordered without adding anything anew.
    ASSERT_EQ(s.Sort(PXSD_DESCENDING), 1);
    EXPECT_EQ(s.GetAt(0)->m_strText, CString("b"));
    EXPECT_EQ(s.GetAt(4)->m_strText, CString(""));
}

TEST(SortAdd, WrongKeyKindIsRefused) {
    CPoint p(2, 3);
    CPxSort strings(PXST_STRING);
    EXPECT_EQ(strings.Add(1.0f, nullptr), 0);
    EXPECT_EQ(strings.Add(p, nullptr, 0), 0);
    EXPECT_EQ(strings.GetCount(), 0);

    CPxSort floats(PXST_FLOAT);
    EXPECT_EQ(floats.Add(CString("x"), nullptr), 0);
    EXPECT_EQ(floats.Add(p, nullptr, 0), 0);
    EXPECT_EQ(floats.GetCount(), 0);

    // Neither value is a sort type the sorter handles, so each kind of key is refused and Sort
    // itself reports 0.
    for (int type : {2, 4}) {
        CPxSort other(static_cast<PXT_SortType>(type));
        EXPECT_EQ(other.Add(1.0f, nullptr), 0);
        EXPECT_EQ(other.Add(CString("x"), nullptr), 0);
        EXPECT_EQ(other.Add(p, nullptr, 0), 0);
        EXPECT_EQ(other.Sort(PXSD_ASCENDING), 0);
    }
}

TEST(SortPoint, AcceptedButNotSorted) {
    CPxSort s(PXST_POINT);
    CPoint a(5, 1), b(2, 3);
    EXPECT_EQ(s.Add(a, &a, 123), 1);
    EXPECT_EQ(s.Add(b, &b, 0), 1);
    // Points can be added, but sorting them is refused with 0 and the units stay where they are.
    EXPECT_EQ(s.Sort(PXSD_ASCENDING), 0);
    ASSERT_EQ(s.GetCount(), 2);
    EXPECT_EQ(s.GetAt(0)->m_pData, &a);  // insertion order kept
    // The key is x * 100000 + y, here 2 * 100000 + 3. Whole numbers of this size are exact in a
    // float, so comparing for equality works.
    EXPECT_EQ(s.GetAt(1)->m_fValue, 200003.0f);
    // 5 * 100000 + 1: the 123 passed as third argument has no part in the key.
    EXPECT_EQ(s.GetAt(0)->m_fValue, 500001.0f);

    // The unit class uses a factor of 10000, the sorter 100000.
    CPxSUPointXY unit(b, &b);
    // With the smaller factor the same point gives 2 * 10000 + 3, so keys from the unit class and
    // from the sorter must not be mixed.
    EXPECT_EQ(unit.m_fValue, 20003.0f);
    EXPECT_EQ(unit.m_pData, &b);
}

TEST(SortUnits, CopiesAndDefaults) {
    int payload = 0;
    CPxSUString s(CString("key"), &payload);
    CPxSUString copy(s);
    EXPECT_EQ(copy.m_strText, CString("key"));
    // Units copy the payload pointer and not what it points to, so the payload has to outlive its
    // units.
    EXPECT_EQ(copy.m_pData, &payload);
    CPxSUFloat f(2.5f, &payload);
    CPxSortUnit u;
    EXPECT_EQ(u.m_pData, nullptr);
    EXPECT_EQ(u.m_fValue, 0.0f);
    EXPECT_TRUE(u.m_strText.IsEmpty());
    u = f;
    EXPECT_EQ(u.m_fValue, 2.5f);
    EXPECT_EQ(u.m_pData, &payload);
}

TEST(SortEdges, EmptySorterAndBadIndex) {
    CPxSort s(PXST_FLOAT);
    // Nothing to sort counts as success, unlike a sort type that can't be sorted, which gives 0.
    EXPECT_EQ(s.Sort(PXSD_ASCENDING), 1);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_THROW(s.GetAt(0), CInvalidArgException);
    s.Add(1.0f, nullptr);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
    // With one unit only index 0 is valid; the count itself is already out of range.
    EXPECT_THROW(s.GetAt(1), CInvalidArgException);
}

}  // namespace
