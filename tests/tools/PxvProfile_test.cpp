// pxv profile and pxv gauge on anti-aliased edges written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/support/ProfileOracle.h"
#include "tests/support/PxvRunner.h"

namespace {

// Fixture with three pictures of known geometry: a vertical edge at x = 20.25, a disc of radius
// 30.4 around (50.3, 49.6) and a flat grey field without any edge. The fractional positions let
// the tests compare measured values with exact ones that do not fall on whole pixels.
class PxvProfileTest : public pxtest::PxvRunner {
protected:
    void SetUp() override {
        PxvRunner::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(pxtest::VerticalEdgeImage(48, 40, 20.25).SaveDIB(path("edge.bmp").c_str()), 1);
        // The predicate is true for points less than 30.4 from the centre; the gauge test repeats
        // these numbers, so change them together.
        CPxBImage disc = pxtest::CoverageImage(
            100, 100, [](double x, double y) { return std::hypot(x - 50.3, y - 49.6) < 30.4; });
        ASSERT_EQ(disc.SaveDIB(path("disc.bmp").c_str()), 1);
        CPxBImage flat;
        flat.Create(30, 30, 1);
        flat.SetAll(90);
        ASSERT_EQ(flat.SaveDIB(path("flat.bmp").c_str()), 1);
    }
    // The numbers of the first output line that starts with `head` (after the head).
    std::vector<double> numbers(const std::string& head) {
        std::istringstream lines(m_out);
        std::string line;
        std::vector<double> v;
        while (std::getline(lines, line)) {
            // Only a match at position 0 counts, so the head must repeat the output's leading
            // blanks and spacing exactly.
            if (line.find(head) != 0) continue;
            std::string cleaned = line.substr(head.size());
            // Brackets and commas become blanks, so "(20.3, 17.0)" splits into two plain words.
            for (char& c : cleaned)
                if (c == '(' || c == ')' || c == ',') c = ' ';
            std::istringstream words(cleaned);
            std::string w;
            while (words >> w) {
                char* end = nullptr;
                const double d = std::strtod(w.c_str(), &end);
                // A word counts only if strtod consumed all of it: "17.0" is kept, while a label
                // such as "deg" is dropped.
                if (*end == '\0') v.push_back(d);
            }
            break;
        }
        // Empty when no line matched, so callers check the size before they index.
        return v;
    }
};

// The step's image position lies within 0.2 of the edge at x = 20.25; the reverse profile sees
// it falling; the plot is written.
TEST_F(PxvProfileTest, ProfilePrintsTheStepAndPlots) {
    // The profile runs along row 17 from x = 3 to x = 41 and so crosses the edge once.
    ASSERT_EQ(run("profile " + q("edge.bmp") + " 3,17 41,17 --plot " + q("plot.bmp")), 0) << m_err;
    EXPECT_NE(m_out.find("steps          1\n"), std::string::npos) << m_out;
    const std::vector<double> step = numbers("  0   rising   at sample");
    // The head already contains the step's index, so the values are the sample position, then the
    // image x and y.
    ASSERT_GE(step.size(), 3u) << m_out;
    EXPECT_NEAR(step[1], 20.25, 0.2);
    EXPECT_EQ(step[2], 17);
    CPxImage plot;
    ASSERT_EQ(plot.LoadDIB(path("plot.bmp").c_str()), 1);
    EXPECT_EQ(plot.Height(), 340);

    ASSERT_EQ(run("profile " + q("edge.bmp") + " 41,17 3,17"), 0) << m_err;
    EXPECT_NE(m_out.find("falling"), std::string::npos) << m_out;
    EXPECT_EQ(m_out.find("rising "), std::string::npos) << m_out;

    // A profile without contrast is no failure: the status stays 0 and the refusal is part of the
    // normal output.
    ASSERT_EQ(run("profile " + q("flat.bmp") + " 3,17 25,17"), 0) << m_err;
    EXPECT_NE(m_out.find("refused        contrast 0.000"), std::string::npos) << m_out;
}

TEST_F(PxvProfileTest, GaugeCircleBoxAndArc) {
    ASSERT_EQ(run("gauge " + q("disc.bmp") + " circle 50.3,49.6 10 50 45 --out " + q("g.bmp")), 0)
        << m_err;
    // A step of 45 degrees gives 360 / 45 + 1 = 9 scan lines, just as the arc below has 90 / 30 +
    // 1 = 4.
    EXPECT_NE(m_out.find("edge points    9 of 9 scan lines"), std::string::npos) << m_out;
    const std::vector<double> radius = numbers("radius         mean");
    ASSERT_EQ(radius.size(), 1u + 1u) << m_out;  // mean and standard deviation
    EXPECT_NEAR(radius[0], 30.4, 0.7);
    CPxImage drawn;
    ASSERT_EQ(drawn.LoadDIB(path("g.bmp").c_str()), 1);
    EXPECT_EQ(drawn.GetBitCount(), 24);

    // The box spans x from 10 to 40, so the edge at 20.25 lies inside it. Its side of 30 at a step
    // of 5 gives 6 lines, without an extra one.
    ASSERT_EQ(run("gauge " + q("edge.bmp") + " box 10,5 10,35 40,35 5"), 0) << m_err;
    EXPECT_NE(m_out.find("edge points    6 of 6 scan lines"), std::string::npos) << m_out;

    // Only the inward rays of a bright disc rise.
    ASSERT_EQ(run("gauge " + q("disc.bmp") + " arc 50,50 10 50 0 90 30 --inward --find rise"), 0)
        << m_err;
    EXPECT_NE(m_out.find("edge points    4 of 4 scan lines"), std::string::npos) << m_out;
    // Without --inward the rays run from the bright disc to the dark outside and only fall, so the
    // search for a rise ends with status 1.
    EXPECT_EQ(run("gauge " + q("disc.bmp") + " arc 50,50 10 50 0 90 30 --find rise"), 1);
    EXPECT_NE(m_err.find("no edge found"), std::string::npos) << m_err;
}

TEST_F(PxvProfileTest, BadArguments) {
    // Each entry has one fault in its arguments. The quotes around 3;17 keep the shell from ending
    // the command at the semicolon.
    const std::string cases[] = {
        "profile " + q("edge.bmp") + " '3;17' 41,17",
        "profile " + q("edge.bmp") + " 3,17",
        "profile " + q("edge.bmp") + " 3,17 41,17 --width 0",
        "gauge " + q("edge.bmp") + " square 1,1 2,2",
        "gauge " + q("edge.bmp") + " box 10,5 10,35 40,35 0",
        "gauge " + q("disc.bmp") + " circle 50,50 10 50",
        "gauge " + q("disc.bmp") + " circle 50,50 10 50 5 --find middle",
    };
    for (const std::string& args : cases) EXPECT_EQ(run(args), 2) << args << "\n" << m_err;
    // Valid arguments, but the length is sqrt(0.5 * 0.5 + 0.5 * 0.5), about 0.71, so the run fails
    // with 1 and not with the usage status 2.
    EXPECT_EQ(run("profile " + q("edge.bmp") + " 3,17 3.5,17.5"), 1);
    EXPECT_NE(m_err.find("shorter than one sample"), std::string::npos) << m_err;
}

}  // namespace
