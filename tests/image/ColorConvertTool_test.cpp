// pxv convert: files converted through the command line match the library's conversions, and
// pairs the library refuses exit with status 1 and a message naming both models.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"
#include "tests/support/PxvRunner.h"

namespace {

// Runs conversions twice, once through the command line and once by calling the library in this
// process, and compares the two. The base class supplies run() and path(); convert() prefixes the
// subcommand, and samePixels() judges a result file after it has been loaded back. Each test
// writes its own input file first, and later commands reuse the output of earlier ones, so their
// order matters.
class ConvertToolTest : public pxtest::PxvRunner {
protected:
    // Runs pxv convert with the arguments; returns the exit status, standard error in m_err.
    int convert(const std::string& args) { return run("convert " + args); }
    static bool samePixels(const CPxImage& a, const CPxImage& b) {
        if (a.GetColorModel() != b.GetColorModel() || a.Width() != b.Width() ||
            a.Height() != b.Height())
            return false;
        // Counts pixel bytes without row padding: a 24-bit row of 13 pixels compares 39 bytes,
        // whatever fills the rest of the stored row.
        const size_t n = size_t(a.Width()) * size_t(a.GetByteCount());
        for (int y = 0; y < a.Height(); ++y)
            if (std::memcmp(a.GetLineData(y), b.GetLineData(y), n) != 0) return false;
        return true;
    }
};

TEST_F(ConvertToolTest, ConvertsThroughTheLibraryAndBack) {
    CPxImage rgb(PXCM_RGB24, 13, 7, 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            rgb.GetAt(x, y)[0] = BYTE(19 * x);
            rgb.GetAt(x, y)[1] = BYTE(37 * y);
            rgb.GetAt(x, y)[2] = BYTE(x * y);
        }
    ASSERT_EQ(rgb.SaveDIB(path("in.bmp").c_str()), 1);

    ASSERT_EQ(convert("'" + path("in.bmp") + "' '" + path("out.bmp") + "' --to gray8"), 0) << m_err;
    CPxImage grey, expected;
    ASSERT_EQ(grey.LoadDIB(path("out.bmp").c_str()), 1);
    RGBtoG(expected, rgb);
    EXPECT_TRUE(samePixels(grey, expected));

    // HSI files load as 24-bit RGB; --from hsi24 reads them back as HSI.
    ASSERT_EQ(convert("'" + path("in.bmp") + "' '" + path("out.bmp") + "' --to hsi24"), 0) << m_err;
    ASSERT_EQ(
        convert("'" + path("out.bmp") + "' '" + path("back.bmp") + "' --from hsi24 --to rgb24"), 0)
        << m_err;
    CPxImage hsi, back;
    RGBtoHSI(hsi, rgb);
    // The expected image takes the same two steps in memory. Comparing with rgb itself would fail,
    // because the hue is truncated on the way to HSI.
    HSItoRGB(expected, hsi);
    ASSERT_EQ(back.LoadDIB(path("back.bmp").c_str()), 1);
    EXPECT_TRUE(samePixels(back, expected));

    ASSERT_EQ(convert("'" + path("out.bmp") + "' '" + path("back.bmp") + "' --to rgba32"), 0);
    ASSERT_EQ(back.LoadDIB(path("back.bmp").c_str()), 1);
    EXPECT_EQ(back.GetColorModel(), PXCM_RGBA32);
}

TEST_F(ConvertToolTest, RefusesPairsTheLibraryRefuses) {
    CPxImage grey(PXCM_GRAY8, 4, 4, 1);
    ASSERT_EQ(grey.SaveDIB(path("in.bmp").c_str()), 1);
    // Status 1 marks a conversion or file that fails; status 2 marks a command line that cannot be
    // understood, such as an unknown model or a missing output path.
    EXPECT_EQ(convert("'" + path("in.bmp") + "' '" + path("out.bmp") + "' --to hsi24"), 1);
    EXPECT_NE(m_err.find("no conversion from gray8 to hsi24"), std::string::npos) << m_err;
    // Holds only while no earlier command in this test has succeeded in writing out.bmp.
    EXPECT_NE(access(path("out.bmp").c_str(), F_OK), 0) << "nothing written";
    EXPECT_EQ(convert("'" + path("in.bmp") + "' '" + path("out.bmp") + "' --from hsi24 --to rgb24"),
              1);
    EXPECT_NE(m_err.find("cannot be read as hsi24"), std::string::npos) << m_err;
    EXPECT_EQ(convert("'" + path("in.bmp") + "' '" + path("out.bmp") + "' --to cmyk"), 2);
    EXPECT_NE(m_err.find("unknown target model 'cmyk'"), std::string::npos) << m_err;
    EXPECT_EQ(convert("'" + path("in.bmp") + "' '" + path("out.xyz") + "'"), 1);
    EXPECT_NE(m_err.find("does not end in an image extension"), std::string::npos) << m_err;
    EXPECT_EQ(convert("'" + path("in.bmp") + "'"), 2);
    EXPECT_EQ(convert("'" + path("none.bmp") + "' '" + path("out.bmp") + "' --to gray8"), 1);
}

}  // namespace
