// pxv morph: each operation gives the library's result, --aoi keeps the rest of the picture for
// erosion, and bad requests and images the operation does not take fail with a message and
// write nothing.
#include <gtest/gtest.h>

#include "pxvision/filter/PxMorphology.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxvRunner.h"

namespace {

// Fixture with a grey and a colour picture, each kept in memory and saved as a bitmap, so that
// operations can be run on both formats and thin can be given the one it refuses.
class PxvMorphTest : public pxtest::PxvRunner {
protected:
    void SetUp() override {
        PxvRunner::SetUp();
        if (IsSkipped()) return;
        m_grey = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 3);
        ASSERT_EQ(m_grey.SaveDIB(path("grey.bmp").c_str()), 1);
        m_rgb = pxtest::RandomImage(PXCM_RGB24, 21, 17, 4);
        ASSERT_EQ(m_rgb.SaveDIB(path("rgb.bmp").c_str()), 1);
    }
    // Reads a result back from the test's folder. A failed load is recorded but does not stop the
    // caller, since a function that returns a value cannot use ASSERT.
    CPxImage Load(const char* name) {
        CPxImage out;
        EXPECT_EQ(out.LoadDIB(path(name).c_str()), 1);
        return out;
    }
    CPxImage m_grey, m_rgb;
};

TEST_F(PxvMorphTest, OperationsGiveTheLibrarysResult) {
    struct Case {
        const char* args;
        bool colour;
        // A plain function pointer is enough because the lambdas capture nothing; each receives an
        // object already bound to its source and destination.
        int (*call)(CPxIPMorphology&);
    };
    // "erode" without a number is compared with Erode(3), which fixes the tool's default size at
    // 3.
    const Case cases[] = {
        {"erode", false, [](CPxIPMorphology& m) { return m.Erode(3); }},
        {"dilate 4", true, [](CPxIPMorphology& m) { return m.Dilate(4); }},
        {"open 5", false, [](CPxIPMorphology& m) { return m.Open(5); }},
        {"close 2", true, [](CPxIPMorphology& m) { return m.Close(2); }},
        {"thin", false, [](CPxIPMorphology& m) { return m.Thining(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The flag picks the file here and the picture in memory below; both must be the same
        // image for the comparison to mean anything.
        const std::string in = c.colour ? "rgb.bmp" : "grey.bmp";
        ASSERT_EQ(run("morph " + q(in) + " " + q("out.bmp") + " " + c.args), 0) << m_err;
        // expected starts empty and is filled by the operation. The area test below starts from a
        // copy instead, because the pixels outside the area must already hold the input's values.
        CPxImage src(c.colour ? m_rgb : m_grey), expected;
        CPxIPMorphology m(expected, src);
        ASSERT_EQ(c.call(m), 1);
        EXPECT_TRUE(pxtest::SameImage(Load("out.bmp"), expected));
    }
}

TEST_F(PxvMorphTest, AreaKeepsTheRestForErosion) {
    ASSERT_EQ(run("morph " + q("grey.bmp") + " " + q("out.bmp") + " erode 3 --aoi 5,4,10,8"), 0)
        << m_err;
    CPxImage src(m_grey), expected(m_grey);
    // The 10 x 8 area at (5, 4) ends at 5 + 10 = 15 and 4 + 8 = 12.
    CRect r(5, 4, 15, 12);
    src.GetImageInfo().SetAOIRect(r);
    CPxIPMorphology m(expected, src);
    ASSERT_EQ(m.Erode(3), 1);
    const CPxImage out = Load("out.bmp");
    EXPECT_TRUE(pxtest::SameImage(out, expected));
    // The corner lies outside the area and is checked against the input itself, not only against
    // the library's result.
    EXPECT_EQ(out.GetAt(0, 0)[0], m_grey.GetAt(0, 0)[0]);
}

TEST_F(PxvMorphTest, BadRequestsWriteNothing) {
    const std::string io = q("grey.bmp") + " " + q("out.bmp");
    EXPECT_EQ(run("morph " + io + " blur"), 2);
    EXPECT_NE(m_err.find("unknown operation 'blur'"), std::string::npos) << m_err;
    EXPECT_EQ(run("morph " + io + " erode 0"), 2);
    // A size can also be too large: 46341 squared is 2147488281, just above the largest 32-bit
    // int, 2147483647.
    EXPECT_EQ(run("morph " + io + " dilate 46341"), 2);
    // thin takes no size, so a number after it is a usage error, not ignored.
    EXPECT_EQ(run("morph " + io + " thin 3"), 2);
    // Nothing is wrong with the syntax, but the area misses the 40 x 30 picture, so the status is
    // 1 and not 2.
    EXPECT_EQ(run("morph " + io + " erode --aoi 100,100,5,5"), 1);
    EXPECT_EQ(run("morph " + q("rgb.bmp") + " " + q("out.bmp") + " thin"), 1);
    EXPECT_NE(m_err.find("thin works on 8-bit grey images"), std::string::npos) << m_err;
    CPxImage wide = pxtest::RandomImage(PXCM_GRAY16, 8, 8, 5);
    ASSERT_EQ(wide.SaveDIB(path("wide.bmp").c_str()), 1);
    if (run("info " + q("wide.bmp")) == 0) {  // only where 16-bit grey bitmaps load
        EXPECT_EQ(run("morph " + q("wide.bmp") + " " + q("out.bmp") + " erode"), 1);
        EXPECT_NE(m_err.find("8-bit colour"), std::string::npos) << m_err;
    }
    // One check covers the whole test, as each morph run names out.bmp and must fail.
    EXPECT_EQ(access(path("out.bmp").c_str(), F_OK), -1);
}

}  // namespace
