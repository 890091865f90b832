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
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/analysis/PxStatistic.h"
#include "pxvision/image/PxDemoScene.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/platform/PxRgn.h"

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

// The inspection steps on the loaded scene: automatic threshold from the histogram's best bin,
// the part pixels as a mask and a region, then per expected part its area of interest, its
// pixel count, brightness statistics and the local threshold inside its box. Returns 0 when
// every expected part was found above the threshold.
int inspect(CPxImage& image, const std::vector<px::DemoPart>& parts) {
    CPxHistogram histogram;
    const int threshold = histogram.FindBestBinPos(image);
    if (threshold < 0) return Fail("the scene's histogram has no valley between two peaks");
    printf(
        "\nInspection:\n  automatic threshold %d (valley between the background peak at %d "
        "and the part peak at %d)\n",
        threshold, histogram.GetBestBinPosPrevMaxima(), histogram.GetBestBinPosNextMaxima());

    CPxBImage mask;
    mask.Create(image.Width(), image.Height(), 1);
    long long partPixels = 0;
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* src = image.GetLineData(y);
        BYTE* dst = mask.GetLineData(y);
        for (int x = 0; x < image.Width(); ++x) {
            dst[x] = src[x] > threshold ? 255 : 0;
            partPixels += src[x] > threshold;
        }
    }
    CRgn region;
    PXF_MaskImage2Rgn(region, mask, CRect(0, 0, 0, 0), 1, 255);
    CRect box;
    region.GetRgnBox(box);
    printf(
        "  part pixels: %lld (%.1f%% of the image) in %d region rectangles, bounding box "
        "(%d, %d, %d, %d)\n",
        partPixels, 100.0 * double(partPixels) / double(image.Size()), region.GetRectCount(),
        int(box.left), int(box.top), int(box.right), int(box.bottom));

    int missing = 0;
    for (const px::DemoPart& p : parts) {
        // The part's area of interest: the found region inside its expected box.
        CRgn inBox;
        inBox.CreateRectRgnIndirect(&p.box);
        inBox.CombineRgn(&inBox, &region, RGN_AND);
        image.GetImageInfo().SetAOIRgn(&inBox);
        CRect aoi;
        CPxBImage aoiMask;
        image.GetAOIInfo(aoi, aoiMask);
        CPxStatistic grey;
        long long count = 0;
        for (int y = aoi.top; y < aoi.bottom; ++y) {
            const BYTE* src = image.GetLineData(y);
            const BYTE* m = aoiMask.GetLineData(y);
            for (int x = aoi.left; x < aoi.right; ++x) {
                if (m[x]) {
                    grey.Add(src[x]);
                    ++count;
                }
            }
        }
        CRect partBox = p.box;
        CPxHistogram local;
        const int localThreshold = local.FindLocalBestBinPos(image, partBox, 0, 255);
        image.GetImageInfo().InitAOI();
        if (count == 0) {
            printf("  %-8s NOT FOUND in (%d, %d, %d, %d)\n", p.name, int(p.box.left),
                   int(p.box.top), int(p.box.right), int(p.box.bottom));
            ++missing;
            continue;
        }
        grey.ProcessBasic();
        printf(
            "  %-8s %6lld px, grey %.1f +- %.1f (%g..%g), local threshold %d, %d hole%s "
            "expected\n",
            p.name, count, grey.GetMean(), grey.GetStdDev(), grey.GetMin(), grey.GetMax(),
            localThreshold, p.holes, p.holes == 1 ? "" : "s");
    }
    printf("  result: %s\n", missing ? "parts missing" : "all parts found");
    return missing ? 1 : 0;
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
    if (!same) return 1;
    return inspect(loaded, parts);
}

CommandRegistrar demoCommand({"demo", "[FILE]",
                              "inspect the built-in scene (threshold, parts); FILE keeps its bitmap",
                              runDemo});

}  // namespace

}  // namespace pxv
