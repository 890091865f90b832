/*
 * Tests the typed value class CPxRData and the PXF_RD functions beneath it, which allocate, size,
 * copy, parse and free storage by type. Storage travels as a bare void pointer that only the
 * accompanying type gives a meaning, so both must stay paired from allocation to release. A single
 * table of texts drives the free parser and the member function alike, with a sentinel written
 * beforehand to reveal unwanted writes. Blocks know their own length, and the tests read it back
 * through the size function.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstring>
#include <string>

#include "pxvision/data/PxRData.h"

namespace {

// A fresh block of the given bytes, made through the public interface.
void* makeBlock(const std::string& bytes) {
    // Must start as null, because allocation first releases whatever value the pointer already
    // holds.
    void* block = nullptr;
    PXF_RDAlloc(PXRD_BLOCK, block, static_cast<int>(bytes.size()));
    // An empty string still yields a block of length 0, but there are no bytes to copy.
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

TEST(RDataSize, ByType) {
    CString longText("a long text that is not four bytes");
    void* block = makeBlock(std::string(10, 'q'));
    EXPECT_EQ(PXF_RDSizeOf(PXRD_CHAR, nullptr), 1);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_INT, nullptr), 4);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_RAW32, nullptr), 4);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_DOUBLE, nullptr), 8);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_POINT, nullptr), 8);
    // A string counts as 4 however long its text is, so this size can't serve as a text length.
    EXPECT_EQ(PXF_RDSizeOf(PXRD_STRING, &longText), 4);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_BLOCK, block), 10);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_BLOCK, nullptr), 0);
    // An unknown type gives 0 even when the pointer leads to a real block, since the type decides
    // how the storage is read.
    EXPECT_EQ(PXF_RDSizeOf(static_cast<PXT_RDataType>(7), block), 0);
    EXPECT_EQ(PXF_RDSizeOf(static_cast<PXT_RDataType>(-1), block), 0);
    PXF_RDFree(PXRD_BLOCK, block);
    EXPECT_EQ(block, nullptr);
}

TEST(RDataBlock, SetCopiesWholeBlockAndKeepsItsLength) {
    void* src = makeBlock("0123456789");
    void* dst = nullptr;
    PXF_RDSet(PXRD_BLOCK, dst, src);  // allocates a block of the source's length
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(PXF_RDSizeOf(PXRD_BLOCK, dst), 10);
    EXPECT_EQ(std::memcmp(dst, "0123456789", 10), 0);

    void* small = makeBlock("ab");
    PXF_RDSet(PXRD_BLOCK, small, src);  // a shorter block is replaced, never overrun
    EXPECT_EQ(PXF_RDSizeOf(PXRD_BLOCK, small), 10);
    EXPECT_EQ(std::memcmp(small, "0123456789", 10), 0);

    void* big = makeBlock(std::string(16, 'z'));
    PXF_RDSet(PXRD_BLOCK, big, src);  // a longer block keeps its length
    EXPECT_EQ(PXF_RDSizeOf(PXRD_BLOCK, big), 16);
    // The ten source bytes overwrite the front and the last six bytes keep their z, so the length
    // alone doesn't tell how much was copied.
    EXPECT_EQ(std::string(static_cast<char*>(big), 16), "0123456789zzzzzz");

    void* same = src;
    PXF_RDSet(PXRD_BLOCK, same, src);  // onto itself: the block stays as it is
    EXPECT_EQ(same, src);
    EXPECT_EQ(std::memcmp(src, "0123456789", 10), 0);

    // Get takes no buffer size and copies the whole block, so the buffer needs at least the
    // block's length of 10.
    char out[10];
    PXF_RDGet(PXRD_BLOCK, out, src);
    EXPECT_EQ(std::memcmp(out, "0123456789", 10), 0);
    // The pointer named same is left out on purpose of ownership: it equals src, and freeing both
    // would release one block twice.
    for (void** p : {&src, &dst, &small, &big}) PXF_RDFree(PXRD_BLOCK, *p);
}

TEST(RDataFree, StringAndNull) {
    void* s = nullptr;
    PXF_RDAlloc(PXRD_STRING, s);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(static_cast<CString*>(s)->IsEmpty());
    *static_cast<CString*>(s) = "kept until freed";
    PXF_RDAlloc(PXRD_STRING, s);  // releases and starts empty again
    EXPECT_TRUE(static_cast<CString*>(s)->IsEmpty());
    PXF_RDFree(PXRD_STRING, s);
    EXPECT_EQ(s, nullptr);
    PXF_RDFree(PXRD_STRING, s);  // null stays null
    EXPECT_EQ(s, nullptr);
}

// One parsing case: the text, the result of the free function and the value afterwards
// (printed by type). A refused text must leave the sentinel the storage held before.
struct TextCase {
    PXT_RDataType type;
    const char* text;
    int result;
    const char* value;  // expected value after the call, printed as the test prints it
};

// Turns a value into text so that cases of all types can be compared as strings. The storage must
// really hold the given type, because the pointer is cast without a check.
std::string printValue(PXT_RDataType type, void* data) {
    char buf[64];
    switch (type) {
        case PXRD_CHAR:
            return std::string(1, *static_cast<char*>(data));
        case PXRD_INT:
        case PXRD_RAW32:
            return std::to_string(*static_cast<int32_t*>(data));
        case PXRD_DOUBLE:
            // Seventeen significant digits tell any two doubles apart, so a result that is off by
            // the last bit prints differently.
            snprintf(buf, sizeof buf, "%.17g", *static_cast<double*>(data));
            return buf;
        case PXRD_POINT: {
            const CPoint& p = *static_cast<CPoint*>(data);
            return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        }
        case PXRD_STRING:
            return static_cast<CString*>(data)->str();
        default:
            return "?";
    }
}

// Writes a value that differs from the fresh default and from what the accepted texts in the table
// produce. An unchanged sentinel thus proves that a refused text wrote nothing.
void putSentinel(PXT_RDataType type, void* data) {
    switch (type) {
        case PXRD_CHAR:
            *static_cast<char*>(data) = '#';
            break;
        case PXRD_INT:
        case PXRD_RAW32:
            *static_cast<int32_t*>(data) = -77;
            break;
        case PXRD_DOUBLE:
            *static_cast<double*>(data) = -7.25;
            break;
        case PXRD_POINT:
            *static_cast<CPoint*>(data) = CPoint(-7, -8);
            break;
        case PXRD_STRING:
            *static_cast<CString*>(data) = "sentinel";
            break;
        default:
            break;
    }
}

// These strings must be defined above the table, which keeps their c_str() pointers; objects in
// one source file are initialized in order. 400 nines lie beyond the int range and beyond the
// double limit of about 1.8e308.
const std::string kHugeDigits(400, '9');
// 302 characters with the value 42, which shows that the value and not the length decides about
// overflow.
const std::string kLongZeros = std::string(300, '0') + "42";
// The value is 1e-401, far below the smallest positive double of about 4.9e-324.
const std::string kTinyFraction = "0." + std::string(400, '0') + "1";

// Int texts may hold digits only and double texts digits with at most one point, so signs, blanks
// and exponents are refused. Points are looser: signs, blanks and text around the brackets pass.
// They need the comma, the closing bracket and something on both sides of the comma, but not the
// opening bracket, so "12,4]" is accepted and "12,4" is not.
const TextCase kTextCases[] = {
    {PXRD_CHAR, "xyz", 1, "x"},
    {PXRD_CHAR, "", 0, "#"},
    {PXRD_INT, "0042", 1, "42"},
    {PXRD_INT, "4 2", 0, "-77"},
    {PXRD_INT, "-5", 0, "-77"},
    {PXRD_INT, "+5", 0, "-77"},
    {PXRD_INT, " 5", 0, "-77"},
    {PXRD_INT, "", 0, "-77"},
    {PXRD_INT, "2147483647", 1, "2147483647"},
    {PXRD_INT, "2147483648", 0, "-77"},  // outside the int range: refused, not wrapped
    {PXRD_INT, kLongZeros.c_str(), 1, "42"},
    {PXRD_INT, kHugeDigits.c_str(), 0, "-77"},
    {PXRD_DOUBLE, "3.5", 1, "3.5"},
    {PXRD_DOUBLE, "3.5.1", 0, "-7.25"},
    {PXRD_DOUBLE, "-3.5", 0, "-7.25"},
    {PXRD_DOUBLE, "1e5", 0, "-7.25"},
    {PXRD_DOUBLE, "3,5", 0, "-7.25"},
    {PXRD_DOUBLE, "", 0, "-7.25"},
    {PXRD_DOUBLE, ".5", 1, "0.5"},
    {PXRD_DOUBLE, "5.", 1, "5"},
    {PXRD_DOUBLE, ".", 1, "0"},
    {PXRD_DOUBLE, "0042.250", 1, "42.25"},
    {PXRD_DOUBLE, kHugeDigits.c_str(), 0, "-7.25"},  // beyond the double range
    {PXRD_DOUBLE, kTinyFraction.c_str(), 1, "0"},    // below the smallest double: rounds to 0
    {PXRD_POINT, "[12,-4]", 1, "(12,-4)"},
    {PXRD_POINT, "[12]", 0, "(-7,-8)"},
    {PXRD_POINT, "12,4", 0, "(-7,-8)"},
    {PXRD_POINT, "12,4]", 1, "(12,4)"},
    {PXRD_POINT, "x[ 3, +7]y", 1, "(3,7)"},
    {PXRD_POINT, "[,4]", 0, "(-7,-8)"},
    {PXRD_POINT, "[4,]", 0, "(-7,-8)"},
    {PXRD_POINT, "[a,b]", 1, "(0,0)"},  // read as atoi reads: no digits is 0
    {PXRD_POINT, "[7x,9y]", 1, "(7,9)"},
    {PXRD_POINT, "[-2147483648,2147483647]", 1, "(-2147483648,2147483647)"},
    {PXRD_POINT, "[99999999999,1]", 0, "(-7,-8)"},
    {PXRD_POINT, "[1,2", 0, "(-7,-8)"},
    {PXRD_POINT, "[", 0, "(-7,-8)"},
    {PXRD_STRING, "hello, world", 1, "hello, world"},
    {PXRD_STRING, "", 0, "sentinel"},
    {PXRD_RAW32, "123", 1, "-77"},  // no text form: nothing written, still 1
};

TEST(RDataText, FreeFunctionTable) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " text '" + c.text + "'");
        void* data = nullptr;
        PXF_RDAlloc(c.type, data);
        // Has to follow the allocation, which creates the storage and would reset the value.
        putSentinel(c.type, data);
        EXPECT_EQ(PXF_RDSetFromString(c.type, data, CString(c.text)), c.result);
        EXPECT_EQ(printValue(c.type, data), c.value);
        PXF_RDFree(c.type, data);
    }
}

TEST(RDataText, MemberMatchesFreeFunction) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " text '" + c.text + "'");
        CPxRData d(c.type);
        // The typed constructor has already allocated storage, so Get gives a place to write to.
        // From here on only the stored value is compared, not a result code.
        putSentinel(c.type, d.Get());
        d.SetFromString(c.text);
        EXPECT_EQ(printValue(c.type, d.Get()), c.value);
    }
}

TEST(RDataText, TypesWithoutTextFormAndBadTypes) {
    void* block = makeBlock("abc");
    // A block has no text form: the call reports 1, as for raw values in the table, and leaves the
    // bytes alone.
    EXPECT_EQ(PXF_RDSetFromString(PXRD_BLOCK, block, "xyz"), 1);
    EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
    PXF_RDFree(PXRD_BLOCK, block);
    int v = 5;
    // An unknown type is refused with 0 and the int behind the pointer stays 5.
    EXPECT_EQ(PXF_RDSetFromString(static_cast<PXT_RDataType>(9), &v, "7"), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(PXF_RDSetFromString(PXRD_INT, nullptr, "7"), 0);  // no storage to write

    CPxRData untyped;
    untyped.SetFromString("12");
    // Without a type there is nothing to parse into, and the text doesn't make the value pick a
    // type by itself.
    EXPECT_EQ(untyped.Get(), nullptr);
    CPxRData d(PXRD_INT);
    d.SetFromString(nullptr);
    // Null text is ignored, so the int keeps the 0 it was allocated with.
    EXPECT_EQ(static_cast<int>(d), 0);
}

TEST(RDataText, SetFromStringWithTypeAllocatesFirst) {
    CPxRData d(CString("old"));
    d.SetID(4);
    // This form switches the type before parsing, so the string "old" is gone and the text is read
    // as a point.
    d.SetFromString(PXRD_POINT, "[5,6]");
    EXPECT_EQ(d.GetType(), PXRD_POINT);
    EXPECT_EQ(static_cast<CPoint>(d), CPoint(5, 6));
    d.SetFromString(PXRD_INT, "bad");  // the fresh value stays the default
    EXPECT_EQ(d.GetType(), PXRD_INT);
    // The switch to int happened although the text was refused, so neither the point nor its
    // coordinates remain.
    EXPECT_EQ(static_cast<int>(d), 0);
}

TEST(RDataText, FormChecks) {
    // The checks look at form alone. Empty text passes both, yet the parser refuses it, so passing
    // a check doesn't mean that parsing succeeds. A lone "." passes as a double and parses to 0.
    struct {
        const char* text;
        int intForm, doubleForm;
    } cases[] = {{"", 1, 1},  {"12", 1, 1}, {"1.2", 0, 1}, {"1..2", 0, 0},
                 {".", 0, 1}, {"-1", 0, 0}, {"1 2", 0, 0}, {"1e3", 0, 0}};
    for (const auto& c : cases) {
        CString t(c.text);
        EXPECT_EQ(PXF_RDIsIntForm(t), c.intForm) << c.text;
        EXPECT_EQ(PXF_RDIsDoubleForm(t), c.doubleForm) << c.text;
    }
}

// The meaning of "3.5" must not depend on the process locale. Needs a comma-decimal locale; the
// machine may have none installed, in which case switching to one must fail cleanly.
TEST(RDataText, DoubleIgnoresCommaDecimalLocale) {
    locale_t comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        comma = newlocale(LC_NUMERIC_MASK, name, nullptr);
        if (comma) break;
    }
    if (!comma) {
        // A failed setlocale returns null and leaves the locale as it was, here the "C" locale
        // that a program starts with.
        EXPECT_EQ(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
        EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    // uselocale switches the calling thread only and returns the previous locale, which is needed
    // to switch back.
    const locale_t previous = uselocale(comma);
    // Confirms that the comma is really in force; otherwise the parse below would prove nothing.
    ASSERT_STREQ(localeconv()->decimal_point, ",");
    double v = 0.0;
    EXPECT_EQ(PXF_RDSetFromString(PXRD_DOUBLE, &v, "3.5"), 1);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(PXF_RDSetFromString(PXRD_DOUBLE, &v, "3,5"), 0);
    // Must come before freelocale, because a locale that a thread still uses may not be freed.
    uselocale(previous);
    freelocale(comma);
}

TEST(RData, EmptyAndTypedConstruction) {
    CPxRData e;
    EXPECT_EQ(e.GetType(), -1);
    EXPECT_EQ(e.Get(), nullptr);
    EXPECT_EQ(e.GetID(), -1);
    EXPECT_EQ(e.GetLink(), nullptr);
    EXPECT_EQ(e.GetSize(), 0);

    const int i = 7;
    const double d = 2.5;
    const CString s("txt");
    const CPoint p(3, -4);
    EXPECT_EQ(CPxRData(i).GetType(), PXRD_INT);
    EXPECT_EQ(static_cast<int>(CPxRData(i)), 7);
    EXPECT_EQ(CPxRData(d).GetType(), PXRD_DOUBLE);
    EXPECT_EQ(static_cast<double>(CPxRData(d)), 2.5);
    EXPECT_EQ(CPxRData(s).GetType(), PXRD_STRING);
    EXPECT_EQ(static_cast<CString>(CPxRData(s)), "txt");
    EXPECT_EQ(CPxRData(p).GetType(), PXRD_POINT);
    EXPECT_EQ(static_cast<CPoint>(CPxRData(p)), p);
    EXPECT_EQ(CPxRData(p).GetID(), -1);

    // Conversions of another type give the default value.
    EXPECT_EQ(static_cast<double>(CPxRData(i)), 0.0);
    EXPECT_EQ(static_cast<CString>(CPxRData(p)), "");
    int32_t raw = 0x12345678;
    // Raw 32-bit values are the exception to the matching rule, as they can be read as int too.
    EXPECT_EQ(static_cast<int>(CPxRData(PXRD_RAW32, &raw, 3)), 0x12345678);
}

TEST(RData, SetKeepsIdAndLinkAndReplacesOtherTypes) {
    CPxRData d(CString("text"));
    int link = 0;
    d.SetID(12);
    d.SetLink(&link);
    // Assignment replaces type and value but not ID and link, which belong to the holder and not
    // to its content.
    d = 5;
    EXPECT_EQ(d.GetType(), PXRD_INT);
    EXPECT_EQ(static_cast<int>(d), 5);
    EXPECT_EQ(d.GetID(), 12);
    EXPECT_EQ(d.GetLink(), &link);
    d = CPoint(1, 2);
    EXPECT_EQ(static_cast<CPoint>(d), CPoint(1, 2));
    d = 1.25;
    EXPECT_EQ(static_cast<double>(d), 1.25);
    int out = 0;
    d = 9;
    // Copies the value out by its current type, so the target must be an int at this moment.
    d.Get(&out);
    EXPECT_EQ(out, 9);
    d.Get(nullptr);  // nothing copied, no crash
}

TEST(RData, CopiesAreDeep) {
    int link = 0;
    CPxRData s(CString("first"));
    s.SetID(3);
    s.SetLink(&link);
    CPxRData copy(s);
    EXPECT_EQ(copy.GetID(), 3);
    // The link is copied as a plain address, so both values point at the same variable, while the
    // text is duplicated.
    EXPECT_EQ(copy.GetLink(), &link);
    *static_cast<CString*>(copy.Get()) = "changed";
    EXPECT_EQ(static_cast<CString>(s), "first");

    void* block = makeBlock("0123456789");
    CPxRData b(PXRD_BLOCK, block, 8);
    // Freeing the source right away shows that b holds its own copy. Its size of 10 comes from the
    // block itself, and the 8 passed above is the ID.
    PXF_RDFree(PXRD_BLOCK, block);
    EXPECT_EQ(b.GetSize(), 10);
    EXPECT_EQ(b.GetID(), 8);
    CPxRData b2;
    b2 = b;
    ASSERT_NE(b2.Get(), b.Get());
    EXPECT_EQ(b2.GetSize(), 10);
    EXPECT_EQ(std::memcmp(b2.Get(), "0123456789", 10), 0);
    CPxRData& alias = b2;
    // Source and target are one object, so an assignment that released its storage first would
    // then read a freed block.
    b2 = alias;  // self-assignment keeps the value
    EXPECT_EQ(b2.GetSize(), 10);

    CPxRData a(PXRD_BLOCK);
    EXPECT_EQ(a.GetSize(), 0);  // an allocated block starts empty
    // An unknown type still releases the old value and leaves the object untyped and without
    // storage.
    a.Alloc(static_cast<PXT_RDataType>(42));
    EXPECT_EQ(a.GetType(), -1);
    EXPECT_EQ(a.Get(), nullptr);
}

}  // namespace
