// pxv shading IN BACKGROUND OUT [--aoi X,Y,W,H]: flat-field correction of uneven lighting by a
// background picture (an empty scene under the same light and optics).
#include <string>

#include "Command.h"
#include "pxvision/filter/PxBKCorrection.h"
#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

// Checks that two pictures fit together, then has CPxBKCorrection write corrected pixels into a
// copy of the input. An unsupported or differing format stops the command, while a background that
// is too small only brings a warning. The correction is built on the output and the input, needs
// its background before ShadingCorrect, and afterwards supplies the level shown in the closing
// message.
const std::vector<Option> kOptions = {
    {"--aoi", "X,Y,W,H", "correct only this rectangle (the rest is kept)"},
};

// Tests the input alone; the background is covered by the comparison of formats in runShading.
bool correctable(const CPxImage& image) {
    const PXT_IDataFormat f = image.GetDataFormat();
    return f == PXDF_8U || f == PXDF_8U_C3;
}

int runShading(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 3)
        throw UsageError{"shading takes an input, a background and an output"};
    const std::string &in = a.operands[0], &bkName = a.operands[1], &outName = a.operands[2];
    CheckOutputName(outName);
    CPxImage image, background;
    ReadImage(image, in);
    ReadImage(background, bkName);
    if (!correctable(image))
        return Fail("'" + in + "' is " + px::ColorModelName(image.GetColorModel()) +
                    ": shading corrects 8-bit grey and 24-bit colour pictures");
    // The input has passed correctable by now, so equality also holds the background to the same
    // two formats.
    if (background.GetDataFormat() != image.GetDataFormat())
        return Fail(
            "the background '" + bkName + "' (" + px::ColorModelName(background.GetColorModel()) +
            ") is not of the input's format (" + px::ColorModelName(image.GetColorModel()) + ")");
    // One short side is enough to warn: a 640 x 400 background for a 640 x 480 input leaves rows
    // 400 to 479 without a counterpart.
    if (background.Width() < image.Width() || background.Height() < image.Height())
        Warn("the background is smaller than the input: pixels beyond it are kept");
    // Keep this ahead of the next two statements, so that the copy and the correction are made
    // from the image after the option has been applied.
    ApplyAreaOption(a, image, in);
    CPxImage out(image);  // pixels outside the area stay as they are
    CPxBKCorrection correction(out, image);
    // Passed by address: background is declared before correction and therefore outlives it.
    correction.SetBKImage(&background);
    if (!correction.ShadingCorrect()) return Fail("cannot correct '" + in + "'");
    WriteImage(out, outName);
    Say("%d x %d corrected to the background's level %.2f, written to %s\n", image.Width(),
        image.Height(), double(correction.GetTargetLevel()), outName.c_str());
    return 0;
}

CommandRegistrar shadingCommand(
    {"shading", "IN BACKGROUND OUT [--aoi X,Y,W,H]",
     "correct uneven lighting by a background picture", runShading, kOptions,
     "pxv shading part.png empty.png flat.png",
     "Every pixel is multiplied by the background's mean level over the background pixel at the\n"
     "same place (each colour byte by its own background byte, all by the mean of the red\n"
     "bytes); results above 255 become 255. A background byte of 0 gives 255 (0 where the input\n"
     "is 0). The background must have the input's format: 8-bit grey or 24-bit colour."});

}  // namespace

}  // namespace pxv
