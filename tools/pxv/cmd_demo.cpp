// pxv demo [--out DIR]: an inspection of the built-in scene with the whole library. Every
// stage (demo/Stage*.cpp) writes its picture into DIR (./pxv-demo by default, created when
// missing), prints one line of results and checks them against what the scene was built with;
// the last line says how many checks passed and the exit status is 1 when any failed.
//
// Test hook: PXV_DEMO_CHANGE names one change of the scene (see kChanges) while the checks
// still expect the scene as designed, so a test can show that each stage notices what it
// measures.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Command.h"
#include "demo/DemoStage.h"
#include "pxvision/PxVersion.h"
#include "pxvision/image/PxDemoScene.h"

namespace pxv {

namespace {

const std::vector<Option> kOptions = {
    {"--out", "DIR", "the folder for the pictures (default ./pxv-demo)"},
    {"--small", nullptr, "pictures at a quarter of the size, as the README shows them"},
};

struct Change {
    const char* name;
    void (*apply)(px::DemoSceneOptions&);
};
const Change kChanges[] = {
    {"one-part-fewer", [](px::DemoSceneOptions& o) { o.omit = "cam"; }},
    {"no-clip", [](px::DemoSceneOptions& o) { o.omit = "clip"; }},
    {"no-bar", [](px::DemoSceneOptions& o) { o.omit = "bar"; }},
    {"other-light", [](px::DemoSceneOptions& o) { o.matchedBackground = false; }},
    {"fewer-holes", [](px::DemoSceneOptions& o) { o.bracketHoles = 2; }},
    {"merged-discs", [](px::DemoSceneOptions& o) { o.pairSpacing = 0.6; }},
    {"bar-angle", [](px::DemoSceneOptions& o) { o.barAngle = 23.0; }},
    {"wider-plate", [](px::DemoSceneOptions& o) { o.plateExtra = 1.0; }},
    {"larger-hole", [](px::DemoSceneOptions& o) { o.washerHoleExtra = 1.0; }},
    {"defocused", [](px::DemoSceneOptions& o) { o.defocus = 2; }},
    {"no-texture", [](px::DemoSceneOptions& o) { o.texture = false; }},
    {"other-shift", [](px::DemoSceneOptions& o) { o.shiftX = 4, o.shiftY = 3; }},
    {"large-specks", [](px::DemoSceneOptions& o) { o.speckSize = 7; }},
};

// The scene to inspect: the designed one, or the one PXV_DEMO_CHANGE asks for.
px::DemoSceneOptions sceneOptions() {
    px::DemoSceneOptions o;
    const char* name = std::getenv("PXV_DEMO_CHANGE");
    if (!name || !*name) return o;
    for (const Change& c : kChanges) {
        if (std::strcmp(c.name, name) == 0) {
            c.apply(o);
            return o;
        }
    }
    throw Failure{std::string("PXV_DEMO_CHANGE: no change called '") + name + "'"};
}

int runDemo(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() > 1 || (a.operands.size() == 1 && a.Has("--out")))
        throw UsageError{"demo takes one folder"};
    const std::string dir = a.operands.empty() ? a.Value("--out", "pxv-demo") : a.operands[0];
    if (dir.empty()) throw UsageError{"--out needs a folder"};
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return Fail("cannot create the folder '" + dir + "': " + strerror(errno));

    const auto start = std::chrono::steady_clock::now();
    const px::DemoScene expected = px::BuildDemoScene();
    const px::DemoSceneOptions options = sceneOptions();
    const bool changed = std::getenv("PXV_DEMO_CHANGE") && *std::getenv("PXV_DEMO_CHANGE");
    const px::DemoScene scene = changed ? px::BuildDemoScene(options) : px::DemoScene();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf(
        "pxvision %s: inspection of the built-in %d x %d scene%s (built in %.0f ms), "
        "pictures in %s/\n\n",
        PXF_GetVersionString(), expected.image.Width(), expected.image.Height(),
        changed ? " (CHANGED by PXV_DEMO_CHANGE)" : "", ms, dir.c_str());
    const int failed = demo::RunStages(changed ? scene : expected, expected, dir, a.Has("--small"));
    return failed ? 1 : 0;
}

CommandRegistrar demoCommand(
    {"demo", "[--out DIR] [--small]",
     "inspect the built-in scene with every stage of the library; pictures go to DIR", runDemo,
     kOptions, "pxv demo --out pxv-demo",
     "DIR is ./pxv-demo unless given (a single folder operand is taken as DIR too); it is\n"
     "created when missing. Each stage prints one line and its checks against the scene as\n"
     "built; the last line counts the checks passed, and the exit status is 1 when any failed."});

}  // namespace

}  // namespace pxv
