// pxv split IN PREFIX: writes every channel of a bitmap as its own bitmap, PREFIX0.bmp,
// PREFIX1.bmp, ... in pixel byte order (blue, green, red, alpha for colour bitmaps).
#include <cstdio>
#include <string>

#include "Command.h"
#include "Files.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxv {

namespace {

int runSplit(const std::vector<std::string>& args) {
    if (args.size() != 2) throw UsageError{"split takes an input and an output prefix"};
    if (args[1].empty()) throw UsageError{"the output prefix is empty"};
    CPxImage image;
    if (const std::string e = LoadInput(image, args[0]); !e.empty()) return Fail(e);
    CPtrArray channels;
    if (!CPxImageUtil::SplitChannel(channels, image) || channels.GetSize() == 0) {
        return Fail("cannot split '" + args[0] + "' into channels");
    }
    int status = 0;
    for (int c = 0; c < channels.GetSize(); ++c) {
        const std::string path = args[1] + std::to_string(c) + ".bmp";
        const CPxImage& ch = *static_cast<CPxImage*>(channels.GetAt(c));
        if (!ch.SaveDIB(path.c_str())) {
            status = Fail("cannot write '" + path + "'");
            break;
        }
        printf("channel %d: %d x %d %s, written to %s\n", c, ch.Width(), ch.Height(),
               px::ColorModelName(ch.GetColorModel()), path.c_str());
    }
    CPxImageUtil::RemoveChannel(channels);
    return status;
}

CommandRegistrar splitCommand({"split", "IN PREFIX",
                               "write each channel as PREFIX0.bmp, PREFIX1.bmp, ...", runSplit});

}  // namespace

}  // namespace pxv
