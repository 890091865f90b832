// pxv shading and pxv focus: the library's results through the command line, and the failures
// for pictures the operations do not take.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pxvision/filter/PxBKCorrection.h"
#include "pxvision/filter/PxFocus.h"
#include "tests/support/FilterTestSupport.h"
#include "tests/support/PxvRunner.h"

namespace {

// Fixture with an input and a background of equal size and format, as shading needs; both stay in
// memory so that the library can be called on the pixels the tool reads from disk.
class PxvShadingFocusTest : public pxtest::PxvRunner {
protected:
    void SetUp() override {
        PxvRunner::SetUp();
        if (IsSkipped()) return;
        m_input = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 1);
        m_background = pxtest::RandomImage(PXCM_GRAY8, 40, 30, 2);
        ASSERT_EQ(m_input.SaveDIB(path("in.bmp").c_str()), 1);
        ASSERT_EQ(m_background.SaveDIB(path("bk.bmp").c_str()), 1);
    }
    CPxImage m_input, m_background;
};

TEST_F(PxvShadingFocusTest, ShadingGivesTheLibrarysCorrection) {
    // The empty string runs the command on the whole picture; the second pass limits it to an
    // area.
    for (const char* aoi : {"", " --aoi 5,4,10,8"}) {
        SCOPED_TRACE(aoi);
        ASSERT_EQ(run("shading " + q("in.bmp") + " " + q("bk.bmp") + " " + q("out.bmp") + aoi), 0)
            << m_err;
        CPxImage out;
        ASSERT_EQ(out.LoadDIB(path("out.bmp").c_str()), 1);
        // expected begins as a copy of the input, so in the area pass the pixels outside keep the
        // input's values.
        CPxImage src(m_input), expected(m_input);
        if (*aoi) {
            CRect r(5, 4, 15, 12);
            src.GetImageInfo().SetAOIRect(r);
        }
        CPxBKCorrection op(expected, src);
        // The background has to be set before ShadingCorrect() runs.
        op.SetBKImage(&m_background);
        ASSERT_EQ(op.ShadingCorrect(), 1);
        EXPECT_TRUE(pxtest::SamePixels(out, expected));
    }
}

TEST_F(PxvShadingFocusTest, ShadingRefusesABackgroundOfAnotherFormat) {
    // The size equals the input's, so only the pixel format can cause the refusal.
    CPxImage colour = pxtest::RandomImage(PXCM_RGB24, 40, 30, 3);
    ASSERT_EQ(colour.SaveDIB(path("colour.bmp").c_str()), 1);
    EXPECT_EQ(run("shading " + q("in.bmp") + " " + q("colour.bmp") + " " + q("out.bmp")), 1);
    EXPECT_NE(m_err.find("not of the input's format"), std::string::npos) << m_err;
    // With two file names the output is missing, which is a usage error.
    EXPECT_EQ(run("shading " + q("in.bmp") + " " + q("bk.bmp")), 2);
}

TEST_F(PxvShadingFocusTest, FocusPrintsEveryMeasureOfTheLibrary) {
    ASSERT_EQ(run("focus " + q("in.bmp") + " --grid 4"), 0) << m_err;
    CPxFocus focus;
    focus.SetImage(40, 30, m_input.Get2DData());
    CRect r(0, 0, 40, 30);
    // The order is that of the printed lines, which are read one after another below. The
    // single-method check also relies on laplacian being entry 5. The 4, 4 for av-division matches
    // --grid 4.
    const std::pair<const char*, float> expect[] = {
        {"abs-gradient", focus.GetAbsGradient(r, nullptr)},
        {"ag-bright", focus.GetAG_Bright(r, nullptr)},
        {"abs-variation", focus.GetAbsVariation(r, nullptr)},
        {"av-division", focus.GetAV_Division(r, nullptr, 4, 4)},
        {"hist-variation", focus.GetHistVariation(r, nullptr)},
        {"laplacian", focus.GetLaplacian(r, nullptr)},
    };
    std::istringstream lines(m_out);
    for (const auto& e : expect) {
        std::string name;
        double value = 0;
        ASSERT_TRUE(lines >> name >> value) << m_out;
        EXPECT_EQ(name, e.first);
        // Exact equality requires the tool to print enough digits to restore the float; nine
        // significant ones always suffice.
        EXPECT_EQ(float(value), e.second) << name;
    }
    ASSERT_EQ(run("focus " + q("in.bmp") + " --method laplacian"), 0) << m_err;
    // With --method the value must come first in the output, without a name, or strtod would
    // return 0.
    EXPECT_EQ(float(std::strtod(m_out.c_str(), nullptr)), expect[5].second);
    EXPECT_EQ(run("focus " + q("in.bmp") + " --method sharpest"), 2);
    EXPECT_EQ(run("focus " + q("in.bmp") + " --grid 0"), 2);
}

}  // namespace
