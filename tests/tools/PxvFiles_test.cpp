// pxv and the files it reads and writes: standard input only through "-", what is not a
// regular file refused at once, the global limits, and outputs that survive a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pxvision/image/PxImage.h"
#include "tests/data/DataTestDir.h"
#include "tests/support/FullDisk.h"
#include "tests/support/PxvRunner.h"

namespace {

class PxvFilesTest : public pxtest::PxvRunner {
protected:
    void SetUp() override {
        PxvRunner::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CPxImage img(PXCM_RGBA32, 64, 64, 1);  // 16 KiB of pixels
        ASSERT_EQ(img.SaveDIB(path("a.bmp").c_str()), 1);
    }
    // Runs a shell pipeline with pxv (written "PXV") and captures it as run() does.
    int pipeline(const std::string& text) {
        std::string cmd = text;
        cmd.replace(cmd.find("PXV"), 3, "'" + m_pxv + "'");
        return run("version >/dev/null; " + cmd);
    }
};

TEST_F(PxvFilesTest, StandardInputIsReadThroughADash) {
    EXPECT_EQ(run("info - <" + q("a.bmp")), 0) << m_err;
    EXPECT_NE(m_out.find("64 x 64"), std::string::npos) << m_out;
    EXPECT_EQ(pipeline("cat " + q("a.bmp") + " | PXV convert - " + q("g.bmp") + " --to gray8"),
              0)
        << m_err;
    CPxImage g;
    EXPECT_EQ(g.LoadDIB(path("g.bmp").c_str()), 1);
    EXPECT_EQ(g.GetColorModel(), PXCM_GRAY8);
    EXPECT_EQ(pipeline("printf 'BMxx' | PXV info -"), 1);
    EXPECT_NE(m_err.find("cannot read standard input"), std::string::npos) << m_err;
}

TEST_F(PxvFilesTest, WhatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0700), 0);
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {
        {path("pipe"), "is a named pipe (pxv reads standard input as '-')"},
        {path("dir"), "is a directory"},
        {"/dev/zero", "is a device"},
        {path("missing.bmp"), "No such file or directory"},
    };
    ::alarm(30);  // pxv waiting for a writer on the pipe ends the test here
    for (const Case& c : cases) {
        EXPECT_EQ(run("info '" + c.file + "'"), 1) << c.file;
        EXPECT_NE(m_err.find("'" + c.file + "': " + c.message), std::string::npos) << m_err;
    }
    ::alarm(0);
    ::rmdir(path("dir").c_str());
}

TEST_F(PxvFilesTest, LimitOptionsBoundWhatAFileMayMakePxvAllocate) {
    struct Case {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--max-bytes 8K info " + q("a.bmp"), 1, "more than the limit of 8192; raise the limit with --max-bytes"},
        {"info " + q("a.bmp") + " --max-bytes=16K", 0, ""},
        {"--max-pixels 4095 info " + q("a.bmp"), 1, "more pixels than the limit of 4095; raise the limit with --max-pixels"},
        {"--max-pixels 4K --max-bytes 1G info " + q("a.bmp"), 0, ""},
        {"--max-bytes 0 info " + q("a.bmp"), 0, ""},  // 0: the default
        {"--max-bytes 12Q info " + q("a.bmp"), 2, "not a whole number"},
        {"--max-bytes 99999999999999999999 info " + q("a.bmp"), 2, "too large"},
        {"info " + q("a.bmp") + " --max-pixels", 2, "needs a number"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.status) << c.args << "\n" << m_err;
        EXPECT_NE(m_err.find(c.message), std::string::npos) << c.args << "\n" << m_err;
    }
    // A thin line turned by 45 degrees needs a canvas of about 1414 x 1414 bytes.
    CPxImage line(PXCM_GRAY8, 2000, 1, 1);
    ASSERT_EQ(line.SaveDIB(path("line.bmp").c_str()), 1);
    EXPECT_EQ(run("--max-bytes 1M rotate " + q("line.bmp") + " " + q("r.bmp") + " 45"), 1);
    EXPECT_NE(m_err.find("above the limits"), std::string::npos) << m_err;
    EXPECT_EQ(::access(path("r.bmp").c_str(), F_OK), -1);
    EXPECT_EQ(run("--max-bytes 4M rotate " + q("line.bmp") + " " + q("r.bmp") + " 45"), 0) << m_err;
}

// "pxv convert a.bmp a.bmp" on a full disk fails and keeps its input.
TEST_F(PxvFilesTest, ConvertingAFileOntoItselfOnAFullDiskKeepsIt) {
    pxtest::ScratchDir dir;
    const std::string pxv = m_pxv;
    const auto result = pxtest::RunWithFullDisk(
        dir.file("small"), [&pxv](const std::string& folder, size_t) -> std::string {
            const std::string file = folder + "/a.bmp";
            CPxImage img(PXCM_GRAY8, 180, 100, 1);  // 18 KiB: fits, its RGBA form does not
            for (int y = 0; y < 100; ++y) img.GetLineData(y)[0] = BYTE(y);
            if (!img.SaveDIB(file.c_str())) return "the input could not be written";
            const std::string cmd = "'" + pxv + "' convert '" + file + "' '" + file +
                                    "' --to rgba32 >/dev/null 2>&1";
            const int status = std::system(cmd.c_str());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return "pxv did not fail with 1";
            CPxImage back;
            if (!back.LoadDIB(file.c_str()) || back.GetColorModel() != PXCM_GRAY8 ||
                back.GetLineData(99)[0] != 99)
                return "the input was lost";
            if (pxtest::namesIn(folder).size() != 1) return "a partial output was left behind";
            return "";
        });
    RecordProperty("full_disk", result.method);
    EXPECT_EQ(result.failure, "") << "(" << result.method << ")";
}

}  // namespace
