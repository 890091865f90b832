// pxv pattern and pxv kmeans: the commands' results on small inputs made here, and their
// messages for bad arguments and bad data rows.
#include <fstream>
#include <string>

#include "pxvision/image/PxImage.h"
#include "tests/support/PxvRunner.h"

namespace {

class PxvDetect : public pxtest::PxvRunner {
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // later run() opens the file.
    void writeText(const std::string& name, const std::string& text) {
        std::ofstream(path(name)) << text;
    }
};

TEST_F(PxvDetect, PatternMarksAnImage) {
    // Left half flat, right half a checkerboard of 0 and 255.
    CPxImage im(PXCM_GRAY8, 16, 8, 1);
    // In the right block 32 zeros and 32 values of 255 have integer mean 127, so the root of the
    // summed squares is 1020, above the 200 from which plane8 writes 255.
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) im.GetAt(x, y)[0] = ((x + y) & 1) ? 255 : 0;
    ASSERT_EQ(im.SaveDIB(path("in.bmp").c_str()), 1);
    ASSERT_EQ(run("pattern " + q("in.bmp") + " " + q("blocks.bmp") + " plane8"), 0) << m_err;
    CPxImage blocks;
    ASSERT_EQ(blocks.LoadDIB(path("blocks.bmp").c_str()), 1);
    EXPECT_EQ(blocks.GetAt(3, 3)[0], 0);
    EXPECT_EQ(blocks.GetAt(12, 3)[0], 255);

    ASSERT_EQ(run("pattern " + q("in.bmp") + " " + q("spread.bmp") + " plane5"), 0) << m_err;
    CPxImage spread;
    ASSERT_EQ(spread.LoadDIB(path("spread.bmp").c_str()), 1);
    EXPECT_EQ(spread.GetAt(1, 1)[0], 0);
    // This window holds 13 zeros and 12 values of 255: the spread is 636, stored as its low byte,
    // 124. Only non-zero is required here.
    EXPECT_NE(spread.GetAt(12, 4)[0], 0);
}

TEST_F(PxvDetect, KMeansPrintsClassesWithCentresSpreadsAndMembers) {
    writeText("data.csv", "# one feature\n0\n1\n2\n\n10\n11\n12\n");
    ASSERT_EQ(run("kmeans " + q("data.csv") + " 2"), 0) << m_err;
    EXPECT_NE(m_out.find("6 rows of 1 feature, 2 classes"), std::string::npos) << m_out;
    // Members are file line numbers counted from 1, including the comment and blank lines, hence 2
    // 3 4 here and 6 7 8 below. The spread is sqrt(2/3), the root mean square distance from centre
    // 1.
    EXPECT_NE(m_out.find("class 0: 3 rows\n  centre  1\n  spread  0.816497\n  members 2 3 4\n"),
              std::string::npos)
        << m_out;
    EXPECT_NE(m_out.find("centre  11\n"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("members 6 7 8\n"), std::string::npos) << m_out;

    writeText("two.csv", "0, 5\n1 6\n10,\t50\n");
    ASSERT_EQ(run("kmeans " + q("two.csv") + " 2 --normalise"), 0) << m_err;
    // Each column is scaled to 0..1 by its own range: (0 + 1/10) / 2 = 0.05 and (0 + 1/45) / 2 =
    // 0.0111111.
    EXPECT_NE(m_out.find("centre  0.05 0.0111111\n"), std::string::npos) << m_out;
}

TEST_F(PxvDetect, BadInputsGetClearMessages) {
    writeText("word.csv", "1 2\n3 x\n");
    writeText("short.csv", "1 2\n3\n");
    writeText("empty.csv", "# nothing\n");
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // Status 1 marks bad data, 2 bad arguments. The K of 0 is paired with a malformed file, so its
    // status 2 also shows that K is checked before the rows.
    const Case cases[] = {
        {"kmeans " + q("word.csv") + " 2", 1, "word.csv line 2: 'x' is not a number"},
        {"kmeans " + q("short.csv") + " 2", 1,
         "short.csv line 2: 1 numbers where the first row has 2"},
        {"kmeans " + q("empty.csv") + " 2", 1, "holds no rows of numbers"},
        {"kmeans " + q("missing.csv") + " 2", 1, "cannot read"},
        {"kmeans " + q("word.csv") + " 0", 2, "K must lie in 1..65536"},
        {"kmeans " + q("word.csv"), 2, "kmeans takes a data file and a class count"},
        {"pattern " + q("in.bmp") + " " + q("out.bmp") + " plane6", 2, "plane5 or plane8"},
        {"pattern " + q("in.bmp") + " " + q("out.bmp"), 2, "pattern takes an input"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.status) << c.args;
        EXPECT_NE(m_err.find(c.message), std::string::npos) << c.args << ": " << m_err;
    }
}

}  // namespace
