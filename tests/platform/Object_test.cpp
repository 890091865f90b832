// Run-time class information, creation by class name and the archive.
#include <gtest/gtest.h>

#include <string>

#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxObject.h"

namespace {

// Checks run-time class information, lookup and creation by class name, and archive storing and
// loading through an in-memory file. A small class hierarchy supplies both cases: the base has
// only dynamic type information, while the derived class can also be created and serialised. The
// archive tests write values, rewind the same file and read them back in the same order, then
// cover truncated input and use of an archive against its direction.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_SERIAL(CCircle)

public:
    LONG m_radius = 0;
    CString m_label;
    // Both branches must handle the fields in the same order, because the stream carries no field
    // names or tags to match them up.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_radius << m_label;
        } else {
            ar >> m_radius >> m_label;
        }
    }
};
IMPLEMENT_SERIAL(CCircle, CShape, 1)

TEST(ObjectTest, RunTimeClassAndKinds) {
    CCircle c;
    EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_TRUE(c.IsSerializable());
    EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr) << "dynamic only, not creatable";
}

TEST(ObjectTest, CreationByClassName) {
    CObject* obj = CRuntimeClass::CreateObject("CCircle");
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CCircle)));
    delete obj;
    // Lookup by name must yield the same class object as the macro, not merely an equal one.
    EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
    EXPECT_EQ(CRuntimeClass::CreateObject("ccircle"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(static_cast<const char*>(nullptr)), nullptr);
}

TEST(ArchiveTest, RoundTripOfValuesStringsAndObjects) {
    CSharedFile mem;
    // The lengths sit on both sides of a prefix change: 254 is the longest string with a one-byte
    // prefix, 255 the shortest that needs three bytes, and 70000 no longer fits in 16 bits.
    const std::string s254(254, 'a'), s255(255, 'b'), s70k(70000, 'c');
    {
        CArchive ar(&mem, CArchive::store);
        ar << BYTE(0xAB) << WORD(0xBEEF) << LONG(-5) << DWORD(0xDEADBEEF) << 1.5f << -2.25;
        ar << CString("") << CString(s254) << CString(s255) << CString(s70k);
        CCircle c;
        c.m_radius = 12;
        c.m_label = "wheel";
        // Serialize is called directly, so just the fields are written: 4 bytes for the radius,
        // then 1+5 for the label, with no class record.
        c.Serialize(ar);
    }
    // The length prefixes: one byte below 255, 0xFF + 16 bits below 65535, else 0xFF 0xFFFF + 32.
    EXPECT_EQ(mem.GetLength(),
              1u + 2 + 4 + 4 + 4 + 8 + 1 + (1 + 254) + (3 + 255) + (7 + 70000) + 4 + (1 + 5));
    // Storing left the file position at the end, so loading needs it back at the start.
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    BYTE b;
    WORD w;
    LONG l;
    DWORD d;
    float f;
    double x;
    CString e, a, bb, cc;
    ar >> b >> w >> l >> d >> f >> x >> e >> a >> bb >> cc;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(d, 0xDEADBEEFu);
    // 1.5 and -2.25 are exact in binary, so plain equality is enough.
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(x, -2.25);
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(a.str(), s254);
    EXPECT_EQ(bb.str(), s255);
    EXPECT_EQ(cc.str(), s70k);
    CCircle c;
    c.Serialize(ar);
    EXPECT_EQ(c.m_radius, 12);
    EXPECT_STREQ(c.m_label, "wheel");
}

TEST(ArchiveTest, TruncatedInputRaisesAndLeavesTheStringAlone) {
    CSharedFile mem;
    // The first byte announces ten characters, but only three follow.
    const BYTE claimsTen[] = {10, 'a', 'b', 'c'};
    mem.Write(claimsTen, sizeof claimsTen);
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load);
    CString s("kept");
    try {
        ar >> s;
        FAIL() << "a short string must raise";
    } catch (const CArchiveException& ex) {
        EXPECT_EQ(ex.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_STREQ(s, "kept");
    LONG v = 0;
    // A LONG takes four bytes. Once the failed string read has consumed the prefix, at most three
    // remain, so this read must raise as well.
    EXPECT_THROW(ar >> v, CArchiveException);
}

TEST(ArchiveTest, DirectionIsEnforced) {
    CSharedFile mem;
    CArchive loading(&mem, CArchive::load);
    EXPECT_THROW(loading << LONG(1), CArchiveException);
    CArchive storing(&mem, CArchive::store);
    LONG v;
    EXPECT_THROW(storing >> v, CArchiveException);
}

}  // namespace
