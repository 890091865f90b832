// pxv rotate, resize, split and merge: files through the command line match the library, bad
// arguments exit with status 2 and refusals with status 1 and a message.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ImageUtilTestHelpers.h"
#include "pxvision/image/PxImageUtil.h"

using pxtest::FillRandom;
using pxtest::SamePixels;

namespace {

class UtilToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        std::string p(self, size_t(n));
        for (int up = 0; up < 2; ++up) p = p.substr(0, p.rfind('/'));  // <build>/tests/<program>
        m_pxv = p + "/tools/pxv/pxv";
        if (access(m_pxv.c_str(), X_OK) != 0) GTEST_SKIP() << "no pxv at " << m_pxv;
        char tmpl[] = "/tmp/pxv_util_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_tmp = tmpl;
        m_in.Create(PXCM_RGB24, 9, 5, 1);
        FillRandom(m_in, 12);
        ASSERT_EQ(m_in.SaveDIB(path("in.bmp").c_str()), 1);
    }
    void TearDown() override {
        if (m_tmp.empty()) return;
        for (const char* f : {"in.bmp", "out.bmp", "c0.bmp", "c1.bmp", "c2.bmp", "err"}) {
            unlink(path(f).c_str());
        }
        rmdir(m_tmp.c_str());
    }
    std::string path(const char* name) const { return m_tmp + "/" + name; }
    std::string q(const char* name) const { return "'" + path(name) + "'"; }
    // Runs pxv with the arguments; the exit status, standard error in m_err.
    int run(const std::string& args) {
        const std::string cmd = "'" + m_pxv + "' " + args + " >/dev/null 2>" + q("err");
        const int raw = std::system(cmd.c_str());
        std::ifstream in(path("err"));
        std::stringstream s;
        s << in.rdbuf();
        m_err = s.str();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    CPxImage load(const char* name) {
        CPxImage img;
        EXPECT_EQ(img.LoadDIB(path(name).c_str()), 1) << name;
        return img;
    }
    std::string m_pxv, m_tmp, m_err;
    CPxImage m_in;
};

TEST_F(UtilToolTest, RotateAndResizeMatchTheLibrary) {
    CPxImageUtil util(&m_in);
    CPxImage want;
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
    EXPECT_EQ(m_err.rfind("Resize : ", 0), 0u) << m_err;
}

TEST_F(UtilToolTest, SplitAndMergeRoundTrip) {
    ASSERT_EQ(run("split " + q("in.bmp") + " '" + m_tmp + "/c'"), 0) << m_err;
    EXPECT_EQ(load("c1.bmp").GetColorModel(), PXCM_GRAY8);
    ASSERT_EQ(
        run("merge " + q("out.bmp") + " " + q("c0.bmp") + " " + q("c1.bmp") + " " + q("c2.bmp")), 0)
        << m_err;
    EXPECT_TRUE(SamePixels(load("out.bmp"), m_in));
}

TEST_F(UtilToolTest, BadArgumentsAndRefusals) {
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
