// pxv pattern IN OUT plane5|plane8: marks the texture of an image: the spread of every pixel's
// 5 x 5 neighbourhood, or every 8 x 8 block painted flat, medium or busy.
#include <string>

#include "Command.h"
#include "ProgressView.h"
#include "pxvision/detect/PxPattern.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

int runPattern(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {});
    if (a.operands.size() != 3) throw UsageError{"pattern takes an input, an output and a pattern"};
    const std::string &in = a.operands[0], &outName = a.operands[1], &which = a.operands[2];
    // Checking the name here lets the later choice treat whatever is not "plane5" as plane8.
    if (which != "plane5" && which != "plane8") throw UsageError{"the pattern is plane5 or plane8"};
    CheckOutputName(outName);
    CPxImage image;
    ReadImage(image, in);
    const int bytes = image.GetChannelByte();
    // The second test refuses pixels whose channels do not fill whole bytes of their own. 8-bit
    // RGB passes with 1 * 3 = 3 bytes, while a 2-byte pixel with three channels of 1 byte fails,
    // as 2 != 3.
    if ((bytes != 1 && bytes != 2 && bytes != 4) ||
        image.GetByteCount() != bytes * image.GetChannelCount())
        return Fail("cannot mark '" + in + "': the patterns take channels of 1, 2 or 4 bytes");

    // The output starts as a copy of the input, so pixels and channels that the search does not
    // mark keep their original values.
    CPxImage out(image);
    CPxPattern pattern;
    pattern.SetImage(image);
    pattern.SetDstImage(&out);
    {
        ProgressSession progress(&pattern.GetImage(), "Pattern search");
        pattern.PatternSearch(which == "plane5" ? PATTERN_PLANE5 : PATTERN_PLANE8);
        // The wait must come before the result is queried and out is written, since the search may
        // still be running when PatternSearch returns.
        pattern.WaitForEndThread();
        // Testing for interruption ahead of the search result keeps a cancelled run from being
        // reported as a lack of memory.
        progress.ThrowIfInterrupted();
    }
    if (!pattern.GetSearchResult()) return Fail("cannot mark '" + in + "': not enough memory");
    WriteImage(out, outName);
    Say("%s of %d x %d, written to %s\n", which.c_str(), image.Width(), image.Height(),
        outName.c_str());
    return 0;
}

CommandRegistrar patternCommand(
    {"pattern",
     "IN OUT plane5|plane8",
     "mark the texture: 5 x 5 spread or 8 x 8 block classes",
     runPattern,
     {},
     "pxv pattern fabric.png texture.png plane8",
     "plane5: every pixel receives the spread of its 5 x 5 neighbourhood, floor(sqrt(S)) with S\n"
     "the sum of squared differences from the integer mean, cut to the channel's bytes (modulo\n"
     "256 for 8-bit images). plane8: every whole 8 x 8 block is painted 0, 128 or the channel's\n"
     "maximum when its spread is below 50, below 200 or larger; a part-block at the right or\n"
     "bottom edge keeps its pixels. The first three channels of colour images are marked."});

}  // namespace

}  // namespace pxv
