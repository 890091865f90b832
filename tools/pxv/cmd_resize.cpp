// pxv resize IN OUT W H [--bilinear]: resamples an image to W x H pixels and writes it.
//
// Nearest neighbour by default (pixel centres onto pixel centres, so enlarging by a whole
// factor repeats every pixel in a block); --bilinear interpolates (and with --verbose the
// library reports the time the channels took on standard error, "Resize : <seconds>").
#include <cstdio>
#include <new>
#include <string>

#include "Command.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageTransform.h"
#include "pxvision/image/PxImageUtil.h"
#include "ProgressView.h"

namespace pxv {

namespace {

const std::vector<Option> kOptions = {
    {"--bilinear", nullptr, "interpolate between the four nearest pixels (default: nearest pixel)"},
};

int runResize(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    const std::vector<std::string>& plain = a.operands;
    const bool bilinear = a.Has("--bilinear");
    if (plain.size() != 4)
        throw UsageError{"resize takes an input, an output, a width and a height"};
    const int w = ParseInt(plain[2], "width"), h = ParseInt(plain[3], "height");
    if (w <= 0 || h <= 0) throw UsageError{"the width and height must be positive"};
    CheckOutputName(plain[1]);

    CPxImage image;
    ReadImage(image, plain[0]);
    CPxImage out;
    int ok;
    try {
        ProgressSession progress(&image, "Resizing");
        if (bilinear) {
            CPxImageTransform t;
            t.SetImage(&image);
            ok = t.Resize(CSize(w, h), CRect(0, 0, 0, 0), &out);
        } else {
            ok = CPxImageUtil(&image).Resize(out, CSize(w, h), CRect(0, 0, 0, 0));
        }
        progress.ThrowIfInterrupted();
    } catch (const std::bad_alloc&) {
        return Fail(NoMemory(w, h));
    }
    if (!ok) {
        return Fail("cannot resize '" + plain[0] + "' (" +
                    px::ColorModelName(image.GetColorModel()) + ") to " + plain[2] + " x " +
                    plain[3]);
    }
    WriteImage(out, plain[1]);
    Say("resized %d x %d to %d x %d (%s), written to %s\n", image.Width(), image.Height(),
        out.Width(), out.Height(), bilinear ? "bilinear" : "nearest", plain[1].c_str());
    return 0;
}

CommandRegistrar resizeCommand({"resize", "IN OUT W H [--bilinear]",
                                "resample an image to W x H pixels", runResize, kOptions,
                                "pxv resize photo.png small.png 320 240 --bilinear"});

}  // namespace

}  // namespace pxv
