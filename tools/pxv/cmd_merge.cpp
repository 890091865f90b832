// pxv merge OUT IN...: builds one bitmap whose pixels hold the pixels of the inputs side by side
// (the first input in the lowest bytes): three 8-bit images give blue, green, red; two give a
// 16-bit grey image. The inputs must have the same size and pixel size.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxv {

namespace {

int runMerge(const std::vector<std::string>& args) {
    if (args.size() < 2) throw UsageError{"merge takes an output and at least one input"};
    std::vector<std::unique_ptr<CPxImage>> inputs;
    CPtrArray list;
    for (size_t i = 1; i < args.size(); ++i) {
        inputs.emplace_back(new CPxImage);
        if (const std::string e = LoadInput(*inputs.back(), args[i]); !e.empty()) return Fail(e);
        list.Add(inputs.back().get());
    }
    CPxImage out;
    if (!CPxImageUtil::MergeChannel(out, list)) {
        return Fail("cannot merge: the inputs must have one size and one pixel size, and " +
                    std::to_string(list.GetSize()) + " of them must make a colour model");
    }
    if (!out.SaveDIB(args[0].c_str())) return Fail("cannot write '" + args[0] + "'");
    printf("merged %d image%s: %d x %d %s, written to %s\n", list.GetSize(),
           list.GetSize() == 1 ? "" : "s", out.Width(), out.Height(),
           px::ColorModelName(out.GetColorModel()), args[0].c_str());
    return 0;
}

CommandRegistrar mergeCommand({"merge", "OUT IN...", "combine images as the channels of one bitmap",
                               runMerge});

}  // namespace

}  // namespace pxv
