// pxv merge OUT IN...: builds one image whose pixels hold the pixels of the inputs side by side
// (the first input in the lowest bytes): three 8-bit images give blue, green, red; two give a
// 16-bit grey image. The inputs must have the same size and pixel size.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxv {

namespace {

int runMerge(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {});
    if (a.operands.size() < 2) throw UsageError{"merge takes an output and at least one input"};
    CheckOutputName(a.operands[0]);
    std::vector<std::unique_ptr<CPxImage>> inputs;
    CPtrArray list;
    for (size_t i = 1; i < a.operands.size(); ++i) {
        inputs.emplace_back(new CPxImage);
        ReadImage(*inputs.back(), a.operands[i]);
        list.Add(inputs.back().get());
    }
    CPxImage out;
    if (!CPxImageUtil::MergeChannel(out, list)) {
        return Fail("cannot merge: the inputs must have one size and one pixel size, and " +
                    std::to_string(list.GetSize()) + " of them must make a colour model");
    }
    WriteImage(out, a.operands[0]);
    Say("merged %d image%s: %d x %d %s, written to %s\n", list.GetSize(),
        list.GetSize() == 1 ? "" : "s", out.Width(), out.Height(),
        px::ColorModelName(out.GetColorModel()), a.operands[0].c_str());
    return 0;
}

CommandRegistrar mergeCommand({"merge", "OUT IN...",
                               "combine images as the channels of one image (first = blue)",
                               runMerge, {}, "pxv merge colour.png blue.png green.png red.png"});

}  // namespace

}  // namespace pxv
