// pxv split IN PREFIX [--channel C]: writes channels of an image as images of their own, named
// by channel: PREFIX-red.bmp, PREFIX-green.bmp, PREFIX-blue.bmp (and -alpha), or PREFIX-grey.bmp
// for a grey image. A PREFIX that ends in an image extension gives the format: "parts.png"
// writes parts-red.png and so on.
#include <cstdio>
#include <string>

#include "Channels.h"
#include "Command.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageFile.h"

namespace pxv {

namespace {

const std::vector<Option> kOptions = {
    {"--channel", "C", "which channels: all (the default), grey (luma), red, green, blue or alpha"},
};

// PREFIX-<channel><extension>: the prefix's own image extension, else .bmp.
std::string channelPath(const std::string& prefix, const char* channel) {
    if (px::ImageFormatOfPath(prefix.c_str()) == px::ImageFormat::kUnknown)
        return prefix + "-" + channel + ".bmp";
    const size_t dot = prefix.rfind('.');
    return prefix.substr(0, dot) + "-" + channel + prefix.substr(dot);
}

int runSplit(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 2) throw UsageError{"split takes an input and an output prefix"};
    const std::string& prefix = a.operands[1];
    if (prefix.empty()) throw UsageError{"the output prefix is empty"};
    CPxImage image;
    ReadImage(image, a.operands[0]);
    const std::vector<Channel> channels = SelectChannels(image, a.Value("--channel", "all"));
    for (Channel c : channels) CheckOutputName(channelPath(prefix, ChannelName(c)));
    for (Channel c : channels) {
        const std::string path = channelPath(prefix, ChannelName(c));
        CPxImage ch;
        ExtractChannel(ch, image, c);
        WriteImage(ch, path);
        Say("%s: %d x %d %s, written to %s\n", ChannelName(c), ch.Width(), ch.Height(),
            px::ColorModelName(ch.GetColorModel()), path.c_str());
    }
    return 0;
}

CommandRegistrar splitCommand({"split", "IN PREFIX [--channel C]",
                               "write channels as PREFIX-red.bmp, PREFIX-green.bmp, ...", runSplit,
                               kOptions, "pxv split photo.jpg parts.png --channel red"});

}  // namespace

}  // namespace pxv
