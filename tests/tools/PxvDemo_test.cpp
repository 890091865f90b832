// pxv demo: the whole inspection of the built-in scene passes every check, and each stage's
// check fails when the scene is changed in the way that stage measures (PXV_DEMO_CHANGE builds
// the changed scene while the checks still expect the designed one).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <regex>

#include "../support/PxvRunner.h"

namespace {

// Fixture of the demo tests: demo() runs the inspection and leaves its report in m_out, and
// stageLine() picks one stage's verdict from it.
class PxvDemoTest : public pxtest::PxvRunner {
protected:
    // Runs the demo into the temporary folder, with the scene change `change` ("" none).
    int demo(const std::string& change) {
        // Without a change the variable is removed, so one set in the caller's environment cannot
        // alter the scene. `change` goes to the shell unquoted and must be a plain word.
        const std::string env =
            change.empty() ? "env -u PXV_DEMO_CHANGE " : "env PXV_DEMO_CHANGE=" + change + " ";
        // Repeats what run() does, because env has to come before the program. q("") is the
        // temporary folder itself.
        const std::string cmd =
            env + "'" + m_pxv + "' demo --out " + q("") + " >" + q(".out") + " 2>" + q(".err");
        const int raw = std::system(cmd.c_str());
        m_out = slurp(path(".out"));
        m_err = slurp(path(".err"));
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // The result line of a stage ("[ ok ] name ..." or "[FAIL] name ...").
    std::string stageLine(const std::string& stage) const {
        std::smatch m;
        // The space after the stage name keeps a longer name with the same beginning from
        // matching, and [^\n]* stops at the end of the line.
        const std::regex line("\\[(?: ok |FAIL)\\] " + stage + " [^\n]*");
        // A stage that printed no line gives "", which fails the callers' prefix tests for "[ ok
        // ]" and "[FAIL]".
        return std::regex_search(m_out, m, line) ? m.str() : std::string();
    }
};

const char* const kStages[] = {"scene",        "shading",   "threshold", "morphology", "labelling",
                               "segmentation", "watershed", "hough",     "gauges",     "focus",
                               "matching",     "pattern",   "kmeans",    "pick"};

TEST_F(PxvDemoTest, EveryStagePassesItsChecksAndWritesItsPicture) {
    ASSERT_EQ(demo(""), 0) << m_out << m_err;
    for (const char* stage : kStages) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(stageLine(stage).rfind("[ ok ]", 0), 0u) << m_out;
    }
    // The 14 stages' pictures and two more, "background" and "shifted", which have no result line
    // of their own.
    for (const char* picture : {"scene", "background", "shifted", "shading", "threshold",
                                "morphology", "labelling", "segmentation", "watershed", "hough",
                                "gauges", "focus", "matching", "pattern", "kmeans", "pick"}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(access(path(std::string(picture) + ".png").c_str(), R_OK), 0);
    }
    std::smatch m;
    // m refers to text inside m_out, so nothing may run pxv again before the last use of m.
    ASSERT_TRUE(std::regex_search(m_out, m, std::regex("\n(\\d+) of (\\d+) checks passed\n$")))
        << m_out;
    EXPECT_EQ(m[1], m[2]);
    // At least one check per stage, so a report such as "0 of 0" cannot pass.
    EXPECT_GE(std::stoi(m[2]), int(std::size(kStages)));
    EXPECT_NE(m_out.find("Time per stage (ms): scene "), std::string::npos);
}

TEST_F(PxvDemoTest, SmallPicturesAreAQuarterOfTheSizeAndTheChecksStillPass) {
    ASSERT_EQ(run("demo --small --out " + q("")), 0) << m_out << m_err;
    // info replaces m_out, so each picture's size has to be checked before the next run.
    ASSERT_EQ(run("info " + q("scene.png")), 0);
    EXPECT_NE(m_out.find("256 x 192"), std::string::npos) << m_out;
    ASSERT_EQ(run("info " + q("gauges.png")), 0);
    EXPECT_NE(m_out.find("256 x 192"), std::string::npos) << m_out;
}

// Each change makes the named stage fail (others may fail too) and the demo exit with 1.
struct Change {
    const char* change;
    const char* stage;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Change.
// Failures then read "no-bar -> kmeans".
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.change << " -> " << c.stage;
}
class PxvDemoChange : public PxvDemoTest, public ::testing::WithParamInterface<Change> {};

TEST_P(PxvDemoChange, TheStageThatMeasuresItFails) {
    // Status 1 means that checks failed; a demo that crashed or refused its arguments gives
    // another value.
    EXPECT_EQ(demo(GetParam().change), 1) << m_out << m_err;
    const std::string line = stageLine(GetParam().stage);
    EXPECT_EQ(line.rfind("[FAIL]", 0), 0u) << m_out;
    // The report must also say that the scene was changed, so a failed check is not taken for one
    // on the designed scene.
    EXPECT_NE(m_out.find("CHANGED"), std::string::npos);
}

// Every stage in kStages except "scene" has at least one change that must make it fail. A new
// stage needs an entry here as well.
INSTANTIATE_TEST_SUITE_P(
    Scene, PxvDemoChange,
    ::testing::Values(Change{"other-light", "shading"}, Change{"one-part-fewer", "threshold"},
                      Change{"large-specks", "morphology"}, Change{"one-part-fewer", "labelling"},
                      Change{"fewer-holes", "labelling"}, Change{"fewer-holes", "segmentation"},
                      Change{"no-clip", "segmentation"}, Change{"merged-discs", "watershed"},
                      Change{"one-part-fewer", "pick"}, Change{"bar-angle", "hough"},
                      Change{"wider-plate", "gauges"}, Change{"larger-hole", "gauges"},
                      Change{"defocused", "focus"}, Change{"other-shift", "matching"},
                      Change{"no-texture", "pattern"}, Change{"no-bar", "kmeans"}),
    [](const ::testing::TestParamInfo<Change>& p) {
        // Test names must be unique and may hold only letters, digits and underscores. Some
        // changes occur with several stages, so the stage is added: "fewer-holes" with "labelling"
        // gives "fewer_holes_labelling".
        std::string name = std::string(p.param.change) + "_" + p.param.stage;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

TEST_F(PxvDemoTest, UnknownChangeAndBadArgumentsAreRefused) {
    EXPECT_EQ(demo("no-such-change"), 1);
    EXPECT_NE(m_err.find("no change called 'no-such-change'"), std::string::npos) << m_err;
    // Two operands, or an operand together with --out, are argument errors with status 2, unlike
    // the unknown change above with status 1.
    EXPECT_EQ(run("demo a b"), 2);
    EXPECT_EQ(run("demo " + q("a") + " --out " + q("b")), 2);
}

TEST_F(PxvDemoTest, CtrlCStopsTheDemoBetweenStages) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 126 and 127 tell a failed redirection and a failed start apart from the expected 130.
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        // The child inherits this process's environment, so the variable is removed here as demo()
        // does.
        unsetenv("PXV_DEMO_CHANGE");
        execl(m_pxv.c_str(), "pxv", "demo", "--out", m_tmp.c_str(), (char*)nullptr);
        _exit(127);
    }
    usleep(100 * 1000);  // long before the last stage starts, in every build
    ASSERT_EQ(kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // pxv has to end by its own exit; being killed by the signal would not count as an orderly
    // stop.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
}

}  // namespace
