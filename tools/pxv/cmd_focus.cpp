// pxv focus IN [--method NAME] [--grid N]: the sharpness measures of a picture (read as grey),
// for comparing the frames of a focus sweep.
#include <cstdio>
#include <string>

#include "Command.h"
#include "pxvision/filter/PxFocus.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxv {

namespace {

// Reads a picture, brings it to 8-bit grey and prints one or all of the focus measures over its
// full rectangle. The method table supplies the names for --method and the order of the printed
// list. runFocus settles the options first, then gives the grey raster to a single CPxFocus
// object, and measure() picks the call that fits each method.
struct NamedMethod {
    const char* name;
    PXT_FocusMethod method;
};

const NamedMethod kMethods[] = {
    {"abs-gradient", PXFM_ABS_GRADIENT},     {"ag-bright", PXFM_AG_BRIGHT},
    {"abs-variation", PXFM_ABS_VARIATION},   {"av-division", PXFM_AV_DIVISION},
    {"hist-variation", PXFM_HIST_VARIATION}, {"laplacian", PXFM_LAPLACIAN},
};

const std::vector<Option> kOptions = {
    {"--method", "NAME", "print only this measure's value"},
    {"--grid", "N", "cells per side of the av-division measure (default 3)"},
};

// Returns a pointer into the static table, or nullptr for a name that is not there; the match is
// exact, case included.
const NamedMethod* findMethod(const std::string& name) {
    for (const NamedMethod& m : kMethods)
        if (name == m.name) return &m;
    return nullptr;
}

// The measure over the whole raster.
float measure(CPxFocus& focus, const NamedMethod& m, const CRect& all, int grid) {
    // The calls work on a local copy, so the caller's rectangle stays as it is whatever they do
    // with it.
    CRect whole = all;
    // This measure has its own call because it needs the cell counts. The same number goes in for
    // both directions, so --grid 3 divides the picture into 3 x 3 = 9 cells.
    if (m.method == PXFM_AV_DIVISION) return focus.GetAV_Division(whole, nullptr, grid, grid);
    return focus.GetFocusValue(m.method, whole, nullptr);
}

int runFocus(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 1) throw UsageError{"focus takes one input"};
    // Stays null without --method, and that null later selects the full list.
    const NamedMethod* only = nullptr;
    if (a.Has("--method")) {
        only = findMethod(a.Value("--method"));
        if (!only)
            throw UsageError{"unknown method '" + a.Value("--method") + "' (see pxv focus --help)"};
    }
    const int grid = ParseInt(a.Value("--grid", "3"), "--grid");
    if (grid < 1 || grid > 1024) throw UsageError{"--grid must lie in 1..1024"};
    const std::string& in = a.operands[0];
    CPxImage image, grey;
    ReadImage(image, in);
    // A picture that is already 8-bit grey is copied as it is; any other colour model goes through
    // the conversion, which can fail.
    if (image.GetColorModel() == PXCM_GRAY8)
        grey = image;
    else if (!CPxImageUtil::ChangeCM(grey, PXCM_GRAY8, image))
        return Fail("cannot read '" + in + "' as a grey picture");
    CPxFocus focus;
    // The measures work on the raster of grey, so that image must stay alive and unchanged until
    // the last value is printed.
    focus.SetImage(grey.Width(), grey.Height(), grey.Get2DData());
    if (only) {
        // Prints the bare number, which is easy to collect over many frames. Nine significant
        // digits are enough to tell any two different float values apart.
        std::printf("%.9g\n", double(measure(focus, *only, grey.GetRect(), grid)));
        return 0;
    }
    for (const NamedMethod& m : kMethods)
        std::printf("%-15s %.9g\n", m.name, double(measure(focus, m, grey.GetRect(), grid)));
    return 0;
}

CommandRegistrar focusCommand(
    {"focus", "IN [--method NAME] [--grid N]", "print the sharpness measures of a picture",
     runFocus, kOptions, "pxv focus frame12.png --method laplacian",
     "Prints every measure (name and value), or with --method only that value. The picture is\n"
     "read as 8-bit grey. Larger values mean sharper pictures, except hist-variation, which\n"
     "grows as the histogram flattens. Methods: abs-gradient (diagonal differences), ag-bright\n"
     "(vertical differences times brightness), abs-variation (deviation from the mean),\n"
     "av-division (abs-variation averaged over an N x N grid), hist-variation, laplacian\n"
     "(vertical second differences squared)."});

}  // namespace

}  // namespace pxv
