// CString: formatting, comparison, the clamping sub-string functions and searching.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pxvision/platform/PxString.h"

namespace {

// Pins down the string class through independent cases that each build their own CString, so they
// can run in any order. Formatting is checked against printf output, comparison against a table of
// expected signs, and slicing against out-of-range arguments. Bad positions are met in two ways:
// Left and Mid clamp and Find answers -1, whereas GetAt and SetAt throw.
TEST(StringTest, FormatFollowsPrintfRules) {
    CString s;
    s.Format("Resize : %f", 1.5);
    EXPECT_STREQ(s, "Resize : 1.500000");
    // In %05.1f the width of five counts the point, and 2.25 is an exact binary tie that rounds to
    // the even digit, hence 002.2.
    s.Format("%d|%5d|%-4d|%05.1f|%x|%s|%c|%%", -7, 42, 3, 2.25, 255u, "ab", 'z');
    EXPECT_STREQ(s, "-7|   42|3   |002.2|ff|ab|z|%");
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
    s.AppendFormat("%d", 1);
    s.AppendFormat("-%d", 2);
    EXPECT_STREQ(s, "1-2");
}

TEST(StringTest, FormatHandlesLongOutput) {
    const std::string big(10000, 'q');
    CString s;
    s.Format("[%s]", big.c_str());
    ASSERT_EQ(s.GetLength(), 10002);
    EXPECT_EQ(s.str(), "[" + big + "]");
}

TEST(StringTest, CompareIsCaseSensitiveAndSigned) {
    struct Case {
        const char *a, *b;
        int cmp, noCase;
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},  {"abc", "abd", -1, -1}, {"abd", "abc", 1, 1},
        {"ab", "abc", -1, -1}, {"", "", 0, 0},         {"", "a", -1, -1},
        {"ABC", "abc", -1, 0}, {"abc", "ABC", 1, 0},   {"\xE9", "z", 1, 1},  // bytes unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        EXPECT_EQ(CString(c.a).Compare(c.b), c.cmp);
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.noCase);
        EXPECT_EQ(CString(c.a) == c.b, c.cmp == 0);
        EXPECT_EQ(CString(c.a) < CString(c.b), c.cmp < 0);
    }
    // A null argument sorts before "x" instead of being dereferenced.
    EXPECT_EQ(CString("x").Compare(nullptr), 1);
}

TEST(StringTest, SubstringsClampTheirArguments) {
    const CString s("pattern");
    EXPECT_STREQ(s.Left(3), "pat");
    EXPECT_STREQ(s.Left(99), "pattern");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_STREQ(s.Mid(4), "ern");
    EXPECT_STREQ(s.Mid(2, 3), "tte");
    EXPECT_STREQ(s.Mid(5, 99), "rn");
    // The start clamps to 0 but the count stays 2, so the result is "pa".
    EXPECT_STREQ(s.Mid(-3, 2), "pa");
    EXPECT_STREQ(s.Mid(99), "");
    EXPECT_STREQ(s.Right(2), "rn");
}

TEST(StringTest, FindReportsMinusOneWhenAbsent) {
    const CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    EXPECT_EQ(s.Find('.', -1), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(CString().Find('a'), -1);
}

TEST(StringTest, BadIndexRaisesInvalidArgument) {
    CString s("ab");
    EXPECT_EQ(s.GetAt(1), 'b');
    EXPECT_THROW(s.GetAt(2), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
    // EXPECT_THROW also accepts a derived type, so this needs an exception that callers can catch
    // as std::invalid_argument.
    EXPECT_THROW(s.SetAt(2, 'x'), std::invalid_argument);
}

TEST(StringTest, BufferRoundTripTakesLengthFromTerminator) {
    CString s("old");
    char* p = s.GetBuffer(16);
    // The 16 characters asked for plus the terminator make 17.
    snprintf(p, 17, "%s", "new text");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "new text");
    EXPECT_EQ(s.GetLength(), 8);
}

}  // namespace
