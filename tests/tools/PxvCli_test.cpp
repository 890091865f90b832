// pxv as image tools behave: every command's help (which never runs the command) names options
// the command accepts, docs/pxv.md is the help, each kind of bad input gets its own message and
// status 1 with nothing written, formats follow the extension both ways, pipes carry images,
// and Ctrl-C ends a command without writing its output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageFile.h"
#include "tests/support/PxTestImages.h"
#include "tests/support/PxvRunner.h"

namespace {

// The tests that use PNG, TIFF and JPEG files run in builds that have all three.
#define PXV_NEEDS_ALL_FORMATS()                                                       \
    if (px::ImageFormatsBuilt() != "BMP, PNG, TIFF, JPEG")                             \
    GTEST_SKIP() << "this build reads " << px::ImageFormatsBuilt() << " only"

// Fixture of the command-line tests. It adds helpers that read the program's own help, so the
// tests follow the commands and options pxv lists instead of keeping a second list here, and a
// check on what is left in the temporary folder.
class PxvCliTest : public pxtest::PxvRunner {
protected:
    // Command words listed by `pxv --help`.
    std::vector<std::string> commands() {
        // A status other than 0 is reported here, but the parsing goes on with whatever pxv
        // printed. Without the word "commands:" the substr below throws, which gtest reports as a
        // failed test.
        EXPECT_EQ(run("--help"), 0);
        std::vector<std::string> names;
        std::istringstream lines(m_out.substr(m_out.find("commands:")));
        std::string line;
        // Drops the "commands:" heading itself. The list then runs to the first blank line or the
        // end of the output.
        std::getline(lines, line);
        while (std::getline(lines, line) && !line.empty()) {
            // A command line has exactly two spaces of indent; a deeper indent is taken as the
            // continuation of a description and skipped.
            if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
            // The name runs from column 2 to the next space: in "  info   text" that space is at
            // 6, so substr(2, 4) gives "info".
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
        return names;
    }
    // The entries "--name" and whether they take a value, from a command's help.
    static std::vector<std::pair<std::string, bool>> optionsIn(const std::string& help) {
        // An empty result means the help has no options section. Callers that loop over the result
        // then check nothing, without a failure.
        std::vector<std::pair<std::string, bool>> options;
        const size_t at = help.find("\noptions:\n");
        if (at == std::string::npos) return options;
        // 10 is the length of "\noptions:\n", so reading starts at the first option line.
        std::istringstream lines(help.substr(at + 10));
        std::string line;
        // The first line that does not start with "  --" ends the list, so option lines must
        // follow one another without wrapped descriptions between them.
        while (std::getline(lines, line) && line.rfind("  --", 0) == 0) {
            std::istringstream words(line);
            std::string name, value;
            words >> name >> value;
            // The second word counts as a value placeholder when it starts with a capital: "--out
            // DIR" takes a value, "--small write ..." does not. The description of an option
            // without a value must therefore start in lower case.
            options.emplace_back(name, !value.empty() && value[0] >= 'A' && value[0] <= 'Z');
        }
        return options;
    }
    // 0 when the temporary folder holds no file but the runner's own and `except`.
    int files(const std::string& except = "-") {
        // ls -A lists dot files too, and grep removes the runner's .out and .err and the excepted
        // name. test -z succeeds on an empty rest, which system() returns as 0. `except` is put
        // into a grep pattern, so a dot in it matches any character; the default "-" only excepts
        // a file of that name.
        return std::system(("test -z \"$(ls -A '" + m_tmp + "' | grep -v -e '^\\.out$' -e '^\\.err$' -e '^" +
                            except + "$')\"").c_str());
    }
};

// Takes the command names from `pxv --help` and the options from each command's own help, then
// feeds them back to the program, so help and argument parser are held against each other. A new
// command is covered as soon as it is listed.
TEST_F(PxvCliTest, EveryCommandsHelpExitsZeroRunsNothingAndNamesOptionsItAccepts) {
    const std::vector<std::string> names = commands();
    ASSERT_GE(names.size(), 8u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // m_out keeps the help of the last flag, "-h", after this loop; the option loop below
        // reads it.
        for (const char* flag : {"--help", "-h"}) {
            // Run in the temporary folder: demo would create pxv-demo/ there if it ran.
            ASSERT_EQ(run("--help >/dev/null; cd '" + m_tmp + "' && '" + m_pxv + "' " + name + " " + flag), 0);
            // rfind with position 0 is a prefix test: it gives 0 only when the output starts with
            // the text.
            EXPECT_EQ(m_out.rfind("usage: pxv " + name, 0), 0u) << m_out;
            EXPECT_NE(m_out.find("example:\n  pxv "), std::string::npos) << m_out;
            EXPECT_EQ(files(), 0) << "--help ran the command";
        }
        // demo needs no operands: any option of it alone runs it (its own test covers it).
        for (const auto& option : name == "demo" ? decltype(optionsIn(m_out)){} : optionsIn(m_out)) {
            // The range expression is evaluated once, before the first pass, so the run() calls in
            // the body may overwrite m_out. Options that take a value get the dummy "x", so that a
            // missing value is not what stops the parser.
            const std::string args = name + " " + option.first + (option.second ? " x" : "");
            EXPECT_NE(run(args), 0) << args;  // no operands: refused, but not for the option
            EXPECT_EQ(m_err.find("unknown option"), std::string::npos) << args << "\n" << m_err;
        }
        // Status 2 stands for a wrong command line; status 1, in the tests below, for input or
        // output that cannot be used.
        EXPECT_EQ(run(name + " --no-such-option"), 2);
        EXPECT_NE(m_err.find("unknown option '--no-such-option'"), std::string::npos) << m_err;
    }
}

// The comparison is exact, so a change to any help text that appears in the reference needs
// docs/pxv.md regenerated in the same change.
TEST_F(PxvCliTest, ReferencePageIsTheHelp) {
    ASSERT_EQ(run("--reference"), 0);
    EXPECT_EQ(slurp(std::string(PXV_SOURCE_DIR) + "/docs/pxv.md"), m_out)
        << "docs/pxv.md is stale: run make pxv-doc";
}

TEST_F(PxvCliTest, VersionNamesTheFormatsOfTheBuild) {
    ASSERT_EQ(run("--version"), 0);
    EXPECT_EQ(m_out.rfind("pxv ", 0), 0u);
    // The expected list comes from the library linked into this test, so program and test must be
    // built with the same formats.
    EXPECT_NE(m_out.find("image files: " + px::ImageFormatsBuilt()), std::string::npos) << m_out;
}

TEST_F(PxvCliTest, EachBadInputHasItsOwnMessageAndWritesNothing) {
    PXV_NEEDS_ALL_FORMATS();
    const std::string fx = std::string(PXV_FIXTURE_DIR) + "/";
    // Makes three of the bad inputs: a folder, a file of zero bytes, and a file with a GIF
    // signature followed by two filler bytes.
    ASSERT_EQ(std::system(("mkdir '" + path("folder") + "' && : >'" + path("empty.png") +
                           "' && printf 'GIF89a__' >'" + path("a.gif") + "'").c_str()),
              0);
    // 64 x 64 is 4096 pixels, just over the limit of 4000 in the last case.
    const CPxImage big = pxtest::RandomImage(PXCM_GRAY8, 64, 64, 1);
    ASSERT_TRUE(px::SaveImageFile(big, path("big.png").c_str()));
    // `in` is pasted into the command without quotes, so that the last case can put an option
    // before its path. The paths used here must therefore contain no spaces or shell characters.
    const struct {
        std::string in;
        const char* message;
    } cases[] = {
        {path("missing.png"), ": No such file or directory"},
        {path("folder"), ": is a directory"},
        {path("empty.png"), ": the file is empty"},
        {path("a.gif"), ": a GIF file, which pxvision does not read"},
        {fx + "images/cut_rgb24.png", ": truncated PNG file"},
        {fx + "images/cut_rgb24.jpg", ": truncated JPEG file"},
        {fx + "images/cmyk.jpg", ": CMYK JPEG files are not supported"},
        {"--max-pixels 4000 " + path("big.png"), "more pixels than the limit of 4000; raise the limit with --max-pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run("convert " + c.in + " '" + path("out.png") + "' --to gray8"), 1);
        EXPECT_NE(m_err.find(c.message), std::string::npos) << m_err;
        // The user should get pxv's own wording, not the text of a C++ exception.
        EXPECT_EQ(m_err.find("std::"), std::string::npos) << m_err;
        // Checked after every case, so the output of one case cannot be mistaken for that of
        // another.
        EXPECT_NE(access(path("out.png").c_str(), F_OK), 0) << "nothing written";
    }
    // Outputs: an extension that names no format, and a size no memory holds.
    EXPECT_EQ(run("convert '" + path("big.png") + "' '" + path("out.webp") + "'"), 1);
    EXPECT_NE(m_err.find("does not end in an image extension"), std::string::npos) << m_err;
    // Each side fits a 32-bit int, but the product is 4 x 10^18 pixels, so the request gets past
    // number parsing and fails on memory. The bytes C3 97 in the expected message are the
    // multiplication sign in UTF-8.
    EXPECT_EQ(run("resize '" + path("big.png") + "' '" + path("out.png") + "' 2000000000 2000000000"), 1);
    EXPECT_NE(m_err.find("not enough memory for a 2000000000 \xC3\x97 2000000000 image"), std::string::npos)
        << m_err;
    EXPECT_NE(access(path("out.png").c_str(), F_OK), 0);
}

TEST_F(PxvCliTest, OutputFormatFollowsTheExtensionAndPalettesShowTheirColours) {
    PXV_NEEDS_ALL_FORMATS();
    const std::string palette = std::string(PXV_FIXTURE_DIR) + "/palette8_5x4.bmp";
    for (const char* name : {"out.png", "out.tif", "out.bmp", "out.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run("convert '" + palette + "' '" + path(name) + "'"), 0) << m_err;
        std::ifstream in(path(name), std::ios::binary);
        char head[8] = {0};
        in.read(head, 8);
        // Compares what the first bytes say with what the name says, so a file of the wrong format
        // under the right extension fails.
        EXPECT_EQ(px::ImageFormatOfSignature(head, 8), px::ImageFormatOfPath(name));
        CPxImage back;
        ASSERT_TRUE(px::LoadImageFile(back, path(name).c_str()));
        EXPECT_EQ(back.GetColorModel(), PXCM_RGB24) << "the palette's colours, not its indices";
    }
    // Rotating a palette image turns the picture (its colours), not grey index numbers.
    ASSERT_EQ(run("rotate '" + palette + "' '" + path("r.png") + "' 90"), 0) << m_err;
    CPxImage turned, original;
    ASSERT_TRUE(px::LoadImageFile(turned, path("r.png").c_str()));
    ASSERT_TRUE(px::LoadImageFile(original, palette.c_str()));
    ASSERT_EQ(turned.GetColorModel(), PXCM_RGB24);
    // A quarter turn swaps the sides: 5 x 4 becomes 4 x 5.
    ASSERT_EQ(turned.GetSize(), CSize(4, 5));
    int found = 0;
    // Looks up each turned pixel among the first four pixels of the original's top row. This
    // checks that the colours are kept, not where they land, so the direction of the turn is not
    // tested. The break counts a pixel once at most, which makes 4 x 5 = 20 the highest possible
    // count.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            for (int ox = 0; ox < 4 && ox < original.Width(); ++ox)
                if (std::memcmp(turned.GetAt(x, y), original.GetAt(ox, 0), 3) == 0) {
                    ++found;
                    break;
                }
    EXPECT_EQ(found, 20) << "every turned pixel is one of the palette's colours";
}

// No --to is given, so pxv has to keep model and depth by itself: SameImage compares model, size
// and every pixel byte. JPEG cannot join the output list, because its lossy coding would fail an
// exact comparison.
TEST_F(PxvCliTest, EveryFormatAndDepthRoundTripsThroughPxv) {
    PXV_NEEDS_ALL_FORMATS();
    const std::string fx = std::string(PXV_FIXTURE_DIR) + "/images/";
    for (const char* in : {"grey8.png", "grey16.png", "rgb24.png", "rgba32.png", "grey16_lzw.tif",
                           "rgb24_deflate.tif", "palette_colour.png"}) {
        CPxImage original;
        ASSERT_TRUE(px::LoadImageFile(original, (fx + in).c_str()));
        for (const char* out : {"a.png", "a.tif", "a.bmp"}) {
            SCOPED_TRACE(std::string(in) + " -> " + out);
            ASSERT_EQ(run("convert '" + fx + in + "' '" + path(out) + "'"), 0) << m_err;
            CPxImage back;
            ASSERT_TRUE(px::LoadImageFile(back, path(out).c_str()));
            EXPECT_TRUE(pxtest::SameImage(back, original));
        }
    }
}

TEST_F(PxvCliTest, PipesCarryImagesAndStatusGoesToStandardError) {
    PXV_NEEDS_ALL_FORMATS();
    const CPxImage rgb = pxtest::RandomImage(PXCM_RGB24, 9, 5, 4);
    ASSERT_TRUE(px::SaveImageFile(rgb, path("in.png").c_str()));
    // "-" has no extension to take a format from, so the first pxv needs --format. The second pxv
    // gets no format for its input and has to recognise it from the data.
    const std::string pipeline = "cat '" + path("in.png") + "' | '" + m_pxv + "' convert - - --to gray8 --format png | '" +
                                 m_pxv + "' convert - '" + path("grey.tif") + "'";
    // run() puts its redirections at the end of the command. The braces make them cover the whole
    // pipeline; otherwise the standard error of the first pxv would be missing from m_err. The
    // status is that of the last pxv.
    ASSERT_EQ(run("--version >/dev/null; { " + pipeline + "; }"), 0) << m_err;
    EXPECT_EQ(m_out, "") << "status lines of a pipe go to standard error";
    EXPECT_NE(m_err.find("-: 9 x 5 rgb24 -> gray8: -"), std::string::npos) << m_err;
    CPxImage grey, expected;
    ASSERT_TRUE(px::LoadImageFile(grey, path("grey.tif").c_str()));
    // The library's own conversion is the reference, so the piped result must match it byte for
    // byte.
    ASSERT_EQ(RGBtoG(expected, rgb), 1);
    EXPECT_TRUE(pxtest::SameImage(grey, expected));
    // -q silences the status lines.
    ASSERT_EQ(run("-q convert '" + path("in.png") + "' '" + path("again.png") + "'"), 0);
    EXPECT_EQ(m_out + m_err, "");
}

TEST_F(PxvCliTest, HistogramOfAColourImageSaysWhichChannelItCounts) {
    PXV_NEEDS_ALL_FORMATS();
    CPxImage rgb(PXCM_RGB24, 4, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            BYTE* p = rgb.GetAt(x, y);
            p[0] = 10, p[1] = 20, p[2] = 250;  // blue, green, red
        }
    ASSERT_TRUE(px::SaveImageFile(rgb, path("red.png").c_str()));
    // The weights add up to 1024, hence the shift by 10: (76500 + 12020 + 1170) >> 10 = 89690 >>
    // 10 = 87.
    const int luma = (306 * 250 + 601 * 20 + 117 * 10) >> 10;
    ASSERT_EQ(run("histogram '" + path("red.png") + "'"), 0) << m_err;
    EXPECT_NE(m_out.find("channel        grey (luma)"), std::string::npos) << m_out;
    // All 16 pixels have the same colour, so one bin holds the full count of 4 x 4.
    EXPECT_NE(m_out.find("max 16 at " + std::to_string(luma)), std::string::npos) << m_out;
    ASSERT_EQ(run("histogram '" + path("red.png") + "' --channel all"), 0) << m_err;
    for (const char* c : {"red", "green", "blue"})
        EXPECT_NE(m_out.find(std::string("channel        ") + c), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("max 16 at 250"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("max 16 at 10"), std::string::npos) << m_out;
    ASSERT_EQ(run("histogram '" + path("red.png") + "' --plot '" + path("plot.png") + "'"), 0) << m_err;
    CPxImage plot;
    EXPECT_TRUE(px::LoadImageFile(plot, path("plot.png").c_str()));
    // Asking for a channel the image lacks counts as a wrong command line, status 2, although the
    // file itself is readable.
    EXPECT_EQ(run("histogram '" + path("red.png") + "' --channel alpha"), 2);
    EXPECT_NE(m_err.find("no alpha channel"), std::string::npos) << m_err;
}

TEST_F(PxvCliTest, ArgumentConventionsAndWarnings) {
    PXV_NEEDS_ALL_FORMATS();
    const CPxImage grey16 = pxtest::RandomImage(PXCM_GRAY16, 5, 4, 8);
    ASSERT_TRUE(px::SaveImageFile(grey16, path("-odd.png").c_str()));
    const struct {
        std::string args;
        int status;
        const char* err;  // expected in standard error ("" for none at all)
    } cases[] = {
        // "--" ends options: a file whose name starts with "-".
        {"info -- '" + path("-odd.png") + "'", 0, ""},
        {"--threads 3 info -- '" + path("-odd.png") + "'", 0, ""},
        {"--threads many info x.png", 2, "--threads takes a positive integer"},
        {"info --threads", 2, "--threads needs a value"},
        // 16-bit grey in a bitmap: said once, as a warning; not with -q.
        {"convert -- '" + path("-odd.png") + "' '" + path("g.bmp") + "'", 0, "warning: 16-bit grey in a bitmap"},
        {"-q convert -- '" + path("-odd.png") + "' '" + path("g.bmp") + "'", 0, ""},
        // A result larger than pxv reads back by default says how to read it.
        {"--max-pixels 100 resize -- '" + path("-odd.png") + "' '" + path("big.png") + "' 20 20", 0,
         "read it back with --max-pixels 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The status check does not stop the case, so the text below is compared even when the
        // status is wrong.
        EXPECT_EQ(run(c.args), c.status) << m_err;
        if (*c.err) EXPECT_NE(m_err.find(c.err), std::string::npos) << m_err;
        else EXPECT_EQ(m_err, "");
    }
    // run() starts its command with pxv, so a harmless --version goes first and the variable is
    // set for the second call only. "0x" starts with a digit, so a parser that stops at the first
    // bad character would not be enough to refuse it.
    EXPECT_EQ(run("--version >/dev/null; PXV_THREADS=0x '" + m_pxv + "' info x.png"), 2);
    EXPECT_NE(m_err.find("PXV_THREADS takes a positive integer"), std::string::npos) << m_err;
}

TEST_F(PxvCliTest, ProgressBarOnATerminalOnly) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    // A row-by-row operator long enough (a few hundred milliseconds on one thread) to be drawn.
    const CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 2400, 2000, 6);
    // This test does not ask for the optional formats, so it keeps to bitmaps.
    ASSERT_TRUE(px::SaveImageFile(img, path("in.bmp").c_str()));
    const std::string command = "--threads 1 filter '" + path("in.bmp") + "' '" + path("out.bmp") + "' log 13";
    auto onTerminal = [&](const std::string& args) {
        // script runs pxv on a pseudo-terminal, which joins standard output and standard error;
        // the bar therefore turns up in m_out. -e passes on pxv's exit status, and /dev/null takes
        // the transcript.
        return run("--version >/dev/null; script -qec \"'" + m_pxv + "' " + args + "\" /dev/null");
    };
    ASSERT_EQ(onTerminal(command), 0) << m_err;
    EXPECT_NE(m_out.find("\rFiltering ["), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("%"), std::string::npos) << m_out;
    ASSERT_EQ(onTerminal("-q " + command), 0) << m_err;
    EXPECT_EQ(m_out.find("Filtering"), std::string::npos) << "-q: no bar";
    // Run directly, pxv has standard error redirected to a file, so m_err is where a bar would
    // show.
    ASSERT_EQ(run(command), 0) << m_err;
    EXPECT_EQ(m_err.find("Filtering"), std::string::npos) << "not a terminal: no bar";
}

TEST_F(PxvCliTest, CtrlCEndsTheCommandWithoutWritingItsOutput) {
    // pxv waits for its input on a pipe; Ctrl-C comes while it waits, then the input arrives:
    // the command runs, but writes nothing and ends with status 130.
    const CPxImage img = pxtest::RandomImage(PXCM_GRAY8, 16, 16, 2);
    ASSERT_TRUE(px::SaveImageFile(img, path("in.bmp").c_str()));
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string out = path("out.bmp");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        // The child must not keep the write end of its own input, or it would never see the end of
        // the file.
        close(input[1]);
        freopen("/dev/null", "w", stderr);
        execl(m_pxv.c_str(), "pxv", "resize", "-", out.c_str(), "32", "32", (char*)nullptr);
        // Reached only if execl fails. _exit leaves without running the test program's exit
        // handlers in the child, and 127 cannot pass for the expected 130.
        _exit(127);
    }
    close(input[0]);
    // Time for pxv to start and set up its handling of SIGINT. A signal that came earlier would
    // kill the process, and WIFEXITED below would be false.
    usleep(300 * 1000);
    ASSERT_EQ(kill(child, SIGINT), 0);
    // Lets the signal be handled before there is any input to read.
    usleep(100 * 1000);
    const std::string bytes = slurp(path("in.bmp"));
    // A 16 x 16 grey bitmap fits into the pipe's buffer, so one write takes it whole.
    ASSERT_EQ(write(input[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // Closing the last write end gives pxv the end of its input.
    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus 2, the number of SIGINT: the shell's convention for a command ended by
    // Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "nothing written after Ctrl-C";
    EXPECT_EQ(files("in.bmp"), 0) << "no temporary file left";
}

}  // namespace
