// pxv threshold IN OUT [LOW [HIGH]] | --auto [--tiles N]: turns an image into a binary picture,
// by a grey band or by the automatic threshold (the histogram's best bin), per tile of an
// N x N grid when the lighting is uneven.
#include <string>

#include "Command.h"
#include "pxvision/analysis/PxImageThreshold.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

// Makes a binary picture by one of two routes, a fixed grey band or an automatic threshold, and
// reports how much of it is white. runThreshold settles the route and the operand count before it
// reads the image. SetImage must then succeed before either route fills the binary picture, and
// the same threshold object supplies the white count at the end.
const std::vector<Option> kOptions = {
    {"--auto", nullptr, "threshold at the histogram's best bin (the valley between its peaks)"},
    {"--tiles", "N", "with --auto: each of N x N tiles takes its own best bin (default 1)"},
};

// Both bounds are allowed values, and what names the operand in the message: "300" for HIGH throws
// "HIGH must lie in 0..255".
int level(const std::string& text, const char* what) {
    const int v = ParseInt(text, what);
    if (v < 0 || v > 255) throw UsageError{std::string(what) + " must lie in 0..255"};
    return v;
}

int runThreshold(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    const bool automatic = a.Has("--auto");
    if (a.operands.size() < 2) throw UsageError{"threshold takes an input and an output"};
    // The count includes the two file names: --auto takes exactly 2 operands, a band 3 or 4. LOW
    // together with --auto makes 3 and is refused.
    if (automatic ? a.operands.size() != 2 : (a.operands.size() < 3 || a.operands.size() > 4))
        throw UsageError{"give LOW [HIGH] or --auto"};
    // Refused because the band route does not use tiles, so the option would otherwise have no
    // effect.
    if (a.Has("--tiles") && !automatic) throw UsageError{"--tiles goes with --auto"};
    const int tiles = ParseInt(a.Value("--tiles", "1"), "--tiles");
    if (tiles < 1 || tiles > 4096) throw UsageError{"--tiles must lie in 1..4096"};
    const std::string &in = a.operands[0], &out = a.operands[1];
    CheckOutputName(out);

    CPxImage image;
    ReadImage(image, in);
    CPxImageThreshold threshold;
    if (!threshold.SetImage(&image)) return Fail("cannot make a grey picture of '" + in + "'");
    CPxBImage binary;
    if (automatic) {
        if (!threshold.GetPartialBinaryImage(binary, tiles))
            return Fail("'" + in + "' has no automatic threshold");
    } else {
        const int low = level(a.operands[2], "LOW");
        // Without HIGH the band reaches up to 255, so LOW alone acts as a plain lower threshold.
        const int high = a.operands.size() == 4 ? level(a.operands[3], "HIGH") : 255;
        threshold.GetBinaryImage(binary, low, high, 1);
    }
    WriteImage(binary, out);
    // The white share is treated as a fraction, so 0.25 prints as 25.00%.
    Say("%d of %d x %d pixels white (%.2f%%), written to %s\n", threshold.GetWhitePixelCount(),
        image.Width(), image.Height(), 100.0 * threshold.GetWhitePercent(), out.c_str());
    return 0;
}

CommandRegistrar thresholdCommand(
    {"threshold", "IN OUT [LOW [HIGH]] | IN OUT --auto [--tiles N]",
     "binary picture by a grey band or the automatic threshold", runThreshold, kOptions,
     "pxv threshold parts.png mask.png --auto --tiles 4",
     "With LOW (and HIGH, default 255) the pixels whose grey value lies in the band become 255,\n"
     "the others 0, inside the area of interest. With --auto the threshold is the histogram's\n"
     "best bin; with --tiles N each tile of an N x N grid takes its own, limited to the two\n"
     "main peaks of the whole image."});

}  // namespace

}  // namespace pxv
