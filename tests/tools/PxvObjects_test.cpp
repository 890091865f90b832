// pxv threshold, label and segment on small pictures written by the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pxvision/image/PxImage.h"
#include "tests/support/PxvRunner.h"

namespace {

class PxvObjectsTest : public pxtest::PxvRunner {
protected:
    // A 12 x 8 grey picture: a ring (grey 200) around a one-pixel-wide hole row, and a
    // 2 x 2 square (grey 90) at the right edge.
    void SetUp() override {
        PxvRunner::SetUp();
        CPxImage img(PXCM_GRAY8, 12, 8, 1);
        for (int y = 1; y <= 4; ++y)
            for (int x = 1; x <= 5; ++x)
                img.GetLineData(y)[x] = (y == 1 || y == 4 || x == 1 || x == 5) ? 200 : 0;
        for (int y = 5; y <= 6; ++y)
            for (int x = 10; x <= 11; ++x) img.GetLineData(y)[x] = 90;
        ASSERT_EQ(img.SaveDIB(path("in.bmp").c_str()), 1);
    }
};

TEST_F(PxvObjectsTest, ThresholdBandLabelAndSegment) {
    ASSERT_EQ(run("threshold " + q("in.bmp") + " " + q("band.bmp") + " 80 255"), 0) << m_err;
    EXPECT_NE(m_out.find("18 of 12 x 8 pixels white"), std::string::npos) << m_out;
    CPxImage band;
    ASSERT_EQ(band.LoadDIB(path("band.bmp").c_str()), 1);
    EXPECT_EQ(band.GetLineData(5)[10], 255);

    ASSERT_EQ(run("label " + q("band.bmp") + " --background --out " + q("labels.bmp")), 0) << m_err;
    EXPECT_NE(m_out.find("2 objects, 4 labels"), std::string::npos) << m_out;
    // The ring: label 0, rectangle (1, 1, 6, 5), 14 pixels; the square: label 1.
    EXPECT_NE(m_out.find("    0  object         1     1     6      5       14"), std::string::npos)
        << m_out;
    EXPECT_NE(m_out.find("    1  object        10     5    12      7        4"), std::string::npos)
        << m_out;
    CPxImage labels;
    EXPECT_EQ(labels.LoadDIB(path("labels.bmp").c_str()), 1);

    ASSERT_EQ(run("segment " + q("band.bmp") + " --min-size 0 --remove-border"), 0) << m_err;
    // The square touches the edge and goes; the ring's parent is the outside, the hole's the ring.
    EXPECT_NE(m_out.find("3 segments, 1 objects"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("   2  background      2     2     5      4        6      0    no -"),
              std::string::npos)
        << m_out;
}

TEST_F(PxvObjectsTest, BadArgumentsAreUsageErrors) {
    EXPECT_EQ(run("threshold " + q("in.bmp") + " " + q("o.bmp")), 2);
    EXPECT_EQ(run("threshold " + q("in.bmp") + " " + q("o.bmp") + " 300"), 2);
    EXPECT_EQ(run("threshold " + q("in.bmp") + " " + q("o.bmp") + " 5 --tiles 2"), 2);
    EXPECT_EQ(run("label " + q("in.bmp") + " --neighbor 6"), 2);
    EXPECT_EQ(run("segment " + q("in.bmp") + " --min-size -1"), 2);
    EXPECT_EQ(run("segment " + q("in.bmp") + " --settings " + q("missing.bin")), 1);
    EXPECT_NE(m_err.find("settings file"), std::string::npos) << m_err;
}

TEST_F(PxvObjectsTest, CtrlCStopsLabellingAndSegmentationBeforeTheyWrite) {
    // The input comes on a pipe after Ctrl-C: the command runs but writes nothing (status 130).
    const std::string bytes = slurp(path("in.bmp"));
    for (const char* command : {"label", "segment"}) {
        SCOPED_TRACE(command);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const std::string out = path(std::string(command) + ".bmp");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(input[0], STDIN_FILENO);
            close(input[1]);
            if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
            execl(m_pxv.c_str(), "pxv", command, "-", "--out", out.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(input[0]);
        usleep(300 * 1000);
        ASSERT_EQ(kill(child, SIGINT), 0);
        usleep(100 * 1000);
        ASSERT_EQ(write(input[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(input[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "nothing written after Ctrl-C";
    }
}

}  // namespace
