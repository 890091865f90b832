// Test fixture for suites that run the pxv program built beside the test
// (<build>/tools/pxv/pxv): finds it (the suite is skipped when the build has no tools), gives
// each test a fresh temporary folder, and runs pxv with arguments, capturing its exit status,
// standard output and standard error.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pxtest {

class PxvRunner : public ::testing::Test {
protected:
    void SetUp() override {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        std::string p(self, static_cast<size_t>(n));
        for (int up = 0; up < 2; ++up) p = p.substr(0, p.rfind('/'));  // <build>/tests/<program>
        m_pxv = p + "/tools/pxv/pxv";
        if (access(m_pxv.c_str(), X_OK) != 0) GTEST_SKIP() << "no pxv at " << m_pxv;
        char tmpl[] = "/tmp/pxv_tool_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_tmp = tmpl;
    }
    // Removes the temporary folder with every file a test or pxv left in it (tests make no
    // subfolders).
    void TearDown() override {
        if (m_tmp.empty()) return;
        if (DIR* dir = opendir(m_tmp.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") unlink(path(name).c_str());
            }
            closedir(dir);
        }
        rmdir(m_tmp.c_str());
    }

    // A file in the temporary folder, and the same quoted for the shell.
    std::string path(const std::string& name) const { return m_tmp + "/" + name; }
    std::string q(const std::string& name) const { return "'" + path(name) + "'"; }

    static std::string slurp(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs pxv with the arguments (already quoted for the shell); returns the exit status (-1 if
    // pxv did not exit normally), with standard output in m_out and standard error in m_err.
    int run(const std::string& args) {
        const std::string cmd = "'" + m_pxv + "' " + args + " >" + q(".out") + " 2>" + q(".err");
        const int raw = std::system(cmd.c_str());
        m_out = slurp(path(".out"));
        m_err = slurp(path(".err"));
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string m_pxv, m_tmp, m_out, m_err;
};

}  // namespace pxtest
