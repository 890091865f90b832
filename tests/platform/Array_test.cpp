// CArray family, CTypedPtrArray and CMap.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "pxvision/platform/PxArray.h"

namespace {

// Copying into a std::vector lets EXPECT_EQ compare size and elements at once and print both sides
// on a mismatch.
std::vector<int> contents(const CArray<int, int>& a) {
    return std::vector<int>(a.begin(), a.end());
}

CArray<int, int> make(std::initializer_list<int> values) {
    CArray<int, int> a;
    for (int v : values) a.Add(v);
    return a;
}

TEST(ArrayTest, BadIndicesRaiseInvalidArgument) {
    struct Case {
        const char* what;
        std::function<void(CArray<int, int>&)> op;
    };
    // The array holds three elements, so 3 is the first bad index. RemoveAt(2, 2) starts on a
    // valid index but would end at 4. In RemoveAt(1, 0x7FFFFFFF) the sum of index and count does
    // not fit an int, so a check that simply adds them could wrap and let the call through.
    const Case cases[] = {
        {"GetAt(size)", [](CArray<int, int>& a) { a.GetAt(3); }},
        {"GetAt(-1)", [](CArray<int, int>& a) { a.GetAt(-1); }},
        {"operator[](size)", [](CArray<int, int>& a) { a[3] = 0; }},
        {"SetAt(size)", [](CArray<int, int>& a) { a.SetAt(3, 0); }},
        {"ElementAt(-1)", [](CArray<int, int>& a) { a.ElementAt(-1); }},
        {"RemoveAt(3)", [](CArray<int, int>& a) { a.RemoveAt(3); }},
        {"RemoveAt(2, 2)", [](CArray<int, int>& a) { a.RemoveAt(2, 2); }},
        {"RemoveAt(1, huge)", [](CArray<int, int>& a) { a.RemoveAt(1, 0x7FFFFFFF); }},
        {"RemoveAt(-1)", [](CArray<int, int>& a) { a.RemoveAt(-1); }},
        {"InsertAt(-1)", [](CArray<int, int>& a) { a.InsertAt(-1, 0); }},
        {"InsertAt count -1", [](CArray<int, int>& a) { a.InsertAt(0, 0, -1); }},
        {"SetAtGrow(-1)", [](CArray<int, int>& a) { a.SetAtGrow(-1, 0); }},
        {"SetSize(-1)", [](CArray<int, int>& a) { a.SetSize(-1); }},
    };
    for (const Case& c : cases) {
        CArray<int, int> a = make({1, 2, 3});
        EXPECT_THROW(c.op(a), CInvalidArgException) << c.what;
        EXPECT_EQ(contents(a), std::vector<int>({1, 2, 3})) << c.what << " changed the array";
    }
    CArray<int, int> empty;
    // The same failure can also be caught as the standard exception type. In an empty array even
    // index 0 is out of range.
    EXPECT_THROW(empty.GetAt(0), std::invalid_argument);
    EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(ArrayTest, GrowingInsertingAndRemoving) {
    CArray<int, int> a = make({1, 2, 3});
    // Size 3 grows to 6: the skipped slots 3 and 4 read as 0.
    a.SetAtGrow(5, 9);
    EXPECT_EQ(contents(a), std::vector<int>({1, 2, 3, 0, 0, 9}));
    a.InsertAt(1, 7, 2);
    EXPECT_EQ(contents(a), std::vector<int>({1, 7, 7, 2, 3, 0, 0, 9}));
    // Takes out indices 3 to 6, the values 2, 3, 0, 0, so the 9 moves down from 7 to 3.
    a.RemoveAt(3, 4);
    EXPECT_EQ(contents(a), std::vector<int>({1, 7, 7, 9}));
    a.InsertAt(6, 4);  // past the end: grows first
    EXPECT_EQ(contents(a), std::vector<int>({1, 7, 7, 9, 0, 0, 4}));
    a.RemoveAt(7, 0);  // an empty range at the end is fine
    EXPECT_EQ(a.GetUpperBound(), 6);
    a.SetSize(2);
    EXPECT_EQ(contents(a), std::vector<int>({1, 7}));
    // Source and destination are the same array, so growing must not lose the elements still to be
    // copied, nor may the loop follow the growing size.
    a.Append(a);
    EXPECT_EQ(contents(a), std::vector<int>({1, 7, 1, 7}));
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

struct Item {
    int value;
};

TEST(ArrayTest, TypedPointerArrayReadsAndWritesItsType) {
    Item x{1}, y{2};
    CTypedPtrArray<CPtrArray, Item*> a;
    EXPECT_EQ(a.Add(&x), 0);
    // Skips index 1, which must then read as a null pointer.
    a.SetAtGrow(2, &y);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[1], nullptr);
    EXPECT_EQ(a.GetAt(2)->value, 2);
    a[1] = &y;
    a.ElementAt(0)->value = 5;
    EXPECT_EQ(x.value, 5);
    EXPECT_EQ(a.GetAt(1), &y);
    EXPECT_THROW(a.GetAt(3), CInvalidArgException);
}

TEST(ArrayTest, StringArrayHoldsCopies) {
    CStringArray names;
    char buf[] = "first";
    names.Add(buf);
    // Changing the buffer after Add shows that the array does not keep the caller's pointer.
    buf[0] = 'X';
    names.Add(CString("second"));
    EXPECT_STREQ(names[0], "first");
    EXPECT_STREQ(names.GetAt(1), "second");
}

TEST(MapTest, LookupInsertRemoveAndIterateAgainstStdMap) {
    CMap<int, int, int, int> m;
    // With 17 buckets and a key shifted right by 4, keys 0, 272 and 544 give 0, 17 and 34, which
    // all fall into bucket 0.
    m.InitHashTable(17);
    std::map<int, int> oracle;
    // Keys that share buckets (multiples of 17 << 4) and negative keys.
    const int keys[] = {0, 272, 544, -1, 5, 99999, 16, 17, -272};
    int v = 100;
    for (int k : keys) {
        m[k] = v;
        oracle[k] = v++;
    }
    m.SetAt(5, 55);
    oracle[5] = 55;
    // 272 shares its bucket with 0 and 544; the later lookup of 544 shows that removal leaves the
    // neighbours reachable.
    EXPECT_TRUE(m.RemoveKey(272));
    oracle.erase(272);
    EXPECT_FALSE(m.RemoveKey(272));
    EXPECT_EQ(m.GetCount(), static_cast<int>(oracle.size()));

    std::map<int, int> seen;
    // GetNextAssoc moves pos on and sets it to null after the last pair, which ends the loop.
    for (POSITION pos = m.GetStartPosition(); pos;) {
        int key = 0, value = 0;
        m.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.emplace(key, value).second) << "key visited twice: " << key;
    }
    EXPECT_EQ(seen, oracle);

    // -7 is not among the stored values, so an untouched output can be told from a found one.
    int out = -7;
    EXPECT_TRUE(m.Lookup(544, out));
    EXPECT_EQ(out, oracle[544]);
    out = -7;
    EXPECT_FALSE(m.Lookup(272, out));
    EXPECT_EQ(out, -7) << "a failed lookup leaves the value alone";
    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.GetStartPosition(), nullptr);
}

}  // namespace
