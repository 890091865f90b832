// pxv histogram: the best bin and peaks printed for a bitmap are the library's, --save writes the
// library's counts, and bad arguments or files exit non-zero with a message.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"

namespace {

class HistogramToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        std::string p(self, size_t(n));
        for (int up = 0; up < 2; ++up) p = p.substr(0, p.rfind('/'));  // <build>/tests/<program>
        m_pxv = p + "/tools/pxv/pxv";
        if (access(m_pxv.c_str(), X_OK) != 0) GTEST_SKIP() << "no pxv at " << m_pxv;
        char tmpl[] = "/tmp/pxv_histogram_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_tmp = tmpl;
    }
    void TearDown() override {
        if (m_tmp.empty()) return;
        for (const char* f : {"in.bmp", "counts.txt", "out", "err"}) unlink(path(f).c_str());
        rmdir(m_tmp.c_str());
    }
    std::string path(const char* name) const { return m_tmp + "/" + name; }
    static std::string slurp(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs pxv histogram with the arguments; standard output in m_out, error in m_err.
    int histogram(const std::string& args) {
        const std::string cmd =
            "'" + m_pxv + "' histogram " + args + " >'" + path("out") + "' 2>'" + path("err") + "'";
        const int raw = std::system(cmd.c_str());
        m_out = slurp(path("out"));
        m_err = slurp(path("err"));
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string m_pxv, m_tmp, m_out, m_err;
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
