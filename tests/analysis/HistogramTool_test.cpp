// pxv histogram: the best bin and peaks printed for a bitmap are the library's, --save writes the
// library's counts, and bad arguments or files exit non-zero with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"
#include "tests/support/PxvRunner.h"

namespace {

class HistogramToolTest : public pxtest::PxvRunner {
protected:
    // Runs pxv histogram with the arguments; standard output in m_out, error in m_err.
    int histogram(const std::string& args) { return run("histogram " + args); }
};

TEST_F(HistogramToolTest, PrintsTheLibrarysBestBinAndSavesItsCounts) {
    // Dark left half around 60, bright right half around 190, with noise.
    CPxImage image(PXCM_GRAY8, 64, 48, 1);
    std::mt19937 rng(3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.GetAt(x, y)[0] = BYTE((x < 32 ? 60 : 190) + int(rng() % 21) - 10);
    ASSERT_EQ(image.SaveDIB(path("in.bmp").c_str()), 1);

    CPxHistogram h;
    const int best = h.FindBestBinPos(image);
    ASSERT_GT(best, 70);
    ASSERT_LT(best, 180);

    ASSERT_EQ(histogram("'" + path("in.bmp") + "' --save '" + path("counts.txt") + "'"), 0)
        << m_err;
    char line[128];
    std::snprintf(line, sizeof line, "best bin       %d, between peaks at %d and %d\n", best,
                  h.GetBestBinPosPrevMaxima(), h.GetBestBinPosNextMaxima());
    EXPECT_NE(m_out.find(line), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("3072 pixels counted"), std::string::npos) << m_out;

    std::string expected;
    for (int i = 0; i < h.GetLength(); ++i) expected += std::to_string(h.GetAt(i)) + "\n";
    EXPECT_EQ(slurp(path("counts.txt")), expected);
}

TEST_F(HistogramToolTest, BadArgumentsAndFilesFail) {
    CPxImage image(PXCM_GRAY8, 4, 4, 1);
    ASSERT_EQ(image.SaveDIB(path("in.bmp").c_str()), 1);
    const std::string in = "'" + path("in.bmp") + "'";
    struct Case {
        std::string args;
        int status;
        const char* message;  // expected in standard error
    };
    const Case cases[] = {
        {"", 2, "no input file"},
        {in + " --curve median", 2, "unknown curve 'median'"},
        {in + " --save", 2, "--save needs a value"},
        {in + " --bins 3", 2, "unknown option '--bins'"},
        {"'" + path("none.bmp") + "'", 1, "cannot read"},
        {in + " --save /nonexistent-dir/x/h.txt", 1, "cannot write"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(histogram(c.args), c.status) << c.args;
        EXPECT_NE(m_err.find(c.message), std::string::npos) << c.args << "\n" << m_err;
    }
}

}  // namespace
