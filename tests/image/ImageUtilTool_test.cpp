// pxv rotate, resize, split and merge: files through the command line match the library, bad
// arguments exit with status 2 and refusals with status 1 and a message.
#include <gtest/gtest.h>

#include <string>

#include "ImageUtilTestHelpers.h"
#include "pxvision/image/PxImageUtil.h"
#include "tests/support/PxvRunner.h"

using pxtest::FillRandom;
using pxtest::SamePixels;

namespace {

// Each test starts from a new random 9 x 5 RGB24 image, kept in m_in and saved as in.bmp. The
// commands work on the file, and the library applied to m_in gives the pixels to expect. Width 9
// makes rows of 27 bytes, which a DIB pads to 28, so row padding is exercised too.
class UtilToolTest : public pxtest::PxvRunner {
protected:
    void SetUp() override {
        PxvRunner::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before path() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        m_in.Create(PXCM_RGB24, 9, 5, 1);
        FillRandom(m_in, 12);
        ASSERT_EQ(m_in.SaveDIB(path("in.bmp").c_str()), 1);
    }
    CPxImage load(const char* name) {
        CPxImage img;
        // ASSERT_EQ would not compile here, since it returns without a value from a function that
        // returns an image.
        EXPECT_EQ(img.LoadDIB(path(name).c_str()), 1) << name;
        return img;
    }
    CPxImage m_in;
};

TEST_F(UtilToolTest, RotateAndResizeMatchTheLibrary) {
    CPxImageUtil util(&m_in);
    CPxImage want;
    // The tool has to treat -90 as the right angle 270, because the library's integer Rotate
    // answers -90 with 0 and a plain copy.
    ASSERT_EQ(run("rotate " + q("in.bmp") + " " + q("out.bmp") + " -90"), 0) << m_err;
    util.Rotate(want, 270);
    EXPECT_TRUE(SamePixels(load("out.bmp"), want));
    ASSERT_EQ(run("rotate " + q("in.bmp") + " " + q("out.bmp") + " 30"), 0) << m_err;
    util.Rotate(want, 30.0f);
    EXPECT_TRUE(SamePixels(load("out.bmp"), want));
    ASSERT_EQ(run("resize " + q("in.bmp") + " " + q("out.bmp") + " 20 3"), 0) << m_err;
    util.Resize(want, CSize(20, 3), CRect(0, 0, 0, 0));
    EXPECT_TRUE(SamePixels(load("out.bmp"), want));
    ASSERT_EQ(run("resize " + q("in.bmp") + " " + q("out.bmp") + " 4 4 --bilinear"), 0) << m_err;
    EXPECT_EQ(load("out.bmp").GetSize(), CSize(4, 4));
    EXPECT_EQ(m_err, "") << "the library's timing message only with --verbose";
    ASSERT_EQ(run("--verbose resize " + q("in.bmp") + " " + q("out.bmp") + " 4 4 --bilinear"), 0);
    // Searching from position 0 backwards matches the very start of the text, so nothing may be
    // printed before the prefix.
    EXPECT_EQ(m_err.rfind("Resize : ", 0), 0u) << m_err;
}

TEST_F(UtilToolTest, SplitAndMergeRoundTrip) {
    ASSERT_EQ(run("split " + q("in.bmp") + " '" + m_tmp + "/c'"), 0) << m_err;
    EXPECT_EQ(load("c-green.bmp").GetColorModel(), PXCM_GRAY8);
    // The channels go in as blue, green, red; another order would swap bytes within the pixels and
    // fail the comparison.
    ASSERT_EQ(run("merge " + q("out.bmp") + " " + q("c-blue.bmp") + " " + q("c-green.bmp") + " " +
                  q("c-red.bmp")),
              0)
        << m_err;
    EXPECT_TRUE(SamePixels(load("out.bmp"), m_in));
}

TEST_F(UtilToolTest, BadArgumentsAndRefusals) {
    // C number parsing accepts "nan", so the tool must turn it down as an argument: the library's
    // own refusal would give status 1, not 2.
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"rotate " + q("in.bmp") + " " + q("out.bmp"), 2},
        {"rotate " + q("in.bmp") + " " + q("out.bmp") + " ten", 2},
        {"rotate " + q("in.bmp") + " " + q("out.bmp") + " nan", 2},
        {"resize " + q("in.bmp") + " " + q("out.bmp") + " 0 4", 2},
        {"resize " + q("in.bmp") + " " + q("out.bmp") + " 4 4 --bicubic", 2},
        {"split " + q("in.bmp"), 2},
        {"merge " + q("out.bmp"), 2},
        {"rotate " + q("missing.bmp") + " " + q("out.bmp") + " 90", 1},
        // Different sizes and pixel sizes.
        {"merge " + q("out.bmp") + " " + q("in.bmp") + " '" PXV_FIXTURE_DIR "/gray8_7x3.bmp'", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), c.status) << c.args << "\n" << m_err;
        EXPECT_FALSE(m_err.empty()) << c.args;
    }
}

}  // namespace
