// pxv filter IN OUT OPERATION [SIZE] [VARIANT] [--aoi x,y,w,h]: runs one operation of the
// image filter by name and writes the result.
//
// SIZE and VARIANT are the operation's two parameters (a kernel or neighbourhood size and a
// direction, second dimension or second value); both default to 0, the operation's default.
// With --aoi only the rectangle is filtered and the rest of the picture is kept as it was.
#include <cstdio>
#include <cstring>
#include <string>

#include "Command.h"
#include "ProgressView.h"
#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

// Looks an operation up by name, runs it from the input image into a copy of it and writes that
// copy. One table holds the names, the operation codes and the parameter notes, and both the
// lookup and the --help text are made from it, so a new row shows up in both. runFilter checks the
// operands before it reads the picture, then sets the area, copies, filters and writes, and a run
// that gives no result ends in Fail with nothing written. The objects at namespace scope are built
// in the order they stand, so the table and the help text have to come before the registrar that
// uses them.
struct NamedOperation {
    const char* name;
    PXT_ImageProcessor op;
    const char* parameters;  // SIZE and VARIANT, for --help
};

const NamedOperation kOperations[] = {
    {"gauss", PXIP_GAUSS, "SIZE 3 (default), 5, 7; other sizes generated at sigma 2 (up to 17)"},
    {"laplace", PXIP_LAPLACE, "SIZE 3 (default), 5; any other size the 7 x 7 LoG kernel"},
    {"log", PXIP_LOG, "SIZE 13 (default): 13 x 13 Laplacian of Gaussian"},
    {"smooth", PXIP_SMOOTH, "SIZE 3"},
    {"sharpen", PXIP_SHARPEN, "SIZE 3"},
    {"emboss", PXIP_EMBOSS, "SIZE 3 (flat areas become 127)"},
    {"highpass", PXIP_HIGHPASS, "SIZE 3 (default), 5"},
    {"highpass-neg", PXIP_HIGHPASS_NEG, "SIZE 3 (default), 5"},
    {"roberts", PXIP_ROBERTS, "SIZE 2; VARIANT 0 or 3 first diagonal, 4 second"},
    {"prewitt", PXIP_PREWITT, "SIZE 3; VARIANT 0 or 1 x, 2 y, 3 and 4 diagonals"},
    {"sobel", PXIP_SOBEL, "SIZE 3; VARIANT 0 or 1 x, 2 y, 3 and 4 diagonals"},
    {"kirsch", PXIP_KIRSCH, "compass edge strength of 8- and 16-bit grey images"},
    {"compass", PXIP_COMPASS, "SIZE 3; VARIANT 0 or 1 x, 2 y"},
    {"line", PXIP_EDGE_MISC,
     "SIZE 3 VARIANT 0 or 3 diagonal, SIZE 3 VARIANT 7 line 3 x 7, SIZE 2 checker, SIZE 7 "
     "VARIANT 3 line 7 x 3"},
    {"max", PXIP_MAX, "SIZE 1 .. 46340: window maximum (colour: brightest pixel)"},
    {"min", PXIP_MIN, "SIZE 1 .. 46340: window minimum (colour: darkest pixel)"},
    {"mean", PXIP_MEAN, "SIZE 1 .. 46340: window mean, truncated"},
    {"median", PXIP_MEDIAN, "SIZE 1 .. 46340: window median (colour: by brightness)"},
    {"variance", PXIP_VARIANCE, "SIZE 1 .. 46340: window variance, limited to the sample range"},
    {"variance-s", PXIP_VARIANCE_S, "SIZE 1 .. 46340: sum of absolute deviations from the mean"},
    {"diff", PXIP_DIFF, "SIZE 1 .. 46340; VARIANT divisor (0: none): sum of |centre - neighbour|"},
    {"diff-max", PXIP_DIFF_MAX, "SIZE 1 .. 46340: largest |centre - neighbour|"},
    {"brightness", PXIP_BRIGHTNESS, "SIZE: brightness offset, may be negative (slope 1.01)"},
    {"contrast", PXIP_CONTRAST, "SIZE: contrast in percent, -100 flat .. 100 double slope"},
    {"bright-contrast", PXIP_BRIGHT_CONTRAST, "SIZE: brightness; VARIANT: contrast"},
};

