// pxv demo: the main job on a built-in sample.
#include <cstdio>

#include "Command.h"
#include "pxvision/PxVersion.h"

namespace pxv {

static int runDemo(const std::vector<std::string>& args) {
    if (!args.empty()) throw UsageError{"demo takes no arguments"};
    printf("pxvision %s\n\nThis build contains:\n%s", PXF_GetVersionString(), PXF_GetBuildContents());
    return 0;
}

static CommandRegistrar demoCommand({"demo", "", "run the inspection demo on a built-in sample", runDemo});

}  // namespace pxv
