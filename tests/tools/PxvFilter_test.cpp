// pxv filter: an operation by name gives the library's result, --aoi keeps the rest of the
// picture, and bad names and refused images fail with a message.
#include <gtest/gtest.h>

#include "pxvision/filter/PxImageFilter.h"
#include "tests/support/FilterTestSupport.h"
#include "tests/support/PxvRunner.h"

namespace {

// Fixture that holds one random 40 x 30 grey picture twice: in m_input and as in.bmp. Each test
// runs the tool on the file and checks the outcome against the library working on the copy in
// memory, so the two must stay the same picture.
class PxvFilterTest : public pxtest::PxvRunner {
protected:
    void SetUp() override {
        PxvRunner::SetUp();
        // A skip in the base SetUp() only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        m_input = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 3);
        ASSERT_EQ(m_input.SaveDIB(path("in.bmp").c_str()), 1);
    }
    // Computes the expected picture directly. dst starts as a copy of the input, so pixels the
    // operation leaves alone keep the input's values. The check is an EXPECT because ASSERT macros
    // need a function that returns void.
    CPxImage Library(PXT_ImageProcessor op, unsigned size, LONG variant) {
        CPxImage src(m_input), dst(m_input);
        CPxImageFilter f(dst, src);
        f.FilterDirect(op, size, variant);
        EXPECT_EQ(f.GetResult(), 1);
        return dst;
    }
    CPxImage m_input;
};

TEST_F(PxvFilterTest, OperationsByNameGiveTheLibrarysResult) {
    struct Case {
        const char* args;
        PXT_ImageProcessor op;
        // Unsigned as in the library call, so -40 travels as 4294967256 where unsigned has 32
        // bits.
        unsigned size;
        LONG variant;
    };
    // The words after the name are size and variant, and one left out is expected to act as 0:
    // "gauss 9" is size 9, variant 0.
    const Case cases[] = {{"sobel 3 2", PXIP_SOBEL, 3, 2},
                          {"gauss 9", PXIP_GAUSS, 9, 0},
                          {"line 7 3", PXIP_EDGE_MISC, 7, 3},
                          {"kirsch", PXIP_KIRSCH, 0, 0},
                          {"median 5", PXIP_MEDIAN, 5, 0},
                          {"diff 3 2", PXIP_DIFF, 3, 2},
                          {"variance-s 4", PXIP_VARIANCE_S, 4, 0},
                          // Brightness and contrast take negative values.
                          {"brightness -40", PXIP_BRIGHTNESS, unsigned(-40), 0},
                          {"bright-contrast 20 -30", PXIP_BRIGHT_CONTRAST, 20, -30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // All cases share out.bmp, so a failed run must end the test here or the previous case's
        // picture would be compared.
        ASSERT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " " + c.args), 0) << m_err;
        CPxImage out;
        ASSERT_EQ(out.LoadDIB(path("out.bmp").c_str()), 1);
        EXPECT_TRUE(pxtest::SamePixels(out, Library(c.op, c.size, c.variant)));
    }
}

TEST_F(PxvFilterTest, AreaKeepsTheRestOfThePicture) {
    ASSERT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " emboss --aoi 5,4,10,8"), 0)
        << m_err;
    CPxImage out;
    ASSERT_EQ(out.LoadDIB(path("out.bmp").c_str()), 1);
    CPxImage src(m_input), expected(m_input);
    // --aoi takes left, top, width and height, while CRect takes the right and bottom edges: 5 +
    // 10 = 15 and 4 + 8 = 12.
    CRect r(5, 4, 15, 12);
    src.GetImageInfo().SetAOIRect(r);
    CPxImageFilter f(expected, src);
    f.FilterDirect(PXIP_EMBOSS, 0, 0);
    EXPECT_TRUE(pxtest::SamePixels(out, expected));
    EXPECT_EQ(out.GetAt(0, 0)[0], m_input.GetAt(0, 0)[0]);
}

TEST_F(PxvFilterTest, BadRequests) {
    EXPECT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " blur"), 2);
    EXPECT_NE(m_err.find("unknown operation 'blur'"), std::string::npos) << m_err;
    EXPECT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " prewitt 5"), 1);
    EXPECT_NE(m_err.find("gave no result"), std::string::npos) << m_err;
    EXPECT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " median 0"), 1);
    EXPECT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " max -3"), 2);
    EXPECT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " sobel --aoi 1,2,0,3"), 2);
    // The area is well formed but lies outside the 40 x 30 picture, hence status 1; the zero width
    // above is a usage error, status 2.
    EXPECT_EQ(run("filter " + q("in.bmp") + " " + q("out.bmp") + " sobel --aoi 100,100,5,5"), 1);
    // Holds for all the runs above because they name the same output and none may succeed. A
    // successful run added to this test would break it.
    EXPECT_EQ(access(path("out.bmp").c_str(), F_OK), -1);
}

}  // namespace