// Compares the whole name, case included, and returns a pointer into the static table, which the
// caller must not free. An unknown name gives nullptr, which runFilter turns into a usage error.
const NamedOperation* findOperation(const std::string& name) {
    for (const NamedOperation& o : kOperations)
        if (name == o.name) return &o;
    return nullptr;
}

// The --help text: the operations with their parameters.
const std::string kDetails = [] {
    std::string s = "OPERATION is one of (SIZE and VARIANT default to 0, the default):";
    for (const NamedOperation& o : kOperations) {
        s += "\n  ";
        s += o.name;
        const size_t len = std::strlen(o.name);
        // Pads the names to a column of 16: "log" gets 13 spaces, "bright-contrast" with its 15
        // letters gets one. The test keeps the unsigned subtraction from wrapping for a name of 16
        // letters or more, which still gets one space.
        s.append(len < 16 ? 16 - len : 1, ' ');
        s += o.parameters;
    }
    s += "\nWith --aoi only that rectangle is filtered; the rest keeps the input's pixels.";
    return s;
}();

const std::vector<Option> kOptions = {
    {"--aoi", "X,Y,W,H", "filter only this rectangle (the rest is kept)"},
};

int runFilter(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    // The two numbers go by position, so a VARIANT needs a SIZE before it: "sobel 0 2" keeps the
    // default size and sets variant 2.
    if (a.operands.size() < 3 || a.operands.size() > 5)
        throw UsageError{"filter takes an input, an output, an operation and up to two numbers"};
    const std::string &in = a.operands[0], &outName = a.operands[1], &name = a.operands[2];
    const NamedOperation* op = findOperation(name);
    if (!op) throw UsageError{"unknown operation '" + name + "' (see pxv filter --help)"};
    const int size = a.operands.size() > 3 ? ParseInt(a.operands[3], "size") : 0;
    const int variant = a.operands.size() > 4 ? ParseInt(a.operands[4], "variant") : 0;
    // Brightness and contrast take signed values; every other SIZE is a size.
    const bool signedFirst = op->op == PXIP_BRIGHTNESS || op->op == PXIP_CONTRAST ||
                             op->op == PXIP_BRIGHT_CONTRAST;
    // The size is cast to unsigned for FilterDirect, where -3 would become a number above four
    // billion. The three signed operations are let through, and their negative offset travels in
    // that same unsigned argument.
    if (size < 0 && !signedFirst) throw UsageError{"the size must not be negative"};
    // Tested before the picture is read, so that a bad output name costs no filtering time.
    CheckOutputName(outName);
    CPxImage image;
    ReadImage(image, in);
    ApplyAreaOption(a, image, in);
    // The copy has to be made after the read and before the filter is built, because the filter
    // takes it as its destination, with the source as second argument.
    CPxImage out(image);  // pixels outside the area stay as they are
    CPxImageFilter filter(out, image);
    {
        // The block ends the progress session before anything is reported. ThrowIfInterrupted must
        // follow the filter call: it leaves by exception after an interruption, so a half-filtered
        // picture does not reach WriteImage.
        ProgressSession progress(&image, "Filtering");
        filter.FilterDirect(op->op, unsigned(size), variant);
        progress.ThrowIfInterrupted();
    }
    // Any value but 1 counts as no result. Without this test the copy, still holding input pixels,
    // would be written as if it had been filtered.
    if (filter.GetResult() != 1) {
        return Fail("'" + name + "' (size " + std::to_string(size) + ", variant " +
                    std::to_string(variant) + ") gave no result for '" + in + "' (" +
                    px::ColorModelName(image.GetColorModel()) + ")");
    }
    WriteImage(out, outName);
    Say("%s filtered %d x %d, written to %s\n", name.c_str(), image.Width(), image.Height(),
        outName.c_str());
    return 0;
}

// Building this static object registers the command. The pointer from c_str() stays valid because
// kDetails is constant and is built earlier in the same file.
CommandRegistrar filterCommand({"filter", "IN OUT OPERATION [SIZE] [VARIANT] [--aoi X,Y,W,H]",
                                "convolve or filter an image by operation name", runFilter,
                                kOptions, "pxv filter part.png edges.png sobel 3 2",
                                kDetails.c_str()});

}  // namespace

}  // namespace pxv
