// pxv demo [FILE]: the main job on a built-in sample. Builds the 8-bit inspection scene (bright
// parts with holes on an unevenly lit background), saves it as a bitmap (to FILE, or to a
// temporary file that is removed afterwards), loads it back and shows what was loaded.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Command.h"
#include "PrintInfo.h"
#include "pxvision/PxVersion.h"
#include "pxvision/image/PxDemoScene.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

// A fresh temporary file name "<tmp>/pxv-demo-XXXXXX.bmp" (the file is created empty).
std::string makeTempPath() {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/pxv-demo-XXXXXX.bmp";
    const int fd = mkstemps(&path[0], 4);
    if (fd < 0) return std::string();
    close(fd);
    return path;
}

int runDemo(const std::vector<std::string>& args) {
    if (args.size() > 1) throw UsageError{"demo takes at most one file"};
    printf("pxvision %s\n\nThis build contains:\n%s", PXF_GetVersionString(),
           PXF_GetBuildContents());

    CPxImage scene;
    const std::vector<px::DemoPart> parts = px::MakeDemoScene(scene);
    int holes = 0;
    for (const px::DemoPart& p : parts) holes += p.holes;
    printf(
        "\nInspection scene: %d x %d, 8-bit grey, %d parts with %d holes on an unevenly lit "
        "background\n",
        scene.Width(), scene.Height(), int(parts.size()), holes);
    for (const px::DemoPart& p : parts) {
        printf("  %-8s at (%d, %d, %d, %d), %d hole%s\n", p.name, int(p.box.left), int(p.box.top),
               int(p.box.right), int(p.box.bottom), p.holes, p.holes == 1 ? "" : "s");
    }

    const bool temporary = args.empty();
    const std::string path = temporary ? makeTempPath() : args[0];
    if (path.empty()) return Fail("cannot create a temporary file");
    if (!scene.SaveDIB(path.c_str())) return Fail("cannot write '" + path + "'");
    CPxImage loaded;
    const int ok = loaded.LoadDIB(path.c_str());
    if (temporary) remove(path.c_str());
    if (!ok) return Fail("cannot load back '" + path + "'");
    const bool same = loaded.GetDataSizeBytes() == scene.GetDataSizeBytes() &&
                      memcmp(loaded.GetData(), scene.GetData(), scene.GetDataSizeBytes()) == 0;
    printf("\nSaved as bitmap: %s (%u bytes)%s\nLoaded back (pixels %s):\n", path.c_str(),
           unsigned(scene.GetBlockSize() + 14), temporary ? ", temporary, removed" : "",
           same ? "identical" : "DIFFERENT");
    PrintImageInfo(stdout, loaded, "  ");
    return same ? 0 : 1;
}

CommandRegistrar demoCommand({"demo", "[FILE]",
                              "build the inspection scene, save it as a bitmap, load it back",
                              runDemo});

}  // namespace

}  // namespace pxv
