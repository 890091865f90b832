/*
 * Tests CPxGUID as a value that moves between three forms: its fields, its text and a 16-byte
 * binary record. Most tests start from sample(), convert it and compare with literal text or
 * bytes, or convert back and compare with operator==. Failed parsing and short reads are checked
 * for leaving the target as it was. Random values from Create are used for further round trips and
 * for the version bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pxvision/data/PxGUID.h"
#include "pxvision/platform/PxFile.h"

namespace {

// All sixteen bytes differ, so a swapped or misplaced byte shows up in the output. The leading
// zero digit shows whether a form pads its numbers.
CPxGUID sample() {
    _GUID g{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    return CPxGUID(g);
}

TEST(GUID, EmptyRegistryForm) {
    const CPxGUID g;
    EXPECT_EQ(g.CheckEmpty(), 1);
    EXPECT_EQ(g.GetString(CPxGUID::GUID_REGISTRY), "{00000000-0000-0000-0000-000000000000}\r\n");
    EXPECT_EQ(static_cast<CString>(g), "{00000000-0000-0000-0000-000000000000}\r\n");
}

TEST(GUID, FourTextForms) {
    const CPxGUID g = sample();
    // The third group is written in lower case and the others in upper case, so an exact text
    // comparison depends on this mix.
    const std::string reg = "{0123ABCD-4567-89ef-FEDC-BA9876543210}";
    // These numbers are not padded: 0x0123ABCD becomes 0x123abcd.
    const std::string vals =
        "0x123abcd, 0x4567, 0x89ef, 0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, "
        "0x32, 0x10";
    EXPECT_EQ(g.GetString(CPxGUID::GUID_IMPLEMENT_OLECREATE).str(),
              "// " + reg + "\r\nIMPLEMENT_OLECREATE(<<class>>, <<external_name>>, \r\n" + vals +
                  ");\r\n");
    EXPECT_EQ(g.GetString(CPxGUID::GUID_DEFINE_GUID).str(),
              "// " + reg + "\r\nDEFINE_GUID(<<name>>, \r\n" + vals + ");\r\n");
    EXPECT_EQ(g.GetString(CPxGUID::GUID_STATIC_CONST).str(),
              "// " + reg +
                  "\r\nstatic const GUID <<name>> = \r\n{ 0x123abcd, 0x4567, 0x89ef, { 0xfe, "
                  "0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10 } };\r\n");
    EXPECT_EQ(g.GetString(CPxGUID::GUID_REGISTRY).str(), reg + "\r\n");
    // Form numbers outside the four known ones, above or below, give an empty string.
    EXPECT_TRUE(g.GetString(static_cast<CPxGUID::PXT_GUIDType>(7)).IsEmpty());
    EXPECT_TRUE(g.GetString(static_cast<CPxGUID::PXT_GUIDType>(-1)).IsEmpty());
}

TEST(GUID, ParseRoundTripAndCase) {
    const CPxGUID g = sample();
    CString text = g.GetString(CPxGUID::GUID_REGISTRY);
    // The registry text is 38 characters plus "\r\n", 40 in all; the cut leaves the bare braces
    // form.
    text = text.Left(text.GetLength() - 2);  // without the line break
    CPxGUID back;
    EXPECT_EQ(back.SetString(text), 1);
    EXPECT_TRUE(back == g);
    EXPECT_TRUE(g == static_cast<const char*>(text));
    EXPECT_TRUE(g == "{0123abcd-4567-89EF-fedc-ba9876543210}");  // either case reads
    // The registry form as GetString writes it, line break included, reads back too.
    EXPECT_TRUE(g == static_cast<const char*>(g.GetString(CPxGUID::GUID_REGISTRY)));
    EXPECT_EQ(back.SetString("{0123ABCD-4567-89ef-FEDC-BA9876543210}\n"), 1);
    EXPECT_TRUE(g != "{0123abcd-4567-89EF-fedc-ba9876543211}");

    // Random values can bring leading zeros in any group, which must survive the trip through
    // text.
    for (int i = 0; i < 20; ++i) {
        CPxGUID r;
        ASSERT_EQ(r.Create(), 1);
        CString t = r.GetString(CPxGUID::GUID_REGISTRY);
        CPxGUID parsed(static_cast<const char*>(t.Left(38)));
        EXPECT_TRUE(parsed == r);
    }
}

TEST(GUID, SetStringRefusesOtherTextAndKeepsValue) {
    const std::string good = "{0123ABCD-4567-89ef-FEDC-BA9876543210}";
    std::string shifted = good;
    // Index 9 is the first hyphen, so the text becomes "{0123ABCD4-567-...". Its length is still
    // 38, so a length check alone would let it through.
    std::swap(shifted[9], shifted[10]);  // hyphen one place late
    // Besides the 38 characters, just one "\n" or "\r\n" may follow. A lone "\r", a space or a
    // second line break is refused.
    const std::string bad[] = {
        "",
        "{",
        good.substr(0, 37),  // closing brace missing
        good + "}",          // one character too many
        good + "\r\n\n",
        good + " ",
        good + "\r",
        "(" + good.substr(1),      // wrong opening bracket
        good.substr(0, 37) + ")",  // wrong closing bracket
        shifted,
        "{0123ABCG-4567-89ef-FEDC-BA9876543210}",  // not hexadecimal
        "{0123ABCD-4567-89ef-FEDC-BA987654321 }",
        "{0123ABCD 4567 89ef FEDC BA9876543210}",
        "0123ABCD-4567-89ef-FEDC-BA9876543210",  // bare, without braces
        std::string(200, 'A'),
    };
    for (const std::string& t : bad) {
        CPxGUID g = sample();
        EXPECT_EQ(g.SetString(t.c_str()), 0) << t;
        EXPECT_TRUE(g == sample()) << t;
    }
    CPxGUID g = sample();
    EXPECT_EQ(g.SetString(nullptr), 0);
    EXPECT_TRUE(g == sample());
    // The unchanged text parses, so the refusals above come from the edits made to it.
    EXPECT_EQ(g.SetString(good.c_str()), 1);
}

TEST(GUID, CreateGivesRandomVersion4) {
    CPxGUID a;
    CPxGUID b;
    ASSERT_EQ(a.Create(), 1);
    ASSERT_EQ(b.Create(), 1);
    EXPECT_FALSE(a == b);
    for (const CPxGUID* g : {&a, &b}) {
        // The top four bits of Data3 hold the version. In the next line the top two bits of
        // Data4[0] must be 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(g->Data3 >> 12, 4);         // version 4: random
        EXPECT_EQ(g->Data4[0] & 0xC0, 0x80);  // RFC 4122 variant
    }
}

TEST(GUID, EmptinessLooksAtFirstFieldOnly) {
    // Data1 is 0 and all other fields are not, yet this counts as empty. Empty() in turn clears
    // every field, or the comparison with a new value would fail.
    _GUID raw{0, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    CPxGUID g(raw);
    EXPECT_EQ(g.CheckEmpty(), 1);
    g.Data1 = 5;
    EXPECT_EQ(g.CheckEmpty(), 0);
    g.Empty();
    EXPECT_TRUE(g == CPxGUID());
    const _GUID back = sample();
    EXPECT_TRUE(sample() == back);
    EXPECT_FALSE(sample() != back);
}

TEST(GUID, BinaryFormIsLittleEndian16Bytes) {
    CSharedFile f;
    EXPECT_EQ(sample().Write(&f), 1);
    ASSERT_EQ(f.GetLength(), 16u);
    // The first three fields are stored low byte first, 0x0123ABCD as CD AB 23 01, while the eight
    // bytes of Data4 keep their order.
    const BYTE expected[16] = {0xCD, 0xAB, 0x23, 0x01, 0x67, 0x45, 0xEF, 0x89,
                               0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    EXPECT_EQ(std::memcmp(f.GetBuffer(), expected, 16), 0);
    // Writing left the position at the end, so reading needs a rewind.
    f.SeekToBegin();
    CPxGUID back;
    EXPECT_EQ(back.Read(&f), 1);
    EXPECT_TRUE(back == sample());

    CSharedFile shortFile;
    // Ten bytes include a complete, nonzero Data1. If Read stored fields as they came, CheckEmpty
    // would return 0 below.
    shortFile.Write(expected, 10);
    shortFile.SeekToBegin();
    CPxGUID kept;
    EXPECT_EQ(kept.Read(&shortFile), 0);
    EXPECT_EQ(kept.CheckEmpty(), 1);
}

}  // namespace
