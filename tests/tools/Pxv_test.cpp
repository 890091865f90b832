// The pxv command line: exit statuses and messages for good and bad arguments.
//
// Runs the pxv program built beside this test (<build>/tools/pxv/pxv); skipped when the build
// has no tools.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string buildDir() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string p(self, static_cast<size_t>(n));
    for (int up = 0; up < 2; ++up) p = p.substr(0, p.rfind('/'));  // <build>/tests/<program>
    return p;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status;
    std::string out, err;
};

class PxvToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pxv = buildDir() + "/tools/pxv/pxv";
        if (access(m_pxv.c_str(), X_OK) != 0) GTEST_SKIP() << "no pxv at " << m_pxv;
        char tmpl[] = "/tmp/pxv_tool_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_tmp = tmpl;
    }
    void TearDown() override {
        if (m_tmp.empty()) return;
        unlink((m_tmp + "/out").c_str());
        unlink((m_tmp + "/err").c_str());
        rmdir(m_tmp.c_str());
    }
    Outcome run(const std::string& args) {
        const std::string cmd =
            "'" + m_pxv + "' " + args + " >'" + m_tmp + "/out' 2>'" + m_tmp + "/err'";
        const int raw = std::system(cmd.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(m_tmp + "/out"),
                  slurp(m_tmp + "/err")};
        return r;
    }
    std::string m_pxv, m_tmp;
};

TEST_F(PxvToolTest, BadArgumentsExitNonZeroWithAMessageOnStandardError) {
    struct Case {
        const char* args;
        const char* message;  // expected in standard error
    };
    const Case cases[] = {
        {"", "usage: pxv"},
        {"no-such-command", "unknown command 'no-such-command'"},
        {"version extra", "version takes no arguments"},
        {"-x", "unknown command '-x'"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << "pxv " << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "pxv " << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: pxv"), std::string::npos) << "pxv " << c.args;
        EXPECT_EQ(r.out, "") << "errors go to standard error only";
    }
}

TEST_F(PxvToolTest, HelpAndVersionSucceedOnStandardOutput) {
    const Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: pxv"), std::string::npos);
    EXPECT_NE(help.out.find("version"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = run("version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("pxv ", 0), 0u) << version.out;
}

}  // namespace
