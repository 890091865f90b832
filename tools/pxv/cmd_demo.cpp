// pxv demo [DIR]: the main job on a built-in sample. Builds the 8-bit inspection scene (bright
// parts with holes on an unevenly lit background), writes it into the folder DIR (./pxv-demo by
// default, created when missing), loads it back and inspects it; each stage's picture goes into
// the folder too (the histogram with its best bin, the part mask, the labelled parts), and the
// paths are printed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BinaryInput.h"
#include "Command.h"
#include "HistogramPlot.h"
#include "pxvision/image/PxImageFile.h"
#include "PrintInfo.h"
#include "pxvision/PxVersion.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/analysis/PxStatistic.h"
#include "pxvision/image/PxDemoScene.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/platform/PxRgn.h"

namespace pxv {

namespace {

// The demo's pictures are PNG when the build writes PNG, else bitmaps.
std::string picture(const std::string& dir, const char* name) {
    return dir + "/" + name + (px::ImageFormatAvailable(px::ImageFormat::kPng) ? ".png" : ".bmp");
}

// Labelling of the part mask: the objects (the parts, specks of fewer than 50 pixels removed)
// and the background components (the surroundings and the holes), with the label picture.
void labelParts(CPxBImage& mask, const std::vector<px::DemoPart>& parts, const std::string& dir) {
    CPxBImage copy(mask);  // labelling clears the removed specks in its source
    CPxLabel label;
    label.Create(&copy, NEIGHBOR_8, 50, 1, 255);
    int holes = 0;
    for (const px::DemoPart& p : parts) holes += p.holes;
    const int background = label.GetTotalCount() - label.GetObjectCount();
    CPxImage colours;
    PaintLabels(colours, label);
    WriteImage(colours, picture(dir, "labels"));
    printf("  labelling: %d parts (%d expected), %d holes (%d expected): %s\n", label.GetObjectCount(),
           int(parts.size()), background - 1, holes, picture(dir, "labels").c_str());
}

// The inspection steps on the loaded scene: automatic threshold from the histogram's best bin,
// the part pixels as a mask and a region, then per expected part its area of interest, its
// pixel count, brightness statistics and the local threshold inside its box. Returns 0 when
// every expected part was found above the threshold.
int inspect(CPxImage& image, const std::vector<px::DemoPart>& parts, const std::string& dir) {
    CPxHistogram histogram;
    const int threshold = histogram.FindBestBinPos(image);
    if (threshold < 0) return Fail("the scene's histogram has no valley between two peaks");
    printf(
        "\nInspection:\n  automatic threshold %d (valley between the background peak at %d "
        "and the part peak at %d)\n",
        threshold, histogram.GetBestBinPosPrevMaxima(), histogram.GetBestBinPosNextMaxima());
    CPxImage plot;
    PlotHistogram(plot, histogram, threshold);
    WriteImage(plot, picture(dir, "histogram"));
    printf("  histogram with peaks, valleys and threshold: %s\n", picture(dir, "histogram").c_str());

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
    WriteImage(mask, picture(dir, "parts-mask"));
    printf("  part mask (pixels above the threshold): %s\n", picture(dir, "parts-mask").c_str());
    labelParts(mask, parts, dir);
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
    const ParsedArgs a = ParseArgs(args, {});
    if (a.operands.size() > 1) throw UsageError{"demo takes at most one folder"};
    const std::string dir = a.operands.empty() ? std::string("pxv-demo") : a.operands[0];
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return Fail("cannot create the folder '" + dir + "': " + strerror(errno));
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

    const std::string path = picture(dir, "scene");
    WriteImage(scene, path);
    CPxImage loaded;
    ReadImage(loaded, path);
    const bool same = loaded.GetDataSizeBytes() == scene.GetDataSizeBytes() &&
                      memcmp(loaded.GetData(), scene.GetData(), scene.GetDataSizeBytes()) == 0;
    printf("\nScene written to %s and loaded back (pixels %s):\n", path.c_str(),
           same ? "identical" : "DIFFERENT");
    PrintImageInfo(stdout, loaded, "  ");
    if (!same) return 1;
    return inspect(loaded, parts, dir);
}

CommandRegistrar demoCommand({"demo", "[DIR]",
                              "inspect the built-in scene (threshold, parts); pictures go to DIR",
                              runDemo, {}, "pxv demo pxv-demo",
                              "DIR is ./pxv-demo unless given; it is created when missing."});

}  // namespace

}  // namespace pxv
