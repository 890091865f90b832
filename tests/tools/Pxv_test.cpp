// The pxv command line: exit statuses and messages for good and bad arguments.
//
// Runs the pxv program built beside this test (<build>/tools/pxv/pxv); skipped when the build
// has no tools.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/PxvRunner.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

class PxvToolTest : public pxtest::PxvRunner {
protected:
    Outcome outcome(const std::string& args) {
        const int status = run(args);
        return Outcome{status, m_out, m_err};
    }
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
        const Outcome r = outcome(c.args);
        EXPECT_EQ(r.status, 2) << "pxv " << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "pxv " << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage: pxv"), std::string::npos) << "pxv " << c.args;
        EXPECT_EQ(r.out, "") << "errors go to standard error only";
    }
}

TEST_F(PxvToolTest, HelpAndVersionSucceedOnStandardOutput) {
    const Outcome help = outcome("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: pxv"), std::string::npos);
    EXPECT_NE(help.out.find("version"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = outcome("version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("pxv ", 0), 0u) << version.out;
}

}  // namespace
